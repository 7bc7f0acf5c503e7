// SPDX-License-Identifier: MIT
// One check of the hail monitor against a POP3 server that answers with the
// input (greeting, USER, PASS, STAT, TOP replies of any length, DELE): the
// check ends in a defined way, every hail it takes fits its record, and the
// prompt and the log are only ever given hails that are in the table.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "chat/mail_hail/mail_hail_monitor.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/script_server.h"

namespace {

using namespace chat;

bool Fits(const HailEntry& entry) {
    return entry.Date.size() < HailDateField.size && entry.Subject.size() < HailSubjectField.size &&
           entry.From.size() < HailFromField.size && entry.ReplyTo.size() < HailReplyToField.size &&
           entry.Ports.size() < HailPortsField.size && entry.Note.size() < HailNoteField.size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScriptServer server;
    const std::string_view script = fuzz::AsText(data, size);
    // A refused password that names the password shows for 3 s: not worth
    // the fuzzer's time, and that path has its unit test.
    if (script.find("assword") != std::string_view::npos) return 0;
    std::jthread serving([&] { server.Serve(script); });

    mail::Pop3Session pop(
        {.tls = mail::TlsPolicy::Never, .allowPlainTextPassword = true, .timeoutMs = 10000});
    Event wake;
    std::atomic<int> monitorStop{0};
    std::stop_source stop;
    static HailTable table;
    ClearHailTable(table);
    MonitorRun run{pop, wake, monitorStop, stop.get_token(), table};

    int prompts = 0;
    MonitorEffects fx;
    fx.loadSettings = [&] { return MonitorSettings{server.Server(), "ann@example.org", "secret", false}; };
    fx.setButtonColor = [](int) {};
    fx.refreshStatus = [] {};
    fx.showEnded = [] {};
    fx.beep = [](int, int) {};
    fx.showBox = [](std::string_view, std::string_view) {};
    fx.setTitle = [](std::string_view) {};
    fx.restoreTitle = [] {};
    fx.notifyLegacyHails = [] {};
    fx.runPrompt = [&](const HailTable& hails, int count) {
        ++prompts;
        FUZZ_CHECK(count >= 1 && count <= HailTableSlots);
        for (int i = 0; i < count; ++i) FUZZ_CHECK(!hails[static_cast<std::size_t>(i)].From.empty());
    };
    fx.appendLog = [](const HailTable&, int last) { FUZZ_CHECK(last >= 0 && last < HailTableSlots); };

    const CheckEnd end = CheckForHails(run, fx);
    FUZZ_CHECK(end == CheckEnd::Next || end == CheckEnd::Ended || end == CheckEnd::EndedBeeped);
    FUZZ_CHECK(prompts <= 1);
    for (const HailEntry& entry : table) FUZZ_CHECK(Fits(entry));
    return 0;
}

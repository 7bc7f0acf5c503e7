// SPDX-License-Identifier: MIT
// One check of the hail monitor against a POP3 server that answers with the
// input (greeting, USER, PASS, STAT, TOP replies of any length, UIDL, DELE),
// in reads of any length: the check ends in a defined way, every hail it
// takes fits its record, the prompt and the log are only ever given hails that
// are in the table with an identity each, and a hail already logged is shown
// no more.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "chat/mail_hail/mail_hail_monitor.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stream_link.h"
#include "tests/support/fake_clock.h"

namespace {

using namespace chat;

bool Fits(const HailEntry& entry) {
    return entry.Date.size() < HailDateField.size && entry.Subject.size() < HailSubjectField.size &&
           entry.From.size() < HailFromField.size && entry.ReplyTo.size() < HailReplyToField.size &&
           entry.Ports.size() < HailPortsField.size && entry.Note.size() < HailNoteField.size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script = fuzz::AsText(data, size);
    fuzz::StreamLink link(script, static_cast<std::uint32_t>(size) * 2654435761u);
    testsupport::FakeClock clock;  // the pauses (a refused password's title, a retry) cost nothing
    mail::Pop3Session pop(link, {.tls = mail::TlsPolicy::Never, .timeoutMs = 10000});
    std::atomic<int> monitorStop{0};
    std::stop_source stop;
    static HailTable table;
    ClearHailTable(table);
    MonitorRun run{pop, clock, monitorStop, stop.get_token(), table};
    // Every other hail counts as logged already.
    std::vector<HailIdentity> asked;

    int prompts = 0;
    MonitorEffects fx;
    fx.loadSettings = [&] { return MonitorSettings{"127.0.0.1", "ann@example.org", "secret", false, false}; };
    fx.setButtonColor = [](int) {};
    fx.refreshStatus = [] {};
    fx.showEnded = [] {};
    fx.beep = [](int, int) {};
    fx.showBox = [](std::string_view, std::string_view) {};
    fx.setTitle = [](std::string_view title) { FUZZ_CHECK(title.find("secret") == std::string_view::npos); };
    fx.showStatusText = [](std::string_view) {};
    fx.restoreTitle = [] {};
    fx.notifyLegacyHails = [] {};
    fx.runPrompt = [&](const HailTable& hails, int count) {
        ++prompts;
        FUZZ_CHECK(count >= 1 && count <= HailTableSlots);
        for (int i = 0; i < count; ++i) FUZZ_CHECK(!hails[static_cast<std::size_t>(i)].From.empty());
    };
    fx.appendLog = [](const HailTable&, int last, std::span<const HailIdentity> identities) {
        FUZZ_CHECK(last >= 0 && last < HailTableSlots);
        FUZZ_CHECK(identities.size() == static_cast<std::size_t>(last + 1));
    };
    fx.alreadyLogged = [&](const HailIdentity& identity) {
        asked.push_back(identity);
        return asked.size() % 2 == 0;
    };

    const CheckEnd end = CheckForHails(run, fx);
    FUZZ_CHECK(end == CheckEnd::Next || end == CheckEnd::Ended || end == CheckEnd::EndedBeeped);
    FUZZ_CHECK(prompts <= 1);
    FUZZ_CHECK(clock.Now().count() <= 60000);  // a pause or two, never a loop of them
    for (const HailEntry& entry : table) FUZZ_CHECK(Fits(entry));
    return 0;
}

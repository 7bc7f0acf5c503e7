// SPDX-License-Identifier: MIT
#include "chat/notice/notice.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "chat/state/connection_state.h"
#include "chat/state/settings.h"
#include "tests/support/program_state_reset.h"

namespace chat {
namespace {

// Records what a notice does as lines: "title:<text>", "beep:<Hz>/<ms>", "sleep:<ms>".
struct Recorder {
    std::vector<std::string> events;
    // The three callbacks are given in the order title, beep, sleep and hold a pointer to this
    // recorder, so the recorder must outlive the actions it returns.
    NoticeActions Actions() {
        return {[this](const std::string& text) { events.push_back("title:" + text); },
                [this](int hz, int ms) {
                    events.push_back("beep:" + std::to_string(hz) + "/" + std::to_string(ms));
                },
                [this](int ms) { events.push_back("sleep:" + std::to_string(ms)); }};
    }
};

std::vector<std::string> Repeat(int times, const std::vector<std::string>& block) {
    std::vector<std::string> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), block.begin(), block.end());
    return out;
}

// Puts single events and repeated blocks into one flat list: a lone "sleep:800", three flashes of
// four events and the closing title make 1 + 12 + 1 = 14 entries.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

class NoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The names and settings are shared by the whole program, so the reset comes first and the
        // fixed values after it; the two names set here turn up in the expected hail titles.
        testing::ResetProgramState();
        HailedName.Set("Ann's desk");
        NoticeHost.Set("host.example");
        SetBeeps(1);
    }
    void TearDown() override { testing::ResetProgramState(); }
    // Moves the three settings together, so a table row needs a single number for them.
    static void SetBeeps(int on) {
        Settings.BeepSendHail = on;
        Settings.BeepTransferRejected = on;
        Settings.BeepWakeUp = on;
    }
};

struct PatternCase {
    const char* what;
    NoticeCode code;
    int beeps;  // the beep settings, all on (1) or all off (0)
    std::vector<std::string> events;
};

TEST_F(NoticeTest, PatternsFollowTheirCodeAndFlags) {
    const std::string sent = "title:Hail successfully sent to : Ann's desk";
    const std::string refused = "title:Server did not accept the data to be sent!";
    const std::string rejected = "title:File transfer rejected!";
    const std::string portInUse = "title:Receive port already in use!";
    const std::string normal = "title:Vantrel";
    // The lists are compared whole, so the place of a beep counts: a sent hail beeps once ahead of
    // its six flashes, while a rejected transfer beeps inside each of its three, between the text
    // and the second pause.
    const PatternCase cases[] = {
        {"hail sent, silent", NoticeCode::HailSent, 0,
         Join({Repeat(6, {"title:", "sleep:400", sent, "sleep:400"}), {normal}})},
        {"hail sent with its beep", NoticeCode::HailSent, 1,
         Join({{"beep:900/100"}, Repeat(6, {"title:", "sleep:400", sent, "sleep:400"}), {normal}})},
        {"hail refused with its beep", NoticeCode::HailRefused, 1,
         Join({{"beep:900/100"}, Repeat(6, {"title:", "sleep:400", refused, "sleep:400"}), {normal}})},
        {"transfer rejected", NoticeCode::TransferRejected, 1,
         Join({{"sleep:800"},
               Repeat(3, {"title:", "sleep:400", rejected, "beep:1500/50", "sleep:400"}),
               {normal}})},
        {"transfer rejected, silent", NoticeCode::TransferRejected, 0,
         Join({{"sleep:800"}, Repeat(3, {"title:", "sleep:400", rejected, "sleep:400"}), {normal}})},
        {"receive port in use",
         NoticeCode::ReceivePortInUse,
         1,
         {"title:", "sleep:400", portInUse, "beep:1500/50", "sleep:400", "sleep:1600", normal}},
        {"receive port in use, silent",
         NoticeCode::ReceivePortInUse,
         0,
         {"title:", "sleep:400", portInUse, "sleep:400", "sleep:1600", normal}},
        {"direct hail sent",
         NoticeCode::DirectHailSent,
         1,
         {"beep:900/100", "title:Hail successfully sent to : host.example", "sleep:3000", normal}},
        {"direct hail sent, silent",
         NoticeCode::DirectHailSent,
         0,
         {"title:Hail successfully sent to : host.example", "sleep:3000", normal}},
        {"not monitoring beeps whatever the settings",
         NoticeCode::NotMonitoring,
         0,
         {"beep:500/300", "title:Hailed party is NOT currently monitoring!", "sleep:3000", normal}},
        {"not monitoring with beeps on",
         NoticeCode::NotMonitoring,
         1,
         {"beep:500/300", "title:Hailed party is NOT currently monitoring!", "sleep:3000", normal}},
        {"a code outside the table shows nothing", static_cast<NoticeCode>(5), 1, {normal}},
    };
    for (const PatternCase& c : cases) {
        // The settings have to be in place before the call, because FlashNotice takes its beep
        // flags from them and not from an argument.
        SetBeeps(c.beeps);
        Recorder recorder;
        // The recorder's sleep returns at once and the events are complete when the call returns,
        // so hours of pauses would cost the test nothing.
        FlashNotice(c.code, recorder.Actions());
        EXPECT_EQ(recorder.events, c.events) << c.what;
    }
}

TEST_F(NoticeTest, SilentHailSentLastsSixTimes800Ms) {
    // The flags are passed in directly, so the pattern stays silent although SetUp has switched
    // the beep settings on.
    const auto steps = NoticePattern(NoticeCode::HailSent, NoticeFlags{false, false, false}, "x", "");
    int total = 0;
    for (const NoticeStep& step : steps) {
        EXPECT_NE(step.kind, NoticeStep::Kind::Beep);
        if (step.kind == NoticeStep::Kind::Sleep) total += step.ms;
    }
    // Each of the six flashes pauses twice for 400 ms, once on the blank title and once on the
    // text: 6 * (400 + 400) = 4800.
    EXPECT_EQ(total, 4800);
}

TEST_F(NoticeTest, RestoresTheTitleOfTheSessionAtTheEnd) {
    // With a session open, the closing title is built from the partner's name and address, so all
    // three values are set before the notice runs.
    Connected = 1;
    PartnerName.Set("Bob");
    PartnerAddress.Set("192.0.2.4");
    Recorder recorder;
    FlashNotice(NoticeCode::NotMonitoring, recorder.Actions());
    // Stops the test here on an empty list, since back() on an empty vector is undefined.
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.back(), "title:Vantrel     Connected to Bob at 192.0.2.4");
    Connected = 0;
}

TEST_F(NoticeTest, TextsAreTakenWhenTheNoticeStarts) {
    Recorder recorder;
    NoticeActions actions = recorder.Actions();
    // The first pause of this notice falls between the blank title and the first text, so the name
    // changes before it has been shown once. If the text were built at each flash, even the first
    // would contain "changed".
    actions.sleep = [](int) { HailedName.Set("changed meanwhile"); };
    FlashNotice(NoticeCode::HailSent, actions);
    for (const std::string& e : recorder.events) EXPECT_EQ(e.find("changed"), std::string::npos) << e;
}

TEST_F(NoticeTest, OverlappingNoticesEndWithTheNormalTitle) {
    std::mutex mutex;
    std::string title;
    // Each thread gets its own set of actions, but both write the same title under the same mutex.
    // The captured locals stay valid because the threads are joined before the test ends.
    auto actionsFor = [&] {
        NoticeActions a;
        a.setTitle = [&](const std::string& text) {
            std::lock_guard lock(mutex);
            title = text;
        };
        a.beep = [](int, int) {};
        // Yielding in place of a pause gives the other notice a chance to step in between two
        // titles.
        a.sleep = [](int) { std::this_thread::yield(); };
        return a;
    };
    std::thread hail([&] { FlashNotice(NoticeCode::HailSent, actionsFor()); });
    std::thread monitor([&] { FlashNotice(NoticeCode::NotMonitoring, actionsFor()); });
    hail.join();
    monitor.join();
    // Each notice sets the normal title as its last step, so whichever thread writes last leaves
    // that title, however the two interleave. The joins make it fine to read without the lock.
    EXPECT_EQ(title, "Vantrel");
}

}  // namespace
}  // namespace chat

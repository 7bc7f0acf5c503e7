// SPDX-License-Identifier: MIT
#include "chat/state/status_text.h"

#include <gtest/gtest.h>

#include "chat/state/connection_state.h"
#include "chat/state/hail_state.h"
#include "chat/state/local_address.h"
#include "chat/state/settings.h"
#include "tests/support/program_state_reset.h"

namespace chat {
namespace {

// Checks the status line, the window title and the session clock at two levels. The first tests
// pass plain values to ComposeStatus, ComposeTitle and FormatElapsed and compare what comes back,
// without touching program state. The StatusFromState tests set the program's globals, call
// BuildTitle, BuildStatus or ElapsedTick, and read the result from TitleText, StatusText or
// ElapsedText. Those globals outlive a test, so that fixture resets them before and after each
// one.
struct StatusCase {
    const char* what;
    StatusInputs in;
    const char* text;
    int color;
};

StatusInputs Defaults() { return StatusInputs{}; }

// Each call starts from fresh default inputs, so a table row states only what differs from them
// and rows cannot affect one another.
template <typename Change>
StatusInputs With(Change change) {
    StatusInputs in;
    change(in);
    return in;
}

TEST(ComposeStatus, TextsAndColours) {
    const StatusCase cases[] = {
        {"defaults, monitor off", Defaults(), "INET    Ports   R:6667  T:6667  F:21    Hail Monitor OFF", -1},
        {"PGP and network mode", With([](StatusInputs& in) {
             in.pgpEnabled = 1;
             in.useMachineIp = 1;
         }),
         "PGP    NETW    Ports   R:6667  T:6667  F:21    Hail Monitor OFF", -1},
        {"monitor on", With([](StatusInputs& in) { in.monitorStop = false; }),
         "INET    Ports   R:6667  T:6667  F:21    Hail Monitor ON", -1},
        {"other ports, negative included", With([](StatusInputs& in) {
             in.receivePort = 7000;
             // A negative port is printed with its sign, neither rejected nor clamped.
             in.transmitPort = -5;
             in.filePort = 2121;
         }),
         "INET    Ports   R:7000  T:-5  F:2121    Hail Monitor OFF", -1},
        {"listening without a local address",
         With([](StatusInputs& in) { in.kind = StatusKind::WhileListening; }),
         "Listening for connection on Ports : R:6667  T:6667  ", -1},
        {"listening with a local address", With([](StatusInputs& in) {
             in.kind = StatusKind::WhileListening;
             in.localAddress = "10.0.0.5";
         }),
         "Listening for connection on Ports : R:6667  T:6667  at : 10.0.0.5", -1},
        {"connected with the clock shown", With([](StatusInputs& in) {
             in.connected = true;
             in.showElapsedTime = 1;
             in.elapsedText = "0:01:14";
         }),
         "INET    Ports   R:6667  T:6667  F:21    Hail Monitor OFF    0:01:14", -1},
        {"connected without the clock", With([](StatusInputs& in) {
             in.connected = true;
             // The elapsed text alone is not enough: a connected session also needs
             // showElapsedTime.
             in.elapsedText = "0:01:14";
         }),
         "INET    Ports   R:6667  T:6667  F:21    Hail Monitor OFF", -1},
        {"session just ended shows the clock once", With([](StatusInputs& in) {
             // SessionEnded brings up the clock by itself; neither connected nor showElapsedTime
             // is set here.
             in.kind = StatusKind::SessionEnded;
             in.elapsedText = "0:00:09";
         }),
         "INET    Ports   R:6667  T:6667  F:21    Hail Monitor OFF    0:00:09", -1},
        {"after that, no clock", With([](StatusInputs& in) {
             // With the normal kind and no connection, the clock stays hidden although both the
             // text and the option are set.
             in.elapsedText = "0:00:09";
             in.showElapsedTime = 1;
         }),
         "INET    Ports   R:6667  T:6667  F:21    Hail Monitor OFF", -1},
        {"direct hail in network mode is red", With([](StatusInputs& in) {
             // The colour depends on directHailActive first: without it the index is -1, and with
             // it monitorMode 1 gives 2 and the default mode gives 1.
             in.directHailActive = true;
             in.monitorMode = 1;
         }),
         "INET    Ports   R:6667  T:6667  F:21    Hail Monitor OFF", 2},
        {"direct hail in Internet mode is blue", With([](StatusInputs& in) { in.directHailActive = true; }),
         "INET    Ports   R:6667  T:6667  F:21    Hail Monitor OFF", 1},
        {"colour also while listening", With([](StatusInputs& in) {
             in.kind = StatusKind::WhileListening;
             in.directHailActive = true;
             in.monitorMode = 1;
         }),
         "Listening for connection on Ports : R:6667  T:6667  ", 2},
    };
    for (const StatusCase& c : cases) {
        const StatusComposition out = ComposeStatus(c.in);
        EXPECT_EQ(out.text, c.text) << c.what;
        EXPECT_EQ(out.colorIndex, c.color) << c.what;
    }
}

TEST(ComposeStatus, LongTextIsCutAt259) {
    StatusInputs in;
    in.kind = StatusKind::WhileListening;
    // 400 bytes of address alone exceed the limit, so the cut must fall inside the address.
    in.localAddress = std::string(400, 'a');
    EXPECT_EQ(ComposeStatus(in).text.size(), 259u);
}

TEST(ComposeTitle, NamesThePartnerWhileConnected) {
    EXPECT_EQ(ComposeTitle({false, "Ann", "10.0.0.5"}), "Vantrel");
    EXPECT_EQ(ComposeTitle({true, "Ann", "10.0.0.5"}), "Vantrel     Connected to Ann at 10.0.0.5");
    // The fixed part takes 25 characters (7 for the name, 5 blanks, 13 for the words), so 234 of
    // the 300 letters fit and the address is cut off entirely.
    const std::string longTitle = ComposeTitle({true, std::string(300, 'n'), "1.2.3.4"});
    EXPECT_EQ(longTitle.size(), 259u);
    EXPECT_EQ(longTitle.substr(0, 25), "Vantrel     Connected to ");
}

// The hour has one digit, so the clock covers 0 to 35999 seconds (9 * 3600 + 59 * 60 + 59). 36000
// starts again at zero, and a negative count also shows zero.
TEST(FormatElapsed, HoursMinutesSeconds) {
    const std::pair<int, const char*> cases[] = {{0, "0:00:00"},    {74, "0:01:14"},    {3599, "0:59:59"},
                                                 {3600, "1:00:00"}, {35999, "9:59:59"}, {36000, "0:00:00"},
                                                 {-1, "0:00:00"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatElapsed(seconds), text) << seconds;
}

// The wrappers read the program's state; each test sets what it relies on.
class StatusFromState : public ::testing::Test {
protected:
    void SetUp() override { testing::ResetProgramState(); }
    // Resetting afterwards too keeps the globals set here from reaching tests outside this
    // fixture.
    void TearDown() override { SetUp(); }
};

TEST_F(StatusFromState, TitleWhileConnected) {
    Connected = 1;
    PartnerName.Set("Ann");
    PartnerAddress.Set("192.0.2.9");
    BuildTitle();
    EXPECT_EQ(TitleText.Get(), "Vantrel     Connected to Ann at 192.0.2.9");
    // The partner's name and address are still set, so Connected alone decides whether the title
    // shows them.
    Connected = 0;
    BuildTitle();
    EXPECT_EQ(TitleText.Get(), "Vantrel");
}

TEST_F(StatusFromState, ClockAfter75Ticks) {
    Connected = 1;
    Settings.ShowElapsedTime = 1;
    EXPECT_EQ(ElapsedText.Get(), "");
    ElapsedTick();
    EXPECT_EQ(ElapsedText.Get(), "0:00:00");  // the first tick
    // A tick shows the count and then raises it. With the one above, these 74 ticks make 75, so
    // the text shows 74 seconds (0:01:14) while the counter already holds 75.
    for (int i = 1; i < 75; ++i) ElapsedTick();
    EXPECT_TRUE(StatusText.Get().ends_with("Hail Monitor OFF    0:01:14")) << StatusText.Get();
    EXPECT_EQ(ElapsedSeconds.load(), 75);
}

TEST_F(StatusFromState, ClockStartsAgainAfter9_59_59) {
    // Starting one below the wrap avoids ticking through ten hours. The first tick shows 35999
    // seconds, the second shows zero and leaves the counter at 1.
    ElapsedSeconds = ElapsedWrap - 1;
    ElapsedTick();
    EXPECT_EQ(ElapsedText.Get(), "9:59:59");
    ElapsedTick();
    EXPECT_EQ(ElapsedText.Get(), "0:00:00");
    EXPECT_EQ(ElapsedSeconds.load(), 1);
}

TEST_F(StatusFromState, ColourAndListeningForm) {
    DirectHailActive = 1;
    Settings.MonitorMode = 1;
    LocalAddress.Set("10.1.2.3");
    // BuildStatus returns the colour index and leaves the text in StatusText, so both are checked
    // after one call.
    EXPECT_EQ(BuildStatus(StatusKind::WhileListening), 2);
    EXPECT_EQ(StatusText.Get(), "Listening for connection on Ports : R:6667  T:6667  at : 10.1.2.3");
    Settings.MonitorMode = 0;
    EXPECT_EQ(BuildStatus(StatusKind::Normal), 1);
    DirectHailActive = 0;
    EXPECT_EQ(BuildStatus(StatusKind::Normal), -1);
}

}  // namespace
}  // namespace chat

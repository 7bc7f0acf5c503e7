// SPDX-License-Identifier: MIT
#include "platform/notify/desktop_notice.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

// NOTIFY_LOG names the output of the recording notification service that
// run_with_notification_service.sh started on a private session bus.
std::string ServiceLog() {
    const char* path = std::getenv("NOTIFY_LOG");
    if (path == nullptr) return {};
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

class DesktopNoticeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "desktop_notice_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
};

TEST_F(DesktopNoticeTest, TheServiceGetsSummaryAndBodyAsPlainText) {
    if (std::getenv("NOTIFY_LOG") == nullptr) GTEST_SKIP() << "no recording notification service";
    ASSERT_TRUE(
        notify::ShowDesktopNotice("You are being hailed!", "ann@example.org\nHello <b>Bob</b> & co\x1b"));
    std::string log;
    for (int i = 0; i < 200 && log.find("You are being hailed!") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        log = ServiceLog();
    }
    EXPECT_NE(log.find("Notify \"vantrel\" 0 \"\" \"You are being hailed!\" \"ann@example.org\n"),
              std::string::npos)
        << log;
    // This service reads markup in the body, so the text is escaped to show
    // as written; the control character shows as a blank.
    EXPECT_NE(log.find("\nHello &lt;b&gt;Bob&lt;/b&gt; &amp; co \""), std::string::npos) << log;
}

TEST_F(DesktopNoticeTest, WithoutABusNothingIsShownAndNothingFails) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (saved != nullptr) GTEST_SKIP() << "runs only where no session bus is named";
    EXPECT_FALSE(notify::ShowDesktopNotice("You are being hailed!", "nobody"));
}

}  // namespace

// SPDX-License-Identifier: MIT
// Every dialog template of the chat program looks clean when built: texts
// whole in their controls, no control on another or on a group's title. The
// test runs once at scale 1 and once with QT_SCALE_FACTOR=2.

#include "tests/support/template_fit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "chat/resources/resources.h"
#include "chat/window/status_window.h"
#include "tests/platform/window/window_test_support.h"

namespace chat {
namespace {

using templatefit::RuntimeText;

// The texts the program puts into controls while it runs, at their longest.
const std::vector<RuntimeText>& RuntimeTexts() {
    static const std::vector<RuntimeText> texts = {
        {MainWindowId, ListenButton, ListenOffText, {}},
        {MainWindowId, ListenButton, ListenOnText, {}},
        {MainWindowId, ListenButton, ConnectedText, {}},
        {MainWindowId, MonitorButton, MonitorOffText, {}},
        {MainWindowId, MonitorButton, MonitorOnText, {}},
        {MainWindowId, IncomingFileButton, "Incoming file", {}},
        {MainWindowId,
         StatusLine,
         "PGP    NETW    Ports   R:65535  T:65535  F:65535    Hail Monitor OFF    0:00:00",
         {}},
        {PortSettingsDialogId, PortReset, "Reset ports to R:9999 T:9999 F:9999", {}},
        {AboutDialogId, AboutVersion, "Vantrel ver. 0.994", {}},
    };
    return texts;
}

class ChatTemplateFitTest : public wintest::WindowTest {};

// The check itself finds what it is for: a text cut off in each kind of
// control, controls on top of each other and on a group's title.
constexpr int BadDialogId = 9901;  // not one of the program's

TEST_F(ChatTemplateFitTest, TheCheckFindsCutTextsAndCoveredControls) {
    using win::ControlKind;
    win::DialogTemplate t;
    t.id = BadDialogId;
    t.cx = 200;
    t.cy = 100;
    t.controls = {
        win::MakeControl(ControlKind::Static, 1, 4, 80, 30, 8, "A static text far too long for its room"),
        win::MakeControl(ControlKind::Button, 2, 4, 60, 30, 14, "A long button text"),
        win::MakeControl(ControlKind::CheckBox, 3, 4, 40, 30, 10, "A long check box text"),
        win::MakeControl(ControlKind::RadioButton, 4, 4, 20, 30, 10, "A long radio text"),
        win::MakeControl(ControlKind::Static, 5, 4, 2, 60, 16, "Wrapped words need more lines than two here"),
        win::MakeControl(ControlKind::Entry, 6, 100, 80, 60, 10),
        win::MakeControl(ControlKind::Static, 7, 120, 80, 60, 8, "On the entry"),
        win::MakeControl(ControlKind::GroupBox, 8, 100, 10, 90, 50, " A group "),
        win::MakeControl(ControlKind::CheckBox, 9, 104, 52, 80, 10, "On the title"),
        win::MakeControl(ControlKind::Button, 10, 180, 2, 40, 14, "Out"),
        win::MakeControl(ControlKind::Static, 11, 104, 20, 80, 8, "Fits well"),
        win::MakeControl(ControlKind::Static, 12, 94, 30, 20, 8, "Edge"),  // across the group's left edge
    };
    win::RegisterDialog(t);
    std::vector<int> flagged;
    for (const auto& p : templatefit::CheckDialog(BadDialogId)) flagged.push_back(p.controlId);
    std::sort(flagged.begin(), flagged.end());
    flagged.erase(std::unique(flagged.begin(), flagged.end()), flagged.end());
    EXPECT_EQ(flagged, (std::vector<int>{1, 2, 3, 4, 5, 6, 9, 10, 12}));
}

TEST_F(ChatTemplateFitTest, EveryTextShowsWholeAndNoControlCoversAnother) {
    RegisterChatResources();
    const std::vector<int> ids = templatefit::AllDialogIds();
    ASSERT_GE(ids.size(), 19u);
    std::vector<templatefit::Problem> problems;
    for (int id : ids) {
        if (id == BadDialogId) continue;
        const auto found = templatefit::CheckDialog(id, RuntimeTexts());
        problems.insert(problems.end(), found.begin(), found.end());
    }
    EXPECT_TRUE(problems.empty()) << templatefit::Describe(problems);
}

}  // namespace
}  // namespace chat

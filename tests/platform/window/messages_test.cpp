// SPDX-License-Identifier: MIT
// Messages to dialog procedures: commands from buttons, menus and
// accelerators, InitMenu, close requests, timers, modal runs, subclassing.

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include "platform/window/internal.h"
#include "tests/platform/window/window_test_support.h"

namespace {

using namespace wintest;
using win::ControlKind;

// Follows messages from their source, such as a button, menu, key, timer or close request, to the
// dialog procedure, where a recorder keeps them for comparison. The fixture registers the
// templates, and OpenFrame creates and shows the frame the tests act on. Posted messages arrive
// when the event queue is drained, sent ones before the call returns, and many checks depend on
// that difference. This id is shared by the dialog, its menu and its accelerator table, which is
// how one id passed to CreateFrame brings in all three.
constexpr int MainId = 9301;
constexpr int ModalId = 9302;
constexpr int GoButton = 10, Text = 11, Line = 12, OkButton = 20;
constexpr int FileMenu = 500, OpenItem = 501, ToggleItem = 502, DeepMenu = 503, DeepItem = 504;
constexpr int AccelCommand = 601, AltCommand = 602, CopyCommand = 603;

// SetUp registers templates but opens nothing, so frame and client stay NoWindow until a test
// calls OpenFrame or creates a frame itself.
class MessagesTest : public WindowTest {
protected:
    void SetUp() override {
        win::DialogTemplate main;
        main.id = MainId;
        main.cx = 200;
        main.cy = 100;
        main.controls = {Ctl(ControlKind::Button, GoButton, 0, 0, 40, 12, "~Go"),
                         Ctl(ControlKind::MultiLine, Text, 0, 12, 200, 60),
                         Ctl(ControlKind::Entry, Line, 0, 72, 200, 12)};
        win::RegisterDialog(main);
        win::DialogTemplate modal;
        modal.id = ModalId;
        modal.title = "Modal";
        modal.cx = 100;
        modal.cy = 40;
        modal.controls = {Ctl(ControlKind::Button, OkButton, 0, 0, 40, 12, "~OK", win::Default)};
        win::RegisterDialog(modal);
        win::MenuTemplate menu;
        menu.id = MainId;
        // "Deep" sits two levels down, in "More" inside "File", so reaching it opens two menus.
        // "Toggle" starts out checked.
        menu.items = {Item(FileMenu, "~File", win::MenuNone,
                           {Item(OpenItem, "~Open"), Item(0, {}, win::MenuSeparator),
                            Item(ToggleItem, "~Toggle", win::MenuChecked),
                            Item(DeepMenu, "~More", win::MenuNone, {Item(DeepItem, "~Deep")})})};
        win::RegisterMenu(menu);
        // Each entry is a modifier, a key in upper case and the command it produces. Ctrl+C is
        // included on purpose, since an edit field has a use of its own for it.
        win::RegisterAccelTable({MainId,
                                 {{win::ModCtrl, 'T', AccelCommand},
                                  {win::ModAlt, 'X', AltCommand},
                                  {win::ModCtrl, 'C', CopyCommand}}});
    }

    // The menu and accelerator flags attach what was registered under MainId. The recorder hears
    // the client's messages, and the controls belong to the client, so most calls take that handle
    // instead of the frame's.
    win::Hwnd OpenFrame() {
        frame = win::CreateFrame(win::Desktop, MainId, rec.Proc(), "Main",
                                 win::FrameTitleBar | win::FrameSysMenu | win::FrameMenu |
                                     win::FrameAccelTable | win::FrameSizeBorder,
                                 nullptr);
        client = win::ClientOf(frame);
        win::ShowWindow(frame, true);
        return frame;
    }

    Recorder rec;
    win::Hwnd frame = win::NoWindow, client = win::NoWindow;
};

TEST_F(MessagesTest, PushButtonPostsCommandWithItsIdAndTheKeysHeld) {
    OpenFrame();
    std::uint32_t keysAtCommand = 0;
    // Runs inside the procedure for each message, the moment when the keys held with the click
    // have to be visible.
    rec.extra = [&](win::Hwnd, const win::Message& m) -> std::intptr_t {
        if (m.msg == win::Msg::Command) keysAtCommand = win::KeyState();
        return 1;
    };
    win::ClickControl(client, GoButton, win::ModCtrl | win::ModShift);
    // The zero shows that a click only queues its command; the procedure runs in the Drain below.
    EXPECT_EQ(rec.Count(win::Msg::Command), 0);  // posted, as a click is
    Drain();
    const auto commands = rec.Of(win::Msg::Command);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].p1, GoButton);
    EXPECT_EQ(commands[0].p2, static_cast<std::intptr_t>(win::CommandSource::Button));
    // The keys given to the click are still reported when its command is handled later, and are
    // gone again afterwards.
    EXPECT_EQ(keysAtCommand, win::ModCtrl | win::ModShift);
    EXPECT_EQ(win::KeyState(), win::ModNone);
}

TEST_F(MessagesTest, ChoosingAMenuItemOpensItsSubmenusFirst) {
    OpenFrame();
    rec.extra = [&](win::Hwnd, const win::Message& m) -> std::intptr_t {
        // Disables "Open" just as its menu is about to appear, the usual moment for a program to
        // bring a menu up to date.
        if (m.msg == win::Msg::InitMenu && m.p1 == FileMenu) win::EnableMenuItem(frame, OpenItem, false);
        return 1;
    };
    win::ChooseMenuItem(frame, DeepItem);
    Drain();
    const auto inits = rec.Of(win::Msg::InitMenu);
    // The outer menu announces itself before the inner one, and the command follows both.
    ASSERT_EQ(inits.size(), 2u);
    EXPECT_EQ(inits[0].p1, FileMenu);
    EXPECT_EQ(inits[1].p1, DeepMenu);
    ASSERT_EQ(rec.Count(win::Msg::Command, DeepItem), 1);
    EXPECT_EQ(rec.Of(win::Msg::Command).back().p2, static_cast<std::intptr_t>(win::CommandSource::Menu));

    // The InitMenu handling disabled "Open": choosing it now does nothing.
    win::ChooseMenuItem(frame, OpenItem);
    Drain();
    // Choosing the item opened "File" again, and it is still disabled, so no command was produced.
    EXPECT_FALSE(win::IsMenuItemEnabled(frame, OpenItem));
    EXPECT_EQ(rec.Count(win::Msg::Command, OpenItem), 0);
}

TEST_F(MessagesTest, CheckMarksAreTheProgramsToSet) {
    OpenFrame();
    EXPECT_TRUE(win::IsMenuItemChecked(frame, ToggleItem));
    // The mark was set by the template and must survive the choice; the command is the program's
    // cue to change it.
    win::ChooseMenuItem(frame, ToggleItem);  // choosing does not toggle
    Drain();
    EXPECT_TRUE(win::IsMenuItemChecked(frame, ToggleItem));
    EXPECT_EQ(rec.Count(win::Msg::Command, ToggleItem), 1);
    win::CheckMenuItem(frame, ToggleItem, false);
    EXPECT_FALSE(win::IsMenuItemChecked(frame, ToggleItem));
    win::CheckMenuItem(client, OpenItem, true);  // the client stands for its frame
    EXPECT_TRUE(win::IsMenuItemChecked(frame, OpenItem));
    // An id that is in no menu reads as unchecked.
    EXPECT_FALSE(win::IsMenuItemChecked(frame, 12345));
}

TEST_F(MessagesTest, AcceleratorsWinOverTheFocusedControlInBothCases) {
    OpenFrame();
    struct Case {
        const char* keys;
        std::uint32_t mods;
        int command;
    };
    // The table holds T with Ctrl only, yet Ctrl+Shift with a capital T gives the same command,
    // and the lower-case letters match the upper-case entries.
    const Case cases[] = {
        {"t", win::ModCtrl, AccelCommand},
        {"T", win::ModCtrl | win::ModShift, AccelCommand},  // upper case
        {"x", win::ModAlt, AltCommand},
        {"c", win::ModCtrl, CopyCommand},  // not the entry's own copy
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that exactly one command can be expected per key.
        rec.messages.clear();
        win::TypeKeys(client, Text, c.keys, c.mods);
        Drain();
        const auto commands = rec.Of(win::Msg::Command);
        ASSERT_EQ(commands.size(), 1u) << c.keys;
        EXPECT_EQ(commands[0].p1, c.command) << c.keys;
        EXPECT_EQ(commands[0].p2, static_cast<std::intptr_t>(win::CommandSource::Accelerator));
    }
    EXPECT_EQ(win::ItemText(client, Text), "");  // no key reached the field
    rec.messages.clear();
    // T is listed with Ctrl and Alt is listed with X; key and modifier must match within one
    // entry.
    win::TypeKeys(client, Text, "t", win::ModAlt);  // not in the table
    Drain();
    EXPECT_EQ(rec.Count(win::Msg::Command), 0);
}

TEST_F(MessagesTest, CloseRequestsGoToTheProcedureWhichDecides) {
    OpenFrame();
    QWidget* widget = win::detail::Find(frame)->widget;
    // Closing the widget asks the procedure at once, without a Drain. The recorder does nothing
    // about it, so the frame remains open and visible.
    widget->close();  // the close button, Alt+F4
    EXPECT_EQ(rec.Count(win::Msg::Close), 1);
    EXPECT_TRUE(win::IsWindow(frame));
    EXPECT_TRUE(win::IsVisible(frame));

    win::PostClose(frame);
    Drain();
    EXPECT_EQ(rec.Count(win::Msg::Close), 2);

    // A procedure that dismisses and destroys on Close, as the frame helper does.
    rec.extra = [](win::Hwnd h, const win::Message& m) -> std::intptr_t {
        if (m.msg == win::Msg::Close) {
            // The procedure belongs to the client, so the frame is looked up first. The result is
            // stored before the window goes, as destroying without one counts as a result of its
            // own.
            win::DismissDialog(win::FrameOf(h), 2);
            win::DestroyWindow(win::FrameOf(h));
        }
        return 0;
    };
    win::PostClose(client);
    Drain();
    EXPECT_FALSE(win::IsWindow(frame));
    // Destroy is the last message the procedure gets; nothing follows it, even though the close
    // was asked of the client and not the frame.
    EXPECT_EQ(rec.messages.back().msg, win::Msg::Destroy);
}

TEST_F(MessagesTest, TimersTickUntilStopped) {
    OpenFrame();
    win::StartTimer(client, 7, 5);
    // Waits for three ticks instead of a fixed time, which keeps the test independent of the
    // machine's speed. p1 of a tick is the timer's id, here 7.
    ASSERT_TRUE(ProcessUntil([&] { return rec.Count(win::Msg::Timer, 7) >= 3; }));
    win::StopTimer(client, 7);
    const int ticks = rec.Count(win::Msg::Timer, 7);
    QTimer pause;
    pause.setSingleShot(true);
    // Events keep being processed for 50 ms, ten times the number given as the timer's interval,
    // so a timer still running would show up as extra ticks.
    pause.start(50);
    ProcessUntil([&] { return !pause.isActive(); });
    EXPECT_EQ(rec.Count(win::Msg::Timer, 7), ticks);
    win::StartTimer(client, 7, 5);  // restartable
    EXPECT_TRUE(ProcessUntil([&] { return rec.Count(win::Msg::Timer, 7) > ticks; }));
}

TEST_F(MessagesTest, ModalDialogOnTheGuiThreadRunsANestedLoop) {
    OpenFrame();
    // The modal dialog gets its own recorder, so its messages do not mix with the frame's.
    Recorder modalRec;
    const win::Hwnd modal = win::LoadDialog(frame, ModalId, modalRec.Proc(), nullptr);
    modalRec.extra = [](win::Hwnd h, const win::Message& m) -> std::intptr_t {
        if (m.msg == win::Msg::Command && m.p1 == OkButton) win::DismissDialog(h, 42);
        return 0;
    };
    // The user presses OK from inside the loop; meanwhile the frame's timer ticks.
    win::StartTimer(client, 1, 1);
    // The click has to be scheduled beforehand, because ProcessDialog returns only when the dialog
    // has ended. The timer fires within its loop, the click posts the command, and the handler
    // above dismisses with 42.
    QTimer::singleShot(20, [modal] { win::ClickControl(modal, OkButton); });
    EXPECT_EQ(win::ProcessDialog(modal), 42);
    // Ticks of the frame's timer prove that the nested loop also serves the other windows.
    EXPECT_GT(rec.Count(win::Msg::Timer, 1), 0);
    EXPECT_TRUE(win::IsWindow(modal));  // dismissed, not destroyed
    EXPECT_FALSE(win::IsVisible(modal));

    // Dismissed before the loop: the loop returns at once.
    win::DismissDialog(modal, 5);
    // A result stored before the loop starts is kept and returned, so dismissing early is not
    // lost.
    EXPECT_EQ(win::ProcessDialog(modal), 5);

    // Destroyed without a result: 2.
    QTimer::singleShot(0, [modal] { win::DestroyWindow(modal); });
    // The earlier 5 was used up by the previous call; a dialog destroyed without a new result
    // gives 2, and so does a handle that no longer exists.
    EXPECT_EQ(win::ProcessDialog(modal), 2);
    EXPECT_EQ(win::ProcessDialog(modal), 2);  // no such window any more
}

TEST_F(MessagesTest, EnterPressesTheDefaultButtonAndEscapeAsksToClose) {
    // A dialog of its own, since the main one has no button marked as default.
    win::DialogTemplate t;
    t.id = 9303;
    t.cx = 100;
    t.cy = 40;
    t.controls = {Ctl(ControlKind::Entry, 1, 0, 20, 100, 12),
                  Ctl(ControlKind::Button, 2, 0, 0, 40, 12, "~OK", win::Default),
                  Ctl(ControlKind::Button, 3, 50, 0, 40, 12, "~Cancel")};
    win::RegisterDialog(t);
    const win::Hwnd d = win::LoadDialog(win::Desktop, 9303, rec.Proc(), nullptr);
    win::ShowWindow(d, true);
    // The newline stands for Enter: the field keeps "abc" and the default button, id 2, gets the
    // press instead.
    win::TypeKeys(d, 1, "abc\n");
    Drain();
    EXPECT_EQ(win::ItemText(d, 1), "abc");
    EXPECT_EQ(rec.Count(win::Msg::Command, 2), 1);
    // Escape requests a close at once, without a Drain. The procedure does not act on it, so the
    // dialog is still there.
    win::TypeKeys(d, 1, "\x1b");
    EXPECT_EQ(rec.Count(win::Msg::Close), 1);
    EXPECT_TRUE(win::IsWindow(d));
}

TEST_F(MessagesTest, SubclassedControlsSeeKeysAndRightClicksFirst) {
    OpenFrame();
    win::SubclassControl(client, Text);
    // For a subclassed control the return value decides: 0 keeps the key from the control, 1 lets
    // it through.
    rec.extra = [](win::Hwnd, const win::Message& m) -> std::intptr_t {
        if (m.msg == win::Msg::Char && m.p2 == win::KeyReturn) return 0;  // swallow Enter
        if (m.msg == win::Msg::ContextMenu) return 0;
        return 1;
    };
    win::TypeKeys(client, Text, "ab\ncd");
    // Five keys were typed and Enter was swallowed, so the two halves join without a line break.
    // The procedure still saw all five, with Enter as the third.
    EXPECT_EQ(win::ItemText(client, Text), "abcd");
    const auto chars = rec.Of(win::Msg::Char);
    ASSERT_EQ(chars.size(), 5u);
    EXPECT_EQ(chars[2].p1, Text);
    EXPECT_EQ(chars[2].p2, win::KeyReturn);

    QWidget* field = win::detail::Find(win::Control(client, Text))->widget;
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(2, 2), field->mapToGlobal(QPoint(2, 2)));
    // Sent to the field itself, as a right click on it would be, and answered by the procedure
    // before the control's own menu can appear.
    QCoreApplication::sendEvent(field, &right);
    const auto menus = rec.Of(win::Msg::ContextMenu);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].p1, Text);
}

TEST_F(MessagesTest, PopupMenuItemsArriveAsCommandsAtTheOwnersDialog) {
    OpenFrame();
    win::RegisterMenu({9399, {Item(701, "~One"), Item(702, "~Two")}});
    // The owner is a control, but the command has to reach the dialog that contains it.
    const win::PopupMenu popup = win::LoadPopupMenu(9399, win::Control(client, Text));
    ASSERT_NE(popup, 0);
    win::ChooseMenuItem(frame, 702, win::ModShift);
    Drain();
    ASSERT_EQ(rec.Count(win::Msg::Command, 702), 1);
    // An id without a registered menu gives 0, the value that means no popup.
    EXPECT_EQ(win::LoadPopupMenu(424242, client), 0);
}

TEST_F(MessagesTest, SendAndPostReachTheClientThroughTheFrame) {
    OpenFrame();
    // Sending runs the procedure before returning, so no Drain is needed, while the posted command
    // below is absent until one. Both are addressed to the frame and reach the client's procedure.
    win::SendCommand(frame, 900);
    EXPECT_EQ(rec.Count(win::Msg::Command, 900), 1);
    win::PostCommand(frame, 901, win::CommandSource::Menu);
    EXPECT_EQ(rec.Count(win::Msg::Command, 901), 0);
    Drain();
    EXPECT_EQ(rec.Count(win::Msg::Command, 901), 1);
    // The program's own messages are numbered upwards from User and pass through with their
    // parameters unchanged.
    const auto user = static_cast<win::Msg>(static_cast<int>(win::Msg::User) + 3);
    win::SendMsg(frame, {user, 11, 22});
    ASSERT_EQ(rec.Count(user), 1);
    EXPECT_EQ(rec.Of(user)[0].p2, 22);
}

TEST_F(MessagesTest, MinimizeAndRestoreReachTheProcedure) {
    OpenFrame();
    win::MinimizeWindow(frame);
    // The state and the message agree: the procedure hears of each change once, without a Drain.
    EXPECT_TRUE(win::IsMinimized(frame));
    win::RestoreWindow(frame);
    EXPECT_FALSE(win::IsMinimized(frame));
    EXPECT_EQ(rec.Count(win::Msg::Minimize), 1);
    EXPECT_EQ(rec.Count(win::Msg::Restore), 1);
}

}  // namespace

namespace {

TEST_F(MessagesTest, AFrameMovedByItsClientHearsItsDoubleClick) {
    // Uses the small modal template in place of OpenFrame, with the flag that lets the client area
    // move the frame.
    frame = win::CreateFrame(win::Desktop, ModalId, rec.Proc(), "Tiny",
                             win::FrameSizeBorder | win::FrameTaskList | win::FrameMoveByClient, nullptr);
    client = win::ClientOf(frame);
    win::ShowWindow(frame, true);
    win::DoubleClickWindow(frame);
    // The message need not be there when the call returns, so events are processed until it is.
    ASSERT_TRUE(ProcessUntil([&] { return rec.Count(win::Msg::DoubleClick) == 1; }));
    // Without the flag a double click is the dialog's own business.
    Recorder plain;
    const win::Hwnd other =
        win::CreateFrame(win::Desktop, ModalId, plain.Proc(), "Plain", win::FrameTitleBar, nullptr);
    win::ShowWindow(other, true);
    win::DoubleClickWindow(other);
    // Gives a posted message the chance to arrive; without it the zero below would prove nothing.
    Drain();
    EXPECT_EQ(plain.Count(win::Msg::DoubleClick), 0);
}

TEST_F(MessagesTest, EveryBackgroundSetIsKeptInItsHistory) {
    OpenFrame();
    const win::Hwnd go = win::Control(client, GoButton);
    win::SetColorIndex(go, win::PresParam::Background, 5);
    win::SetColorIndex(go, win::PresParam::Background, -2);
    win::SetColorIndex(go, win::PresParam::Background, 5);
    win::SetColorIndex(go, win::PresParam::Foreground, 2);
    // The history runs from oldest to newest and keeps repeats: cyan, white and cyan again are
    // three entries. The red foreground does not enter it.
    EXPECT_EQ(win::BackgroundHistory(go), (std::vector<std::uint32_t>{0x00FFFF, 0xFFFFFF, 0x00FFFF}));
    win::RaiseWindow(frame);  // z-order only: the frame stays where it is
    EXPECT_TRUE(win::IsVisible(frame));
}

}  // namespace

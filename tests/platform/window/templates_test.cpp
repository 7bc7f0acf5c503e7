// SPDX-License-Identifier: MIT
// Dialogs and frames built from templates: controls in place (bottom-left
// origin), reachable by id, texts with mnemonics, frames around clients.

#include <unistd.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <climits>

#include "platform/process/process.h"
#include "platform/window/internal.h"
#include "tests/platform/window/window_test_support.h"

namespace {

using namespace wintest;
using win::ControlKind;

// Builds dialogs and frames from registered templates and compares the layer's answers with the Qt
// widgets behind the handles. RegisterLayoutDialog and FrameTest's SetUp register the templates, a
// test opens them with LoadDialog or CreateFrame, and a Recorder supplies the dialog procedure and
// keeps the messages it receives. Extra behaviour has to be set on the Recorder before the window
// is created if it is to see InitDialog, because that message arrives during the creating call.
// WidgetOf is the bridge from a handle to its widget, needed wherever Qt's own coordinates or
// texts are checked.
constexpr int BuildDialogId = 9101;
constexpr int FrameDialogId = 9102;

// Tests that load this dialog register it themselves, so none depends on another having run first.
// The ids run from 1 to 4 in list order, which the lookup test's loop relies on.
void RegisterLayoutDialog() {
    win::DialogTemplate t;
    t.id = BuildDialogId;
    t.title = "Layout";
    t.cx = 200;
    t.cy = 100;
    // The rectangles meet exactly: the button's top-right corner (40, 12) is the entry's
    // bottom-left corner, and the static's 88 + 12 is the dialog's full height of 100. The
    // position checks depend on these contacts.
    t.controls = {
        Ctl(ControlKind::Button, 1, 0, 0, 40, 12, "~OK", win::Default),  // bottom-left corner
        Ctl(ControlKind::Entry, 2, 40, 12, 60, 12),                      // diagonal neighbour
        Ctl(ControlKind::Static, 3, 0, 88, 200, 12, "Top line"),         // along the top edge
        Ctl(ControlKind::CheckBox, 4, 100, 40, 80, 12, "Salt & ~pepper", win::AutoCheck),
    };
    win::RegisterDialog(t);
}

// Reads the layer's internal record. A handle without a record gives null, so a result that may be
// missing has to be checked before it is used.
QWidget* WidgetOf(win::Hwnd h) {
    const auto rec = win::detail::Find(h);
    return rec ? rec->widget.data() : nullptr;
}

class TemplatesTest : public WindowTest {};

TEST_F(TemplatesTest, ControlsSitWhereTheBottomLeftOriginPutsThem) {
    RegisterLayoutDialog();
    Recorder rec;
    const win::Hwnd d = win::LoadDialog(win::Desktop, BuildDialogId, rec.Proc(), nullptr);
    ASSERT_NE(d, win::NoWindow);
    QWidget* dialog = WidgetOf(d);
    ASSERT_NE(dialog, nullptr);

    // Dialog units follow the dialog font: width / 4, height / 8.
    const QFontMetrics fm(dialog->font());
    // The product is formed before the division, so only the final result is truncated: at an
    // average width of 7, 200 units give 200 * 7 / 4 = 350 pixels, while 7 / 4 first would give
    // 200.
    EXPECT_EQ(dialog->width(), 200 * fm.averageCharWidth() / 4);
    EXPECT_EQ(dialog->height(), 100 * fm.height() / 8);

    const win::Rect ok = win::WindowPos(win::Control(d, 1));
    const win::Rect entry = win::WindowPos(win::Control(d, 2));
    const win::Rect top = win::WindowPos(win::Control(d, 3));
    EXPECT_EQ(ok.x, 0);
    EXPECT_EQ(ok.y, 0);
    // The entry starts at 40 units and the button is 40 units wide, so both must convert to the
    // same number of pixels, leaving neither a gap nor an overlap.
    EXPECT_EQ(entry.x, ok.cx);
    EXPECT_EQ(entry.y, ok.cy);
    // In Qt's coordinates the bottom control touches the dialog's lower edge
    // and the top one its upper edge.
    EXPECT_EQ(WidgetOf(win::Control(d, 1))->geometry().bottom() + 1, dialog->height());
    // Changing the origin needs the control's top edge, y + cy, and not its y alone: Qt's y is the
    // distance from the dialog's top down to that edge.
    EXPECT_EQ(WidgetOf(win::Control(d, 3))->y(), dialog->height() - (top.y + top.cy));
    // A gap of up to one vertical dialog unit plus a pixel is accepted, which leaves room for
    // rounding; at a font height of 16 the limit is 16 / 8 + 1 = 3 pixels.
    EXPECT_LE(WidgetOf(win::Control(d, 3))->y(), fm.height() / 8 + 1);
}

TEST_F(TemplatesTest, ControlsAreFoundByIdAndListedInCreationOrder) {
    RegisterLayoutDialog();
    Recorder rec;
    const win::Hwnd d = win::LoadDialog(win::Desktop, BuildDialogId, rec.Proc(), nullptr);
    const std::vector<win::Hwnd> children = win::Children(d);
    // This has to stop the test on failure, since the loop below indexes four elements without a
    // check.
    ASSERT_EQ(children.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(children[static_cast<std::size_t>(i)], win::Control(d, i + 1));
        EXPECT_EQ(win::DialogId(children[static_cast<std::size_t>(i)]), i + 1);
        EXPECT_EQ(win::KindOf(children[static_cast<std::size_t>(i)]), win::WindowKind::Control);
    }
    // An id that no control has gives NoWindow, not some neighbouring control.
    EXPECT_EQ(win::Control(d, 77), win::NoWindow);
    EXPECT_EQ(win::DialogId(d), BuildDialogId);
    EXPECT_EQ(win::KindOf(d), win::WindowKind::Dialog);
}

// Qt reads a single ampersand as the mnemonic marker and a doubled one as a literal. The tilde
// therefore becomes "&", and an ampersand already in the text must be doubled or Qt would take it
// for a marker.
TEST_F(TemplatesTest, MnemonicsBecomeAmpersandsAndLiteralAmpersandsStay) {
    RegisterLayoutDialog();
    Recorder rec;
    const win::Hwnd d = win::LoadDialog(win::Desktop, BuildDialogId, rec.Proc(), nullptr);
    auto* ok = qobject_cast<QAbstractButton*>(WidgetOf(win::Control(d, 1)));
    auto* check = qobject_cast<QAbstractButton*>(WidgetOf(win::Control(d, 4)));
    // qobject_cast gives null both for a missing widget and for one of another class, so this
    // guards the text() calls below.
    ASSERT_TRUE(ok && check);
    EXPECT_EQ(ok->text(), QStringLiteral("&OK"));
    EXPECT_EQ(check->text(), QStringLiteral("Salt && &pepper"));
    // The program reads back what it set, tilde included.
    EXPECT_EQ(win::ItemText(d, 1), "~OK");
    EXPECT_EQ(win::ItemText(d, 3), "Top line");
}

TEST_F(TemplatesTest, InitDialogComesFirstWithTheCreateParamsBeforeTheWindowShows) {
    RegisterLayoutDialog();
    Recorder rec;
    int block = 5;
    // Starts as true so that the test also fails if InitDialog never arrives.
    bool visibleAtInit = true;
    // The captured locals are declared after rec and so die before it. That is harmless because
    // the Recorder's destructor clears extra before it destroys the dialog, whose last messages
    // then no longer reach this lambda.
    rec.extra = [&](win::Hwnd h, const win::Message& m) -> std::intptr_t {
        if (m.msg == win::Msg::InitDialog) visibleAtInit = win::IsVisible(h);
        return 1;
    };
    const win::Hwnd d = win::LoadDialog(win::Desktop, BuildDialogId, rec.Proc(), &block);
    ASSERT_FALSE(rec.messages.empty());
    EXPECT_EQ(rec.messages.front().msg, win::Msg::InitDialog);
    EXPECT_EQ(rec.messages.front().p2, reinterpret_cast<std::intptr_t>(&block));
    EXPECT_FALSE(visibleAtInit);
    // Loading alone leaves the dialog hidden, also after InitDialog has been handled.
    EXPECT_FALSE(win::IsVisible(d));
    // The window word is the very pointer passed at creation, so the caller's block is shared with
    // the procedure.
    EXPECT_EQ(win::WindowWord(d), &block);
}

// Both ways of creating a window must fail before the procedure is called; a procedure that saw
// InitDialog here would be set up for a window that does not exist.
TEST_F(TemplatesTest, MissingTemplateGivesNoWindow) {
    Recorder rec;
    EXPECT_EQ(win::LoadDialog(win::Desktop, 4242, rec.Proc(), nullptr), win::NoWindow);
    EXPECT_EQ(win::CreateFrame(win::Desktop, 4242, rec.Proc(), "x", win::FrameTitleBar, nullptr),
              win::NoWindow);
    EXPECT_TRUE(rec.messages.empty());
}

// Registers the templates again before each test. The multi-line field starts at 12, on top of the
// button, and its height of 68 takes it up to the template's full 80.
class FrameTest : public WindowTest {
protected:
    void SetUp() override {
        win::DialogTemplate t;
        t.id = FrameDialogId;
        t.cx = 160;
        t.cy = 80;
        t.controls = {Ctl(ControlKind::Button, 10, 0, 0, 40, 12, "~Go"),
                      Ctl(ControlKind::MultiLine, 11, 0, 12, 160, 68, {}, win::WordWrap)};
        win::RegisterDialog(t);
        win::MenuTemplate menu;
        // CreateFrame takes a single id, so the menu is registered under the same one as the
        // dialog.
        menu.id = FrameDialogId;
        menu.items = {Item(500, "~File", win::MenuNone, {Item(501, "~Open\tCtrl+O")})};
        win::RegisterMenu(menu);
    }
};

TEST_F(FrameTest, ClientFillsTheFrameBelowItsMenuBar) {
    Recorder rec;
    const win::Hwnd f = win::CreateFrame(win::Desktop, FrameDialogId, rec.Proc(), "Frame title",
                                         win::FrameTitleBar | win::FrameMenu | win::FrameSizeBorder, nullptr);
    ASSERT_NE(f, win::NoWindow);
    const win::Hwnd client = win::ClientOf(f);
    EXPECT_EQ(win::FrameOf(client), f);
    EXPECT_TRUE(win::IsFrameClient(client));
    EXPECT_FALSE(win::IsFrameClient(f));
    EXPECT_EQ(win::KindOf(f), win::WindowKind::Frame);
    EXPECT_EQ(win::WindowText(f), "Frame title");
    EXPECT_EQ(WidgetOf(f)->windowTitle(), QStringLiteral("Frame title"));

    const win::Rect clientPos = win::WindowPos(client);
    const win::Rect framePos = win::WindowPos(f);
    // FrameRectForClient must be the inverse of the layout: given the client's size, it has to
    // return the size the frame really has.
    const win::Rect expected = win::FrameRectForClient(f, clientPos.cx, clientPos.cy);
    EXPECT_EQ(framePos.cx, expected.cx);
    EXPECT_EQ(framePos.cy, expected.cy);
    EXPECT_GT(framePos.cy, clientPos.cy);  // the menu bar sits above the client
    EXPECT_EQ(clientPos.y, 0);

    // Top-level positions are bottom-left based on the screen.
    win::SetWindowPos(f, {30, 40, 400, 300});
    // The geometry is read from the widget as well as through WindowPos, because an error made
    // equally in both directions of the conversion would cancel out in WindowPos. On a screen 1080
    // high, y 40 and height 300 give Qt's y 1080 - 340 = 740.
    const QRect g = WidgetOf(f)->geometry();
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    EXPECT_EQ(g.x(), 30);
    EXPECT_EQ(g.y(), screenHeight - (40 + 300));
    EXPECT_EQ(win::WindowPos(f), (win::Rect{30, 40, 400, 300}));
    EXPECT_EQ(win::WindowPos(client).cx, 400);
}

TEST_F(FrameTest, ResizingKeepsControlsAnchoredAtTheBottomAndReportsTheSize) {
    Recorder rec;
    const win::Hwnd f = win::CreateFrame(win::Desktop, FrameDialogId, rec.Proc(), "Sized",
                                         win::FrameTitleBar | win::FrameSizeBorder, nullptr);
    const win::Hwnd client = win::ClientOf(f);
    win::ShowWindow(f, true);
    // Delivers what showing the frame has queued, so that clearing the messages below leaves only
    // those caused by the resize.
    Drain();
    const win::Rect before = win::WindowPos(client);
    const win::Rect buttonBefore = win::WindowPos(win::Control(client, 10));
    rec.messages.clear();

    win::Rect r = win::WindowPos(f);
    // The client is as wide as the frame, so doubling the frame's width doubles the client's. The
    // 50 extra pixels of height go to the client in full.
    r.cx *= 2;
    r.cy += 50;
    win::SetWindowPos(f, r);
    Drain();

    const win::Rect after = win::WindowPos(client);
    EXPECT_EQ(after.cx, before.cx * 2);
    EXPECT_EQ(after.cy, before.cy + 50);
    EXPECT_EQ(win::WindowPos(win::Control(client, 10)), buttonBefore);  // still at the bottom-left
    const auto sizes = rec.Of(win::Msg::Size);
    ASSERT_FALSE(sizes.empty());
    // Size carries the old client size in p1 and the new one in p2, each packed as width and
    // height.
    EXPECT_EQ(win::PackedCx(sizes.back().p1), before.cx);
    EXPECT_EQ(win::PackedCy(sizes.back().p1), before.cy);
    EXPECT_EQ(win::PackedCx(sizes.back().p2), after.cx);
    EXPECT_EQ(win::PackedCy(sizes.back().p2), after.cy);
    EXPECT_GE(rec.Count(win::Msg::PositionChanged), 1);
}

TEST_F(FrameTest, StoredGeometryIsFittedOnTheScreenAndHugeValuesDoNotOverflow) {
    const int w = win::ScreenWidth(), h = win::ScreenHeight();
    // The cases below need a screen on which a 100 by 80 window at (50, 50) fits unchanged.
    ASSERT_GT(w, 200);
    ASSERT_GT(h, 200);
    struct Case {
        win::Rect stored;
        win::Rect fitted;
    };
    // The expected values follow from limiting each size to between 0 and the screen, then each
    // position to between 0 and the screen minus that size. A window 100 wide at w - 10 moves to w
    // - 100; one as large as the screen can only sit at 0; a negative size becomes 0 and leaves
    // position 10 alone.
    const Case cases[] = {
        {{50, 50, 100, 80}, {50, 50, 100, 80}},
        {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {0, 0, w, h}},
        {{20000, 20000, 20000, 20000}, {0, 0, w, h}},
        {{INT_MIN, INT_MIN, 100, 80}, {0, 0, 100, 80}},
        {{w - 10, h - 10, 100, 80}, {w - 100, h - 80, 100, 80}},
        {{10, 10, -5, INT_MIN}, {10, 10, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win::FitOnScreen(c.stored), c.fitted)
            << c.stored.x << " " << c.stored.y << " " << c.stored.cx << " " << c.stored.cy;
    }

    // Positions far outside int's comfortable range are placed without overflow.
    Recorder rec;
    const win::Hwnd f = win::CreateFrame(win::Desktop, FrameDialogId, rec.Proc(), "Far",
                                         win::FrameTitleBar | win::FrameSizeBorder, nullptr);
    // The top edge, INT_MAX + 200, does not fit in an int, so the conversion to Qt's y must not
    // compute it as one.
    win::SetWindowPos(f, {INT_MAX, INT_MAX, 300, 200});
    EXPECT_LT(WidgetOf(f)->geometry().y(), -h);  // far above the screen, not wrapped below it
    EXPECT_GT(WidgetOf(f)->geometry().x(), w);
    // The opposite end: the screen height minus (INT_MIN + 1 + 200) is 2147483447 plus the height,
    // which passes INT_MAX on any screen higher than 200.
    win::SetWindowPos(f, {INT_MIN, INT_MIN + 1, 300, 200});
    EXPECT_GT(WidgetOf(f)->geometry().y(), h);
    EXPECT_LT(WidgetOf(f)->geometry().x(), 0);
    // An ordinary position afterwards is kept exactly, so the extreme ones leave nothing behind.
    win::SetWindowPos(f, {30, 40, 300, 200});
    EXPECT_EQ(win::WindowPos(f), (win::Rect{30, 40, 300, 200}));
    win::DestroyWindow(f);
}

// The title given at creation is the first entry, and setting the title already shown adds none.
TEST_F(FrameTest, TitleHistoryKeepsEveryTitleShown) {
    Recorder rec;
    const win::Hwnd f =
        win::CreateFrame(win::Desktop, FrameDialogId, rec.Proc(), "One", win::FrameTitleBar, nullptr);
    win::SetWindowText(f, "Two");
    win::SetWindowText(f, "Two");  // shown once: no new entry
    win::SetWindowText(f, "Three");
    EXPECT_EQ(win::TitleHistory(f), (std::vector<std::string>{"One", "Two", "Three"}));
}

TEST_F(FrameTest, TaskListFramesAppearInTheSwitchListUntilDestroyed) {
    Recorder rec;
    const win::Hwnd f = win::CreateFrame(win::Desktop, FrameDialogId, rec.Proc(), "Listed frame",
                                         win::FrameTitleBar | win::FrameTaskList, nullptr);
    win::SetWindowText(f, "Listed frame, renamed");
    const auto listed = [f] {
        for (const auto& e : switchlist::Entries()) {
            // Both the process and the window are compared, so an entry of another process with an
            // equal handle is not taken for this frame.
            if (e.pid == ::getpid() && e.window == f) return e.title;
        }
        return std::string("<absent>");
    };
    EXPECT_EQ(listed(), "Listed frame, renamed");
    win::DestroyWindow(f);
    EXPECT_EQ(listed(), "<absent>");
}

TEST_F(FrameTest, DestroyHandlingCanStillReadTheWindowsItSaves) {
    Recorder rec;
    win::Rect seenFrame;
    std::string seenText;
    std::optional<std::uint32_t> seenColor;
    // Starts as true, the opposite of what is expected, so a Destroy that never arrives cannot
    // pass unnoticed.
    bool seenMinimized = true;
    rec.extra = [&](win::Hwnd h, const win::Message& m) -> std::intptr_t {
        // Destroy reaches the client's procedure while the frame and the controls still answer. A
        // program that saves its geometry and texts at this point depends on the controls not
        // being torn down first.
        if (m.msg == win::Msg::Destroy) {
            seenFrame = win::WindowPos(win::FrameOf(h));
            seenMinimized = win::IsMinimized(win::FrameOf(h));
            seenText = win::ItemText(h, 10);
            seenColor = win::PresColor(win::Control(h, 11), win::PresParam::Background);
        }
        return 1;
    };
    const win::Hwnd f =
        win::CreateFrame(win::Desktop, FrameDialogId, rec.Proc(), "Saving", win::FrameTitleBar, nullptr);
    win::SetWindowPos(f, {11, 22, 333, 244});
    // The colour is set by index but read back as a colour value: index 4 must come back as
    // 0x00FF00.
    win::SetColorIndex(win::Control(win::ClientOf(f), 11), win::PresParam::Background, 4);
    win::DestroyWindow(f);
    EXPECT_EQ(seenFrame, (win::Rect{11, 22, 333, 244}));
    EXPECT_FALSE(seenMinimized);
    EXPECT_EQ(seenText, "~Go");
    EXPECT_EQ(seenColor, 0x00FF00u);
}

TEST_F(FrameTest, DestroyingAFrameSendsDestroyLastAndTakesOwnedDialogsAlong) {
    RegisterLayoutDialog();
    Recorder frameRec, ownedRec;
    const win::Hwnd f =
        win::CreateFrame(win::Desktop, FrameDialogId, frameRec.Proc(), "Owner", win::FrameTitleBar, nullptr);
    const win::Hwnd owned = win::LoadDialog(f, BuildDialogId, ownedRec.Proc(), nullptr);
    const win::Hwnd client = win::ClientOf(f);
    const win::Hwnd button = win::Control(client, 10);
    // Leaves a timer running, so that destroying the frame has to stop it.
    win::StartTimer(client, 3, 1);
    win::DestroyWindow(f);
    EXPECT_FALSE(win::IsWindow(f));
    EXPECT_FALSE(win::IsWindow(client));
    EXPECT_FALSE(win::IsWindow(button));
    EXPECT_FALSE(win::IsWindow(owned));
    ASSERT_FALSE(frameRec.messages.empty());
    EXPECT_EQ(frameRec.messages.back().msg, win::Msg::Destroy);
    EXPECT_EQ(ownedRec.messages.back().msg, win::Msg::Destroy);
    // Counted before the events are processed, so a late timer tick or message would show as a
    // difference.
    const std::size_t count = frameRec.messages.size();
    Drain();  // the stopped timer and the dead window hear nothing more
    EXPECT_EQ(frameRec.messages.size(), count);
    // Calls on the dead windows do nothing.
    win::SetItemText(client, 10, "x");
    EXPECT_EQ(win::ItemText(client, 10), "");
    EXPECT_EQ(win::WindowPos(f), win::Rect{});
}

}  // namespace

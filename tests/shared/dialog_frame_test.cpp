// SPDX-License-Identifier: MIT
#include "shared/dialog_frame.h"

#include <gtest/gtest.h>

#include <QEvent>

#include "shared/frame_flags.h"
#include "tests/shared/gui_test_support.h"

namespace {

using win::Rect;

// ---------------------------------------------------------------- the arithmetic

TEST(RescaledRect, ControlDoublesWithItsFrameAndReturns) {
    // Only the width changes, from 400 to 800, so x and cx double (100 to 200, 80 to 160) while y
    // and cy stay.
    const Rect initial{100, 40, 80, 24};
    const Rect doubled = RescaledRect(initial, 400, 300, 800, 300);
    EXPECT_EQ(doubled, (Rect{200, 40, 160, 24}));
    // Shrinking back is computed from the initial values, so nothing drifts.
    EXPECT_EQ(RescaledRect(initial, 400, 300, 400, 300), initial);
}

TEST(RescaledRect, TruncatesLikeIntegerDivision) {
    struct Case {
        Rect initial;
        int w0, h0, w, h;
        Rect expected;
    };
    // Each value is multiplied before it is divided: x 10 becomes 10 * 200 / 300 = 6, whereas 200
    // / 300 first would give 0. The last case has an initial width of 0, which cannot be divided
    // by, so the rectangle comes back unchanged.
    const Case cases[] = {
        {{10, 10, 33, 17}, 300, 200, 200, 100, {6, 5, 22, 8}},  // 6.67 -> 6, 8.5 -> 8
        {{99, 0, 1, 1}, 100, 100, 50, 50, {49, 0, 0, 0}},       // a tiny control can vanish
        {{1000, 900, 500, 400}, 1000, 1000, 3000, 3000, {3000, 2700, 1500, 1200}},
        {{5, 5, 5, 5}, 0, 100, 200, 200, {5, 5, 5, 5}},  // no initial size: left alone
    };
    for (const Case& c : cases) EXPECT_EQ(RescaledRect(c.initial, c.w0, c.h0, c.w, c.h), c.expected);
}

// The dialog doubles from 200 by 100 to 400 by 200. Control 11 reads back as asked and is moved
// once. Control 12 is asked for y 100 and height 60 but reads back 97 and 63, so it is moved again
// to 2 * 100 - 97 = 103 and 2 * 60 - 63 = 57.
TEST(RescaleChildren, CorrectsOnlyAControlPlacedElsewhere) {
    ChildTable table;
    table.dialog = {0, 0, 200, 100};
    table.children = {{11, {20, 10, 40, 20}}, {12, {100, 50, 60, 30}}};

    std::vector<std::pair<win::Hwnd, Rect>> moves;
    auto setPos = [&](win::Hwnd h, const Rect& r) { moves.emplace_back(h, r); };
    // Control 12 is held 3 pixels lower and 3 pixels taller than asked.
    auto queryPos = [&](win::Hwnd h) {
        Rect r = moves.back().second;
        if (h == 12) r = {r.x, r.y - 3, r.cx, r.cy + 3};
        return r;
    };
    RescaleChildren(table, 400, 200, setPos, queryPos);

    const std::vector<std::pair<win::Hwnd, Rect>> expected = {
        {11, {40, 20, 80, 40}}, {12, {200, 100, 120, 60}}, {12, {200, 103, 120, 57}},  // 2 * asked - actual
    };
    EXPECT_EQ(moves, expected);
}

TEST(ShellPosition, KeepsTheRightAndTopEdgesOnTheScreen) {
    struct Case {
        Rect proposed;
        int w, h;
        Rect expected;
    };
    // Only the position is taken from the proposal; the size comes from w and h. The limits are
    // 1024 - 300 = 724 and 768 - 200 = 568. For a window larger than the screen the same rule
    // gives 1024 - 1200 = -176 and 768 - 900 = -132, so it is the left and bottom edges that go
    // off the screen.
    const Case cases[] = {
        {{100, 100, 0, 0}, 300, 200, {100, 100, 300, 200}},    // fits
        {{900, 100, 0, 0}, 300, 200, {724, 100, 300, 200}},    // off the right edge
        {{100, 700, 0, 0}, 300, 200, {100, 568, 300, 200}},    // off the top edge
        {{900, 700, 0, 0}, 300, 200, {724, 568, 300, 200}},    // both
        {{50, 60, 0, 0}, 1200, 900, {-176, -132, 1200, 900}},  // larger than the screen
        {{724, 568, 0, 0}, 300, 200, {724, 568, 300, 200}},    // exactly at the edges
    };
    for (const Case& c : cases) EXPECT_EQ(ShellPosition(c.proposed, c.w, c.h, 1024, 768), c.expected);
}

TEST(FrameFlags, EveryFrameHasASizeBorder) {
    // The list is written out by hand, so a new kind of frame is covered only once it is added
    // here.
    for (std::uint32_t flags :
         {frame_flags::ChatMainWindow, frame_flags::HailingList, frame_flags::HailPrompt,
          frame_flags::HailLogList, frame_flags::PhraseWindow, frame_flags::CheckerWindow,
          frame_flags::PreviewWindow, frame_flags::ViewerWindow}) {
        EXPECT_TRUE(flags & win::FrameSizeBorder);
    }
    EXPECT_FALSE(frame_flags::CheckerWindow & win::FrameTitleBar);
    EXPECT_FALSE(frame_flags::PhraseWindow & win::FrameTaskList);
    EXPECT_TRUE(frame_flags::ChatMainWindow & win::FrameMenu);
    EXPECT_TRUE(frame_flags::ChatMainWindow & win::FrameAccelTable);
}

// ---------------------------------------------------------------- with real windows

constexpr int FrameDialogId = 9101;
constexpr int SmallDialogId = 9102;
constexpr int HugeDialogId = 9103;
constexpr int LeftButton = 1000;
constexpr int RightButton = 1001;
constexpr int TallList = 1002;

// Counts its own destruction in an int that belongs to the test, so the count can still be read
// after the block is gone. Exactly 1 means it was freed, and not twice. The value 42 lets a test
// tell that the block is still intact when it is read.
struct CountingParams : CreateParams {
    explicit CountingParams(int* destroyedCount) : destroyed(destroyedCount) {}
    ~CountingParams() override { ++*destroyed; }
    int* destroyed;
    int ownValue = 42;
};

// The templates are registered once for the whole suite. Nothing here closes windows after a test,
// so each test has to destroy or close those it opens.
class DialogFrameWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureWindowLayer();
        win::DialogTemplate frame{FrameDialogId, "Resizable", 200, 120, "8.Helv", {}};
        frame.controls.push_back(MakeControl(LeftButton, win::ControlKind::Button, 10, 10, 40, 14, "Left"));
        frame.controls.push_back(
            MakeControl(RightButton, win::ControlKind::Button, 100, 10, 60, 14, "Right"));
        frame.controls.push_back(MakeControl(TallList, win::ControlKind::ListBox, 10, 40, 80, 60, ""));
        win::RegisterDialog(frame);
        win::DialogTemplate small{SmallDialogId, "Small", 120, 60, "8.Helv", {}};
        // Shares its id with a button of the frame template; controls are looked up within their
        // own dialog, so the two do not clash.
        small.controls.push_back(MakeControl(LeftButton, win::ControlKind::Button, 10, 10, 40, 14, "OK"));
        win::RegisterDialog(small);
        win::RegisterDialog({HugeDialogId, "Huge", 2000, 2000, "8.Helv", {}});
    }
};

// The procedure every dialog of the programs has at its simplest.
win::DialogProc HelperOnly(bool frameHosted) {
    return [frameHosted](win::Hwnd dialog, const win::Message& m) -> std::intptr_t {
        // In a frame the messages arrive for the client, while the window to place and close is
        // the frame around it. A dialog without a frame passes itself for both.
        DialogFrameHelper(frameHosted ? win::FrameOf(dialog) : dialog, dialog, m);
        return 0;
    };
}

TEST_F(DialogFrameWindowTest, FrameClientControlsFollowTheFrameAndReturn) {
    const win::Hwnd frame =
        OpenFrameDialog(win::Desktop, FrameDialogId, HelperOnly(true), "Resizable", frame_flags::HailingList);
    ASSERT_NE(frame, win::NoWindow);
    // Lets pending layout settle before the starting rectangles are read; the later comparisons
    // are all made against them.
    ProcessPendingEvents();
    const win::Hwnd dialog = win::ClientOf(frame);
    const win::Hwnd right = win::Control(dialog, RightButton);
    const Rect client0 = win::WindowPos(dialog);
    const Rect right0 = win::WindowPos(right);
    const Rect frame0 = win::WindowPos(frame);

    // Only the client grows when the frame does, so adding the client's width once to the frame's
    // doubles the client exactly.
    win::SetWindowPos(frame, {frame0.x, frame0.y, frame0.cx + client0.cx, frame0.cy});
    ProcessPendingEvents();
    const Rect client1 = win::WindowPos(dialog);
    ASSERT_EQ(client1.cx, 2 * client0.cx);
    EXPECT_EQ(win::WindowPos(right), RescaledRect(right0, client0.cx, client0.cy, client1.cx, client1.cy));
    EXPECT_EQ(win::WindowPos(right).x, 2 * right0.x);
    EXPECT_EQ(win::WindowPos(right).cx, 2 * right0.cx);

    // The way back must end at the starting rectangle to the pixel, which holds only if each
    // resize is computed from the initial values and not from the current ones.
    win::SetWindowPos(frame, frame0);
    ProcessPendingEvents();
    EXPECT_EQ(win::WindowPos(right), right0);
    win::DestroyWindow(frame);
}

// Keeps a widget's left edge on even x, as a toolkit with a placement grid would.
class EvenXGrid : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(object);
        // Moving the widget here sends another Move event through this filter, but its x is then
        // even, so the recursion stops there.
        if (w != nullptr && event->type() == QEvent::Move && w->x() % 2 != 0) w->move(w->x() - 1, w->y());
        // The event is only observed and still goes on to the widget.
        return false;
    }
};

TEST_F(DialogFrameWindowTest, ControlPlacedElsewhereByTheToolkitGetsTheCorrectionStep) {
    const win::Hwnd frame =
        OpenFrameDialog(win::Desktop, FrameDialogId, HelperOnly(true), "Resizable", frame_flags::HailingList);
    ASSERT_NE(frame, win::NoWindow);
    ProcessPendingEvents();
    const win::Hwnd dialog = win::ClientOf(frame);
    const win::Hwnd right = win::Control(dialog, RightButton);
    const win::Hwnd left = win::Control(dialog, LeftButton);
    const Rect client0 = win::WindowPos(dialog);
    const Rect right0 = win::WindowPos(right);
    // The left button has no filter and serves as the comparison: it must end up exactly where the
    // rule puts it.
    const Rect left0 = win::WindowPos(left);
    QWidget* widget = WidgetOf(right);
    ASSERT_NE(widget, nullptr);
    EvenXGrid grid;
    // Installed only after the starting rectangles were read, so the grid affects the resized
    // positions alone.
    widget->installEventFilter(&grid);

    // Grow the frame until the rule asks for an odd x, which the grid refuses.
    const Rect frame0 = win::WindowPos(frame);
    Rect client1, asked;
    for (int extra = 20; extra < 40; ++extra) {
        // Each try is measured from the original frame, so the widths do not add up from one round
        // to the next.
        win::SetWindowPos(frame, {frame0.x, frame0.y, frame0.cx + extra, frame0.cy});
        ProcessPendingEvents();
        client1 = win::WindowPos(dialog);
        asked = RescaledRect(right0, client0.cx, client0.cy, client1.cx, client1.cy);
        if (asked.x % 2 != 0) break;
    }
    // The loop can also run out without finding an odd x, and then the checks below would prove
    // nothing about the correction.
    ASSERT_NE(asked.x % 2, 0);

    // First move: x - 1; the correction asks for 2 x - (x - 1) = x + 1, which
    // the grid accepts.
    const Rect placed = win::WindowPos(right);
    EXPECT_EQ(placed.x, asked.x + 1);
    // Where the control already matches, twice the asked value minus the actual one is the asked
    // value again, so the second move changes x alone.
    EXPECT_EQ(placed.y, asked.y);
    EXPECT_EQ(placed.cx, asked.cx);
    EXPECT_EQ(placed.cy, asked.cy);
    // A control that lands where asked needs no second move.
    EXPECT_EQ(win::WindowPos(left), RescaledRect(left0, client0.cx, client0.cy, client1.cx, client1.cy));

    widget->removeEventFilter(&grid);
    win::DestroyWindow(frame);
}

TEST_F(DialogFrameWindowTest, ControlWithAMinimumHeightKeepsItsTopEdgeWhenShrunk) {
    const win::Hwnd frame =
        OpenFrameDialog(win::Desktop, FrameDialogId, HelperOnly(true), "Resizable", frame_flags::HailingList);
    ASSERT_NE(frame, win::NoWindow);
    ProcessPendingEvents();
    const win::Hwnd dialog = win::ClientOf(frame);
    const win::Hwnd list = win::Control(dialog, TallList);
    const Rect client0 = win::WindowPos(dialog);
    const Rect list0 = win::WindowPos(list);
    QWidget* widget = WidgetOf(list);
    ASSERT_NE(widget, nullptr);
    widget->setMinimumHeight(list0.cy);  // the toolkit will not make the list lower

    const Rect frame0 = win::WindowPos(frame);
    win::SetWindowPos(frame, {frame0.x, frame0.y, frame0.cx, frame0.cy - client0.cy / 3});
    ProcessPendingEvents();
    const Rect client1 = win::WindowPos(dialog);
    const Rect asked = RescaledRect(list0, client0.cx, client0.cy, client1.cx, client1.cy);
    // Makes sure the minimum height really gets in the way; otherwise no correction would be
    // needed.
    ASSERT_LT(asked.cy, list0.cy);

    // The toolkit holds the height, so the list's bottom edge is not where it
    // was asked and the correction step runs; both moves keep the top edge the
    // rule asked for.
    const Rect placed = win::WindowPos(list);
    EXPECT_EQ(placed.cy, list0.cy);
    // With the origin at the bottom, y + cy is the top edge. Say y 40 and height 40 are asked and
    // the height is held at 60: the list reads back y 20, height 60. The correction then asks for
    // y 60 and height 20, whose top edge is 80 as before, so the list stays at y 20.
    EXPECT_EQ(placed.y + placed.cy, asked.y + asked.cy);
    EXPECT_EQ(placed.x, asked.x);
    EXPECT_EQ(placed.cx, asked.cx);
    win::DestroyWindow(frame);
}

TEST_F(DialogFrameWindowTest, ClosingEndsTheModalLoopWith2AndFreesTheBlock) {
    int destroyed = 0;
    int valueSeenOnDestroy = 0;
    // The procedure still reads its own block while it is being destroyed.
    auto proc = [&valueSeenOnDestroy](win::Hwnd d, const win::Message& m) -> std::intptr_t {
        // The block is read before the helper is called, because the helper frees it on Destroy.
        if (m.msg == win::Msg::Destroy) valueSeenOnDestroy = DialogParams<CountingParams>(d)->ownValue;
        return DialogFrameHelper(d, d, m);
    };
    auto params = std::make_unique<CountingParams>(&destroyed);
    // Ownership of the block moves into the call. From here on the test reaches it only through
    // DialogParams, and only while the dialog exists.
    const win::Hwnd dialog = OpenDialog(win::Desktop, SmallDialogId, proc, std::move(params));
    ASSERT_NE(dialog, win::NoWindow);
    ASSERT_NE(DialogParams<CountingParams>(dialog), nullptr);
    EXPECT_EQ(DialogParams<CountingParams>(dialog)->ownValue, 42);
    EXPECT_EQ(DialogParams<CountingParams>(dialog)->childTable, nullptr);  // top-level: no table
    // Posted before the modal loop is entered, since ProcessDialog keeps this thread until the
    // dialog ends; the loop then finds the close waiting.
    win::PostClose(dialog);
    EXPECT_EQ(win::ProcessDialog(dialog), 2);
    EXPECT_FALSE(win::IsWindow(dialog));
    EXPECT_EQ(valueSeenOnDestroy, 42);
    EXPECT_EQ(destroyed, 1);
    // Asking a destroyed dialog for its block must give null and not the freed pointer.
    EXPECT_EQ(DialogBlock(dialog), nullptr);
}

TEST_F(DialogFrameWindowTest, ClosingAFrameEndsItsModalLoopWith2AndFreesTheBlock) {
    int destroyed = 0;
    const win::Hwnd frame =
        OpenFrameDialog(win::Desktop, FrameDialogId, HelperOnly(true), "Modal frame", frame_flags::HailPrompt,
                        std::make_unique<CountingParams>(&destroyed));
    ASSERT_NE(frame, win::NoWindow);
    const win::Hwnd dialog = win::ClientOf(frame);
    // Points into the block that the dialog owns, so it must not be used once the modal loop below
    // has returned.
    const auto* params = DialogParams<CountingParams>(dialog);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(DialogParams<CountingParams>(frame), params);  // a frame stands for its client
    ASSERT_NE(params->childTable, nullptr);
    // One entry for each of the frame template's three controls.
    EXPECT_EQ(params->childTable->children.size(), 3u);
    // The close goes to the frame, yet it must take the client along and free the block held
    // there.
    win::PostClose(frame);
    EXPECT_EQ(win::ProcessDialog(frame), 2);
    EXPECT_FALSE(win::IsWindow(frame));
    EXPECT_FALSE(win::IsWindow(dialog));
    EXPECT_EQ(destroyed, 1);
}

// The caller passes no block, but the table of initial control rectangles has to live in one, so
// the client must be given a plain CreateParams of its own.
TEST_F(DialogFrameWindowTest, FrameClientWithoutABlockGetsOneForItsTable) {
    const win::Hwnd frame =
        OpenFrameDialog(win::Desktop, FrameDialogId, HelperOnly(true), "No block", frame_flags::HailLogList);
    ASSERT_NE(frame, win::NoWindow);
    const auto* params = DialogParams<CreateParams>(win::ClientOf(frame));
    ASSERT_NE(params, nullptr);
    EXPECT_NE(params->childTable, nullptr);
    win::DestroyWindow(frame);  // the helper frees it: the leak checker would tell
}

// The block has already been handed over when the template turns out to be missing, and no window
// exists whose Destroy could free it. Both opening functions must therefore free it themselves,
// once each, which makes 2.
TEST_F(DialogFrameWindowTest, MissingTemplateFreesTheBlock) {
    int destroyed = 0;
    EXPECT_EQ(OpenDialog(win::Desktop, 9999, HelperOnly(false), std::make_unique<CountingParams>(&destroyed)),
              win::NoWindow);
    EXPECT_EQ(OpenFrameDialog(win::Desktop, 9999, HelperOnly(true), "x", frame_flags::HailingList,
                              std::make_unique<CountingParams>(&destroyed)),
              win::NoWindow);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(DialogFrameWindowTest, DialogStartsAtTheProposedPositionKeptOnScreen) {
    for (int id : {SmallDialogId, HugeDialogId}) {
        const win::Hwnd dialog = OpenDialog(win::Desktop, id, HelperOnly(false));
        ASSERT_NE(dialog, win::NoWindow);
        const Rect r = win::WindowPos(dialog);
        // The expected place is computed from the size the dialog really got, because template
        // units turn into pixels only when it is created.
        EXPECT_EQ(r, ShellPosition(win::ProposedWindowPosition(), r.cx, r.cy, win::ScreenWidth(),
                                   win::ScreenHeight()));
        if (id == HugeDialogId) {
            // A dialog larger than the screen must still have its right and top edges exactly on
            // the screen's; what does not fit goes off the left and bottom.
            EXPECT_EQ(r.x + r.cx, win::ScreenWidth());
            EXPECT_EQ(r.y + r.cy, win::ScreenHeight());
        }
        win::DestroyWindow(dialog);
    }
}

TEST_F(DialogFrameWindowTest, OwnerThatIsAFrameClientIsReplacedByItsFrame) {
    const win::Hwnd frame =
        OpenFrameDialog(win::Desktop, FrameDialogId, HelperOnly(true), "Owner", frame_flags::HailingList);
    // The client is passed as owner on purpose; the new dialog must end up owned by the top-level
    // frame around it.
    const win::Hwnd dialog = OpenDialog(win::ClientOf(frame), SmallDialogId, HelperOnly(false));
    EXPECT_EQ(win::Owner(dialog), frame);
    // The owned dialog goes first, while its owner still exists.
    win::DestroyWindow(dialog);
    win::DestroyWindow(frame);
}

}  // namespace

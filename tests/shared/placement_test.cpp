// SPDX-License-Identifier: MIT
#include "shared/placement.h"

#include <gtest/gtest.h>

#include "shared/dialog_frame.h"
#include "tests/shared/gui_test_support.h"

namespace {

// Checks where dialogs are placed, first as plain arithmetic and then on open windows. Vertical
// positions grow upward, so a window below its owner has the smaller y. The window tests take the
// child's width from the opened window and feed it to NearOwnerPosition, which the table of cases
// has already pinned down. They therefore check that PlaceNearOwner passes on the right values,
// not the arithmetic again.
constexpr int Screen = 1024;

TEST(NearOwnerPosition, EdgeCases) {
    struct Case {
        const char* what;
        int ownerX, ownerY, width, dx, dy;
        Point expected;
    };
    // To the right, a window may reach Screen - 5 = 1019. An owner at 669 gives 669 + 50 + 300 =
    // 1019 and fits; 670 gives 1020, so x becomes 1024 - 5 - 300 - 2 * 50 = 619. Downward, an
    // owner at 75 leaves y at 75 - 70 = 5, while 74 with a dy of 120 would give -46 and goes above
    // instead, at 74 + 120 = 194.
    const Case cases[] = {
        {"below and right of the owner", 200, 400, 300, 50, 70, {250, 330}},
        {"owner at x 2 counts as x 1", 2, 400, 300, 50, 70, {51, 330}},
        {"owner at x 4 counts as x 1", 4, 400, 300, 50, 70, {51, 330}},
        {"owner at x 5 is taken as it is", 5, 400, 300, 50, 70, {55, 330}},
        {"owner near the right edge", 700, 400, 300, 50, 70, {Screen - 5 - 300 - 100, 330}},
        {"just fits at the right edge", 669, 400, 300, 50, 70, {719, 330}},
        {"one pixel too far right", 670, 400, 300, 50, 70, {619, 330}},
        {"owner at y 40: above instead of below", 200, 40, 300, 50, 70, {250, 110}},
        {"owner at y 74 is still too low", 200, 74, 300, 50, 120, {250, 194}},
        {"owner at y 75 has room below", 200, 75, 300, 50, 70, {250, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NearOwnerPosition(c.ownerX, c.ownerY, c.width, Screen, c.dx, c.dy), c.expected) << c.what;
    }
    // Near the right edge the window's right edge ends 5 + 2 dx left of the screen's.
    const Point p = NearOwnerPosition(900, 300, 250, Screen, 50, 70);
    EXPECT_EQ(p.x + 250, Screen - (5 + 2 * 50));
}

TEST(CenteredPosition, UsesIntegerHalves) {
    // Each size is halved before subtracting: 768 / 2 - 201 / 2 = 384 - 100 = 284. Halving the
    // difference, 567 / 2, would give 283.
    EXPECT_EQ(CenteredPosition(300, 201, 1024, 768), (Point{362, 284}));
    EXPECT_EQ(CenteredPosition(301, 200, 1025, 767), (Point{362, 283}));
}

constexpr int OwnerDialogId = 9201;
constexpr int ChildDialogId = 9202;

// Gives a dialog procedure that leaves the work to DialogFrameHelper and returns 0 for every
// message.
win::DialogProc HelperOnly() {
    return [](win::Hwnd dialog, const win::Message& m) -> std::intptr_t {
        DialogFrameHelper(dialog, dialog, m);
        return 0;
    };
}

class PlacementWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureWindowLayer();
        win::RegisterDialog({OwnerDialogId, "Owner", 200, 100, "8.Helv", {}});
        win::RegisterDialog({ChildDialogId, "Child", 120, 60, "8.Helv", {}});
    }
};

TEST_F(PlacementWindowTest, PlaceNearOwnerUsesTheOwnersPosition) {
    const win::Hwnd owner = OpenDialog(win::Desktop, OwnerDialogId, HelperOnly());
    ASSERT_NE(owner, win::NoWindow);
    struct Case {
        int ownerX, ownerY;
    };
    // The four owners reach the different branches: x small enough to count as 1, the plain case,
    // too little room below, and too close to the right edge.
    for (const Case c : {Case{2, 300}, Case{150, 300}, Case{150, 40}, Case{win::ScreenWidth() - 60, 300}}) {
        win::MoveWindow(owner, c.ownerX, c.ownerY);
        // Opened after the owner has moved and destroyed at the end of the round, so each child is
        // placed from the current owner position.
        const win::Hwnd child = OpenDialog(owner, ChildDialogId, HelperOnly());
        ASSERT_NE(child, win::NoWindow);
        PlaceNearOwner(child, NearOwnerDx, NearOwnerDy);
        const win::Rect r = win::WindowPos(child);
        const Point expected =
            NearOwnerPosition(c.ownerX, c.ownerY, r.cx, win::ScreenWidth(), NearOwnerDx, NearOwnerDy);
        EXPECT_EQ((Point{r.x, r.y}), expected) << c.ownerX << "," << c.ownerY;
        EXPECT_TRUE(win::IsVisible(child));
        win::DestroyWindow(child);
    }
    win::DestroyWindow(owner);
}

TEST_F(PlacementWindowTest, CenterOnScreenKeepsTheSize) {
    const win::Hwnd dialog = OpenDialog(win::Desktop, ChildDialogId, HelperOnly());
    const win::Rect before = win::WindowPos(dialog);
    CenterOnScreen(dialog);
    const win::Rect r = win::WindowPos(dialog);
    EXPECT_EQ(r.cx, before.cx);
    EXPECT_EQ(r.cy, before.cy);
    // The expected position uses the size after centering, which the two checks above have shown
    // to be unchanged.
    EXPECT_EQ((Point{r.x, r.y}), CenteredPosition(r.cx, r.cy, win::ScreenWidth(), win::ScreenHeight()));
    win::DestroyWindow(dialog);
}

}  // namespace

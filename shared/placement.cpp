// SPDX-License-Identifier: MIT
#include "shared/placement.h"

// Works out window positions as plain arithmetic; CenterOnScreen and PlaceNearOwner feed it the
// current sizes, then move and activate the window.
Point NearOwnerPosition(int ownerX, int ownerY, int width, int screenWidth, int dx, int dy) {
    if (ownerX < 5) ownerX = 1;
    Point p{ownerX + dx, ownerY - dy};
    // With screen 1024, width 300, dx 50 and owner at 700, 1050 exceeds 1019, so x becomes 619 and
    // the right edge 919.
    if (ownerX + dx + width > screenWidth - 5) p.x = screenWidth - 5 - width - 2 * dx;
    if (ownerY < 75) p.y = ownerY + dy;
    return p;
}

Point CenteredPosition(int width, int height, int screenWidth, int screenHeight) {
    return {screenWidth / 2 - width / 2, screenHeight / 2 - height / 2};
}

void CenterOnScreen(win::Hwnd w) {
    const win::Rect r = win::WindowPos(w);
    const Point p = CenteredPosition(r.cx, r.cy, win::ScreenWidth(), win::ScreenHeight());
    win::MoveWindow(w, p.x, p.y);
    win::ActivateWindow(w);
}

void PlaceNearOwner(win::Hwnd w, int dx, int dy) {
    const win::Rect owner = win::WindowPos(win::Owner(w));
    const Point p = NearOwnerPosition(owner.x, owner.y, win::WindowPos(w).cx, win::ScreenWidth(), dx, dy);
    win::MoveWindow(w, p.x, p.y);
    win::ActivateWindow(w);
}

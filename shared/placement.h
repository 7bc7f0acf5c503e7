// SPDX-License-Identifier: MIT
#pragma once
// Placement rules dialogs apply in their own InitDialog handling, after the
// dialog frame helper has run. Both move the window (a top-level dialog or a
// frame), raise and activate it; its size is kept.

#include "platform/window/window.h"

// Offsets the chat program uses with PlaceNearOwner.
constexpr int NearOwnerDx = 50;
constexpr int NearOwnerDy = 70;
constexpr int AboutBoxDy = 120;

// Centre of the window at half the screen's width and height.
void CenterOnScreen(win::Hwnd w);

// dx right of the owner's left edge and dy below its bottom edge, kept on the
// screen as NearOwnerPosition says.
void PlaceNearOwner(win::Hwnd w, int dx, int dy);

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// The arithmetic of the two rules (bottom-left origin, y upwards):
//  - an owner closer than 5 pixels to the left edge counts as at x 1;
//  - a window that would end within 5 pixels of the screen's right edge is put
//    so that its right edge lies 5 + 2 dx left of that edge;
//  - below an owner lower than 75 there is no room: the window goes dy above
//    the owner's bottom edge instead.
Point NearOwnerPosition(int ownerX, int ownerY, int width, int screenWidth, int dx, int dy);
Point CenteredPosition(int width, int height, int screenWidth, int screenHeight);

// SPDX-License-Identifier: MIT
#pragma once
// The dialog frame helper every dialog procedure of both programs hands its
// messages to, and the two ways dialogs are opened.
//
// A dialog is either top-level (ownerFrame is the dialog itself) or the client
// of a frame window (ownerFrame is the frame). The helper
//  - on InitDialog: takes ownership of the create-parameter block, places the
//    window at the desktop's proposed position (kept on the screen), sets the
//    dialog's icon, and for a frame client records the children's initial
//    geometry;
//  - on Size of a frame client (the window layer sends it after each
//    PositionChanged that changes the size): rescales the children in
//    proportion to the client's size since creation;
//  - on Close: dismisses ownerFrame with result 2 and destroys it;
//  - on Destroy: frees the create-parameter block.
// The helper keeps each dialog's block in a table of its own as well as in
// the dialog's window word, so the block stays reachable (and is freed) while
// the window layer is already taking the dialog down.
// Every call runs on the GUI thread, where dialog procedures run.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/window.h"

// Initial geometry of a frame client and of each of its children that had a
// non-zero size at creation, in the order the window layer lists them.
struct ChildPosition {
    win::Hwnd window = win::NoWindow;
    win::Rect initial;
};
struct ChildTable {
    win::Rect dialog;
    std::vector<ChildPosition> children;
};

// The create-parameter block of a dialog. A dialog that keeps data of its
// own derives its block from this one:
//
//   struct HailingListParams : CreateParams { int mode = 0; win::Hwnd caller = win::NoWindow; };
//   OpenFrameDialog(owner, 258, proc, title, flags, std::make_unique<HailingListParams>(...));
//   ... in the procedure: auto* params = DialogParams<HailingListParams>(dialog);
//
// The helper owns the block from InitDialog on and deletes it through this
// base on Destroy, so the derived type's destructor runs and nothing leaks.
struct CreateParams {
    CreateParams() = default;
    CreateParams(const CreateParams&) = delete;
    CreateParams& operator=(const CreateParams&) = delete;
    virtual ~CreateParams() = default;

    std::unique_ptr<ChildTable> childTable;  // the helper's own word; frame clients only
};

// The block the helper keeps for a dialog (or for a frame's client), from
// its InitDialog until the helper has handled its Destroy; nullptr when it has
// none. Callable from any thread; the block itself belongs to the dialog's
// procedure, which runs on the GUI thread.
CreateParams* DialogBlock(win::Hwnd dialog);

// The dialog's block as the given type; nullptr when it has none or one of
// another type.
template <class T>
T* DialogParams(win::Hwnd dialog) {
    return dynamic_cast<T*>(DialogBlock(dialog));
}

// Handles InitDialog, Size, Close and Destroy as above and
// ignores every other message; returns 0. The InitDialog block (p2) must be a
// CreateParams* or 0, as OpenDialog and OpenFrameDialog pass it. A frame
// client opened without a block gets a plain CreateParams for its child
// table.
std::intptr_t DialogFrameHelper(win::Hwnd ownerFrame, win::Hwnd dialog, const win::Message& m);

// Loads dialog dialogId as a top-level window and shows it. An owner that is
// a frame's client is replaced by its frame. Returns the dialog, or NoWindow
// (the block is then freed) when there is no such template. For modal use the
// caller then runs win::ProcessDialog on the result.
win::Hwnd OpenDialog(win::Hwnd owner, int dialogId, win::DialogProc proc,
                     std::unique_ptr<CreateParams> params = nullptr);

// OpenDialog, then its modal loop; the result the dialog was dismissed with,
// or 2 when it could not be opened.
int RunModalDialog(win::Hwnd owner, int dialogId, win::DialogProc proc,
                   std::unique_ptr<CreateParams> params = nullptr);

// Creates a frame with the title and flags, builds dialog dialogId as its
// client (menu, accelerators and icon of the frame carry the same id), shows
// the frame and returns it; NoWindow (the block freed) when it cannot be made.
win::Hwnd OpenFrameDialog(win::Hwnd owner, int dialogId, win::DialogProc proc, const std::string& title,
                          std::uint32_t frameFlags, std::unique_ptr<CreateParams> params = nullptr);

// Moves and sizes w to the desktop's proposed position with the given size,
// moved back where its right or top edge would leave the screen.
void PlaceAtShellPosition(win::Hwnd w, int width, int height);

// ---------------------------------------------------------------- the arithmetic, for tests

// The proposed rectangle with the given size, kept inside the screen at the
// right and top edges (a window larger than the screen gets a negative x / y).
win::Rect ShellPosition(const win::Rect& proposed, int width, int height, int screenWidth, int screenHeight);

// A child's rectangle for a client that has grown or shrunk from w0 x h0 to
// w x h: every value scaled in integer arithmetic, truncating.
win::Rect RescaledRect(const win::Rect& initial, int w0, int h0, int w, int h);

// Where to move a control the window layer did not put where it was asked:
// every value mirrored about the asked one (2 * asked - actual).
win::Rect CorrectedRect(const win::Rect& asked, const win::Rect& actual);

// Applies the proportional rule to every child of the table for a client of
// w x h: move, read back, and move a second time by CorrectedRect when the
// position read back is not the one asked for. setPos / queryPos stand for
// the window layer (tests pass their own).
void RescaleChildren(const ChildTable& table, int w, int h,
                     const std::function<void(win::Hwnd, const win::Rect&)>& setPos,
                     const std::function<win::Rect(win::Hwnd)>& queryPos);

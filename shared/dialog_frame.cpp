// SPDX-License-Identifier: MIT
#include "shared/dialog_frame.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

// Carries a dialog's parameter block from the opener through InitDialog into a table guarded by a
// mutex, and keeps there what is needed to scale a frame client's children. InitDialog stores the
// block before it places the window and records the children; a later Size works from that first
// record; Destroy takes the block out and frees it. Lookups hand out a raw pointer, so the lock
// guards the table and not the contents of a block.
constexpr int CancelResult = 2;  // the result of a dialog closed by the user

// Every dialog's block, by dialog; handles are never reused, so an entry can
// not be mistaken for a later window's.
struct BlockTable {
    std::mutex mutex;
    std::map<win::Hwnd, std::unique_ptr<CreateParams>> blocks;
};
BlockTable& Blocks() {
    static auto* table = new BlockTable;  // outlives every window
    return *table;
}

// A null block leaves no entry behind, so FindBlock gives nullptr for that dialog. A block
// replaced here is freed on return, after the window word has stopped pointing to it.
void AdoptBlock(win::Hwnd dialog, std::unique_ptr<CreateParams> block) {
    CreateParams* raw = block.get();
    // The mutex is not recursive, so a derived block's destructor that looked up a dialog under
    // the lock would block on it.
    std::unique_ptr<CreateParams> replaced;  // freed outside the lock
    {
        std::lock_guard lock(Blocks().mutex);
        std::unique_ptr<CreateParams>& slot = Blocks().blocks[dialog];
        replaced = std::exchange(slot, std::move(block));
        if (!slot) Blocks().blocks.erase(dialog);
    }
    win::SetWindowWord(dialog, raw);
}

// The lock covers the lookup only; the pointer is good until FreeBlock or a second AdoptBlock for
// the same dialog.
CreateParams* FindBlock(win::Hwnd dialog) {
    std::lock_guard lock(Blocks().mutex);
    auto it = Blocks().blocks.find(dialog);
    return it == Blocks().blocks.end() ? nullptr : it->second.get();
}

void FreeBlock(win::Hwnd dialog) {
    std::unique_ptr<CreateParams> block;  // freed outside the lock
    {
        std::lock_guard lock(Blocks().mutex);
        auto it = Blocks().blocks.find(dialog);
        if (it == Blocks().blocks.end()) return;
        block = std::move(it->second);
        Blocks().blocks.erase(it);
    }
    // Cleared before `block` goes out of scope, so the window word never points to a freed block.
    win::SetWindowWord(dialog, nullptr);
}

// Multiplies before dividing, in 64 bits so the product cannot overflow an int: 15 at 300 for 200
// gives 4500 / 200 = 22. `initial` must not be zero, which RescaledRect checks.
int Scale(int value, int now, int initial) {
    return static_cast<int>(static_cast<long long>(value) * now / initial);
}

ChildTable RecordChildren(win::Hwnd dialog) {
    ChildTable table;
    table.dialog = win::WindowPos(dialog);
    for (win::Hwnd child : win::Children(dialog)) {
        const win::Rect r = win::WindowPos(child);
        if (r.cx != 0 && r.cy != 0) table.children.push_back({child, r});
    }
    return table;
}

// Records no child table, as Size rescales the children of frame clients only.
void InitTopLevel(win::Hwnd dialog) {
    // Menus and accelerator tables belong to frames in the window layer, so a
    // top-level dialog's size is its own.
    const win::Rect r = win::WindowPos(dialog);
    PlaceAtShellPosition(dialog, r.cx, r.cy);
    win::SetIcon(dialog, win::DialogId(dialog));
}

// The client keeps its size and the frame is sized around it. Until the table is stored in the
// last step, a Size finds none and Rescale moves nothing.
void InitFrameClient(win::Hwnd frame, win::Hwnd dialog, CreateParams& params) {
    const win::Rect client = win::WindowPos(dialog);
    const win::Rect outer = win::FrameRectForClient(frame, client.cx, client.cy);
    PlaceAtShellPosition(frame, outer.cx, outer.cy);
    params.childTable = std::make_unique<ChildTable>(RecordChildren(dialog));
}

void Rescale(win::Hwnd dialog) {
    const CreateParams* params = DialogBlock(dialog);
    if (params == nullptr || !params->childTable) return;
    const win::Rect now = win::WindowPos(dialog);
    // A client without width or height would shrink its children to nothing, so they stay as they
    // are until a Size with a real area.
    if (now.cx == 0 || now.cy == 0) return;
    RescaleChildren(*params->childTable, now.cx, now.cy, win::SetWindowPos, win::WindowPos);
}

}  // namespace

CreateParams* DialogBlock(win::Hwnd dialog) {
    if (CreateParams* block = FindBlock(dialog)) return block;
    // A frame stands for its client (asked without the table's lock held, as
    // the window layer may wait for the GUI thread).
    const win::Hwnd client = win::ClientOf(dialog);
    return client != win::NoWindow ? FindBlock(client) : nullptr;
}

win::Rect ShellPosition(const win::Rect& proposed, int width, int height, int screenWidth, int screenHeight) {
    win::Rect r{proposed.x, proposed.y, width, height};
    // With y 900, height 300 and a screen height of 1000, the top edge would be at 1200, so y
    // becomes 700. A proposed x or y below zero is not raised.
    if (r.y + height > screenHeight) r.y = screenHeight - height;
    if (r.x + width > screenWidth) r.x = screenWidth - width;
    return r;
}

void PlaceAtShellPosition(win::Hwnd w, int width, int height) {
    win::SetWindowPos(w, ShellPosition(win::ProposedWindowPosition(), width, height, win::ScreenWidth(),
                                       win::ScreenHeight()));
}

win::Rect RescaledRect(const win::Rect& initial, int w0, int h0, int w, int h) {
    // Guards the divisions in Scale; a client recorded without a size leaves the child at its
    // initial rectangle.
    if (w0 <= 0 || h0 <= 0) return initial;
    return {Scale(initial.x, w, w0), Scale(initial.y, h, h0), Scale(initial.cx, w, w0),
            Scale(initial.cy, h, h0)};
}

// Cancels a constant offset: asked for x 100 and put at 103, the control is next sent to 97, which
// the same offset of 3 brings to 100.
win::Rect CorrectedRect(const win::Rect& asked, const win::Rect& actual) {
    return {2 * asked.x - actual.x, 2 * asked.y - actual.y, 2 * asked.cx - actual.cx,
            2 * asked.cy - actual.cy};
}

void RescaleChildren(const ChildTable& table, int w, int h,
                     const std::function<void(win::Hwnd, const win::Rect&)>& setPos,
                     const std::function<win::Rect(win::Hwnd)>& queryPos) {
    for (const ChildPosition& child : table.children) {
        // Computed from the initial rectangle and not the current one, so truncation does not
        // build up over many resizes.
        const win::Rect asked = RescaledRect(child.initial, table.dialog.cx, table.dialog.cy, w, h);
        setPos(child.window, asked);
        const win::Rect actual = queryPos(child.window);
        // Only the position decides on the second move; a difference in size alone does not cause
        // one, though the second move corrects the size as well. The result is not read back
        // again.
        if (actual.x != asked.x || actual.y != asked.y) setPos(child.window, CorrectedRect(asked, actual));
    }
}

std::intptr_t DialogFrameHelper(win::Hwnd ownerFrame, win::Hwnd dialog, const win::Message& m) {
    const bool frameClient = ownerFrame != dialog;
    switch (m.msg) {
        case win::Msg::InitDialog: {
            // Takes over the raw pointer that the opener released, so the same InitDialog must not
            // reach the helper twice.
            std::unique_ptr<CreateParams> params(reinterpret_cast<CreateParams*>(m.p2));
            if (!params && frameClient) params = std::make_unique<CreateParams>();
            // A table that came with the block is dropped, since only geometry recorded from this
            // dialog may drive Rescale.
            if (params) params->childTable.reset();
            // Taken before the move empties `params`; for a frame client it is never null, because
            // a plain block was made above.
            CreateParams* block = params.get();
            AdoptBlock(dialog, std::move(params));
            if (frameClient) {
                InitFrameClient(ownerFrame, dialog, *block);
            } else {
                InitTopLevel(dialog);
            }
            break;
        }
        case win::Msg::PositionChanged:
            // The window layer follows every PositionChanged that changes the
            // size with a Size message of its own, so the procedure hears of a
            // new size once; the children are rescaled there.
            break;
        case win::Msg::Size:
            if (frameClient) Rescale(dialog);
            break;
        case win::Msg::Close:
            // The result is handed over while the window still exists. For a frame client both
            // calls act on the frame, not on the client.
            win::DismissDialog(ownerFrame, CancelResult);
            win::DestroyWindow(ownerFrame);
            break;
        case win::Msg::Destroy:
            // A procedure must be done with its parameters before it passes Destroy on, as
            // pointers from DialogBlock dangle afterwards.
            FreeBlock(dialog);
            break;
        default:
            break;
    }
    return 0;
}

win::Hwnd OpenDialog(win::Hwnd owner, int dialogId, win::DialogProc proc,
                     std::unique_ptr<CreateParams> params) {
    // Checked while `params` still owns the block, so a missing template frees it on return.
    if (win::FindDialogTemplate(dialogId) == nullptr) return win::NoWindow;
    if (win::IsFrameClient(owner)) owner = win::FrameOf(owner);
    // From here the dialog's InitDialog hands the block to the helper.
    const win::Hwnd dialog = win::LoadDialog(owner, dialogId, std::move(proc), params.release());
    if (dialog != win::NoWindow) win::ShowWindow(dialog, true);
    return dialog;
}

int RunModalDialog(win::Hwnd owner, int dialogId, win::DialogProc proc,
                   std::unique_ptr<CreateParams> params) {
    const win::Hwnd dialog = OpenDialog(owner, dialogId, std::move(proc), std::move(params));
    // The same value as CancelResult, so a caller cannot tell a dialog that failed to open from
    // one the user closed.
    return dialog == win::NoWindow ? 2 : win::ProcessDialog(dialog);
}

win::Hwnd OpenFrameDialog(win::Hwnd owner, int dialogId, win::DialogProc proc, const std::string& title,
                          std::uint32_t frameFlags, std::unique_ptr<CreateParams> params) {
    if (win::FindDialogTemplate(dialogId) == nullptr) return win::NoWindow;
    const win::Hwnd frame =
        win::CreateFrame(owner, dialogId, std::move(proc), title, frameFlags, params.release());
    if (frame == win::NoWindow) return win::NoWindow;
    win::SetIcon(frame, dialogId);
    win::ShowWindow(frame, true);
    return frame;
}

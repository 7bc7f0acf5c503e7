// SPDX-License-Identifier: MIT
#include "chat/transfer/drag_and_drop.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "chat/resources/resources.h"
#include "chat/state/connection_state.h"
#include "chat/state/settings.h"
#include "chat/state/transfer_state.h"
#include "chat/transfer/negotiation.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/status_window.h"
#include "platform/files/private_file.h"
#include "shared/dialog_frame.h"
#include "shared/message_boxes.h"
#include "shared/mle_transfer.h"
#include "shared/placement.h"

namespace chat {
namespace {

namespace fs = std::filesystem;

// DropChoice: the button the drop choice dialog was left with.
enum class DropChoice { Cancel = 0, Send = 1, Paste = 2 };

constexpr int DropDialogDx = 50;
constexpr int DropDialogDy = 70;
constexpr int DragPointer = 5000;

void EnableMenu(int item, bool enabled) {
    if (const win::Hwnd frame = MainFrame; frame != win::NoWindow) win::EnableMenuItem(frame, item, enabled);
}

// Exactly one regular file, and a connection with nothing pending.
bool CanDrop(const std::vector<std::string>& paths) {
    if (Connected == 0 || TransferBusy != 0 || AwaitingDecision != 0) return false;
    if (ListenButtonText() != ConnectedText) return false;
    if (paths.size() != 1) return false;
    std::error_code ec;
    return fs::is_regular_file(paths.front(), ec);
}

std::intptr_t DropChoiceProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(dialog, dialog, m);
            PlaceNearOwner(dialog, DropDialogDx, DropDialogDy);
            return 0;
        case win::Msg::Command: {
            const auto choice = m.p1 == DropChoiceSend    ? DropChoice::Send
                                : m.p1 == DropChoicePaste ? DropChoice::Paste
                                                          : DropChoice::Cancel;
            win::DismissDialog(dialog, static_cast<int>(choice));
            win::DestroyWindow(dialog);
            return 0;
        }
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

void DropChoiceWorker(const std::string& path) {
    DropChoice choice = DropChoice::Send;
    if (Settings.PromptOnDrop != 0) {
        const int result = RunModalDialog(MainDialog, DropChoiceDialogId, DropChoiceProc);
        choice = result == static_cast<int>(DropChoice::Paste)  ? DropChoice::Paste
                 : result == static_cast<int>(DropChoice::Send) ? DropChoice::Send
                                                                : DropChoice::Cancel;
    }
    switch (choice) {
        case DropChoice::Send:
            EnableMenu(CmdSendFile, false);
            EnableMenu(CmdAbortTransfer, true);
            OfferDroppedFile(path);
            break;
        case DropChoice::Paste:
            PasteFileWorker(path);
            break;
        case DropChoice::Cancel:
            break;
    }
}

void FilesDropped(const std::vector<std::string>& paths) {
    if (paths.size() != 1) return;
    const std::string path = paths.front();
    const bool paste = (win::KeyState() & win::ModCtrl) != 0;
    if (!paste) {
        EnableMenu(CmdSendFile, false);
        EnableMenu(CmdAbortTransfer, true);
    }
    // The dialog and the boxes open once the drop itself has ended.
    win::PostToGui([path, paste] {
        if (paste) {
            PasteFileWorker(path);
        } else {
            DropChoiceWorker(path);
        }
    });
}

// The conversation, or its selected part, into TEMP1.TXT in the program's
// folder (mode 0600), offered to the drop target.
void BeginDragOut(win::Hwnd dialog) {
    const int length = win::MleTextLength(dialog, RemoteArea);
    if (length == 0) return;
    std::error_code ec;
    const fs::path file = fs::current_path(ec) / DragFileName;
    if (ec) return;
    const auto [start, end] = win::MleSelection(dialog, RemoteArea);
    const std::string text = start != end ? ExportText(dialog, RemoteArea, start, end - start)
                                          : ExportText(dialog, RemoteArea, 0, length);
    // Written as the program's other files are: a new private file (0600)
    // renamed over the old one, so a link planted under the name is replaced,
    // never written through.
    const std::string path = file.string();
    if (!files::ReplacePrivateFile(path, text, path + ".XXXXXX")) return;
    win::DragFileOut(dialog, RemoteArea, path, DragPointer);
}

}  // namespace

void PasteFileWorker(const std::string& path) {
    const win::Hwnd dialog = MainDialog;
    if (dialog == win::NoWindow) return;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size == 0 || size > PasteLimit) {
        WarningBox(dialog, "Error!", "File size must be 4k bytes or less.");
        return;
    }
    // Opened for reading and updating, as the paste always has been: a file
    // that cannot be written is refused.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r+b"), std::fclose);
    if (!file) {
        WarningBox(dialog, "Error!", "Could not open the file.");
        return;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file.get()));
    file.reset();
    // The text ends at its first NUL, as a terminated buffer would.
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    win::MleClear(dialog, LocalEntry);
    win::MleSetSelection(dialog, LocalEntry, 0, 0);
    const int inserted = ImportText(dialog, LocalEntry, 0, text);
    win::MleSetSelection(dialog, LocalEntry, inserted, inserted);
}

void InstallDragAndDrop(win::Hwnd dialog) {
    win::AcceptFileDrops(dialog, LocalEntry, CanDrop, FilesDropped);
    win::SetDragSource(dialog, RemoteArea, [dialog] { BeginDragOut(dialog); });
}

}  // namespace chat

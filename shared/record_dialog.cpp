// SPDX-License-Identifier: MIT
#include "shared/record_dialog.h"

#include <memory>
#include <utility>

#include "shared/dialog_frame.h"
#include "shared/placement.h"

namespace {

// Carries the caller's field ids and callbacks through RunModalDialog to RecordDialogProc, which
// fetches them with DialogParams on each message.
struct RecordDialogParams : CreateParams {
    RecordDialog spec;
};

std::intptr_t RecordDialogProc(win::Hwnd dialog, const win::Message& m) {
    auto* params = DialogParams<RecordDialogParams>(dialog);
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(dialog, dialog, m);
            PlaceNearOwner(dialog, NearOwnerDx, NearOwnerDy);
            // Looked up again because the value from the top was read before DialogFrameHelper
            // handled InitDialog; fill and focusId depend on it.
            if ((params = DialogParams<RecordDialogParams>(dialog)) == nullptr) return 0;
            if (params->spec.fill) params->spec.fill(dialog);
            win::SetFocus(dialog, params->spec.focusId);
            return 0;
        case win::Msg::Command:
            if (params == nullptr) return 0;
            // A missing save callback or one that returns false leaves the dialog open.
            if (m.p1 == params->spec.saveId && params->spec.save && params->spec.save(dialog))
                win::PostClose(dialog);
            if (m.p1 == params->spec.cancelId) win::PostClose(dialog);
            return 0;
        case win::Msg::Destroy:
            // The callback runs before the helper handles Destroy, and params is not touched after
            // that.
            if (params != nullptr && params->spec.closed) params->spec.closed();
            return DialogFrameHelper(dialog, dialog, m);
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

}  // namespace

void RunRecordDialog(win::Hwnd owner, int dialogId, RecordDialog dialog) {
    auto params = std::make_unique<RecordDialogParams>();
    // The callbacks move into the heap object, whose ownership then passes to RunModalDialog.
    params->spec = std::move(dialog);
    RunModalDialog(owner, dialogId, RecordDialogProc, std::move(params));
}

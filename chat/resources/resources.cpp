// SPDX-License-Identifier: MIT
#include "chat/resources/resources.h"

namespace chat {

// Gathers the registration functions of the separate resource groups behind one call. They are
// declared by hand here, so a new group needs both a declaration and a call below.
void RegisterMainWindowResources();
void RegisterInfoDialogResources();
void RegisterSettingsDialogResources();
void RegisterHailingListResources();
void RegisterTransferDialogResources();
void RegisterAddonResources();
void RegisterHailDialogResources();

void RegisterChatResources() {
    RegisterMainWindowResources();
    RegisterInfoDialogResources();
    RegisterSettingsDialogResources();
    RegisterHailingListResources();
    RegisterTransferDialogResources();
    RegisterAddonResources();
    RegisterHailDialogResources();
}

}  // namespace chat

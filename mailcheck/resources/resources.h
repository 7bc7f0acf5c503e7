// SPDX-License-Identifier: MIT
#pragma once
// Dialog ids of the mail checker and the registration of its templates with
// the window layer. Each dialog's control ids are in a header of its own.

#include "mailcheck/resources/about_ids.h"
#include "mailcheck/resources/base_name_dialog_ids.h"
#include "mailcheck/resources/chat_integration_ids.h"
#include "mailcheck/resources/checker_window_ids.h"
#include "mailcheck/resources/notification_popup_ids.h"
#include "mailcheck/resources/preview_window_ids.h"
#include "mailcheck/resources/settings_dialog_ids.h"
#include "mailcheck/resources/view_window_ids.h"

namespace mailcheck {

// Registers every dialog and menu template of the mail checker.
void RegisterCheckerResources();

constexpr int CheckerWindowId = 256;
constexpr int SettingsDialogId = 257;
constexpr int AboutDialogId = 258;
constexpr int NotificationPopupId = 259;
constexpr int PreviewWindowId = 260;
constexpr int BaseNameDialogId = 261;
constexpr int ViewWindowId = 262;
constexpr int ChatIntegrationDialogId = 263;

}  // namespace mailcheck

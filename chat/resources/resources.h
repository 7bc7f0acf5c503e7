// SPDX-License-Identifier: MIT
#pragma once
// Dialog ids of the chat program and the registration of its templates with
// the window layer. Each dialog's control ids are in a header of its own.

#include "chat/resources/about_ids.h"
#include "chat/resources/account_settings_ids.h"
#include "chat/resources/address_record_ids.h"
#include "chat/resources/current_address_ids.h"
#include "chat/resources/direct_hail_ids.h"
#include "chat/resources/drop_choice_ids.h"
#include "chat/resources/hail_log_list_ids.h"
#include "chat/resources/hail_prompt_ids.h"
#include "chat/resources/hailing_list_ids.h"
#include "chat/resources/main_window_ids.h"
#include "chat/resources/manual_connect_ids.h"
#include "chat/resources/misc_settings_ids.h"
#include "chat/resources/pgp_settings_ids.h"
#include "chat/resources/phrases_ids.h"
#include "chat/resources/port_settings_ids.h"
#include "chat/resources/remote_party_ids.h"

namespace chat {

// Registers every dialog, menu and accelerator template of the chat program.
void RegisterChatResources();

// Dialogs.
constexpr int MainWindowId = 256;
constexpr int AboutDialogId = 257;
constexpr int HailingListDialogId = 258;
constexpr int AddRecordDialogId = 259;
constexpr int HailPromptDialogId = 260;
constexpr int ManualConnectDialogId = 261;
constexpr int PortSettingsDialogId = 262;
constexpr int MiscSettingsDialogId = 263;
constexpr int PhraseWindowId = 264;
constexpr int AddPhraseDialogId = 265;
constexpr int RemotePartyDialogId = 268;
constexpr int CurrentAddressDialogId = 269;
constexpr int DropChoiceDialogId = 270;
constexpr int DirectHailDialogId = 271;
constexpr int PgpSettingsDialogId = 272;
constexpr int AccountSettingsDialogId = 557;
constexpr int EditPhraseDialogId = 565;
constexpr int HailLogDialogId = 580;
constexpr int EditRecordDialogId = 759;

}  // namespace chat

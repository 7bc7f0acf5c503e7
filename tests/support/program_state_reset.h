// SPDX-License-Identifier: MIT
#pragma once
// Puts every flag and shared text of the chat program, and the settings,
// back to what a fresh process starts with. Tests that read or change program
// state call it in SetUp (and TearDown) instead of resetting fields one by one.

#include "chat/notice/notice.h"
#include "chat/state/connection_state.h"
#include "chat/state/hail_state.h"
#include "chat/state/local_address.h"
#include "chat/state/settings.h"
#include "chat/state/settings_block.h"
#include "chat/state/status_text.h"
#include "chat/state/transfer_state.h"

namespace chat::testing {

inline void ResetProgramState() {
    for (auto* flag : {&Connected, &Connecting, &Listening, &Receiving, &TransferBusy, &AwaitingDecision,
                       &TransferCancelled, &OfferFlashing, &FileConnecting, &DirectHailActive}) {
        *flag = 0;
    }
    MonitorStop = 1;
    ElapsedSeconds = 0;
    for (SharedText* text : {&PartnerAddress, &PartnerName, &OfferFileName, &OfferTail, &LocalAddress,
                             &TitleText, &StatusText, &ElapsedText, &HailedName, &NoticeHost}) {
        text->Set("");
    }

    ForgetRunningHailListenLevel();
    SettingsRecord fresh;
    DecodeSettingsBlock(EncodeSettingsBlock(fresh), Settings);
    for (SharedText SettingsRecord::*field :
         {&SettingsRecord::PopServer, &SettingsRecord::PopAddress, &SettingsRecord::PopPassword,
          &SettingsRecord::SmtpServer, &SettingsRecord::SmtpAddress, &SettingsRecord::SmtpPassword,
          &SettingsRecord::Nickname, &SettingsRecord::ReplyToName, &SettingsRecord::ReplyToAddress,
          &SettingsRecord::DownloadDir, &SettingsRecord::UploadDir, &SettingsRecord::LocalFont,
          &SettingsRecord::RemoteFont, &SettingsRecord::PgpProgram, &SettingsRecord::PgpPassPhrase,
          &SettingsRecord::PgpUserId}) {
        (Settings.*field).Set("");
    }
    Settings.AllowPlainPopPassword = 0;
}

}  // namespace chat::testing

// SPDX-License-Identifier: MIT
#pragma once
// Mail hails in the main window: the sender's effects built from the window
// layer, the settings and the system, and the senders that are running.

#include <string>

#include "chat/hail/hail_request.h"

namespace chat {

// The environment variable that names another program in place of
// /usr/sbin/sendmail. It is honoured only while the automation interface is
// on (AUTOMATION_SOCKET names its socket), which only test drivers switch
// on, so it cannot change what the program runs in normal use.
inline constexpr const char* TestSendmailVariable = "VANTREL_TEST_SENDMAIL";
// The program the sendmail way runs.
std::string SendmailPath();

// Starts SendMailHail for the request with the settings of this moment, on
// an owned worker of its own, and returns at once.
void StartSendMailHail(HailRequest request);
// Stops every running hail and joins it (the program is closing): a hail
// waiting for the mail server or for sendmail ends at once and reports
// nothing more. Runs on the GUI thread.
void StopMailHails();

}  // namespace chat

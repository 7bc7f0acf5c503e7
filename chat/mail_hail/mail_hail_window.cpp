// SPDX-License-Identifier: MIT
// The mail hail sender with the real title bar, boxes, notices, settings,
// local address and sendmail.

#include "chat/mail_hail/mail_hail_window.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <thread>

#include "chat/mail_hail/mail_hail_sender.h"
#include "chat/notice/notice.h"
#include "chat/resources/resources.h"
#include "chat/state/connection_state.h"
#include "chat/state/local_address.h"
#include "chat/state/settings.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/status_window.h"
#include "platform/process/run_with_input.h"
#include "shared/message_boxes.h"
#include "shared/worker_list.h"

namespace chat {
namespace {

// Ties the mail hail sender to the running program. StartSendMailHail copies the account settings,
// builds the effects from window calls and adds a new MailHailSender to the list behind Running,
// and StopMailHails ends whatever that list holds. The effects run on the sender's thread and read
// shared state such as MainDialog, Listening and the note when they are called, while the copied
// settings stay as they were at the start.
bool EnvironmentSet(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as not set.
    return value != nullptr && *value != '\0';
}

std::uint64_t RandomNumber() {
    std::random_device device;
    // One call of the device yields 32 bits, so one draw is shifted into the upper half and a
    // second fills the lower half.
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// Runs when the mail system is ready for the text, so changes to the reply address, ports or note
// made since the hail was started still go into it.
std::string ComposeHailText(const std::string& senderAddress) {
    HailTextInputs in;
    in.senderAddress = senderAddress;
    in.replyToAddress = Settings.ReplyToAddress.Get();
    in.replyToName = Settings.ReplyToName.Get();
    in.receivePort = Settings.ReceivePort;
    in.transmitPort = Settings.TransmitPort;
    in.filePort = Settings.FilePort;
    in.note = HailNote.Get();
    in.smtpAddress = Settings.SmtpAddress.Get();
    in.date = std::time(nullptr);
    // Offset and message id are both derived from the one time read above, so they agree with the
    // date even if the clock moves on or daylight saving changes meanwhile.
    in.utcOffsetMinutes = LocalUtcOffsetMinutes(in.date);
    in.messageIdToken = MessageIdToken(in.date, RandomNumber());
    in.bareCr = BareCr::Blank;
    std::string text = BuildHailText(in);
    // The note buffer holds the note line as sent.
    HailNote.Set(HailNoteLine(in.note, in.bareCr) + "\r\n");
    return text;
}

void ShowHailBox(const HailBox& box) {
    if (box.withErrorCode) {
        // The box with an error code gets only the number and the title; box.text is used in the
        // other branch alone.
        ErrorCodeBox(box.number, box.title);
    } else {
        WarningBox(MainDialog.load(), box.title, box.text);
    }
}

MailHailEffects WindowEffects(const HailRequest& request) {
    MailHailEffects fx;
    // Copied out of the request because the lambdas outlive it: StartSendMailHail moves the
    // request away after this call.
    const win::Hwnd frame = request.owner;
    fx.setTitle = [frame](std::string_view title) { win::SetWindowText(frame, std::string(title)); };
    fx.restoreTitle = [] { ShowTitle(); };
    fx.enableHailButton = [](bool enabled) { EnableMainItem(HailButton, enabled); };
    fx.showBox = ShowHailBox;
    fx.startNotice = [frame](NoticeCode code) { StartFlashNotice(NoticeRequest{frame, code}); };
    fx.focusLocalEntry = [] {
        // The handle is read once, so the test and the use see the same value even if the window
        // goes away in between.
        if (const win::Hwnd dialog = MainDialog; dialog != win::NoWindow) win::SetFocus(dialog, LocalEntry);
    };
    fx.listening = [] { return Listening.load() != 0; };
    fx.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    fx.localAddress = [] {
        std::string address;
        InternetAddress(address);
        return address;
    };
    fx.composeText = ComposeHailText;
    // The program name handed over by RunSendmailHail is ignored in favour of SendmailPath, which
    // is where a test can put its own program.
    fx.runSendmail = [](const std::string&, const std::vector<std::string>& args, const std::string& input) {
        const process::RunOutcome run = process::RunWithInput(SendmailPath(), args, input);
        return SendmailRun{run.started, run.errorNumber, run.exitStatus};
    };
    return fx;
}

MailHailSettings CurrentHailSettings() {
    MailHailSettings s;
    s.smtpServer = Settings.SmtpServer.Get();
    s.smtpAddress = Settings.SmtpAddress.Get();
    s.smtpPassword = Settings.SmtpPassword.Get();
    // Only the value 1 selects sendmail; any other leaves the hail to SMTP.
    s.useSystemSendmail = Settings.UseSystemSendmail == 1;
    s.hailListenLevel = Settings.HailListenLevel;
    return s;
}

// The senders started and not yet found finished.
WorkerList<MailHailSender>& Running() {
    static WorkerList<MailHailSender> running;
    return running;
}

}  // namespace

std::string SendmailPath() {
    if (EnvironmentSet("AUTOMATION_SOCKET") && EnvironmentSet(TestSendmailVariable))
        return std::getenv(TestSendmailVariable);
    return SendmailProgram;
}

void StartSendMailHail(HailRequest request) {
    // Must come before WindowEffects, which copies the owner as the window whose title is set and
    // whose notice is shown.
    if (request.owner == 0) request.owner = MainFrame.load();
    HailedName.Set(request.name);
    // Built in a statement of its own because it reads the request, which the next statement moves
    // from.
    MailHailEffects effects = WindowEffects(request);
    auto sender =
        std::make_unique<MailHailSender>(std::move(request), CurrentHailSettings(), std::move(effects));
    Running().Add(std::move(sender));
}

void StopMailHails() {
    // A stopped hail reports nothing more, but it may be in the middle of a
    // window call: the GUI thread serves those while it waits.
    Running().StopAll(win::WaitServingWorkers);
}

}  // namespace chat

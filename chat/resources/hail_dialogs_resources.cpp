// SPDX-License-Identifier: MIT
// The hail prompt (dialog 260) and the hail log list (dialog 580): the same
// controls, placed a little differently.

#include "chat/resources/resources.h"
#include "chat/resources/template_builders.h"

namespace chat {
namespace {

using namespace res;

// The controls both dialogs have, at the prompt's places; the log list
// moves its buttons.
struct HailControlIds {
    // Both callers fill this by position, and every member is an int, so two swapped ids still
    // compile and put a control under the wrong id. A new member needs its value at the same place
    // in both lists.
    int senders, connect, dismiss, hailer, date, replyTo, replyToLabel, autoSync, note;
};

// One layout serves both dialogs, so a control moved here moves in each. The buttons are 18 high
// and the note starts at 26, which leaves buttonY a ceiling of 8: the prompt passes 4 and its
// buttons end at 22, the log list passes 5 and they end at 23.
win::DialogTemplate HailTemplate(int id, std::string title, const HailControlIds& c, const char* dismissText,
                                 int buttonY) {
    win::DialogTemplate d;
    d.id = id;
    d.title = std::move(title);
    d.cx = 250;
    d.cy = 186;
    // Listed from the top of the dialog down, with y counted from the bottom edge: the list box
    // spans 128 to 182 of 186.
    d.controls = {
        Make(win::ControlKind::ListBox, c.senders, 4, 128, 242, 54, "", win::VScroll),
        Entry(c.hailer, 4, 114, 242, 11, 300, win::ReadOnly),
        Entry(c.date, 4, 101, 242, 11, 80, win::ReadOnly),
        Label(c.replyToLabel, 4, 88, 90, 10, "e-mail Reply-To address"),
        CheckBox(c.autoSync, 160, 88, 86, 10, "Auto-synch ports"),
        Entry(c.replyTo, 4, 75, 242, 11, 1024, win::ReadOnly),
        Make(win::ControlKind::MultiLine, c.note, 4, 26, 242, 46, "",
             win::WordWrap | win::VScroll | win::ReadOnly),
        Button(c.connect, 40, buttonY, 70, 18, "~Connect", win::Default),
        Button(c.dismiss, 140, buttonY, 70, 18, dismissText),
    };
    return d;
}

}  // namespace

void RegisterHailDialogResources() {
    win::RegisterDialog(HailTemplate(HailPromptDialogId, "You are being hailed!",
                                     {PromptSenders, PromptConnect, PromptDismiss, PromptHailer, PromptDate,
                                      PromptReplyTo, PromptReplyToLabel, PromptAutoSync, PromptNote},
                                     "~Don't connect", 4));
    win::RegisterDialog(HailTemplate(HailLogDialogId, "Vantrel log list",
                                     {LogSenders, LogConnect, LogCancel, LogHailer, LogDate, LogReplyTo,
                                      LogReplyToLabel, LogAutoSync, LogNote},
                                     "~Cancel", 5));
}

}  // namespace chat

// SPDX-License-Identifier: MIT
#include "shared/message_boxes.h"

// Thin wrappers around win::MessageBox that fix the buttons and the icon; ErrorCodeBox puts its
// message in the title and leaves the body to the number.
int WarningBox(win::Hwnd owner, const std::string& title, const std::string& text) {
    return win::MessageBox(owner, title, text, win::BoxOk | win::BoxIconWarning);
}

bool ConfirmBox(win::Hwnd owner, const std::string& title, const std::string& text) {
    return win::MessageBox(owner, title, text, win::BoxOkCancel | win::BoxIconWarning) !=
           win::BoxResultCancel;
}

std::string ErrorCodeTitle(std::string_view message) {
    std::string title = "Error! ";
    // The prefix takes 7 of the 255 characters, so at most 248 of the message follow.
    title.append(message.substr(0, ErrorCodeTitleLimit - title.size()));
    return title;
}

int ErrorCodeBox(int number, std::string_view message) {
    return win::MessageBox(win::Desktop, ErrorCodeTitle(message), std::to_string(number),
                           win::BoxOk | win::BoxIconWarning);
}

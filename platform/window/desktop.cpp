// SPDX-License-Identifier: MIT
// The clipboard and the desktop's file manager.

#include <sys/stat.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>

#include "platform/window/internal.h"

namespace win {

using namespace detail;

// Moves text between the program and Qt's clipboard and opens folders with the desktop's handler,
// making each Qt call inside an OnGui wrapper.
void SetClipboardText(const std::string& text) {
    OnGuiVoid([&] { QGuiApplication::clipboard()->setText(Latin1(text)); });
}

std::string ClipboardText() {
    return OnGui<std::string>([] { return FromQt(QGuiApplication::clipboard()->text()); });
}

bool OpenFolder(const std::string& path) {
    struct stat info {};
    // stat rejects an empty or missing path before Qt is asked; an existing plain file passes as
    // well as a folder.
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return false;
    const QUrl url = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
    return OnGui<bool>([url] { return QDesktopServices::openUrl(url); });
}

}  // namespace win

// SPDX-License-Identifier: MIT
// The help window: an HTML page shown in a browser window of its own. One
// help window at a time; showing it again brings it to the front.

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

#include "platform/window/internal.h"

namespace win {

using namespace detail;

namespace {

Hwnd helpWindow = NoWindow;  // GUI thread only

}  // namespace

bool ShowHelpWindow(const std::string& title, const std::string& htmlFile) {
    return OnGui<bool>([&] {
        if (const WindowPtr open = Live(helpWindow); open && open->widget) {
            open->widget->showNormal();
            open->widget->raise();
            open->widget->activateWindow();
            return true;
        }
        const QFileInfo page(QString::fromLocal8Bit(htmlFile.c_str()));
        if (!page.isFile()) return false;
        auto rec = std::make_shared<Window>();
        rec->kind = WindowKind::Dialog;
        rec->rawText = title;
        const Hwnd h = Register(rec);
        auto* browser = new QTextBrowser;
        browser->setAttribute(Qt::WA_DeleteOnClose);
        rec->widget = browser;
        TagWidget(browser, h);
        browser->setWindowTitle(Latin1(title));
        browser->setOpenExternalLinks(false);
        browser->setSource(QUrl::fromLocalFile(page.absoluteFilePath()));
        browser->resize(560, 480);
        QObject::connect(browser, &QObject::destroyed, [h] { Unregister(h); });
        browser->show();
        helpWindow = h;
        return true;
    });
}

void CloseHelpWindow() {
    OnGuiVoid([] {
        if (const WindowPtr open = Live(helpWindow); open && open->widget) open->widget->close();
        helpWindow = NoWindow;
    });
}

}  // namespace win

// SPDX-License-Identifier: MIT
#include "platform/notify/desktop_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

namespace notify {
namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
constexpr int CallTimeoutMs = 1000;

// Texts of the program are 8-bit; control characters are shown as blanks
// (line breaks too, unless kept).
QString PlainText(const std::string& text, bool keepLineBreaks = false) {
    QString out = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    for (QChar& c : out) {
        if (keepLineBreaks && c == QLatin1Char('\n')) continue;
        if (c.unicode() < 32 || c.unicode() == 127) c = QLatin1Char(' ');
    }
    return out;
}

}  // namespace

bool ShowDesktopNotice(const std::string& summary, const std::string& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // A service that takes markup in the body would read "<" and "&" as markup.
    QDBusMessage ask =
        QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("GetCapabilities"));
    const QDBusReply<QStringList> capabilities = bus.call(ask, QDBus::Block, CallTimeoutMs);
    if (!capabilities.isValid()) return false;
    QString shownBody = PlainText(body, true);
    if (capabilities.value().contains(QStringLiteral("body-markup"))) shownBody = shownBody.toHtmlEscaped();

    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    call << QStringLiteral("vantrel") << 0u << QString() << PlainText(summary) << shownBody << QStringList()
         << QVariantMap() << -1;
    const QDBusMessage reply = bus.call(call, QDBus::Block, CallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace notify

// SPDX-License-Identifier: MIT
// Input as a user would give it, for the automation interface and tests: the
// same Qt signals and key events as real input, so the same messages follow.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>

#include "platform/window/internal.h"

namespace win {

using namespace detail;

namespace {

// Turns automation requests into Qt input or signals on the widgets themselves, so the usual
// handlers run. Work is moved to the GUI thread, where the Hwnd, and the control id if given, is
// looked up afresh; a window that has gone makes the call do nothing. Requests that name modifiers
// hold them while the input is handled. The last function saves a picture of a window.
int KeyForChar(unsigned char c) {
    if (c == '\n' || c == '\r') return Qt::Key_Return;
    if (c == '\t') return Qt::Key_Tab;
    if (c == '\b') return Qt::Key_Backspace;
    if (c == 0x1b) return Qt::Key_Escape;
    // Key codes ignore case: 'a' (0x61) gives 0x41, Qt::Key_A, while TextForChar still delivers
    // "a".
    return QChar(QLatin1Char(static_cast<char>(c)))
        .toUpper()
        .unicode();  // Qt's key codes for printable characters
}

QString TextForChar(unsigned char c) {
    // Each line-end character is a Return of its own, so "\r\n" in TypeKeys presses it twice.
    if (c == '\n' || c == '\r') return QStringLiteral("\r");
    return QString(QLatin1Char(static_cast<char>(c)));
}

}  // namespace

void ClickControl(Hwnd dialog, int id, std::uint32_t mods) {
    OnGuiVoid([=] {
        const WindowPtr c = ControlRecord(dialog, id);
        if (!c || !c->widget->isEnabled()) return;
        // Must stay in scope across click(), which runs the connected slots before it returns.
        ScopedKeyState keys(mods);
        if (auto* b = qobject_cast<QAbstractButton*>(c->widget.data())) {
            b->click();
        } else {
            // Anything but a button only gets the focus; no mouse event is sent, so a list keeps
            // its selection.
            c->widget->setFocus(Qt::MouseFocusReason);
        }
    });
}

void ChooseMenuItem(Hwnd frame, int itemId, std::uint32_t mods) {
    OnGuiVoid([=] {
        WindowPtr rec = Live(frame);
        // A dialog inside a frame steps up to its parent, whose menus are searched.
        if (rec && rec->kind == WindowKind::Dialog && rec->parent != NoWindow) rec = Live(rec->parent);
        if (!rec) return;
        // An id found in these menus wins over the same id in a popup.
        if (rec->menus.items.count(itemId)) {
            ChooseFromMenus(rec->menus, rec->hwnd, itemId, mods);
        } else {
            ChoosePopupItem(rec->hwnd, itemId, mods);
        }
    });
}

void TypeKeys(Hwnd dialog, int id, const std::string& text, std::uint32_t mods) {
    OnGuiVoid([&] {
        const WindowPtr c = ControlRecord(dialog, id);
        if (!c) return;
        ScopedKeyState keys(mods);
        const QPointer<QWidget> target = c->widget;
        target->setFocus(Qt::OtherFocusReason);
        // Applied to every character alike: 'A' does not add Shift by itself.
        const Qt::KeyboardModifiers modifiers = QtFromMods(mods);
        for (const char ch : text) {
            if (!target) return;  // the control went away on the way (Enter closed its dialog)
            const auto uc = static_cast<unsigned char>(ch);
            QKeyEvent press(QEvent::KeyPress, KeyForChar(uc), modifiers, TextForChar(uc));
            QCoreApplication::sendEvent(target, &press);
            // The press may already have destroyed the control.
            if (!target) return;
            QKeyEvent release(QEvent::KeyRelease, KeyForChar(uc), modifiers, TextForChar(uc));
            QCoreApplication::sendEvent(target, &release);
        }
    });
}

void DoubleClickWindow(Hwnd w) {
    // A worker queues the double click and returns before it is delivered.
    if (!IsGuiThread()) {
        PostToGui([w] { DoubleClickWindow(w); });
        return;
    }
    const WindowPtr rec = Live(w);
    if (!rec) return;
    const WindowPtr target = rec->kind == WindowKind::Frame ? Live(rec->client) : rec;
    if (!target || !target->widget) return;
    QWidget* widget = target->widget;
    // The centre: a 200 x 101 widget gives (100, 50.5).
    const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent click(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &click);
}

void ListDoubleClick(Hwnd dialog, int id, int index) {
    OnGuiVoid([=] {
        const WindowPtr c = ControlRecord(dialog, id);
        auto* list = c ? qobject_cast<QListWidget*>(c->widget.data()) : nullptr;
        // An index out of range gives null, like a disabled list.
        QListWidgetItem* item = list && list->isEnabled() ? list->item(index) : nullptr;
        if (!item) return;
        if (list->selectionMode() == QAbstractItemView::SingleSelection) {
            list->setCurrentItem(item);
        } else {
            // Clears first so that just this item ends up selected.
            list->clearSelection();
            list->setCurrentItem(item);
            item->setSelected(true);
        }
        // Emitted after selecting, so handlers that read the selection find this item.
        emit list->itemDoubleClicked(item);
    });
}

bool GrabToPng(Hwnd w, const std::string& path) {
    return OnGui<bool>([&] {
        const WindowPtr rec = Live(w);
        if (!rec) return false;
        const QPixmap image = rec->widget->grab();
        // The path is in the file system's encoding, not Latin-1 like window texts.
        return !image.isNull() && image.save(QFile::decodeName(QByteArray::fromStdString(path)), "PNG");
    });
}

}  // namespace win

// SPDX-License-Identifier: MIT
// Keyboard and mouse input on its way to the controls: the modifier keys of
// the event being handled, accelerator tables (which, as on the desktop these
// programs come from, win over the control that has the focus), and the Char
// and ContextMenu messages of subclassed controls.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <atomic>

#include "platform/window/internal.h"

namespace win {

static_assert(KeyEscape == Qt::Key_Escape && KeyTab == Qt::Key_Tab && KeyBackspace == Qt::Key_Backspace &&
              KeyReturn == Qt::Key_Return && KeyEnter == Qt::Key_Enter);

namespace detail {
namespace {

std::atomic<std::uint32_t> keyState{ModNone};

bool IsLetter(int key) { return key >= 'A' && key <= 'Z'; }

bool Matches(const AccelEntry& a, int key, std::uint32_t mods) {
    if (a.key != key) return false;
    if (a.mods == mods) return true;
    // Each letter counts in upper and lower case: with or without Shift.
    return IsLetter(key) && !(a.mods & ModShift) && mods == (a.mods | ModShift);
}

// The accelerator entry a key press in widget selects, with the dialog to tell.
const AccelEntry* FindAccel(QWidget* widget, const QKeyEvent* e, Hwnd* target) {
    const WindowPtr top = RecordOfWidget(widget->window());
    if (!top || top->accels.empty()) return nullptr;
    const int key = e->key();
    const std::uint32_t mods = ModsFromQt(e->modifiers());
    for (const AccelEntry& a : top->accels) {
        if (Matches(a, key, mods)) {
            *target = top->hwnd;
            return &a;
        }
    }
    return nullptr;
}

WindowPtr SubclassedControl(QObject* obj) {
    if (!obj->isWidgetType()) return nullptr;
    const WindowPtr rec = RecordOfWidget(static_cast<QWidget*>(obj));
    if (rec && rec->kind == WindowKind::Control && rec->subclassed && !rec->destroying) return rec;
    return nullptr;
}

class InputFilter : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* e) override {
        switch (e->type()) {
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                if (obj->isWidgetType()) return OnKey(static_cast<QWidget*>(obj), static_cast<QKeyEvent*>(e));
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                if (obj->isWidgetType()) SetKeyState(ModsFromQt(static_cast<QInputEvent*>(e)->modifiers()));
                break;
            default:
                break;
        }
        return false;
    }

private:
    static bool OnKey(QWidget* widget, QKeyEvent* e) {
        SetKeyState(ModsFromQt(e->modifiers()));
        if (e->type() == QEvent::KeyRelease) return false;
        Hwnd target = NoWindow;
        const AccelEntry* accel = FindAccel(widget, e, &target);
        if (e->type() == QEvent::ShortcutOverride) {
            // Claim the key so that it arrives as a key press, where the
            // accelerator takes it before the control.
            if (accel) e->accept();
            return accel != nullptr;
        }
        if (accel) {
            const int command = accel->command;
            const std::uint32_t mods = ModsFromQt(e->modifiers());
            PostToGui([target, command, mods] {
                ScopedKeyState keys(mods);
                Deliver(target,
                        {Msg::Command, command, static_cast<std::intptr_t>(CommandSource::Accelerator)});
            });
            e->accept();
            return true;
        }
        const WindowPtr control = SubclassedControl(widget);
        if (control && control->widget == widget) {
            const std::intptr_t answer = Deliver(control->parent, {Msg::Char, control->id, e->key()});
            if (answer == 0) {
                e->accept();
                return true;  // the procedure swallowed it
            }
        }
        return false;
    }
};

// Right clicks on a subclassed control and on its viewport.
class ContextFilter : public QObject {
public:
    explicit ContextFilter(Hwnd control, QObject* parent) : QObject(parent), control_(control) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::ContextMenu) return false;
        const WindowPtr rec = Live(control_);
        if (!rec || !rec->subclassed) return false;
        SetKeyState(ModsFromQt(static_cast<QContextMenuEvent*>(e)->modifiers()));
        const std::intptr_t answer = Deliver(rec->parent, {Msg::ContextMenu, rec->id, 0});
        if (answer == 0) return true;
        // Only text fields have a menu of their own; elsewhere the request ends here.
        return !(rec->controlKind == ControlKind::Entry || rec->controlKind == ControlKind::MultiLine);
    }

private:
    Hwnd control_;
};

}  // namespace

std::uint32_t ModsFromQt(Qt::KeyboardModifiers m) {
    std::uint32_t mods = ModNone;
    if (m & Qt::ShiftModifier) mods |= ModShift;
    if (m & Qt::ControlModifier) mods |= ModCtrl;
    if (m & Qt::AltModifier) mods |= ModAlt;
    return mods;
}

Qt::KeyboardModifiers QtFromMods(std::uint32_t mods) {
    Qt::KeyboardModifiers m = Qt::NoModifier;
    if (mods & ModShift) m |= Qt::ShiftModifier;
    if (mods & ModCtrl) m |= Qt::ControlModifier;
    if (mods & ModAlt) m |= Qt::AltModifier;
    return m;
}

void SetKeyState(std::uint32_t mods) { keyState.store(mods); }

ScopedKeyState::ScopedKeyState(std::uint32_t mods) : saved_(keyState.exchange(mods)) {}
ScopedKeyState::~ScopedKeyState() { keyState.store(saved_); }

void InstallInputFilter() { qApp->installEventFilter(new InputFilter); }

void WatchSubclassed(const WindowPtr& control) {
    QWidget* w = control->widget;
    if (!w) return;
    auto* filter = new ContextFilter(control->hwnd, w);
    w->installEventFilter(filter);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) area->viewport()->installEventFilter(filter);
}

}  // namespace detail

std::uint32_t KeyState() { return detail::keyState.load(); }

}  // namespace win

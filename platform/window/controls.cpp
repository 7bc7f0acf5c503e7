// SPDX-License-Identifier: MIT
// Window texts, numbers, enabling, focus, check boxes, entry fields and spin buttons.

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <charconv>

#include "platform/window/internal.h"
#include "platform/window/widgets.h"

namespace win {
namespace detail {
namespace {

// Used by SetTextLimit when the caller gives a limit of zero or less. Passing 0 on to QLineEdit
// would leave a field that accepts no text at all.
constexpr int DefaultEntryLimit = 32767;

// Runs inside OnGuiVoid, on a record the caller has just looked up. Kinds that display a converted
// text also keep the original in rawText, which GetText hands back. Entry fields, multi-line
// fields and spin buttons keep no such copy, because the user can change them and the widget holds
// the current value.
void SetText(const WindowPtr& rec, const std::string& text) {
    QWidget* w = rec->widget;
    if (rec->kind != WindowKind::Control) {
        SetTitleText(rec, text);
        return;
    }
    switch (rec->controlKind) {
        case ControlKind::Static:
            rec->rawText = text;
            // QLabel treats & as a mnemonic only when it has a buddy, so a label without one gets
            // the text without mnemonic conversion.
            if (auto* label = qobject_cast<QLabel*>(w))
                label->setText(label->buddy() ? MnemonicText(text) : Latin1(text));
            break;
        case ControlKind::Button:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            rec->rawText = text;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(MnemonicText(text));
            break;
        case ControlKind::GroupBox:
            rec->rawText = text;
            if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(MnemonicText(text));
            break;
        case ControlKind::Entry:
            if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(Latin1(text));
            break;
        case ControlKind::MultiLine:
            if (auto* m = dynamic_cast<MleWidget*>(w)) {
                QString t = NormalizeLineBreaks(text);
                // Cut after the line breaks are normalized, so the limit counts the characters the
                // widget will hold. With a limit of 5, "abcdefg" becomes "abcde"; 0 means no
                // limit.
                if (m->limit > 0) t.truncate(m->limit);
                m->setPlainText(t);
            }
            break;
        case ControlKind::SpinButton:
            if (auto* s = qobject_cast<QSpinBox*>(w)) {
                int value = 0;
                const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
                // The whole text must be a number: "12a" parses as 12 but stops before the end, so
                // the spin button keeps its old value. An accepted value is still clamped by
                // setValue to the spin button's range.
                if (ec == std::errc() && end == text.data() + text.size()) s->setValue(value);
            }
            break;
        case ControlKind::ListBox:
            break;
    }
}

// Counterpart of SetText: editable controls are read from the widget, so typed input is seen,
// while the others return rawText with its mnemonic marks as they were set. A list box has no text
// of its own and gives an empty string.
std::string GetText(const WindowPtr& rec) {
    const QWidget* w = rec->widget;
    if (rec->kind != WindowKind::Control) return rec->rawText;  // title bar text
    switch (rec->controlKind) {
        case ControlKind::Entry:
            if (auto* e = qobject_cast<const QLineEdit*>(w)) return FromQt(e->text());
            return {};
        case ControlKind::MultiLine:
            if (auto* m = qobject_cast<const QPlainTextEdit*>(w)) return FromQt(m->toPlainText());
            return {};
        case ControlKind::SpinButton:
            if (auto* s = qobject_cast<const QSpinBox*>(w)) return std::to_string(s->value());
            return {};
        case ControlKind::ListBox:
            return {};
        default:
            return rec->rawText;
    }
}

// The number in a text: optional blanks around it, a sign only when signed.
std::optional<int> ParseNumber(const std::string& text, bool isSigned) {
    // Only spaces count as blanks; a tab makes the text fail to parse.
    std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return std::nullopt;
    std::size_t end = text.find_last_not_of(' ') + 1;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    // from_chars does not accept a leading plus, so it is stepped over first.
    if (*first == '+') ++first;
    // Turning the minus away here is why the unsigned range check below needs only an upper bound.
    if (!isSigned && first < last && *first == '-') return std::nullopt;
    long long value = 0;
    const auto [stop, ec] = std::from_chars(first, last, value);
    // Rejects a lone sign, trailing characters as in "12a", and inner blanks as in "1 2".
    if (ec != std::errc() || stop != last || first == last) return std::nullopt;
    // Parsing into 64 bits lets values beyond 32 bits be seen and refused instead of wrapping.
    if (isSigned ? (value < INT32_MIN || value > INT32_MAX) : (value > UINT32_MAX)) return std::nullopt;
    // Unsigned values above INT32_MAX come back as the negative int with the same bits:
    // "4294967295" gives -1. Callers cast to std::uint32_t to recover them.
    return static_cast<int>(static_cast<std::int64_t>(value));
}

}  // namespace
}  // namespace detail

using namespace detail;

void SetWindowText(Hwnd w, const std::string& text) {
    // The text is captured by reference, so this depends on OnGuiVoid having finished the body
    // before it returns.
    OnGuiVoid([&] {
        if (const WindowPtr rec = Live(w)) SetText(rec, text);
    });
}

std::string WindowText(Hwnd w) {
    return OnGui<std::string>([w]() -> std::string {
        const WindowPtr rec = Live(w);
        return rec ? GetText(rec) : std::string();
    });
}

void SetItemText(Hwnd dialog, int id, const std::string& text) {
    OnGuiVoid([&] {
        if (const WindowPtr c = ControlRecord(dialog, id)) SetText(c, text);
    });
}

std::string ItemText(Hwnd dialog, int id) {
    return OnGui<std::string>([=]() -> std::string {
        const WindowPtr c = ControlRecord(dialog, id);
        return c ? GetText(c) : std::string();
    });
}

// Counts bytes of the string ItemText returns, so mnemonic marks in a button's text are included.
int ItemTextLength(Hwnd dialog, int id) { return static_cast<int>(ItemText(dialog, id).size()); }

// An empty result covers both a missing control and a text that is not a number, so a returned 0
// really was a zero in the field.
std::optional<int> ItemInt(Hwnd dialog, int id, bool isSigned) {
    const WindowPtr probe = Find(Control(dialog, id));
    if (!probe) return std::nullopt;
    return ParseNumber(ItemText(dialog, id), isSigned);
}

void SetItemInt(Hwnd dialog, int id, int value, bool isSigned) {
    // Mirrors ParseNumber: with isSigned false, -1 is written as "4294967295", which ItemInt reads
    // back as -1.
    SetItemText(dialog, id,
                isSigned ? std::to_string(value) : std::to_string(static_cast<std::uint32_t>(value)));
}

void EnableWindow(Hwnd w, bool enable) {
    OnGuiVoid([=] {
        if (const WindowPtr rec = Live(w)) rec->widget->setEnabled(enable);
    });
}

bool IsWindowEnabled(Hwnd w) {
    return OnGui<bool>([w] {
        const WindowPtr rec = Live(w);
        // Qt also reports a widget as disabled while one of its parents is, so this can be false
        // after EnableWindow(w, true).
        return rec && rec->widget->isEnabled();
    });
}

void EnableItem(Hwnd dialog, int id, bool enable) {
    OnGuiVoid([=] {
        if (const WindowPtr c = ControlRecord(dialog, id)) c->widget->setEnabled(enable);
    });
}

bool IsItemEnabled(Hwnd dialog, int id) {
    return OnGui<bool>([=] {
        const WindowPtr c = ControlRecord(dialog, id);
        return c && c->widget->isEnabled();
    });
}

void SetFocus(Hwnd dialog, int id) {
    OnGuiVoid([=] {
        if (const WindowPtr c = ControlRecord(dialog, id)) c->widget->setFocus(Qt::OtherFocusReason);
    });
}

Hwnd FocusWindow() {
    return OnGui<Hwnd>([]() -> Hwnd {
        const WindowPtr rec = RecordOfWidget(QApplication::focusWidget());
        // NoWindow when the focus is on nothing that has a record.
        return rec ? rec->hwnd : NoWindow;
    });
}

void SetCheck(Hwnd dialog, int id, int state) {
    OnGuiVoid([=] {
        if (auto* b = ControlWidget<QAbstractButton>(dialog, id)) {
            // Any nonzero state checks the button, and Check then reports it as 1. Push buttons
            // that are not checkable are left alone.
            if (b->isCheckable()) b->setChecked(state != 0);
        }
    });
}

int Check(Hwnd dialog, int id) {
    return OnGui<int>([=] {
        const auto* b = ControlWidget<QAbstractButton>(dialog, id);
        return b && b->isCheckable() && b->isChecked() ? 1 : 0;
    });
}

// A QLineEdit shortens text that is already too long at once. For a multi-line field only the
// number is stored here, and SetText applies it to the next text it sets.
void SetTextLimit(Hwnd dialog, int id, int limit) {
    OnGuiVoid([=] {
        const WindowPtr c = ControlRecord(dialog, id);
        if (!c) return;
        if (auto* e = qobject_cast<QLineEdit*>(c->widget.data()))
            e->setMaxLength(limit > 0 ? limit : DefaultEntryLimit);
        if (auto* m = dynamic_cast<MleWidget*>(c->widget.data())) m->limit = std::max(0, limit);
    });
}

void SpinSetLimits(Hwnd dialog, int id, int lower, int upper) {
    OnGuiVoid([=] {
        // An upper limit below the lower one is raised to it, so 10 and 3 give the range 10 to 10.
        // A current value outside the new range is moved into it.
        if (auto* s = ControlWidget<QSpinBox>(dialog, id)) s->setRange(lower, std::max(lower, upper));
    });
}

// Set the limits first: the value is clamped to the range in force now, so 500 on a range of 0 to
// 99 is stored as 99 and a later, wider range does not bring it back.
void SpinSetValue(Hwnd dialog, int id, int value) {
    OnGuiVoid([=] {
        if (auto* s = ControlWidget<QSpinBox>(dialog, id)) s->setValue(value);
    });
}

// Empty when the item is not a spin button, which keeps that case apart from a value of 0.
std::optional<int> SpinValue(Hwnd dialog, int id) {
    return OnGui<std::optional<int>>([=]() -> std::optional<int> {
        const auto* s = ControlWidget<QSpinBox>(dialog, id);
        if (!s) return std::nullopt;
        return s->value();
    });
}

}  // namespace win

// SPDX-License-Identifier: MIT
// Dialogs built from templates: dialog units become pixels with the dialog
// font's average character width / 4 and height / 8, and the template's
// bottom-left origin becomes Qt's top-left one here.

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <climits>

#include "platform/window/internal.h"
#include "platform/window/widgets.h"

namespace win {
namespace detail {
namespace {

// Entry fields without a limit in their template take Qt's own maximum.
constexpr int DefaultEntryLimit = 32767;

// Pixels per average character of the dialog font. Multiplying before dividing keeps the fraction
// until the end: with charWidth 6, X(3) is 18 / 4 = 4, whereas 6 / 4 * 3 would give 3. Results are
// cut toward zero, so neighbouring edges can differ by a pixel.
struct DialogUnits {
    int charWidth = 0, charHeight = 0;
    int X(int du) const { return du * charWidth / 4; }
    int Y(int du) const { return du * charHeight / 8; }
};

// Hands a button's command to PostToGui instead of delivering it inside the clicked signal. The
// modifier keys are read now and put back around Deliver, so the procedure sees the keys held at
// the click, not those held when the posted call runs.
void PostCommandFrom(Hwnd dialog, int id, CommandSource source) {
    const std::uint32_t mods = KeyState();
    PostToGui([dialog, id, source, mods] {
        ScopedKeyState keys(mods);
        Deliver(dialog, {Msg::Command, id, static_cast<std::intptr_t>(source)});
    });
}

void Notify(Hwnd dialog, int id, win::Notify code) {
    Deliver(dialog, {Msg::Control, id, static_cast<std::intptr_t>(code)});
}

// Creates the Qt widget for one template entry and wires its signals to the dialog's handle,
// captured by value. The parent owns the widget. radioGroup belongs to the caller and carries over
// from one control to the next: radios styled Group, none, Group, none end up as two groups of
// two.
QWidget* MakeControl(const ControlTemplate& c, const WindowPtr& dialog, QWidget* parent,
                     QButtonGroup*& radioGroup) {
    const Hwnd d = dialog->hwnd;
    const int id = c.id;
    if (c.style & Group) radioGroup = nullptr;
    switch (c.kind) {
        case ControlKind::Static: {
            auto* label = new QLabel(parent);
            label->setTextFormat(Qt::PlainText);
            Qt::Alignment align = Qt::AlignVCenter;
            align |= (c.style & CenterText)  ? Qt::AlignHCenter
                     : (c.style & RightText) ? Qt::AlignRight
                                             : Qt::AlignLeft;
            label->setAlignment(align);
            return label;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(parent);
            // With autoDefault off, the Default style decides which button counts as default for
            // DialogWidget::keyPressEvent.
            button->setAutoDefault(false);
            button->setDefault((c.style & Default) != 0);
            QObject::connect(button, &QPushButton::clicked, button,
                             [d, id] { PostCommandFrom(d, id, CommandSource::Button); });
            return button;
        }
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(parent);
            const bool autoCheck = (c.style & AutoCheck) != 0;
            // Qt has already toggled the box when clicked arrives. Without AutoCheck the toggle is
            // undone: a click on an empty box passes checked = true, and setChecked(false) clears
            // it again. setChecked emits no clicked signal, so this cannot recurse.
            QObject::connect(box, &QCheckBox::clicked, box, [box, d, id, autoCheck](bool checked) {
                if (!autoCheck) box->setChecked(!checked);  // only the procedure changes it
                Notify(d, id, Notify::Clicked);
            });
            return box;
        }
        case ControlKind::RadioButton: {
            auto* radio = new QRadioButton(parent);
            // The controls share the dialog as parent, so exclusivity by parent is off and the
            // QButtonGroup decides which radios exclude each other.
            radio->setAutoExclusive(false);
            if (!radioGroup) {
                radioGroup = new QButtonGroup(parent);
                radioGroup->setExclusive(true);
            }
            radioGroup->addButton(radio);
            QObject::connect(radio, &QRadioButton::clicked, radio,
                             [d, id] { Notify(d, id, Notify::Clicked); });
            return radio;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(parent);
        case ControlKind::Entry: {
            auto* entry = new QLineEdit(parent);
            entry->setMaxLength(c.textLimit > 0 ? c.textLimit : DefaultEntryLimit);
            entry->setReadOnly((c.style & ReadOnly) != 0);
            if (c.style & HiddenInput) entry->setEchoMode(QLineEdit::Password);
            // textChanged also fires for text set by code, so a non-empty template text set in
            // SetInitialText already reaches Notify while the dialog is being built.
            QObject::connect(entry, &QLineEdit::textChanged, entry,
                             [d, id] { Notify(d, id, Notify::Changed); });
            return entry;
        }
        case ControlKind::MultiLine: {
            auto* mle = new MleWidget(parent);
            mle->limit = c.textLimit > 0 ? c.textLimit : 0;
            mle->setReadOnly((c.style & ReadOnly) != 0);
            mle->setLineWrapMode((c.style & WordWrap) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            mle->setHorizontalScrollBarPolicy((c.style & HScroll) ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
            mle->setVerticalScrollBarPolicy((c.style & VScroll) ? Qt::ScrollBarAsNeeded
                                                                : Qt::ScrollBarAlwaysOff);
            QObject::connect(mle, &QPlainTextEdit::textChanged, mle,
                             [d, id] { Notify(d, id, Notify::Changed); });
            return mle;
        }
        case ControlKind::ListBox: {
            auto* list = new ListWidget(parent);
            list->setSelectionMode((c.style & MultiSelect) ? QAbstractItemView::ExtendedSelection
                                                           : QAbstractItemView::SingleSelection);
            list->setVerticalScrollBarPolicy((c.style & VScroll) ? Qt::ScrollBarAsNeeded
                                                                 : Qt::ScrollBarAsNeeded);
            if (c.style & WordWrap) {
                // Long items wrap at word boundaries instead of running out of sight.
                list->setWordWrap(true);
                list->setTextElideMode(Qt::ElideNone);
                list->setResizeMode(QListView::Adjust);
                list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            }
            QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                             [d, id] { Notify(d, id, Notify::Selected); });
            QObject::connect(list, &QListWidget::itemDoubleClicked, list,
                             [d, id] { Notify(d, id, Notify::Enter); });
            list->onEnter = [d, id] { Notify(d, id, Notify::Enter); };
            return list;
        }
        case ControlKind::SpinButton: {
            auto* spin = new QSpinBox(parent);
            spin->setRange(0, INT_MAX);
            QObject::connect(spin, &QSpinBox::valueChanged, spin,
                             [d, id] { Notify(d, id, Notify::SpinChanged); });
            return spin;
        }
    }
    return new QWidget(parent);
}

// Shows a template text on a freshly built control.
void SetInitialText(const WindowPtr& rec, QWidget* w, const std::string& text) {
    rec->rawText = text;
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // A label has no buddy yet, and without one Qt would show a mnemonic's & as a plain
        // character. So the ~ is dropped for now: "~Name" shows as "Name".
        std::string shown;
        for (char ch : text)
            if (ch != '~') shown += ch;
        label->setText(Latin1(shown));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(MnemonicText(text));
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        group->setTitle(MnemonicText(text));
    } else if (auto* entry = qobject_cast<QLineEdit*>(w)) {
        entry->setText(Latin1(text));
    } else if (auto* mle = qobject_cast<QPlainTextEdit*>(w)) {
        mle->setPlainText(NormalizeLineBreaks(text));
    }
}

}  // namespace

// ---------------------------------------------------------------- dialog widget

void DialogWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (const WindowPtr rec = Find(hwnd)) {
        SyncChildren(rec);
        NoteGeometry(rec, false);
    }
}

void DialogWidget::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    // Moves of a frame's client are noted by FrameWidget::moveEvent instead.
    if (!isWindow()) return;
    if (const WindowPtr rec = Find(hwnd)) NoteGeometry(rec, true);
}

void DialogWidget::closeEvent(QCloseEvent* e) {
    e->ignore();  // the procedure decides; its frame helper dismisses and destroys
    Deliver(hwnd, {Msg::Close});
}

// Turns Enter into a click on the first default button that is enabled and visible, and Escape
// into Msg::Close. Keypad Enter carries KeypadModifier, so that modifier is let through; Ctrl, Alt
// or Shift combinations go to the base class. So does Enter when no button qualifies.
void DialogWidget::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            for (QPushButton* b : findChildren<QPushButton*>()) {
                if (b->isDefault() && b->isEnabled() && b->isVisible()) {
                    b->click();
                    return;
                }
            }
        } else if (e->key() == Qt::Key_Escape && isWindow()) {
            // Only a top-level dialog closes here. In a frame's client, Escape goes on to the base
            // class, which ignores it and lets it reach the parent.
            Deliver(hwnd, {Msg::Close});
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* e) {
    e->accept();
    Deliver(hwnd, {Msg::ContextMenu, 0, 0});
}

namespace {

// The frame this dialog is the client of, when the frame moves by its client.
QWidget* FrameMovedByClient(Hwnd client) {
    const WindowPtr rec = Find(client);
    if (!rec) return nullptr;
    const WindowPtr frame = Find(rec->parent);
    if (!frame || frame->kind != WindowKind::Frame || !(frame->frameFlags & FrameMoveByClient))
        return nullptr;
    return frame->widget;
}

}  // namespace

void DialogWidget::mousePressEvent(QMouseEvent* e) {
    QWidget* frame = FrameMovedByClient(hwnd);
    if (frame == nullptr || e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    dragging_ = true;
    // The offset is the pointer's place relative to the frame: a press at (500, 300) with the
    // frame at (420, 260) stores (80, 40), and moving the pointer to (510, 305) then puts the
    // frame at (430, 265). Global positions are needed, since the dialog moves along with the
    // frame.
    dragOffset_ = e->globalPosition().toPoint() - frame->pos();
    e->accept();
}

void DialogWidget::mouseMoveEvent(QMouseEvent* e) {
    QWidget* frame = FrameMovedByClient(hwnd);
    // The button test covers a release that never reached this widget, so dragging_ alone does not
    // move the frame.
    if (!dragging_ || frame == nullptr || !(e->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(e);
        return;
    }
    frame->move(e->globalPosition().toPoint() - dragOffset_);
    e->accept();
}

void DialogWidget::mouseReleaseEvent(QMouseEvent* e) {
    dragging_ = false;
    QWidget::mouseReleaseEvent(e);
}

void DialogWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (FrameMovedByClient(hwnd) == nullptr || e->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(e);
        return;
    }
    // The base handler would call mousePressEvent and start a drag, so it is skipped, and a drag
    // left from the first press is ended.
    dragging_ = false;
    e->accept();
    Deliver(hwnd, {Msg::DoubleClick, 0, 0});
}

// ---------------------------------------------------------------- controls with behaviour

int MleWidget::Room(int replaced) const {
    if (limit <= 0) return INT_MAX;
    // characterCount includes the final paragraph separator, so an empty document counts 1. With
    // limit 10, 8 characters and 3 of them replaced, the room is 10 - (8 - 3) = 5. Text set by
    // code is not checked against the limit and may exceed it, hence the floor of 0.
    const int length = document()->characterCount() - 1;
    return std::max(0, limit - (length - replaced));
}

void MleWidget::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    const bool inserts =
        !text.isEmpty() && !isReadOnly() &&
        (text.at(0).isPrint() || text.at(0) == QLatin1Char('\r') || text.at(0) == QLatin1Char('\t'));
    if (inserts && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QTextCursor cursor = textCursor();
        const int selected = cursor.selectionEnd() - cursor.selectionStart();
        if (Room(selected) < 1) {
            e->accept();  // full: the character is refused
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

void MleWidget::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText() || limit <= 0) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QTextCursor cursor = textCursor();
    const int room = Room(cursor.selectionEnd() - cursor.selectionStart());
    QString text = source->text();
    // Line breaks become single characters before the cut, as the document counts them: "ab", CR
    // LF, "cd" with room for 4 inserts "ab", one break and "c".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    insertPlainText(text.left(room));
}

void ListWidget::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentRow() >= 0 && onEnter) {
        e->accept();
        onEnter();
        return;
    }
    QListWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------- building

WindowPtr BuildDialog(const DialogTemplate& t, Hwnd owner, const WindowPtr& parentFrame, DialogProc proc) {
    auto rec = std::make_shared<Window>();
    rec->kind = WindowKind::Dialog;
    rec->id = t.id;
    rec->owner = parentFrame ? parentFrame->hwnd : owner;
    rec->parent = parentFrame ? parentFrame->hwnd : NoWindow;
    rec->proc = std::move(proc);
    rec->modal = std::make_shared<ModalState>();
    // Registering comes first because the handle is used below to tag the widgets and is captured
    // in the controls' signal handlers.
    Register(rec);

    DialogWidget* dialog = nullptr;
    if (parentFrame) {
        dialog = new DialogWidget(parentFrame->widget, Qt::Widget);
    } else {
        QWidget* ownerWidget = nullptr;
        if (const WindowPtr o = Live(owner)) ownerWidget = o->widget->window();
        dialog = new DialogWidget(ownerWidget, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }
    dialog->hwnd = rec->hwnd;
    rec->widget = dialog;
    TagWidget(dialog, rec->hwnd);
    const Hwnd h = rec->hwnd;
    // Covers a widget that Qt destroys itself, for example along with its parent. The lambda holds
    // the handle, not the record; if the record is already unregistered, Find returns nothing and
    // no step is repeated.
    QObject::connect(dialog, &QObject::destroyed, [h] {
        if (const WindowPtr gone = Find(h)) {
            if (gone->modal) FinishModal(gone->modal, 2);
            for (Hwnd c : gone->children) Unregister(c);
            Unregister(h);
        }
    });

    const std::string fontName = t.font.empty() ? std::string("8.Helv") : t.font;
    bool fontOk = false;
    QFont font = FontFromName(fontName, &fontOk);
    if (!fontOk) font = FontFromName("8.Helv", &fontOk);
    dialog->setFont(font);
    rec->fontName = fontName;
    const QFontMetrics metrics(font);
    const DialogUnits du{std::max(1, metrics.averageCharWidth()), std::max(1, metrics.height())};

    const int width = du.X(t.cx), height = du.Y(t.cy);
    dialog->resize(width, height);
    rec->layoutHeight = height;
    if (!parentFrame) SetTitleText(rec, t.title);

    QButtonGroup* radioGroup = nullptr;
    std::vector<std::pair<QLabel*, bool>> labels;  // label, wants a buddy
    for (const ControlTemplate& c : t.controls) {
        auto ctl = std::make_shared<Window>();
        ctl->kind = WindowKind::Control;
        ctl->id = c.id;
        ctl->owner = rec->hwnd;
        ctl->parent = rec->hwnd;
        ctl->controlKind = c.kind;
        ctl->style = c.style;
        Register(ctl);
        QWidget* w = MakeControl(c, rec, dialog, radioGroup);
        ctl->widget = w;
        TagWidget(w, ctl->hwnd);
        const int x = du.X(c.x), y = du.Y(c.y), cx = du.X(c.cx), cy = du.Y(c.cy);
        // The template's y is the distance from the dialog's bottom to the control's lower edge.
        // With a height of 200, y 20 and cy 30, the Qt top is 200 - 50 = 150.
        w->setGeometry(x, height - (y + cy), cx, cy);
        if (!c.font.empty()) {
            bool ok = false;
            const QFont f = FontFromName(c.font, &ok);
            if (ok) {
                w->setFont(f);
                ctl->fontName = c.font;
            }
        }
        // A static text with room for two lines or more wraps at word
        // boundaries: its text is a sentence meant to fill the room.
        if (auto* label = qobject_cast<QLabel*>(w))
            label->setWordWrap(cy >= 2 * QFontMetrics(w->font()).height());
        // -3 means that the template gives no colour; fore and back then stay unset.
        if (c.foreColor != -3) ctl->fore = ColorIndexToRgb(c.foreColor);
        if (c.backColor != -3) ctl->back = ColorIndexToRgb(c.backColor);
        if (ctl->fore || ctl->back) ApplyPresentation(ctl);
        SetInitialText(ctl, w, c.text);
        if (c.style & Disabled) w->setEnabled(false);
        if (c.style & Hidden) w->setVisible(false);
        // The controls inside a group box are its siblings, not its children; lowering it keeps it
        // from covering them and taking their clicks.
        if (c.kind == ControlKind::GroupBox) w->lower();
        // Each waiting label takes the first later control that accepts focus: for "~Name", a
        // group box, an entry, the group box is passed over and the entry becomes the buddy. This
        // runs before the new control can join the list, so no label meets itself.
        for (auto& [label, wants] : labels) {
            if (wants && w->focusPolicy() != Qt::NoFocus) {
                label->setBuddy(w);
                wants = false;
            }
        }
        if (auto* label = qobject_cast<QLabel*>(w); label && c.text.find('~') != std::string::npos) {
            labels.emplace_back(label, true);
        }
        rec->children.push_back(ctl->hwnd);
    }
    // A static text with a mnemonic moves the focus to the next control that takes it.
    for (auto& [label, wants] : labels) {
        // Now that a buddy exists, Qt treats the & as a mnemonic. Labels that found none keep the
        // text without ~.
        if (label->buddy()) {
            const WindowPtr lrec = RecordOfWidget(label);
            label->setTextFormat(Qt::PlainText);
            label->setText(MnemonicText(lrec ? lrec->rawText : std::string()));
        }
    }
    return rec;
}

}  // namespace detail

using namespace detail;

// Builds a dialog without a frame, sends InitDialog and returns its handle, or NoWindow if the id
// has no template. Nothing in these steps shows the dialog.
Hwnd LoadDialog(Hwnd owner, int dialogId, DialogProc proc, void* createParams) {
    return OnGui<Hwnd>([&]() -> Hwnd {
        const DialogTemplate* t = FindDialogTemplate(dialogId);
        if (!t) return NoWindow;
        const WindowPtr rec = BuildDialog(*t, owner == Desktop ? NoWindow : owner, nullptr, proc);
        // Set before InitDialog so that the procedure can already rely on it.
        rec->windowWord = createParams;
        if (const AccelTemplate* accel = FindAccelTable(dialogId)) rec->accels = accel->entries;
        rec->widget->setWindowIcon(QApplication::windowIcon());
        Deliver(rec->hwnd, {Msg::InitDialog, 0, reinterpret_cast<std::intptr_t>(createParams)});
        rec->initDone = true;
        // The widget is tested again because the procedure has run and may have destroyed it.
        // Taking the size now makes any sizing done in InitDialog the starting point.
        if (rec->widget) rec->lastSize = rec->widget->size();
        return rec->hwnd;
    });
}

}  // namespace win

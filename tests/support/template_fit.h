// SPDX-License-Identifier: MIT
#pragma once
// Whether a dialog template looks clean once built: every static text,
// button, check box, radio button and group box title shows whole in its
// control with the control's font, controls lie inside the dialog and do not
// overlap one another or a group box's title. The dialog is built by the real
// window layer (dialog units from the dialog font), so the test sees what a
// user sees at the scale factor the test runs with (QT_SCALE_FACTOR).

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window/internal.h"
#include "platform/window/window.h"

namespace templatefit {

// A text a program puts into a control while it runs (a button's state, a
// version), checked like a template text.
struct RuntimeText {
    // CheckDialog skips entries whose dialog id is not its own, so one list can serve many
    // dialogs.
    int dialogId;
    int controlId;
    std::string text;
    std::string font;  // a font the program sets on the control, or empty
};

// Drops every '~', so "~Open" is measured as "Open". A doubled "~~" vanishes as well.
inline std::string Shown(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '~') out += c;
    return out;
}

// Each byte becomes one character of the same code, and the explicit size keeps zero bytes from
// ending the text early.
inline QString ToQt(const std::string& text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The rectangle the style gives a button's text.
inline QRect ButtonTextRect(QAbstractButton* button, const QString& text) {
    QStyleOptionButton option;
    // Takes the widget's state, size and font into the option, so the style answers for this very
    // button.
    option.initFrom(button);
    option.text = text;
    // Check boxes and radio buttons need their own element because their indicator takes part of
    // the width. Other buttons are measured as push buttons.
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(button)) element = QStyle::SE_CheckBoxContents;
    if (qobject_cast<QRadioButton*>(button)) element = QStyle::SE_RadioButtonContents;
    // A style may give a default button a different frame, which changes the room left for its
    // text.
    if (auto* push = qobject_cast<QPushButton*>(button); push && push->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    return button->style()->subElementRect(element, &option, button);
}

// Asks the style for one part of a group box as if it had the given title. The rectangle is in the
// box's own coordinates, so callers that compare it with other controls must first move it by the
// box's position.
inline QRect GroupPart(QGroupBox* group, const QString& title, QStyle::SubControl part) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = title;
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.lineWidth = 1;
    return group->style()->subControlRect(QStyle::CC_GroupBox, &option, part, group);
}

inline QRect GroupTitleRect(QGroupBox* group, const QString& title) {
    return GroupPart(group, title, QStyle::SC_GroupBoxLabel);
}

// Why the text does not show whole in the widget, or "" when it does.
inline std::string TextFitProblem(QWidget* widget, const std::string& rawText) {
    const QString text = ToQt(Shown(rawText));
    // A blank text has nothing to cut off and fits anywhere.
    if (text.trimmed().isEmpty()) return {};
    // The widget's current font counts, so a font must be set before this check runs.
    const QFontMetrics fm(widget->font());
    std::ostringstream why;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const QRect area = label->contentsRect();
        if (label->wordWrap()) {
            // Lays the text out at the label's real width but with practically unlimited height,
            // so the result tells how tall the wrapped text wants to be.
            const QRect needed = fm.boundingRect(QRect(0, 0, area.width(), 100000),
                                                 Qt::TextWordWrap | int(label->alignment()), text);
            // Wrapping breaks between words, so a single word wider than the label would stick out
            // without adding height. The height test alone would miss it.
            for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (fm.horizontalAdvance(word) > area.width())
                    why << "the word \"" << word.toStdString() << "\" is wider than the text ("
                        << area.width() << " px)";
            }
            if (needed.height() > area.height())
                why << "wrapped it needs " << needed.height() << " px of height, has " << area.height();
        } else {
            // Without wrapping the text must fit on one line, so width and height are tested
            // separately and both can be reported.
            if (fm.horizontalAdvance(text) > area.width())
                why << "needs " << fm.horizontalAdvance(text) << " px of width, has " << area.width();
            if (fm.height() > area.height())
                why << " needs " << fm.height() << " px of height, has " << area.height();
        }
        return why.str();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        const QRect area = ButtonTextRect(button, text);
        if (fm.horizontalAdvance(text) > area.width())
            why << "needs " << fm.horizontalAdvance(text) << " px of width, has " << area.width();
        if (fm.height() > area.height())
            why << " needs " << fm.height() << " px of height, has " << area.height();
        return why.str();
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        const QRect title = GroupTitleRect(group, text);
        // QRect's right() is the last pixel inside, so in a box 100 px wide a title ending at 99
        // passes and one ending at 100 is reported.
        if (title.left() < 0 || title.right() >= group->width())
            why << "title reaches from " << title.left() << " to " << title.right() << ", box is "
                << group->width() << " px wide";
        return why.str();
    }
    // Other kinds of widget are not judged and count as fitting.
    return {};
}

// One finding of CheckDialog. Control id 0 stands for the dialog itself when it could not be
// built.
struct Problem {
    int dialogId;
    int controlId;
    std::string text;
    std::string why;
};

// Writes one line per problem and gives an empty string for an empty list, so a test can use it
// directly as its failure message.
inline std::string Describe(const std::vector<Problem>& problems) {
    std::ostringstream out;
    for (const Problem& p : problems)
        out << "dialog " << p.dialogId << ", control " << p.controlId << " \"" << p.text << "\": " << p.why
            << "\n";
    return out.str();
}

// Builds the dialog from its template and lists what does not look clean.
inline std::vector<Problem> CheckDialog(int dialogId, const std::vector<RuntimeText>& runtimeTexts = {}) {
    using namespace win::detail;
    std::vector<Problem> problems;
    // Answers 1 to every message and does nothing else, so the controls stay as the template made
    // them.
    const win::DialogProc proc = [](win::Hwnd, const win::Message&) -> std::intptr_t { return 1; };
    const win::Hwnd dialog = win::LoadDialog(win::Desktop, dialogId, proc, nullptr);
    if (dialog == win::NoWindow) return {{dialogId, 0, "", "the dialog was not built"}};
    const WindowPtr record = Find(dialog);
    QWidget* const dialogWidget = record->widget;
    // Starts at 0,0 because a child's geometry is relative to its parent, not to the screen.
    const QRect inside(QPoint(0, 0), dialogWidget->size());

    struct Placed {
        WindowPtr rec;
        QRect rect;
    };
    std::vector<Placed> controls;
    for (win::Hwnd child : win::Children(dialog)) {
        const WindowPtr rec = Find(child);
        // Hidden controls are left out of the text and overlap checks alike, so a hidden control
        // may share its place with a visible one.
        if (!rec || !rec->widget || (rec->style & win::Hidden)) continue;
        QWidget* w = rec->widget;
        const QRect rect = w->geometry();
        if (!inside.contains(rect))
            problems.push_back({dialogId, rec->id, rec->rawText, "reaches outside the dialog"});
        if (std::string why = TextFitProblem(w, rec->rawText); !why.empty())
            problems.push_back({dialogId, rec->id, Shown(rec->rawText), why});
        // A control with a problem is still kept, so it also takes part in the pair checks below.
        controls.push_back({rec, rect});
    }
    // Visits each pair once: three controls give (0,1), (0,2) and (1,2). The group checks inside
    // try both orders, since either one may be the group box.
    for (std::size_t a = 0; a < controls.size(); ++a) {
        for (std::size_t b = a + 1; b < controls.size(); ++b) {
            const Placed& one = controls[a];
            const Placed& other = controls[b];
            const bool oneIsGroup = one.rec->controlKind == win::ControlKind::GroupBox;
            const bool otherIsGroup = other.rec->controlKind == win::ControlKind::GroupBox;
            // Group boxes are exempt because they are meant to have controls on them. Controls
            // that merely touch do not intersect: one covering x 0 to 9 and one starting at 10
            // pass.
            if (!oneIsGroup && !otherIsGroup && one.rect.intersects(other.rect)) {
                problems.push_back({dialogId, one.rec->id, Shown(one.rec->rawText),
                                    "overlaps control " + std::to_string(other.rec->id) + " \"" +
                                        Shown(other.rec->rawText) + "\""});
            }
            // A control on a group box's title hides it.
            for (const auto& [group, item] : {std::pair{&one, &other}, std::pair{&other, &one}}) {
                // Pairs of two group boxes are skipped, and so is a box without a title, which has
                // nothing to hide.
                if (group->rec->controlKind != win::ControlKind::GroupBox ||
                    item->rec->controlKind == win::ControlKind::GroupBox ||
                    Shown(group->rec->rawText).empty())
                    continue;
                auto* box = qobject_cast<QGroupBox*>(group->rec->widget.data());
                // Moves the title into dialog coordinates: a title at (8,0) in a box at (20,30) is
                // compared at (28,30).
                const QRect title =
                    GroupTitleRect(box, ToQt(Shown(group->rec->rawText))).translated(group->rect.topLeft());
                if (title.intersects(item->rect))
                    problems.push_back(
                        {dialogId, item->rec->id, Shown(item->rec->rawText),
                         "lies on the title of the group \"" + Shown(group->rec->rawText) + "\""});
            }
            // A control in a group box lies inside its frame, not on it.
            for (const auto& [group, item] : {std::pair{&one, &other}, std::pair{&other, &one}}) {
                // A control that does not touch the box at all is no concern of its frame. One
                // that lies partly inside goes on to the test and fails it.
                if (group->rec->controlKind != win::ControlKind::GroupBox ||
                    item->rec->controlKind == win::ControlKind::GroupBox ||
                    !group->rect.intersects(item->rect))
                    continue;
                auto* box = qobject_cast<QGroupBox*>(group->rec->widget.data());
                const QRect framed =
                    GroupPart(box, ToQt(Shown(group->rec->rawText)), QStyle::SC_GroupBoxContents)
                        .translated(group->rect.topLeft());
                // The whole control must lie within the contents area, so one that covers the
                // title can be reported here a second time.
                if (!framed.contains(item->rect))
                    problems.push_back(
                        {dialogId, item->rec->id, Shown(item->rec->rawText),
                         "lies on the frame of the group \"" + Shown(group->rec->rawText) + "\""});
            }
        }
    }
    for (const RuntimeText& t : runtimeTexts) {
        // The dialog's controls were checked with their template texts above. Here each runtime
        // text is measured against the same control without being put into it.
        if (t.dialogId != dialogId) continue;
        const win::Hwnd control = win::Control(dialog, t.controlId);
        if (control == win::NoWindow) {
            problems.push_back({dialogId, t.controlId, t.text, "no such control"});
            continue;
        }
        // Must come before the measuring, which reads the font from the widget.
        if (!t.font.empty()) win::SetFontName(control, t.font);
        if (std::string why = TextFitProblem(Find(control)->widget, t.text); !why.empty())
            problems.push_back({dialogId, t.controlId, Shown(t.text), why});
    }
    // Only now may the dialog go, since the checks above read its widgets. The problems hold their
    // own copies of the texts.
    win::DestroyWindow(dialog);
    return problems;
}

// Every dialog template registered (ids below 32768).
inline std::vector<int> AllDialogIds() {
    // Filled by asking for each id in turn, so the ids come out in ascending order without
    // duplicates.
    std::vector<int> ids;
    for (int id = 1; id < 32768; ++id)
        if (win::FindDialogTemplate(id) != nullptr) ids.push_back(id);
    return ids;
}

}  // namespace templatefit

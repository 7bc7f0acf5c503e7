// SPDX-License-Identifier: MIT
// Multi-line entry fields. Positions count characters of the text as the
// control holds it; a line break is one character.

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/window/internal.h"
#include "platform/window/widgets.h"

namespace win {

using namespace detail;

namespace {

MleWidget* Mle(Hwnd dialog, int id) {
    const WindowPtr c = ControlRecord(dialog, id);
    return c ? dynamic_cast<MleWidget*>(c->widget.data()) : nullptr;
}

int Length(const MleWidget* m) { return m->document()->characterCount() - 1; }

int Clamp(int position, const MleWidget* m) { return std::clamp(position, 0, Length(m)); }

}  // namespace

int MleTextLength(Hwnd dialog, int id) {
    return OnGui<int>([=] {
        const MleWidget* m = Mle(dialog, id);
        return m ? Length(m) : 0;
    });
}

int MleLineCount(Hwnd dialog, int id) {
    return OnGui<int>([=] {
        const MleWidget* m = Mle(dialog, id);
        return m ? m->document()->blockCount() : 0;
    });
}

void MleSetTextLimit(Hwnd dialog, int id, int limit) { SetTextLimit(dialog, id, limit); }

bool MleWrap(Hwnd dialog, int id) {
    return OnGui<bool>([=] {
        const MleWidget* m = Mle(dialog, id);
        return m && m->lineWrapMode() != QPlainTextEdit::NoWrap;
    });
}

void MleSetWrap(Hwnd dialog, int id, bool wrap) {
    OnGuiVoid([=] {
        if (MleWidget* m = Mle(dialog, id))
            m->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    });
}

void MleSetReadOnly(Hwnd dialog, int id, bool readOnly) {
    OnGuiVoid([=] {
        if (MleWidget* m = Mle(dialog, id)) m->setReadOnly(readOnly);
    });
}

int MleInsert(Hwnd dialog, int id, int position, const std::string& text) {
    return OnGui<int>([&] {
        MleWidget* m = Mle(dialog, id);
        if (!m) return 0;
        QString t = NormalizeLineBreaks(text);
        t.truncate(std::min<qsizetype>(t.size(), m->Room(0)));
        QTextCursor cursor(m->document());
        cursor.setPosition(Clamp(position, m));
        cursor.insertText(t);
        m->setTextCursor(cursor);  // the insertion point moves behind the text
        return static_cast<int>(t.size());
    });
}

std::string MleExport(Hwnd dialog, int id, int start, int count) {
    return OnGui<std::string>([=]() -> std::string {
        const MleWidget* m = Mle(dialog, id);
        if (!m || count <= 0) return {};
        const int from = Clamp(start, m);
        const int to =
            Clamp(static_cast<int>(std::min<long long>(static_cast<long long>(from) + count, INT32_MAX)), m);
        QTextCursor cursor(m->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        QString text = cursor.selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        return FromQt(text);
    });
}

void MleSetSelection(Hwnd dialog, int id, int anchor, int cursorPos) {
    OnGuiVoid([=] {
        MleWidget* m = Mle(dialog, id);
        if (!m) return;
        QTextCursor cursor(m->document());
        cursor.setPosition(Clamp(anchor, m));
        cursor.setPosition(Clamp(cursorPos, m), QTextCursor::KeepAnchor);
        m->setTextCursor(cursor);
    });
}

std::pair<int, int> MleSelection(Hwnd dialog, int id) {
    return OnGui<std::pair<int, int>>([=] {
        const MleWidget* m = Mle(dialog, id);
        if (!m) return std::pair<int, int>{0, 0};
        const QTextCursor cursor = m->textCursor();
        return std::pair<int, int>{cursor.selectionStart(), cursor.selectionEnd()};
    });
}

void MleCopy(Hwnd dialog, int id) {
    OnGuiVoid([=] {
        MleWidget* m = Mle(dialog, id);
        if (!m) return;
        QString text = m->textCursor().selectedText();
        if (text.isEmpty()) return;
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        QGuiApplication::clipboard()->setText(text);
    });
}

void MlePaste(Hwnd dialog, int id) {
    OnGuiVoid([=] {
        MleWidget* m = Mle(dialog, id);
        if (!m || m->isReadOnly()) return;
        m->paste();  // through insertFromMimeData, which keeps to the limit
    });
}

void MleClear(Hwnd dialog, int id) {
    OnGuiVoid([=] {
        if (MleWidget* m = Mle(dialog, id)) m->clear();
    });
}

int MleDropOldest(Hwnd dialog, int id, int keep) {
    return OnGui<int>([=] {
        MleWidget* m = Mle(dialog, id);
        if (!m) return 0;
        const int length = m->document()->characterCount() - 1;  // without the final paragraph end
        if (keep < 0 || length <= keep) return 0;
        QTextCursor cursor(m->document());
        cursor.setPosition(length - keep);
        // Whole lines only: up to and including the end of the line the cut falls in.
        // The last line stays whole even when it alone is longer.
        cursor.movePosition(QTextCursor::EndOfBlock);
        if (cursor.atEnd()) {
            cursor.movePosition(QTextCursor::StartOfBlock);
        } else {
            cursor.movePosition(QTextCursor::NextCharacter);
        }
        const int removed = cursor.position();
        cursor.setPosition(0, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return removed;
    });
}

}  // namespace win

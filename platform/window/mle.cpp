// SPDX-License-Identifier: MIT
// Multi-line entry fields. Positions count characters of the text as the
// control holds it; a line break is one character.

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <deque>
#include <map>
#include <mutex>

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

// Removes whole lines from the start until at most keep characters remain.
int DropOldest(MleWidget* m, int keep) {
    const int length = Length(m);  // without the final paragraph end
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
}

// ---------------------------------------------------------------- lines waiting to be shown

// One turn of the GUI thread shows at most this much, so that a flood leaves
// room for everything else the window does.
constexpr std::size_t LinesPerTurn = 200;
constexpr std::size_t BytesPerTurn = 16 * 1024;
// Beyond this much waiting, MleAppendLine waits for the GUI thread.
constexpr std::size_t WaitingBytesAtMost = 1024 * 1024;

struct WaitingLines {
    std::deque<std::string> lines;
    std::size_t bytes = 0;
    int keep = -1;
    bool turnPosted = false;  // a turn is queued for the GUI thread
};

std::mutex waitingMutex;
std::map<std::pair<Hwnd, int>, WaitingLines> waiting;  // guarded by waitingMutex

std::size_t WaitingBytes(Hwnd dialog, int id) {
    std::lock_guard lock(waitingMutex);
    const auto it = waiting.find({dialog, id});
    return it == waiting.end() ? 0 : it->second.bytes;
}

// GUI thread: shows one turn's worth of the lines waiting for the control.
// True when more are waiting and a turn is still owed to them.
bool ShowWaitingLines(Hwnd dialog, int id) {
    std::vector<std::string> batch;
    int keep = -1;
    bool more = false;
    {
        std::lock_guard lock(waitingMutex);
        const auto it = waiting.find({dialog, id});
        if (it == waiting.end()) return false;
        WaitingLines& w = it->second;
        std::size_t bytes = 0;
        while (!w.lines.empty() && batch.size() < LinesPerTurn && (batch.empty() || bytes < BytesPerTurn)) {
            bytes += w.lines.front().size();
            batch.push_back(std::move(w.lines.front()));
            w.lines.pop_front();
        }
        w.bytes -= bytes;
        keep = w.keep;
        more = !w.lines.empty();
        if (!more) waiting.erase(it);
    }
    MleWidget* m = Mle(dialog, id);
    if (!m || batch.empty()) return more;
    QString text;
    bool first = Length(m) == 0;
    for (const std::string& line : batch) {
        if (!first) text += QLatin1Char('\n');
        first = false;
        text += NormalizeLineBreaks(line);
    }
    QTextCursor cursor(m->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    DropOldest(m, keep);
    cursor.movePosition(QTextCursor::End);
    m->setTextCursor(cursor);
    m->linesAppended += batch.size();
    return more;
}

void ShowingTurn(Hwnd dialog, int id) {
    if (ShowWaitingLines(dialog, id)) PostToGui([dialog, id] { ShowingTurn(dialog, id); });
}

}  // namespace

void MleAppendLine(Hwnd dialog, int id, const std::string& line, int keep) {
    bool post = false;
    bool full = false;
    {
        std::lock_guard lock(waitingMutex);
        WaitingLines& w = waiting[{dialog, id}];
        w.lines.push_back(line);
        w.bytes += line.size();
        w.keep = keep;
        post = !std::exchange(w.turnPosted, true);
        full = w.bytes > WaitingBytesAtMost;
    }
    if (IsGuiThread()) {
        while (ShowWaitingLines(dialog, id)) {
        }
        return;
    }
    if (post) PostToGui([dialog, id] { ShowingTurn(dialog, id); });
    // Too much waiting: turns run at the caller's pace until half is shown.
    // The GUI thread also runs these while it waits to join the caller.
    while (full && WaitingBytes(dialog, id) > WaitingBytesAtMost / 2) {
        if (!RunOnGui([dialog, id] { ShowWaitingLines(dialog, id); })) break;
    }
}

std::uint64_t MleLinesAppended(Hwnd dialog, int id) {
    return OnGui<std::uint64_t>([=]() -> std::uint64_t {
        const MleWidget* m = Mle(dialog, id);
        return m ? m->linesAppended : 0;
    });
}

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
        return m ? DropOldest(m, keep) : 0;
    });
}

}  // namespace win

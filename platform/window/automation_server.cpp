// SPDX-License-Identifier: MIT
// The automation interface: when AUTOMATION_SOCKET names a path, the program
// serves its windows on a Unix socket there (mode 0600, peers of the same user
// only) for tests. One JSON object per line each way; every request may carry
// an "id" that its answer repeats.
//
// Requests change nothing while they are being answered: actions that reach a
// dialog procedure (click, type, menu, command, select, set_text, drop_files ...) are
// checked, answered, and then carried out from the event loop, so that a
// procedure that opens a modal dialog or message box never holds up the
// answer. The server keeps answering inside modal loops.
//
// Requests ("op"; "hwnd" names a window, "control" a control id in it):
//   windows                         -> windows: [{hwnd, kind, dialog, title, visible, owner, client, text?}]
//   text / enabled / visible / colors / font / position   (hwnd, control?)
//   checked, list_items             (hwnd, control)
//   menu_item (hwnd, item)          -> enabled, checked
//   title_history (hwnd), box_text (hwnd), box_log, tones, focus, ping
//   color_history (hwnd, control?)  -> colors: every background set, oldest first
//   double_click_window (hwnd)      button 1 double click on the window (action)
//   screenshot (hwnd, control?, path) -> saved
//   answer_box (hwnd?, result: "ok" | "cancel" | "yes" | "no" | number): without hwnd, the next box
//   answer_file_dialog (hwnd?, path | null): the open file dialog, else the next one
//   actions: set_text (text), click (mods), type (text, mods; "\n" = Enter), menu (item, mods),
//            command (command), close, select (index, select), double_click (index),
//            drop_files (paths, mods), quit (code)
// mods: a list of "shift", "ctrl", "alt". Answers: {"ok": true, ...} or {"ok": false, "error": ...}.
// Texts are 8-bit characters mapped one to one onto U+0000..U+00FF; file names are UTF-8.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sound/tone.h"
#include "platform/window/internal.h"

namespace win::detail {
namespace {

constexpr qsizetype MaxRequestBytes = 1 << 20;

QString KindName(WindowKind k) {
    switch (k) {
        case WindowKind::Frame:
            return QStringLiteral("frame");
        case WindowKind::Dialog:
            return QStringLiteral("dialog");
        case WindowKind::MessageBox:
            return QStringLiteral("message_box");
        case WindowKind::FileDialog:
            return QStringLiteral("file_dialog");
        case WindowKind::Control:
            break;
    }
    return QStringLiteral("control");
}

std::uint32_t ModsOf(const QJsonObject& req) {
    std::uint32_t mods = ModNone;
    for (const QJsonValue& v : req.value(QStringLiteral("mods")).toArray()) {
        const QString m = v.toString().toLower();
        if (m == QLatin1String("shift")) mods |= ModShift;
        if (m == QLatin1String("ctrl") || m == QLatin1String("control")) mods |= ModCtrl;
        if (m == QLatin1String("alt")) mods |= ModAlt;
    }
    return mods;
}

std::optional<int> BoxResultOf(const QJsonValue& v) {
    if (v.isDouble()) return v.toInt();
    const QString name = v.toString().toLower();
    if (name == QLatin1String("ok")) return BoxResultOk;
    if (name == QLatin1String("cancel")) return BoxResultCancel;
    if (name == QLatin1String("yes")) return BoxResultYes;
    if (name == QLatin1String("no")) return BoxResultNo;
    return std::nullopt;
}

QJsonValue ColorValue(const std::optional<std::uint32_t>& c) {
    return c ? QJsonValue(static_cast<qint64>(*c)) : QJsonValue(QJsonValue::Null);
}

struct Failure {
    QString message;
};

class Request {
public:
    explicit Request(const QJsonObject& o) : o_(o) {}
    Hwnd WindowArg() const {
        const Hwnd h = static_cast<Hwnd>(o_.value(QStringLiteral("hwnd")).toInteger(0));
        if (!Live(h)) throw Failure{QStringLiteral("no such window")};
        return h;
    }
    int ControlId() const { return o_.value(QStringLiteral("control")).toInt(); }
    // The window meant: the control when one is named, else the window itself.
    Hwnd Target() const {
        const Hwnd h = WindowArg();
        if (!o_.contains(QStringLiteral("control"))) return h;
        const WindowPtr c = ControlRecord(h, ControlId());
        if (!c) throw Failure{QStringLiteral("no such control")};
        return c->hwnd;
    }
    QString Str(const char* key) const { return o_.value(QLatin1String(key)).toString(); }
    int Int(const char* key, int fallback = 0) const { return o_.value(QLatin1String(key)).toInt(fallback); }
    const QJsonObject& Json() const { return o_; }

private:
    QJsonObject o_;
};

QJsonObject Windows() {
    QJsonArray list;
    for (const WindowPtr& w : AllWindows()) {
        if (w->kind == WindowKind::Control) continue;
        if (w->kind == WindowKind::Dialog && w->parent != NoWindow) continue;
        if (!w->widget) continue;
        QJsonObject o;
        o[QStringLiteral("hwnd")] = static_cast<qint64>(w->hwnd);
        o[QStringLiteral("kind")] = KindName(w->kind);
        o[QStringLiteral("dialog")] = w->id;
        o[QStringLiteral("title")] = Latin1(w->rawText);
        o[QStringLiteral("visible")] = w->widget->isVisible();
        o[QStringLiteral("owner")] = static_cast<qint64>(w->owner);
        o[QStringLiteral("client")] = static_cast<qint64>(w->client);
        if (w->kind == WindowKind::MessageBox) o[QStringLiteral("text")] = Latin1(w->boxText);
        list.append(o);
    }
    return {{QStringLiteral("windows"), list}};
}

// Carries out an action after the answer has gone out.
QJsonObject Later(std::function<void()> action) {
    PostToGui(std::move(action));
    return {};
}

// The file dialog named by "hwnd", or the newest open one.
Hwnd OpenFileDialogArg(const Request& r) {
    if (r.Json().contains(QStringLiteral("hwnd"))) return r.WindowArg();
    Hwnd open = NoWindow;
    for (const WindowPtr& w : AllWindows())
        if (w->kind == WindowKind::FileDialog && w->widget && !w->destroying) open = w->hwnd;
    if (open == NoWindow) throw Failure{QStringLiteral("no file dialog is open")};
    return open;
}

// A control named by "hwnd" and "control", checked to exist.
struct ControlArg {
    Hwnd window;
    int id;
};
ControlArg ControlOf(const Request& r) {
    const Hwnd h = r.WindowArg();
    r.Target();
    return {h, r.ControlId()};
}

// ---------------------------------------------------------------- questions

QJsonObject ListItems(const Request& r) {
    const auto [h, id] = ControlOf(r);
    QJsonArray items, handles, selected;
    for (int i = 0, n = ListCount(h, id); i < n; ++i) {
        items.append(Latin1(ListItemText(h, id, i)));
        handles.append(static_cast<qint64>(ListHandle(h, id, i)));
    }
    for (int i = ListSelection(h, id, -1); i >= 0; i = ListSelection(h, id, i)) selected.append(i);
    return {{QStringLiteral("items"), items},
            {QStringLiteral("handles"), handles},
            {QStringLiteral("selected"), selected}};
}

QJsonObject Position(const Request& r) {
    const Rect p = WindowPos(r.Target());
    return {{QStringLiteral("x"), p.x},
            {QStringLiteral("y"), p.y},
            {QStringLiteral("cx"), p.cx},
            {QStringLiteral("cy"), p.cy}};
}

QJsonObject Colors(const Request& r) {
    const Hwnd t = r.Target();
    return {{QStringLiteral("fore"), ColorValue(PresColor(t, PresParam::Foreground))},
            {QStringLiteral("back"), ColorValue(PresColor(t, PresParam::Background))}};
}

QJsonObject MenuItem(const Request& r) {
    const Hwnd h = r.WindowArg();
    const int item = r.Int("item");
    return {{QStringLiteral("enabled"), IsMenuItemEnabled(h, item)},
            {QStringLiteral("checked"), IsMenuItemChecked(h, item)}};
}

QJsonObject TitleHistoryOf(const Request& r) {
    QJsonArray titles;
    for (const std::string& t : TitleHistory(r.WindowArg())) titles.append(Latin1(t));
    return {{QStringLiteral("titles"), titles}};
}

QJsonObject ColorHistory(const Request& r) {
    QJsonArray colors;
    for (const std::uint32_t c : BackgroundHistory(r.Target())) colors.append(static_cast<qint64>(c));
    return {{QStringLiteral("colors"), colors}};
}

QJsonObject BoxLogOf(const Request&) {
    QJsonArray log;
    for (const BoxLogEntry& e : BoxLog()) {
        log.append(QJsonObject{{QStringLiteral("title"), Latin1(e.title)},
                               {QStringLiteral("text"), Latin1(e.text)},
                               {QStringLiteral("result"), e.result}});
    }
    return {{QStringLiteral("boxes"), log}};
}

QJsonObject Tones(const Request&) {
    QJsonArray tones;
    for (const sound::Tone& t : sound::ToneLog()) {
        tones.append(QJsonArray{t.frequencyHz, t.durationMs, static_cast<qint64>(t.startedAtMs)});
    }
    return {{QStringLiteral("tones"), tones}};
}

// ---------------------------------------------------------------- boxes and dialogs of the system

QJsonObject AnswerBoxOp(const Request& r) {
    const auto result = BoxResultOf(r.Json().value(QStringLiteral("result")));
    if (!result) throw Failure{QStringLiteral("unknown answer")};
    if (!r.Json().contains(QStringLiteral("hwnd"))) {
        AnswerNextBox(*result);
        return {{QStringLiteral("queued"), true}};
    }
    if (!AnswerBox(r.WindowArg(), *result)) throw Failure{QStringLiteral("the box has no such button")};
    return {};
}

QJsonObject AnswerFileDialogOp(const Request& r) {
    const QJsonValue v = r.Json().value(QStringLiteral("path"));
    std::optional<std::string> path;
    if (v.isString()) path = v.toString().toStdString();  // file names travel as UTF-8
    Hwnd open = NoWindow;
    if (r.Json().contains(QStringLiteral("hwnd"))) {
        open = r.WindowArg();
    } else {
        for (const WindowPtr& w : AllWindows())
            if (w->kind == WindowKind::FileDialog && w->widget) open = w->hwnd;
    }
    if (open == NoWindow) {
        AnswerNextFileDialog(path);
        return {{QStringLiteral("queued"), true}};
    }
    if (!AnswerFileDialog(open, path)) throw Failure{QStringLiteral("not a file dialog")};
    return {};
}

QJsonObject AnswerPickerOp(const Request& r) {
    const QJsonValue v = r.Json().value(QStringLiteral("value"));
    std::optional<std::string> value;
    if (v.isString()) value = FromQt(v.toString());
    if (!AnswerPicker(std::move(value))) throw Failure{QStringLiteral("no font or colour dialog is open")};
    return {};
}

QJsonObject FileDialogOp(const Request& r) {
    const auto state = FileDialogNow(OpenFileDialogArg(r));
    if (!state) throw Failure{QStringLiteral("not a file dialog")};
    return {{QStringLiteral("folder"), QString::fromStdString(state->folder)},  // file names as UTF-8
            {QStringLiteral("name"), QString::fromStdString(state->fileName)},
            {QStringLiteral("ok_label"), Latin1(state->okLabel)}};
}

QJsonObject FileDialogSelectOp(const Request& r) {
    if (!SelectInFileDialog(OpenFileDialogArg(r), r.Str("name").toStdString()))
        throw Failure{QStringLiteral("no such file in the dialog's folder")};
    return {};
}

QJsonObject FileDialogOkOp(const Request& r) {
    const Hwnd dialog = OpenFileDialogArg(r);
    if (!FileDialogNow(dialog)) throw Failure{QStringLiteral("not a file dialog")};
    return Later([dialog] { PressFileDialogOk(dialog); });
}

// ---------------------------------------------------------------- actions: checked now, carried out after
// the answer

QJsonObject SetTextOp(const Request& r) {
    const Hwnd t = r.Target();
    const std::string text = FromQt(r.Str("text"));
    return Later([t, text] { SetWindowText(t, text); });
}

QJsonObject ClickOp(const Request& r) {
    const auto [h, id] = ControlOf(r);
    const std::uint32_t mods = ModsOf(r.Json());
    return Later([h = h, id = id, mods] { ClickControl(h, id, mods); });
}

QJsonObject TypeOp(const Request& r) {
    const auto [h, id] = ControlOf(r);
    const std::string text = FromQt(r.Str("text"));
    const std::uint32_t mods = ModsOf(r.Json());
    return Later([h = h, id = id, text, mods] { TypeKeys(h, id, text, mods); });
}

QJsonObject MenuOp(const Request& r) {
    const Hwnd h = r.WindowArg();
    const int item = r.Int("item");
    const std::uint32_t mods = ModsOf(r.Json());
    return Later([h, item, mods] { ChooseMenuItem(h, item, mods); });
}

// The list item named by "index", checked to exist.
int ItemIndexOf(const Request& r, Hwnd h, int id) {
    const int index = r.Int("index", -1);
    if (index < 0 || index >= ListCount(h, id)) throw Failure{QStringLiteral("no such item")};
    return index;
}

QJsonObject SelectOp(const Request& r) {
    const auto [h, id] = ControlOf(r);
    const int index = ItemIndexOf(r, h, id);
    const bool select = r.Json().value(QStringLiteral("select")).toBool(true);
    return Later([h = h, id = id, index, select] { ListSelect(h, id, index, select); });
}

QJsonObject DoubleClickOp(const Request& r) {
    const auto [h, id] = ControlOf(r);
    const int index = ItemIndexOf(r, h, id);
    return Later([h = h, id = id, index] { ListDoubleClick(h, id, index); });
}

QJsonObject DropFilesOp(const Request& r) {
    const auto [h, id] = ControlOf(r);
    std::vector<std::string> paths;
    for (const QJsonValue& v : r.Json().value(QStringLiteral("paths")).toArray()) {
        paths.push_back(v.toString().toStdString());  // file names travel as UTF-8
    }
    const std::uint32_t mods = ModsOf(r.Json());
    return Later([h = h, id = id, paths, mods] { DropFiles(h, id, paths, mods); });
}

QJsonObject SelectTextOp(const Request& r) {
    const auto [h, id] = ControlOf(r);
    const int start = r.Int("start");
    const int end = r.Int("end");
    return Later([h = h, id = id, start, end] { MleSetSelection(h, id, start, end); });
}

QJsonObject DragOutOp(const Request& r) {
    const auto [h, id] = ControlOf(r);
    return Later([h = h, id = id] { BeginDragOut(h, id); });
}

using Handler = QJsonObject (*)(const Request&);

// Every request the interface knows, by its "op".
const QHash<QString, Handler>& Handlers() {
    static const QHash<QString, Handler> handlers = {
        {QStringLiteral("ping"), [](const Request&) { return QJsonObject{}; }},
        {QStringLiteral("windows"), [](const Request&) { return Windows(); }},
        {QStringLiteral("text"),
         [](const Request& r) {
             return QJsonObject{{QStringLiteral("text"), Latin1(WindowText(r.Target()))}};
         }},
        {QStringLiteral("lines_appended"),
         [](const Request& r) {
             return QJsonObject{{QStringLiteral("count"),
                                 static_cast<qint64>(MleLinesAppended(r.WindowArg(), r.ControlId()))}};
         }},
        {QStringLiteral("enabled"),
         [](const Request& r) {
             return QJsonObject{{QStringLiteral("enabled"), IsWindowEnabled(r.Target())}};
         }},
        {QStringLiteral("visible"),
         [](const Request& r) {
             return QJsonObject{{QStringLiteral("visible"), IsVisible(r.Target())}};
         }},
        {QStringLiteral("checked"),
         [](const Request& r) {
             const auto [h, id] = ControlOf(r);
             return QJsonObject{{QStringLiteral("checked"), Check(h, id)}};
         }},
        {QStringLiteral("colors"), Colors},
        {QStringLiteral("font"),
         [](const Request& r) {
             return QJsonObject{{QStringLiteral("font"), Latin1(FontName(r.Target()))}};
         }},
        {QStringLiteral("position"), Position},
        {QStringLiteral("list_items"), ListItems},
        {QStringLiteral("menu_item"), MenuItem},
        {QStringLiteral("title_history"), TitleHistoryOf},
        {QStringLiteral("color_history"), ColorHistory},
        {QStringLiteral("double_click_window"),
         [](const Request& r) {
             const Hwnd h = r.WindowArg();
             return Later([h] { DoubleClickWindow(h); });
         }},
        {QStringLiteral("box_text"),
         [](const Request& r) {
             return QJsonObject{{QStringLiteral("text"), Latin1(BoxText(r.WindowArg()))}};
         }},
        {QStringLiteral("box_log"), BoxLogOf},
        {QStringLiteral("tones"), Tones},
        {QStringLiteral("focus"),
         [](const Request&) {
             return QJsonObject{{QStringLiteral("hwnd"), static_cast<qint64>(FocusWindow())}};
         }},
        {QStringLiteral("screenshot"),
         [](const Request& r) {
             return QJsonObject{
                 {QStringLiteral("saved"), GrabToPng(r.Target(), r.Str("path").toStdString())}};
         }},
        {QStringLiteral("answer_box"), AnswerBoxOp},
        {QStringLiteral("answer_file_dialog"), AnswerFileDialogOp},
        {QStringLiteral("answer_picker"), AnswerPickerOp},
        {QStringLiteral("file_dialog"), FileDialogOp},
        {QStringLiteral("file_dialog_select"), FileDialogSelectOp},
        {QStringLiteral("file_dialog_ok"), FileDialogOkOp},
        {QStringLiteral("set_text"), SetTextOp},
        {QStringLiteral("click"), ClickOp},
        {QStringLiteral("type"), TypeOp},
        {QStringLiteral("menu"), MenuOp},
        {QStringLiteral("command"),
         [](const Request& r) {
             PostCommand(r.WindowArg(), r.Int("command"), CommandSource::Other);
             return QJsonObject{};
         }},
        {QStringLiteral("close"),
         [](const Request& r) {
             PostClose(r.WindowArg());
             return QJsonObject{};
         }},
        {QStringLiteral("select"), SelectOp},
        {QStringLiteral("double_click"), DoubleClickOp},
        {QStringLiteral("drop_files"), DropFilesOp},
        {QStringLiteral("select_text"), SelectTextOp},
        {QStringLiteral("drag_out"), DragOutOp},
        {QStringLiteral("quit"),
         [](const Request& r) {
             PostQuit(r.Int("code"));
             return QJsonObject{};
         }},
    };
    return handlers;
}

QJsonObject Handle(const Request& r) {
    const Handler handler = Handlers().value(r.Str("op"), nullptr);
    if (handler == nullptr) throw Failure{QStringLiteral("unknown request")};
    return handler(r);
}

// One client on a plain Unix socket, served from the event loop (also inside
// modal loops): requests are read as they come, answers queued and written as
// the socket takes them.
class Connection : public QObject {
public:
    explicit Connection(int fd) : QObject(QCoreApplication::instance()), fd_(fd) {
        read_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        write_ = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        write_->setEnabled(false);
        connect(read_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
        connect(write_, &QSocketNotifier::activated, this, [this] { Flush(); });
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() override {
        delete read_;  // no longer watched before the descriptor goes
        delete write_;
        ::close(fd_);
    }

private:
    void OnReadable() {
        handling_ = true;
        bool ended = false;  // the client closed its end (or the socket failed)
        char chunk[16384];
        for (;;) {
            const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got > 0) {
                buffer_.append(chunk, static_cast<qsizetype>(got));
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            ended = !(got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
            break;
        }
        // Requests that came before the end are still carried out.
        for (qsizetype end; (end = buffer_.indexOf('\n')) >= 0;) {
            const QByteArray line = buffer_.left(end);
            buffer_.remove(0, end + 1);
            Answer(line);
        }
        handling_ = false;
        if (ended && !broken_ && !out_.isEmpty()) {  // a client that only stopped writing gets its answers
            read_->setEnabled(false);
            closeWhenWritten_ = true;
            return;
        }
        if (ended || broken_) {
            Close();
            return;
        }
        if (buffer_.size() > MaxRequestBytes) {
            Reply({{QStringLiteral("ok"), false},
                   {QStringLiteral("error"), QStringLiteral("request too long")}});
            buffer_.clear();
            read_->setEnabled(false);
            closeWhenWritten_ = true;
            Flush();
        }
    }

    void Answer(const QByteArray& line) {
        if (line.trimmed().isEmpty()) return;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (!doc.isObject()) {
            Reply({{QStringLiteral("ok"), false},
                   {QStringLiteral("error"), QStringLiteral("not a JSON object")}});
            return;
        }
        const QJsonObject req = doc.object();
        QJsonObject answer;
        try {
            answer = Handle(Request(req));
            answer[QStringLiteral("ok")] = true;
        } catch (const Failure& f) {
            answer = {{QStringLiteral("ok"), false}, {QStringLiteral("error"), f.message}};
        }
        if (req.contains(QStringLiteral("id")))
            answer[QStringLiteral("id")] = req.value(QStringLiteral("id"));
        Reply(answer);
    }

    void Reply(const QJsonObject& o) {
        if (closed_ || broken_) return;
        out_.append(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
        Flush();
    }

    // Writes what the socket takes now; the rest waits for the socket to be
    // writable. A socket that fails takes no more answers.
    void Flush() {
        while (!closed_ && !broken_ && !out_.isEmpty()) {
            const ssize_t sent =
                ::send(fd_, out_.constData(), static_cast<std::size_t>(out_.size()), MSG_NOSIGNAL);
            if (sent > 0) {
                out_.remove(0, static_cast<qsizetype>(sent));
            } else if (sent < 0 && errno == EINTR) {
                continue;
            } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                write_->setEnabled(true);
                return;
            } else {
                broken_ = true;
                out_.clear();
            }
        }
        if (closed_) return;
        write_->setEnabled(false);
        if (closeWhenWritten_ || (broken_ && !handling_)) Close();
    }

    void Close() {
        if (closed_) return;
        closed_ = true;
        read_->setEnabled(false);
        write_->setEnabled(false);
        deleteLater();
    }

    int fd_;
    QSocketNotifier* read_ = nullptr;
    QSocketNotifier* write_ = nullptr;
    QByteArray buffer_;
    QByteArray out_;
    bool closed_ = false;
    bool broken_ = false;    // a write failed: answers are dropped, the connection closes
    bool handling_ = false;  // in OnReadable, which closes a broken connection itself
    bool closeWhenWritten_ = false;
};

bool SameUser(int fd) {
    ucred cred{};
    socklen_t length = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == ::getuid();
}

// Fills address with path; false when the path does not fit.
bool UnixAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// A socket at path that nobody serves any more (left by a copy that ended
// without removing it).
bool IsStaleSocket(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    sockaddr_un address{};
    if (!UnixAddress(path, address)) return false;
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    const bool refused = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
                         errno == ECONNREFUSED;
    ::close(probe);
    return refused;
}

// A listening socket at path (mode 0600), or -1 with why set. Only a stale
// socket is cleared away: the bind fails on anything else that is there, and
// that stays untouched.
int ListenAt(const std::string& path, std::string& why) {
    sockaddr_un address{};
    if (!UnixAddress(path, address)) {
        why = "the path is too long for a socket";
        return -1;
    }
    if (IsStaleSocket(path)) ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        why = errno == EADDRINUSE ? "something that is not a stale socket is there" : std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // Private before it takes connections.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

}  // namespace

void StartAutomationFromEnvironment() {
    const char* env = std::getenv("AUTOMATION_SOCKET");
    if (!env || !*env) return;
    const std::string path = env;
    std::string why;
    const int fd = ListenAt(path, why);
    if (fd < 0) {
        std::fprintf(stderr, "AUTOMATION_SOCKET %s: the automation interface is not started: %s\n",
                     path.c_str(), why.c_str());
        return;
    }
    auto* server = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(server, &QSocketNotifier::activated, server, [fd] {
        for (;;) {
            const int client = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (client < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;  // nothing more waiting (or a failure the next connection retries)
            }
            if (!SameUser(client)) {
                ::close(client);
                continue;
            }
            new Connection(client);
        }
    });
}

}  // namespace win::detail

// SPDX-License-Identifier: MIT
// Message boxes and file dialogs: application-modal, run on the GUI thread;
// the caller waits for the answer (in a nested event loop when it is the GUI
// thread itself). Tests may answer the next ones in advance.

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>

#include "platform/window/internal.h"

namespace win {
namespace detail {
namespace {

// AddToLog drops the oldest entries beyond this many, so the 201st box pushes out the first.
constexpr std::size_t BoxLogLimit = 200;

// Answers queued ahead of time, used up in the order they were added. The mutex is needed because
// they may be queued on one thread and taken on the GUI thread. In files, an empty optional stands
// for a cancelled dialog.
struct Answers {
    std::mutex mutex;
    std::deque<int> boxes;
    std::deque<std::optional<std::string>> files;
};
Answers& TheAnswers() {
    static auto* answers = new Answers;
    return *answers;
}

// GUI thread only.
std::deque<BoxLogEntry>& Log() {
    static auto* log = new std::deque<BoxLogEntry>;
    return *log;
}

void AddToLog(const std::string& title, const std::string& text, int result) {
    Log().push_back({title, text, result});
    while (Log().size() > BoxLogLimit) Log().pop_front();
}

// Ends the run of a box or file dialog and takes it off the screen.
void Finish(Hwnd h, int result, std::optional<std::string> path = std::nullopt) {
    const WindowPtr rec = Find(h);
    if (!rec || rec->destroying) return;
    // Set before anything else, so that a second call for the same window, say from a finished
    // signal after an answer from code, returns above and cannot replace the first result.
    rec->destroying = true;
    if (rec->kind == WindowKind::MessageBox) AddToLog(rec->rawText, rec->boxText, result);
    Unregister(h);
    // Hands the result to the caller waiting in WaitModal. For file dialogs and pickers the path
    // carries the answer, and leaving it empty means cancelled.
    FinishModal(rec->modal, result, std::move(path));
    // Finish is often reached from a signal of this very widget or of its button, so the widget is
    // hidden now and deleted only once control is back in the event loop.
    if (QWidget* w = rec->widget) {
        w->hide();
        w->deleteLater();
    }
}

std::optional<int> TakeBoxAnswer() {
    std::lock_guard lock(TheAnswers().mutex);
    if (TheAnswers().boxes.empty()) return std::nullopt;
    const int answer = TheAnswers().boxes.front();
    TheAnswers().boxes.pop_front();
    return answer;
}

// The outer optional tells whether an answer was queued, the inner one whether that answer is a
// path or a cancel.
std::optional<std::optional<std::string>> TakeFileAnswer() {
    std::lock_guard lock(TheAnswers().mutex);
    if (TheAnswers().files.empty()) return std::nullopt;
    auto answer = TheAnswers().files.front();
    TheAnswers().files.pop_front();
    return answer;
}

// Paths go through Qt's file name encoding, not through Latin1 as titles do, so names outside
// Latin-1 survive the trip both ways.
QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A file dialog whose OK a procedure may refuse.
class CheckedFileDialog : public QFileDialog {
public:
    CheckedFileDialog(const QString& title, Hwnd h, std::function<bool(Hwnd, const std::string&)> onOk)
        : QFileDialog(nullptr, title), hwnd_(h), onOk_(std::move(onOk)) {}

    // Returning without the base call keeps the dialog open, and no finished signal is sent. onOk_
    // sees only the first selected file, and is not asked when nothing is selected.
    void accept() override {
        const QStringList files = selectedFiles();
        if (onOk_ && !files.isEmpty() && !onOk_(hwnd_, ToPath(files.first()))) return;
        QFileDialog::accept();
    }

private:
    Hwnd hwnd_;
    std::function<bool(Hwnd, const std::string&)> onOk_;
};

// Looks the field up by the object name it has in Qt's own file dialog, so it depends on
// DontUseNativeDialog. Callers must allow for null.
QLineEdit* NameField(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// The button box has an Open button when opening and a Save button when saving. Looking it up by
// role still works after okLabel has changed its text.
QPushButton* OkButton(QFileDialog* dialog) {
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!box) return nullptr;
    QPushButton* ok = box->button(QDialogButtonBox::Open);
    return ok ? ok : box->button(QDialogButtonBox::Save);
}

// The detail view's size, type and date columns as wide as their contents,
// the name taking the rest, in a dialog wide enough for all four.
void ShowWholeColumns(QFileDialog* dialog) {
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        // While the last section stretches, its own resize mode has no effect, so this must be off
        // for the last column to fit its contents.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    const QFontMetrics fm(dialog->font());
    dialog->resize(std::max(dialog->width(), 90 * fm.averageCharWidth()),
                   std::max(dialog->height(), 30 * fm.height()));
}

QFileDialog* OpenFileDialog(Hwnd dialog) {
    const WindowPtr rec = Live(dialog);
    if (!rec || rec->kind != WindowKind::FileDialog || rec->destroying) return nullptr;
    return qobject_cast<QFileDialog*>(rec->widget.data());
}

void StartIn(QFileDialog* dialog, const std::string& startPath) {
    if (startPath.empty()) return;
    const QFileInfo start(FromPath(startPath));
    if (start.isDir()) {
        dialog->setDirectory(start.absoluteFilePath());
        return;
    }
    dialog->setDirectory(start.absolutePath());
    const QString name = start.fileName();
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        dialog->setNameFilter(name);
    } else if (!name.isEmpty()) {
        dialog->selectFile(name);
    }
}

}  // namespace

// Copies the log on the GUI thread, the only one that may touch it, so the caller can read the
// result anywhere.
std::vector<BoxLogEntry> BoxLog() {
    return OnGui<std::vector<BoxLogEntry>>(
        [] { return std::vector<BoxLogEntry>(Log().begin(), Log().end()); });
}

// Closes the dialog with the given path without going through accept(), so onOk is not asked. It
// calls Finish directly and not through OnGui, so it has to run on the GUI thread.
bool AnswerFileDialog(Hwnd dialog, std::optional<std::string> path) {
    const WindowPtr rec = Live(dialog);
    if (!rec || rec->kind != WindowKind::FileDialog) return false;
    // A moved-from optional still counts as holding a value, so the 1 or 2 comes out right in
    // whichever order the arguments are evaluated.
    Finish(dialog, path ? 1 : 2, std::move(path));
    return true;
}

}  // namespace detail

using namespace detail;

int MessageBox(Hwnd owner, const std::string& title, const std::string& text, std::uint32_t style) {
    // Both locals are filled by the lambda through references, and the wait comes after it, on the
    // caller's own thread. If neither is set, no box was opened and the result is BoxResultError.
    std::shared_ptr<ModalState> state;
    std::optional<int> answered;
    OnGuiVoid([&] {
        // A queued answer replaces the box altogether: nothing is registered or shown, but the log
        // still gets its entry.
        if ((answered = TakeBoxAnswer())) {
            AddToLog(title, text, *answered);
            return;
        }
        auto rec = std::make_shared<Window>();
        rec->kind = WindowKind::MessageBox;
        rec->owner = owner == Desktop ? NoWindow : owner;
        rec->modal = std::make_shared<ModalState>();
        rec->rawText = title;
        rec->boxText = text;
        const Hwnd h = Register(rec);

        auto* box = new QMessageBox;
        rec->widget = box;
        TagWidget(box, h);
        box->setWindowTitle(Latin1(title));
        box->setTextFormat(Qt::PlainText);
        box->setText(Latin1(text));
        // The first matching flag wins, so error goes before warning, question and info when
        // several are set.
        if (style & BoxIconError) {
            box->setIcon(QMessageBox::Critical);
        } else if (style & BoxIconWarning) {
            box->setIcon(QMessageBox::Warning);
        } else if (style & BoxIconQuestion) {
            box->setIcon(QMessageBox::Question);
        } else if (style & BoxIconInfo) {
            box->setIcon(QMessageBox::Information);
        }
        struct Choice {
            QMessageBox::StandardButton button;
            int result;
        };
        std::vector<Choice> choices;
        // The low four bits pick the set of buttons; a value not listed here gets a lone OK. The
        // order matters below, where the first choice is the usual default and the last one the
        // escape button.
        switch (style & 0xF) {
            case BoxOkCancel:
                choices = {{QMessageBox::Ok, BoxResultOk}, {QMessageBox::Cancel, BoxResultCancel}};
                break;
            case BoxYesNo:
                choices = {{QMessageBox::Yes, BoxResultYes}, {QMessageBox::No, BoxResultNo}};
                break;
            case BoxYesNoCancel:
                choices = {{QMessageBox::Yes, BoxResultYes},
                           {QMessageBox::No, BoxResultNo},
                           {QMessageBox::Cancel, BoxResultCancel}};
                break;
            default:
                choices = {{QMessageBox::Ok, BoxResultOk}};
                break;
        }
        for (const Choice& c : choices) {
            QPushButton* b = box->addButton(c.button);
            // Lets AnswerBox find the button by its result and press it.
            rec->boxButtons[c.result] = b;
            const int result = c.result;
            QObject::connect(b, &QPushButton::clicked, box, [h, result] { Finish(h, result); });
        }
        // With a lone OK there is no second button, so BoxDefault2 falls back to index 0 instead
        // of reading past the end.
        const std::size_t defaultIndex = (style & BoxDefault2) && choices.size() > 1 ? 1 : 0;
        box->setDefaultButton(choices[defaultIndex].button);
        box->setEscapeButton(choices.back().button);  // Cancel, No, or the lone OK
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
        state = rec->modal;
    });
    if (answered) return *answered;
    if (!state) return BoxResultError;
    WaitModal(state);
    // The result is written by whichever thread runs Finish, so it is read under the core lock. A
    // wait that ended without done being set counts as an error.
    std::lock_guard lock(CoreMutex());
    return state->done ? state->result : BoxResultError;
}

std::optional<std::string> FileDialog(Hwnd owner, const std::string& title, const std::string& startPath,
                                      bool save) {
    FileDialogSpec spec;
    spec.title = title;
    spec.startPath = startPath;
    spec.save = save;
    return FileDialog(owner, spec);
}

// Same course as MessageBox: take a queued answer or register and show the dialog on the GUI
// thread, then wait outside the lambda. An empty result means cancelled or not shown.
std::optional<std::string> FileDialog(Hwnd owner, const FileDialogSpec& spec) {
    std::shared_ptr<ModalState> state;
    std::optional<std::optional<std::string>> answered;
    OnGuiVoid([&] {
        if ((answered = TakeFileAnswer())) return;
        auto rec = std::make_shared<Window>();
        rec->kind = WindowKind::FileDialog;
        rec->owner = owner == Desktop ? NoWindow : owner;
        rec->modal = std::make_shared<ModalState>();
        rec->rawText = spec.title;
        const Hwnd h = Register(rec);

        auto* dialog = new CheckedFileDialog(Latin1(spec.title), h, spec.onOk);
        rec->widget = dialog;
        TagWidget(dialog, h);
        // Must come before ShowWholeColumns and NameField, which search for child widgets that
        // only Qt's own dialog has.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        // The procedure decides about existing files itself.
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog->setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!spec.okLabel.empty()) dialog->setLabelText(QFileDialog::Accept, MnemonicText(spec.okLabel));
        if (!spec.nameLabel.empty())
            dialog->setLabelText(QFileDialog::FileName, MnemonicText(spec.nameLabel));
        StartIn(dialog, spec.startPath);
        ShowWholeColumns(dialog);
        if (QLineEdit* name = NameField(dialog)) {
            // The limit goes first, so it also cuts the preset name: with a limit of 8, report.txt
            // becomes report.t. The preset is set after StartIn and so replaces a name taken from
            // startPath.
            if (spec.nameLimit > 0) name->setMaxLength(spec.nameLimit);
            if (!spec.fileName.empty()) name->setText(FromPath(spec.fileName));
        }
        if (spec.onSelected) {
            QObject::connect(dialog, &QFileDialog::currentChanged, dialog,
                             [h, dialog, onSelected = spec.onSelected](const QString& path) {
                                 // Highlighting a folder, or nothing, does not reach onSelected.
                                 if (path.isEmpty() || !QFileInfo(path).isFile()) return;
                                 const auto title = onSelected(ToPath(path));
                                 if (!title) return;
                                 // Looked up afresh, since the callback may have ended the dialog.
                                 // rawText changes along with the visible title so that the two
                                 // agree.
                                 if (const WindowPtr r = Live(h)) r->rawText = *title;
                                 dialog->setWindowTitle(Latin1(*title));
                             });
        }
        QObject::connect(dialog, &QFileDialog::finished, dialog, [h, dialog](int code) {
            const QStringList files = dialog->selectedFiles();
            if (code == QDialog::Accepted && !files.isEmpty()) {
                Finish(h, 1, ToPath(files.first()));
            } else {
                Finish(h, 2);
            }
        });
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        state = rec->modal;
    });
    // A queued cancel also lands here: the outer optional is set and the inner one, which is
    // returned, is empty.
    if (answered) return *answered;
    if (!state) return std::nullopt;
    WaitModal(state);
    std::lock_guard lock(CoreMutex());
    return state->done ? state->path : std::nullopt;
}

namespace {

// The font and colour dialogs open now (GUI thread), newest last.
std::vector<Hwnd>& Pickers() {
    static auto* pickers = new std::vector<Hwnd>;
    return *pickers;
}

// Size, dot, family, then the styles, as in "12.Serif Bold Italic". A font sized in pixels reports
// a point size of -1 and is written as 10.
std::string FontNameOf(const QFont& font) {
    std::string name =
        std::to_string(font.pointSize() > 0 ? font.pointSize() : 10) + "." + FromQt(font.family());
    if (font.bold()) name += " Bold";
    if (font.italic()) name += " Italic";
    return name;
}

// Runs a font or colour dialog made by `make` modally; the chosen value as text.
std::optional<std::string> RunPicker(Hwnd owner, const std::string& title,
                                     const std::function<QDialog*(Hwnd)>& make) {
    std::shared_ptr<ModalState> state;
    OnGuiVoid([&] {
        auto rec = std::make_shared<Window>();
        // Being a plain Dialog, a picker is not logged by Finish and is refused by
        // AnswerFileDialog; AnswerPicker finds it through Pickers instead.
        rec->kind = WindowKind::Dialog;
        rec->owner = owner == Desktop ? NoWindow : owner;
        rec->modal = std::make_shared<ModalState>();
        rec->rawText = title;
        const Hwnd h = Register(rec);
        // The window is registered first because make needs the handle: the finished handler it
        // connects passes that handle to Finish.
        QDialog* dialog = make(h);
        rec->widget = dialog;
        TagWidget(dialog, h);
        dialog->setWindowTitle(Latin1(title));
        Pickers().push_back(h);
        // The entry goes when the widget is destroyed, not when the dialog ends, so Pickers can
        // hold a finished picker for a while.
        QObject::connect(dialog, &QObject::destroyed, [h] { std::erase(Pickers(), h); });
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        state = rec->modal;
    });
    if (!state) return std::nullopt;
    WaitModal(state);
    std::lock_guard lock(CoreMutex());
    return state->done ? state->path : std::nullopt;
}

}  // namespace

std::optional<std::string> FontDialog(Hwnd owner, const std::string& title, const std::string& current) {
    return RunPicker(owner, title, [current](Hwnd h) -> QDialog* {
        bool ok = false;
        QFont start = FontFromName(current, &ok);
        // A current name that cannot be parsed is no error; the dialog then starts from the
        // default font.
        auto* dialog = new QFontDialog(ok ? start : QFont());
        dialog->setOption(QFontDialog::DontUseNativeDialog);
        QObject::connect(dialog, &QDialog::finished, dialog, [h, dialog](int code) {
            if (code == QDialog::Accepted) {
                Finish(h, 1, FontNameOf(dialog->selectedFont()));
            } else {
                Finish(h, 2);
            }
        });
        return dialog;
    });
}

// The colour travels as text because RunPicker returns a string: 0xff8040 is chosen as "#ff8040"
// and parsed back below. Bits above the low 24 of current are dropped.
std::optional<std::uint32_t> ColorDialog(Hwnd owner, const std::string& title, std::uint32_t current) {
    const auto chosen = RunPicker(owner, title, [current](Hwnd h) -> QDialog* {
        auto* dialog = new QColorDialog(QColor::fromRgb(static_cast<QRgb>(current & 0xffffff)));
        dialog->setOption(QColorDialog::DontUseNativeDialog);
        QObject::connect(dialog, &QDialog::finished, dialog, [h, dialog](int code) {
            if (code == QDialog::Accepted) {
                Finish(h, 1, FromQt(dialog->selectedColor().name()));
            } else {
                Finish(h, 2);
            }
        });
        return dialog;
    });
    if (!chosen) return std::nullopt;
    const QColor color(QString::fromStdString(*chosen));
    // AnswerPicker can supply any text, and one that names no colour ends like a cancel.
    if (!color.isValid()) return std::nullopt;
    // rgb() has the alpha in its top byte, 0xffff8040 for the example, and the mask takes it off.
    return static_cast<std::uint32_t>(color.rgb() & 0xffffff);
}

bool AnswerPicker(std::optional<std::string> value) {
    return OnGui<bool>([&value] {
        // Newest first, so that of several open pickers the last one opened gets the answer. Those
        // already finished but not yet destroyed are passed over.
        for (auto it = Pickers().rbegin(); it != Pickers().rend(); ++it) {
            const WindowPtr rec = Live(*it);
            if (!rec || rec->destroying) continue;
            Finish(*it, value ? 1 : 2, std::move(value));
            return true;
        }
        return false;
    });
}

// Reports what the dialog shows now: fileName is the text in the name field, which need not name
// an existing file. Empty when the handle is not an open file dialog.
std::optional<FileDialogState> FileDialogNow(Hwnd dialog) {
    return OnGui<std::optional<FileDialogState>>([dialog]() -> std::optional<FileDialogState> {
        QFileDialog* d = OpenFileDialog(dialog);
        if (!d) return std::nullopt;
        FileDialogState state;
        state.folder = ToPath(d->directory().absolutePath());
        if (QLineEdit* name = NameField(d)) state.fileName = ToPath(name->text());
        if (QPushButton* ok = OkButton(d)) state.okLabel = FromQt(ok->text());
        return state;
    });
}

// Takes the same way as a user's click, through accept(), so onOk may still refuse. True means the
// button was pressed, not that the dialog has closed.
bool PressFileDialogOk(Hwnd dialog) {
    return OnGui<bool>([dialog] {
        QFileDialog* d = OpenFileDialog(dialog);
        QPushButton* ok = d ? OkButton(d) : nullptr;
        if (!ok || !ok->isEnabled()) return false;
        ok->click();
        return true;
    });
}

bool SelectInFileDialog(Hwnd dialog, const std::string& name) {
    return OnGui<bool>([dialog, name] {
        QFileDialog* d = OpenFileDialog(dialog);
        if (!d) return false;
        // A relative name is resolved against the folder on display, while an absolute one stays
        // as it is.
        const QString path = d->directory().absoluteFilePath(FromPath(name));
        if (!QFileInfo(path).isFile()) return false;
        d->selectFile(FromPath(name));
        // Sent by hand so that the onSelected handler runs for a selection made from code.
        emit d->currentChanged(path);
        return true;
    });
}

// The number is returned by the next MessageBox as it stands, without a check that the box would
// have had such a button.
void AnswerNextBox(int result) {
    std::lock_guard lock(TheAnswers().mutex);
    TheAnswers().boxes.push_back(result);
}

// An empty path makes the next file dialog return as if cancelled.
void AnswerNextFileDialog(std::optional<std::string> path) {
    std::lock_guard lock(TheAnswers().mutex);
    TheAnswers().files.push_back(std::move(path));
}

std::string BoxText(Hwnd box) {
    return OnGui<std::string>([box]() -> std::string {
        const WindowPtr rec = Live(box);
        return rec && rec->kind == WindowKind::MessageBox ? rec->boxText : std::string();
    });
}

// Presses the real button, so the box ends through the same clicked handler as for a user. A
// result the box has no button for, such as BoxResultCancel on a Yes/No box, returns false and
// leaves it open.
bool AnswerBox(Hwnd box, int result) {
    return OnGui<bool>([=] {
        const WindowPtr rec = Live(box);
        if (!rec || rec->kind != WindowKind::MessageBox || rec->destroying) return false;
        auto it = rec->boxButtons.find(result);
        if (it == rec->boxButtons.end() || !it->second) return false;
        static_cast<QAbstractButton*>(it->second.data())->click();
        return true;
    });
}

}  // namespace win

// SPDX-License-Identifier: MIT
#pragma once
// Inside the window layer: the window records behind the Hwnds, the GUI-thread
// task queue and the helpers the parts of the layer share. Not for callers.

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/automation.h"
#include "platform/window/window.h"

class QAction;
class QEventLoop;
class QMenu;
class QMenuBar;

namespace win::detail {

// ---------------------------------------------------------------- GUI thread

// The one lock of the layer's cross-thread hand-offs (task queue, modal waits,
// shutdown). Never held while a widget is touched or a procedure runs.
std::mutex& CoreMutex();
std::condition_variable& CoreCv();
// True once the GUI thread has left its message loop for good (or never had
// one): calls from other threads then return at once with empty results.
bool GuiClosedLocked();  // CoreMutex held
void MarkGuiClosed();

// Runs fn on the GUI thread and waits; false when the GUI thread is gone and
// fn did not run.
bool RunOnGui(const std::function<void()>& fn);

// fn on the GUI thread; its result, or fallback when the GUI thread is gone.
template <typename R>
R OnGui(const std::function<R()>& fn, R fallback = R{}) {
    if (IsGuiThread()) return fn();
    R result = fallback;
    RunOnGui([&] { result = fn(); });
    return result;
}
inline void OnGuiVoid(const std::function<void()>& fn) {
    if (IsGuiThread()) {
        fn();
    } else {
        RunOnGui(fn);
    }
}

// ---------------------------------------------------------------- modal waits

// The end of one modal run (dialog, message box, file dialog). Fields are
// guarded by CoreMutex; loop is touched on the GUI thread only.
struct ModalState {
    bool done = false;
    int result = 2;
    std::optional<std::string> path;  // file dialogs
    QEventLoop* loop = nullptr;
};
// Marks the run finished with a result (GUI thread) and wakes its waiter.
void FinishModal(const std::shared_ptr<ModalState>& state, int result,
                 std::optional<std::string> path = std::nullopt);
// Waits for the run to finish: a nested event loop on the GUI thread, a
// blocking wait elsewhere. Returns false when the program ended first.
bool WaitModal(const std::shared_ptr<ModalState>& state);

// ---------------------------------------------------------------- window records

// The items of a menu tree by id.
struct MenuMaps {
    std::map<int, QPointer<QAction>> items;   // every item, submenu items included
    std::map<int, QPointer<QMenu>> submenus;  // item id -> the submenu it opens
};

struct Window {
    // Fixed at creation; readable from any thread.
    Hwnd hwnd = NoWindow;
    WindowKind kind = WindowKind::Control;
    int id = 0;
    Hwnd owner = NoWindow;
    Hwnd parent = NoWindow;  // control: its dialog; frame client: its frame

    // Everything below: GUI thread only.
    QPointer<QWidget> widget;
    bool destroying = false;

    // Dialogs and frames.
    DialogProc proc;
    void* windowWord = nullptr;
    bool initDone = false;
    QSize lastSize;         // size last reported with Size
    int layoutHeight = -1;  // dialog height the children are placed for
    std::vector<Hwnd> children;
    std::map<int, QPointer<QTimer>> timers;
    std::shared_ptr<ModalState> modal;
    std::vector<AccelEntry> accels;
    std::deque<std::string> titleHistory;

    // Frames.
    Hwnd client = NoWindow;
    std::uint32_t frameFlags = 0;
    QPointer<QMenuBar> menuBar;
    MenuMaps menus;

    // Controls.
    ControlKind controlKind = ControlKind::Static;
    std::uint32_t style = 0;
    std::string rawText;  // text as set, with "~" (buttons, statics, group boxes)
    bool subclassed = false;

    // Presentation parameters (any window).
    std::optional<std::uint32_t> fore, back;
    std::deque<std::uint32_t> backHistory;
    std::string fontName;

    // Message boxes and file dialogs.
    std::string boxText;
    std::map<int, QPointer<QWidget>> boxButtons;  // result code -> button
};
using WindowPtr = std::shared_ptr<Window>;

// The registry: Hwnd -> record. Thread-safe; Hwnds are never reused.
Hwnd Register(const WindowPtr& w);
void Unregister(Hwnd h);
WindowPtr Find(Hwnd h);
std::vector<WindowPtr> AllWindows();  // creation order

// GUI thread: the record of a widget (walks up to the nearest widget that has one).
WindowPtr RecordOfWidget(const QWidget* widget);
void TagWidget(QWidget* widget, Hwnd h);
// GUI thread: a record with a live widget (one being destroyed included), else null.
WindowPtr Live(Hwnd h);
// The dialog that holds controls for w: a frame's client, or w itself.
WindowPtr DialogFor(Hwnd w);
// A control of the dialog (or of a frame's client) by id.
WindowPtr ControlRecord(Hwnd dialog, int id);
template <typename T>
T* ControlWidget(Hwnd dialog, int id) {
    const WindowPtr c = ControlRecord(dialog, id);
    return c ? qobject_cast<T*>(c->widget.data()) : nullptr;
}

// ---------------------------------------------------------------- messages

// GUI thread: delivers a message to the procedure of a dialog (a frame hands it
// to its client). Returns the procedure's answer, 1 when there is none.
std::intptr_t Deliver(Hwnd w, const Message& m);
// GUI thread: reports a size or position change of a dialog to its procedure.
void NoteGeometry(const WindowPtr& dialog, bool moved);
// Places the dialog's controls for its current height (bottom-left anchoring).
void SyncChildren(const WindowPtr& dialog);
void LayoutFrame(const WindowPtr& frame);

// The modifier keys of the input event being handled.
void SetKeyState(std::uint32_t mods);
class ScopedKeyState {
public:
    explicit ScopedKeyState(std::uint32_t mods);
    ~ScopedKeyState();
    ScopedKeyState(const ScopedKeyState&) = delete;
    ScopedKeyState& operator=(const ScopedKeyState&) = delete;

private:
    std::uint32_t saved_;
};
std::uint32_t ModsFromQt(Qt::KeyboardModifiers m);
Qt::KeyboardModifiers QtFromMods(std::uint32_t mods);

// Installs the application-wide input filter (key state, accelerators,
// subclassed controls).
void InstallInputFilter();
void WatchSubclassed(const WindowPtr& control);

// ---------------------------------------------------------------- text

QString Latin1(const std::string& s);
std::string FromQt(const QString& s);
// "~" marks the mnemonic; a literal "&" shows as "&".
QString MnemonicText(const std::string& s);
QString NormalizeLineBreaks(const std::string& s);

// ---------------------------------------------------------------- building

// Builds a dialog widget with its controls from the template; registers the
// dialog and its controls. parentFrame: the frame it becomes the client of.
WindowPtr BuildDialog(const DialogTemplate& t, Hwnd owner, const WindowPtr& parentFrame, DialogProc proc);
QFont FontFromName(const std::string& name, bool* ok);
void ApplyPresentation(const WindowPtr& w);
void SetTitleText(const WindowPtr& w, const std::string& text);

// Menus built from templates: choosing an item calls onChoose(id), a submenu
// about to open calls onOpen(its item id).
void FillMenu(QMenu* menu, const std::vector<MenuItem>& items, MenuMaps& maps,
              const std::function<void(int)>& onChoose, const std::function<void(int)>& onOpen);
void FillMenuBar(QMenuBar* bar, const std::vector<MenuItem>& items, MenuMaps& maps,
                 const std::function<void(int)>& onChoose, const std::function<void(int)>& onOpen);
// The submenus that lead to an item, outermost first.
std::vector<int> SubmenuPath(const MenuMaps& maps, int itemId);
// Chooses an item as the user would: InitMenu for the submenus on its path first.
bool ChooseFromMenus(MenuMaps& maps, Hwnd notify, int itemId, std::uint32_t mods);
// Popup menus owned by windows inside dialog (for automation): item -> owner.
bool ChoosePopupItem(Hwnd dialog, int itemId, std::uint32_t mods);
void DropPopupMenusOf(Hwnd owner);

// The image registered for an icon id, empty when none (GUI thread).
std::string IconPath(int iconId);

// Destroys a window record and its widget (GUI thread).
void DestroyRecord(const WindowPtr& w);

// Answers an open file dialog (automation).
bool AnswerFileDialog(Hwnd dialog, std::optional<std::string> path);

// A record of every message box shown or answered in advance (automation).
struct BoxLogEntry {
    std::string title, text;
    int result = 0;
};
std::vector<BoxLogEntry> BoxLog();

// Starts the automation server when AUTOMATION_SOCKET names a path.
void StartAutomationFromEnvironment();
// Makes the style read the images of its rarely shown icons on first use.
void InstallDeferredIcons();

}  // namespace win::detail

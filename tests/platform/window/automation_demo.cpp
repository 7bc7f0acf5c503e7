// SPDX-License-Identifier: MIT
// A small program for the automation round trip: one frame with a few
// controls, a menu, an accelerator, message boxes (from the GUI thread and
// from a worker), a modal dialog, a file dialog and a tone.

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/tone.h"
#include "platform/window/window.h"

namespace {

using win::ControlKind;

// MainId names the main dialog, its menu and its accelerator table alike, so a single id ties all
// three to the frame.
constexpr int MainId = 100, AskId = 200;
constexpr int NameEntry = 101, GreetButton = 102, Output = 103, AskButton = 104, WorkerButton = 105,
              ModalButton = 106, Fruits = 107, Selection = 108, Loud = 109, Typing = 110, FileButton = 111;
constexpr int AskEntry = 201, AskOk = 202, AskCancel = 203;
constexpr int FileMenu = 300, GreetItem = 301, ExitItem = 302, EditMenu = 310, WrapItem = 311;

win::ControlTemplate Ctl(ControlKind kind, int id, int x, int y, int cx, int cy, std::string text = {},
                         std::uint32_t style = win::None) {
    return win::MakeControl(kind, id, x, y, cx, cy, std::move(text), style);
}

win::MenuItem Item(int id, std::string text, std::uint32_t flags = win::MenuNone,
                   std::vector<win::MenuItem> submenu = {}) {
    win::MenuItem m;
    m.id = id;
    m.text = std::move(text);
    m.flags = flags;
    m.submenu = std::move(submenu);
    return m;
}

// Has to run before the frame is created and before the modal dialog is loaded, since both refer
// to these templates by id.
void RegisterResources() {
    win::DialogTemplate main;
    main.id = MainId;
    main.cx = 260;
    main.cy = 150;
    main.controls = {
        Ctl(ControlKind::Entry, NameEntry, 4, 130, 120, 12),
        Ctl(ControlKind::Button, GreetButton, 130, 130, 40, 14, "~Greet", win::Default),
        Ctl(ControlKind::Static, Output, 4, 112, 250, 12, ""),
        Ctl(ControlKind::Button, AskButton, 4, 94, 40, 14, "~Ask"),
        Ctl(ControlKind::Button, WorkerButton, 48, 94, 40, 14, "~Worker"),
        Ctl(ControlKind::Button, ModalButton, 92, 94, 40, 14, "~Modal"),
        Ctl(ControlKind::Button, FileButton, 136, 94, 40, 14, "~File..."),
        Ctl(ControlKind::CheckBox, Loud, 180, 94, 60, 14, "~Loud", win::AutoCheck),
        Ctl(ControlKind::ListBox, Fruits, 4, 30, 100, 60, {}, win::Sorted | win::VScroll),
        Ctl(ControlKind::Static, Selection, 110, 76, 140, 12, ""),
        Ctl(ControlKind::MultiLine, Typing, 110, 30, 146, 40, {}, win::WordWrap | win::VScroll),
    };
    win::RegisterDialog(main);

    win::DialogTemplate ask;
    ask.id = AskId;
    ask.title = "Your word";
    ask.cx = 120;
    ask.cy = 50;
    ask.controls = {Ctl(ControlKind::Entry, AskEntry, 4, 30, 112, 12),
                    Ctl(ControlKind::Button, AskOk, 4, 4, 40, 14, "~OK", win::Default),
                    Ctl(ControlKind::Button, AskCancel, 50, 4, 40, 14, "~Cancel")};
    win::RegisterDialog(ask);

    win::MenuTemplate menu;
    menu.id = MainId;
    menu.items = {
        Item(FileMenu, "~File", win::MenuNone, {Item(GreetItem, "~Greet\tCtrl+G"), Item(ExitItem, "E~xit")}),
        Item(EditMenu, "~Edit", win::MenuNone, {Item(WrapItem, "~Wrap")})};
    win::RegisterMenu(menu);
    // Binds the key that the menu text only announces. It sends the button's id, not the menu
    // item's; OnCommand treats the two alike.
    win::RegisterAccelTable({MainId, {{win::ModCtrl, 'G', GreetButton}}});
}

// Points to a local variable of the code running the modal dialog, and is null whenever that
// dialog is not up.
std::string* askedWord = nullptr;  // GUI thread only

// Returns 0 for a message it has dealt with and 1 for the rest. Result 1 means OK; Cancel and
// closing the window both give 2.
std::intptr_t AskProc(win::Hwnd dialog, const win::Message& m) {
    if (m.msg == win::Msg::Command && (m.p1 == AskOk || m.p1 == AskCancel)) {
        // The word is copied before the dialog is dismissed, because the caller destroys the
        // window and its entry field soon after. Cancel leaves the caller's word untouched.
        if (m.p1 == AskOk && askedWord) *askedWord = win::ItemText(dialog, AskEntry);
        win::DismissDialog(dialog, m.p1 == AskOk ? 1 : 2);
        return 0;
    }
    if (m.msg == win::Msg::Close) {
        win::DismissDialog(dialog, 2);
        return 0;
    }
    return 1;
}

void Greet(win::Hwnd dialog) {
    std::string name = win::ItemText(dialog, NameEntry);
    // With Ctrl down, "Ann" becomes "Hello, ANN!" and the title "Demo - ANN".
    if (win::KeyState() & win::ModCtrl) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which bytes above 127 become where char is signed.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    win::SetItemText(dialog, Output, "Hello, " + name + "!");
    win::SetWindowText(win::FrameOf(dialog), "Demo - " + name);
    sound::Beep(440, 20);
}

// The demo's workers, joined before the program ends (while their window
// calls are served).
std::vector<std::jthread> workers;
// Counts workers whose work has not finished yet; main waits for it to reach 0 before joining
// them.
std::atomic<int> workersRunning{0};

void StartWorker(std::function<void()> work) {
    // Counted here and not inside the thread, so main can never see 0 while a worker that was
    // already launched has yet to begin.
    ++workersRunning;
    workers.emplace_back([work = std::move(work)] {
        work();
        --workersRunning;
    });
}

void OnCommand(win::Hwnd dialog, int id) {
    const win::Hwnd frame = win::FrameOf(dialog);
    switch (id) {
        case GreetButton:
        case GreetItem:
            Greet(dialog);
            break;
        case AskButton: {
            const int answer =
                win::MessageBox(frame, "Question", "Do you like it?", win::BoxYesNo | win::BoxIconQuestion);
            // Any answer other than yes or no shows as "?".
            win::SetItemText(dialog, Output,
                             answer == win::BoxResultYes  ? "yes"
                             : answer == win::BoxResultNo ? "no"
                                                          : "?");
            break;
        }
        case WorkerButton:
            // The handles are captured by value because OnCommand returns long before the worker
            // gets its answer. The GUI thread stays free to serve the worker's box.
            StartWorker([dialog, frame] {
                const int answer = win::MessageBox(frame, "From a worker", "Carry on?", win::BoxOkCancel);
                win::SetItemText(dialog, Output,
                                 answer == win::BoxResultOk ? "worker: ok" : "worker: cancel");
            });
            break;
        case FileButton:
            StartWorker([dialog, frame] {
                // The result is empty when no file was picked, so it is tested before use.
                const auto path = win::FileDialog(frame, "Pick a file", "/tmp/*", false);
                win::SetItemText(dialog, Output, path ? "file: " + *path : "file: none");
            });
            break;
        case ModalButton: {
            std::string word;
            // Set before the dialog is loaded and cleared before word goes out of scope, so
            // AskProc never writes to a dead variable.
            askedWord = &word;
            const win::Hwnd ask = win::LoadDialog(frame, AskId, AskProc, nullptr);
            win::ShowWindow(ask, true);
            // Blocks until AskProc dismisses the dialog, but does not destroy it; that is done
            // separately below. Typing "fig" and choosing OK shows "asked: fig".
            const int result = win::ProcessDialog(ask);
            win::DestroyWindow(ask);
            askedWord = nullptr;
            win::SetItemText(dialog, Output, result == 1 ? "asked: " + word : "asked: cancelled");
            break;
        }
        case ExitItem:
            // Takes the same way out as closing the frame: MainProc answers the close message by
            // ending the message loop.
            win::PostClose(frame);
            break;
        case WrapItem: {
            // The control itself holds the wrap state; no copy is kept here that could drift from
            // it.
            const bool wrap = !win::MleWrap(dialog, Typing);
            win::MleSetWrap(dialog, Typing, wrap);
            win::SetItemText(dialog, Selection, wrap ? "wrap on" : "wrap off");
            break;
        }
        default:
            break;
    }
}

// Returns 0 for messages handled here and 1 for those left to default handling.
std::intptr_t MainProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog: {
            for (const char* fruit : {"pear", "apple", "fig"}) {
                // The list is sorted, so an index holds only until the next insert: "pear" goes in
                // at 0 and moves to 1 when "apple" arrives. The handle, the length of the name, is
                // therefore set straight away.
                const int index = win::ListInsert(dialog, Fruits, fruit);
                win::ListSetHandle(dialog, Fruits, index,
                                   static_cast<std::intptr_t>(std::string(fruit).size()));
            }
            win::SetColorIndex(win::Control(dialog, Output), win::PresParam::Background, 5);
            win::SubclassControl(dialog, Typing);
            // The first function accepts a drop of exactly one path, which is what lets the second
            // use front(). Both run after this message has returned, so the dialog handle is
            // captured by value.
            win::AcceptFileDrops(
                dialog, Typing, [](const std::vector<std::string>& paths) { return paths.size() == 1; },
                [dialog](const std::vector<std::string>& paths) {
                    const bool ctrl = (win::KeyState() & win::ModCtrl) != 0;
                    win::SetItemText(dialog, Output,
                                     "dropped: " + paths.front() + (ctrl ? " with ctrl" : ""));
                });
            return 0;
        }
        case win::Msg::Command:
            OnCommand(dialog, static_cast<int>(m.p1));
            return 0;
        case win::Msg::Control:
            if (m.p1 == Fruits && m.p2 == static_cast<std::intptr_t>(win::Notify::Selected)) {
                const int i = win::ListSelection(dialog, Fruits);
                // A negative index means nothing is selected, and the text is then cleared.
                win::SetItemText(dialog, Selection, i >= 0 ? win::ListItemText(dialog, Fruits, i) : "");
            } else if (m.p1 == Fruits && m.p2 == static_cast<std::intptr_t>(win::Notify::Enter)) {
                win::SetItemText(
                    dialog, Output,
                    "opened " + win::ListItemText(dialog, Fruits, win::ListSelection(dialog, Fruits)));
            } else if (m.p1 == Loud) {
                const bool loud = win::Check(dialog, Loud) == 1;
                win::SetItemText(dialog, Selection, loud ? "loud on" : "loud off");
                if (loud) {
                    win::SetColorIndex(win::Control(dialog, Output), win::PresParam::Foreground, 2);
                } else {
                    // Switching off removes the colour override instead of setting another colour,
                    // so the text returns to whatever it would have without one.
                    win::RemovePresParam(win::Control(dialog, Output), win::PresParam::Foreground);
                }
            }
            return 0;
        case win::Msg::Char:
            // Either Enter key sends the text, which is read before the field is cleared.
            // Returning 0 marks the key as handled; other keys get 1.
            if (m.p1 == Typing && (m.p2 == win::KeyReturn || m.p2 == win::KeyEnter)) {
                win::SetItemText(dialog, Output, "sent: " + win::ItemText(dialog, Typing));
                win::MleClear(dialog, Typing);
                return 0;
            }
            return 1;
        case win::Msg::InitMenu:
            // The tick is refreshed from the control each time the Edit menu opens, so toggling
            // the wrap need not update the menu.
            if (m.p1 == EditMenu)
                win::CheckMenuItem(win::FrameOf(dialog), WrapItem, win::MleWrap(dialog, Typing));
            return 0;
        case win::Msg::Close:
            // Only ends the message loop. The frame stays until main destroys it, as workers may
            // still be using it.
            win::PostQuit(0);
            return 0;
        default:
            return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    win::Initialize(argc, argv);
    RegisterResources();
    const win::Hwnd frame =
        win::CreateFrame(win::Desktop, MainId, MainProc, "Automation demo",
                         win::FrameTitleBar | win::FrameSysMenu | win::FrameMenu | win::FrameAccelTable |
                             win::FrameSizeBorder | win::FrameMinButton,
                         nullptr);
    if (frame == win::NoWindow) return 1;
    win::ShowWindow(frame, true);
    const int code = win::RunMessageLoop();
    // Workers may still be blocked in a box or a window call that needs this thread, and the
    // message loop has ended. Joining them directly could wait forever, so their calls are served
    // until the last one is done.
    win::WaitServingWorkers([] { return workersRunning.load() == 0; });
    // Destroying the threads joins them, which is quick now that their work is over. The frame
    // goes last because the workers held its handle.
    workers.clear();
    win::DestroyWindow(frame);
    return code;
}

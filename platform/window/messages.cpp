// SPDX-License-Identifier: MIT
// Messages to dialog procedures, timers, modal runs and destruction.

#include <QTimer>

#include "platform/process/process.h"
#include "platform/window/internal.h"

namespace win {
namespace detail {

// Routes messages to dialog procedures on the GUI thread and carries dialogs through timers, modal
// runs and destruction. Deliver resolves a frame to its client and a control to its parent, then
// calls that dialog's procedure with the dialog's own handle, or returns 1 when none can take the
// message. ProcessDialog waits on a shared ModalState that DismissDialog or DestroyRecord
// finishes. Destruction sends Destroy before unregistering, since Deliver works by handle lookup.
std::intptr_t Deliver(Hwnd w, const Message& m) {
    WindowPtr rec = Find(w);
    if (!rec || !rec->widget) return 1;
    if (rec->kind == WindowKind::Frame)
        rec = Find(rec->client);
    else if (rec->kind == WindowKind::Control)
        rec = Find(rec->parent);
    if (!rec || rec->kind != WindowKind::Dialog || !rec->proc) return 1;
    // A window on its way out hears nothing but its Destroy message.
    if (rec->destroying && m.msg != Msg::Destroy) return 1;
    const DialogProc proc = rec->proc;  // the procedure may destroy its window
    return proc(rec->hwnd, m);
}

// Until initDone a size is only recorded and nothing is sent. Afterwards a resize sends
// PositionChanged and then Size, each with the old and new packed size; a pure move sends
// PositionChanged with the same size twice.
void NoteGeometry(const WindowPtr& dialog, bool moved) {
    if (!dialog->widget || dialog->destroying) return;
    const QSize now = dialog->widget->size();
    if (!dialog->initDone) {
        dialog->lastSize = now;
        return;
    }
    if (now != dialog->lastSize) {
        const std::intptr_t before = PackSize(dialog->lastSize.width(), dialog->lastSize.height());
        const std::intptr_t after = PackSize(now.width(), now.height());
        // Stored before delivering, so that a procedure which triggers this function again does
        // not get the same change reported twice.
        dialog->lastSize = now;
        Deliver(dialog->hwnd, {Msg::PositionChanged, before, after});
        Deliver(dialog->hwnd, {Msg::Size, before, after});
    } else if (moved) {
        const std::intptr_t size = PackSize(now.width(), now.height());
        Deliver(dialog->hwnd, {Msg::PositionChanged, size, size});
    }
}

namespace {

// The flag goes up first so that Deliver lets only Destroy through; the handles are dropped
// afterwards, so the procedure can still look up its window and controls.
void DestroyDialog(const WindowPtr& d) {
    d->destroying = true;
    Deliver(d->hwnd, {Msg::Destroy});
    for (auto& [id, timer] : d->timers) delete timer.data();
    d->timers.clear();
    for (Hwnd c : d->children) {
        DropPopupMenusOf(c);
        Unregister(c);
    }
    DropPopupMenusOf(d->hwnd);
    if (d->modal) FinishModal(d->modal, 2);
    Unregister(d->hwnd);
    // Deliver runs a copy of the procedure, so clearing it here does not cut short one that asked
    // for its own destruction.
    d->proc = nullptr;
}

}  // namespace

void DestroyRecord(const WindowPtr& w) {
    if (!w || w->destroying) return;
    if (w->kind == WindowKind::Control) {
        w->destroying = true;
        Unregister(w->hwnd);
        if (const WindowPtr d = Find(w->parent)) std::erase(d->children, w->hwnd);
        if (w->widget) w->widget->deleteLater();
        return;
    }
    // Windows it owns go first, as their owner's destruction takes them along.
    for (const WindowPtr& other : AllWindows()) {
        // The loop walks a snapshot, so the recursion may unregister windows meanwhile. The client
        // is skipped because it goes together with its frame below.
        if (other->owner == w->hwnd && other->hwnd != w->client &&
            (other->kind == WindowKind::Frame || other->kind == WindowKind::Dialog)) {
            DestroyRecord(other);
        }
    }
    if (w->kind == WindowKind::Frame) {
        w->destroying = true;
        if (const WindowPtr client = Find(w->client)) DestroyDialog(client);
        if (w->frameFlags & FrameTaskList) switchlist::RemoveEntry(w->hwnd);
        if (w->modal) FinishModal(w->modal, 2);
        Unregister(w->hwnd);
    } else if (w->kind == WindowKind::Dialog) {
        DestroyDialog(w);
    } else {  // message box, file dialog: ends without an answer
        w->destroying = true;
        if (w->modal) FinishModal(w->modal, w->kind == WindowKind::MessageBox ? BoxResultError : 2);
        Unregister(w->hwnd);
    }
    if (QWidget* widget = w->widget) {
        widget->hide();
        // Deferred, as an event handler of this very widget may still be on the stack.
        widget->deleteLater();
    }
}

}  // namespace detail

using namespace detail;

void SendMsg(Hwnd w, const Message& m) {
    OnGuiVoid([&] { Deliver(w, m); });
}

// The message is copied because delivery may come after this call has returned.
void PostMsg(Hwnd w, const Message& m) {
    PostToGui([w, m] { Deliver(w, m); });
}

void SendCommand(Hwnd w, int commandId, CommandSource src) {
    SendMsg(w, {Msg::Command, commandId, static_cast<std::intptr_t>(src)});
}

void PostCommand(Hwnd w, int commandId, CommandSource src) {
    PostMsg(w, {Msg::Command, commandId, static_cast<std::intptr_t>(src)});
}

void PostClose(Hwnd w) { PostMsg(w, {Msg::Close}); }

// Each id has one timer per dialog: starting id 5 at 1000 ms and again at 250 ms leaves a single
// timer at 250. Negative periods count as 0, which fires on each pass of the event loop.
void StartTimer(Hwnd dialog, int timerId, int periodMs) {
    OnGuiVoid([=] {
        const WindowPtr d = DialogFor(dialog);
        if (!d || d->kind != WindowKind::Dialog || d->destroying) return;
        QPointer<QTimer>& timer = d->timers[timerId];
        if (!timer) {
            timer = new QTimer(d->widget);
            // The handle is captured, not the record, so the connection does not keep the record
            // alive.
            const Hwnd h = d->hwnd;
            QObject::connect(timer, &QTimer::timeout, timer, [h, timerId] {
                Deliver(h, {Msg::Timer, timerId});
            });
        }
        timer->start(std::max(0, periodMs));
    });
}

void StopTimer(Hwnd dialog, int timerId) {
    OnGuiVoid([=] {
        const WindowPtr d = DialogFor(dialog);
        if (!d) return;
        auto it = d->timers.find(timerId);
        // The stopped timer stays in the map with its connection, ready for the next StartTimer.
        if (it != d->timers.end() && it->second) it->second->stop();
    });
}

void SubclassControl(Hwnd dialog, int id) {
    OnGuiVoid([=] {
        const WindowPtr c = ControlRecord(dialog, id);
        if (!c || c->subclassed) return;
        c->subclassed = true;
        WatchSubclassed(c);
    });
}

void DestroyWindow(Hwnd w) {
    OnGuiVoid([w] { DestroyRecord(Find(w)); });
}

namespace {

// Modal runs belong to the top-level window: a frame's client runs its frame.
WindowPtr ModalOwner(Hwnd w) {
    WindowPtr rec = Live(w);
    if (rec && rec->kind == WindowKind::Dialog && rec->parent != NoWindow) rec = Live(rec->parent);
    if (rec && (rec->kind == WindowKind::Dialog || rec->kind == WindowKind::Frame)) return rec;
    return nullptr;
}

}  // namespace

// Returns the result of the dismissal, or 2 when there is no window to run. The shared state
// outlives a window destroyed during the wait.
int ProcessDialog(Hwnd dialog) {
    std::shared_ptr<ModalState> state;
    OnGuiVoid([&] {
        const WindowPtr rec = ModalOwner(dialog);
        if (!rec || rec->destroying) return;
        if (!rec->modal) rec->modal = std::make_shared<ModalState>();
        state = rec->modal;
        {
            std::lock_guard lock(CoreMutex());
            if (state->done) return;  // dismissed before the loop started
        }
        QWidget* top = rec->widget;
        // Modal to its owner: Qt takes a modality change only while hidden.
        if (top->parentWidget() && top->windowModality() == Qt::NonModal) {
            const bool visible = top->isVisible();
            if (visible) top->hide();
            top->setWindowModality(Qt::WindowModal);
        }
        top->show();
    });
    if (!state) return 2;
    WaitModal(state);
    int result = 2;
    {
        std::lock_guard lock(CoreMutex());
        if (state->done) result = state->result;
    }
    // A later run of the same dialog starts afresh.
    OnGuiVoid([&] {
        // A finished state left in place would make the next run return at once with the old
        // result.
        if (const WindowPtr rec = ModalOwner(dialog); rec && rec->modal == state) {
            std::lock_guard lock(CoreMutex());
            if (state->done) rec->modal = std::make_shared<ModalState>();
        }
    });
    return result;
}

// Hides the window without destroying it. The state is created if need be, so an early dismissal
// is remembered: DismissDialog(h, 1) before ProcessDialog(h) makes the latter return 1 without
// showing the window.
void DismissDialog(Hwnd dialog, int result) {
    OnGuiVoid([=] {
        const WindowPtr rec = ModalOwner(dialog);
        if (!rec) return;
        rec->widget->hide();
        if (!rec->modal) rec->modal = std::make_shared<ModalState>();
        FinishModal(rec->modal, result);
    });
}

}  // namespace win

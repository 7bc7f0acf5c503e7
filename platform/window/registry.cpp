// SPDX-License-Identifier: MIT
// Window handles: a number per window, never reused, looked up from any thread.

#include <QVariant>

#include "platform/window/internal.h"

namespace win {
namespace detail {
namespace {

// Maps window handles to shared records and answers questions about how windows relate. Register
// hands out the number and Unregister ends its validity; in between, Find works from any thread
// under one mutex. Live also demands a widget, DialogFor turns a frame into its client, and
// ControlRecord searches that dialog's children by id. The mutex guards the map and the counter,
// not the fields of a record, so many of the public queries read those on the GUI thread.
constexpr const char* HwndProperty = "win.hwnd";

struct Registry {
    std::mutex mutex;
    std::map<Hwnd, WindowPtr> windows;  // ordered by Hwnd = creation order
    Hwnd next = Desktop + 1;
};
Registry& TheRegistry() {
    static Registry* registry = new Registry;  // outlives every worker thread
    return *registry;
}

}  // namespace

// The handle is written into the record before the map holds it, so whoever finds the record also
// sees its number.
Hwnd Register(const WindowPtr& w) {
    std::lock_guard lock(TheRegistry().mutex);
    w->hwnd = TheRegistry().next++;
    TheRegistry().windows.emplace(w->hwnd, w);
    return w->hwnd;
}

void Unregister(Hwnd h) {
    // Declared before the lock, hence destroyed after it: if this was the last reference, the
    // record's cleanup runs with the mutex free and may call the registry again.
    WindowPtr dropped;  // released outside the lock
    std::lock_guard lock(TheRegistry().mutex);
    auto it = TheRegistry().windows.find(h);
    if (it == TheRegistry().windows.end()) return;
    dropped = it->second;
    TheRegistry().windows.erase(it);
}

WindowPtr Find(Hwnd h) {
    std::lock_guard lock(TheRegistry().mutex);
    auto it = TheRegistry().windows.find(h);
    return it == TheRegistry().windows.end() ? nullptr : it->second;
}

// A snapshot in creation order. It keeps its records alive, but some may be unregistered by the
// time the caller reaches them.
std::vector<WindowPtr> AllWindows() {
    std::lock_guard lock(TheRegistry().mutex);
    std::vector<WindowPtr> all;
    all.reserve(TheRegistry().windows.size());
    for (const auto& [h, w] : TheRegistry().windows) all.push_back(w);
    return all;
}

void TagWidget(QWidget* widget, Hwnd h) {
    widget->setProperty(HwndProperty, QVariant::fromValue<quint32>(h));
}

// Climbs to the nearest tagged ancestor, so an untagged inner widget resolves to the window around
// it. The search ends at the first tag, even if that handle is no longer registered, and then
// gives null.
WindowPtr RecordOfWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(HwndProperty);
        if (v.isValid()) return Find(v.value<quint32>());
    }
    return nullptr;
}

WindowPtr Live(Hwnd h) {
    WindowPtr w = Find(h);
    // A window being destroyed stays readable: its Destroy handling saves
    // positions and colours.
    if (!w || !w->widget) return nullptr;
    return w;
}

// Kinds other than Frame come back unchanged, controls included, so callers that need a real
// dialog check the kind, as StartTimer does.
WindowPtr DialogFor(Hwnd h) {
    WindowPtr w = Live(h);
    if (w && w->kind == WindowKind::Frame) return Live(w->client);
    return w;
}

WindowPtr ControlRecord(Hwnd dialog, int id) {
    const WindowPtr d = DialogFor(dialog);
    if (!d) return nullptr;
    // With duplicate ids the first live child in list order wins.
    for (Hwnd c : d->children) {
        WindowPtr rec = Live(c);
        if (rec && rec->id == id) return rec;
    }
    return nullptr;
}

}  // namespace detail

using namespace detail;

bool IsWindow(Hwnd w) { return Find(w) != nullptr; }

Hwnd Owner(Hwnd w) {
    const WindowPtr rec = Find(w);
    return rec ? rec->owner : NoWindow;
}

int DialogId(Hwnd w) {
    const WindowPtr rec = Find(w);
    return rec ? rec->id : 0;
}

// An unknown handle also yields Control; IsWindow tells the two cases apart.
WindowKind KindOf(Hwnd w) {
    const WindowPtr rec = Find(w);
    return rec ? rec->kind : WindowKind::Control;
}

Hwnd ClientOf(Hwnd frame) {
    return OnGui<Hwnd>([frame]() -> Hwnd {
        const WindowPtr rec = Live(frame);
        if (!rec) return NoWindow;
        if (rec->kind == WindowKind::Frame) return rec->client;
        if (rec->kind == WindowKind::Dialog && rec->parent != NoWindow) return rec->parent;
        return NoWindow;
    });
}

// Works in both directions, like ClientOf: a client gives its frame and a frame its client. Unlike
// ClientOf it needs only a registered handle, not a widget.
Hwnd FrameOf(Hwnd dialog) {
    const WindowPtr rec = Find(dialog);
    if (!rec) return NoWindow;
    if (rec->kind == WindowKind::Dialog) return rec->parent;
    if (rec->kind == WindowKind::Frame) return OnGui<Hwnd>([rec] { return rec->client; });
    return NoWindow;
}

bool IsFrameClient(Hwnd dialog) {
    const WindowPtr rec = Find(dialog);
    return rec && rec->kind == WindowKind::Dialog && rec->parent != NoWindow;
}

std::vector<Hwnd> TopLevelWindows() {
    std::vector<Hwnd> result;
    for (const WindowPtr& w : AllWindows()) {
        if (w->kind == WindowKind::Control) continue;
        if (w->kind == WindowKind::Dialog && w->parent != NoWindow) continue;  // a frame's client
        result.push_back(w->hwnd);
    }
    return result;
}

std::vector<Hwnd> Children(Hwnd dialog) {
    return OnGui<std::vector<Hwnd>>([dialog] {
        const WindowPtr d = DialogFor(dialog);
        return d ? d->children : std::vector<Hwnd>{};
    });
}

Hwnd Control(Hwnd dialog, int controlId) {
    return OnGui<Hwnd>([=] {
        const WindowPtr c = ControlRecord(dialog, controlId);
        return c ? c->hwnd : NoWindow;
    });
}

void* WindowWord(Hwnd dialog) {
    return OnGui<void*>([dialog]() -> void* {
        const WindowPtr d = DialogFor(dialog);
        return d ? d->windowWord : nullptr;
    });
}

// Only the pointer is stored. A frame and its client share one word, as both resolve to the
// client's record.
void SetWindowWord(Hwnd dialog, void* block) {
    OnGuiVoid([=] {
        if (const WindowPtr d = DialogFor(dialog)) d->windowWord = block;
    });
}

std::vector<std::string> TitleHistory(Hwnd frame) {
    return OnGui<std::vector<std::string>>([frame] {
        // Find rather than Live, so the titles stay readable without a widget for as long as the
        // handle is registered.
        const WindowPtr w = Find(frame);
        return w ? std::vector<std::string>(w->titleHistory.begin(), w->titleHistory.end())
                 : std::vector<std::string>{};
    });
}

}  // namespace win

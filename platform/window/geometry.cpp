// SPDX-License-Identifier: MIT
// Positions and sizes in the programs' own coordinates: origin at the
// bottom-left of the screen (of the dialog for controls), y growing upwards.
// A frame's rectangle is its window without the window manager's decoration,
// so that a saved position comes back exactly; the border is 0.

#include <QGuiApplication>
#include <QIcon>
#include <QMenuBar>
#include <QScreen>
#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/window/internal.h"
#include "platform/window/widgets.h"

namespace win {
namespace detail {
namespace {

// Coordinates are computed in 64 bits and brought back into int's range, so
// that no stored or passed value can overflow.
int Saturated(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// Qt adds sizes to positions in int: positions handed to it stay within this
// distance of the origin (far beyond any screen) and sizes within Qt's own
// widget size limit.
constexpr std::int64_t QtCoordinateLimit = QWIDGETSIZE_MAX;

int QtCoordinate(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, -QtCoordinateLimit, QtCoordinateLimit));
}

// The Qt y of a rectangle at bottom-left y with height cy, in an area height high.
int FlippedY(int height, int y, int cy) {
    // The same formula converts both ways, as flipping twice gives the first value back. With
    // height 768, y 100 and cy 200 the Qt y is 768 - 300 = 468, and 768 - (468 + 200) is 100
    // again.
    return QtCoordinate(std::int64_t{height} - (std::int64_t{y} + std::int64_t{cy}));
}

// Without a primary screen a 1024 by 768 area stands in, so callers need no check for null.
QRect ScreenRect() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// GUI thread only.
std::map<int, std::string>& Icons() {
    // Allocated on first use and not freed, so the map has no destructor to run at process exit.
    static auto* icons = new std::map<int, std::string>;
    return *icons;
}

// Decides which height a y is flipped against: the screen's for these windows, the parent widget's
// for the rest. A dialog with a parent is a frame's client and counts as a child.
bool IsTopLevel(const WindowPtr& w) {
    return w->kind == WindowKind::Frame || w->kind == WindowKind::MessageBox ||
           w->kind == WindowKind::FileDialog || (w->kind == WindowKind::Dialog && w->parent == NoWindow);
}

}  // namespace

// Qt keeps a child's distance from the top when its dialog changes height, so each child is moved
// by the difference to keep its distance from the bottom. If the height goes from 300 to 340, a
// control 20 high at Qt y 250 moves to 290 and stays 30 above the bottom. The first call only
// records the height.
void SyncChildren(const WindowPtr& dialog) {
    if (!dialog->widget || dialog->kind != WindowKind::Dialog) return;
    const int height = dialog->widget->height();
    if (dialog->layoutHeight < 0) dialog->layoutHeight = height;
    const int shift = height - dialog->layoutHeight;
    if (shift == 0) return;
    // Stored before the children move, so that another call at this height finds no shift and
    // cannot move them twice.
    dialog->layoutHeight = height;
    for (Hwnd c : dialog->children) {
        const WindowPtr child = Find(c);
        if (child && child->widget) child->widget->move(child->widget->x(), child->widget->y() + shift);
    }
}

// Looks up with find, since operator[] would add an empty entry for an unknown id.
std::string IconPath(int iconId) {
    auto it = Icons().find(iconId);
    return it == Icons().end() ? std::string() : it->second;
}

}  // namespace detail

using namespace detail;

int ScreenWidth() {
    return OnGui<int>([] { return ScreenRect().width(); });
}

int ScreenHeight() {
    return OnGui<int>([] { return ScreenRect().height(); });
}

int MenuBarHeight() {
    return OnGui<int>([] {
        // Measured once on a throwaway bar, with one menu in it so that there is an item to
        // measure, then reused for later calls.
        static int height = [] {
            QMenuBar bar;
            bar.addMenu(QStringLiteral("File"));
            return bar.sizeHint().height();
        }();
        return height;
    });
}

// Six tenths of the screen each way, a tenth in from the left and from the top. On a 1000 by 800
// screen that is 600 by 480 at x 100, y 800 - 80 - 480 = 240.
Rect ProposedWindowPosition() {
    return OnGui<Rect>([] {
        const QRect s = ScreenRect();
        const int cx = Saturated(std::int64_t{s.width()} * 6 / 10);
        const int cy = Saturated(std::int64_t{s.height()} * 6 / 10);
        return Rect{s.width() / 10, Saturated(std::int64_t{s.height()} - s.height() / 10 - cy), cx, cy};
    });
}

Rect WindowPos(Hwnd w) {
    return OnGui<Rect>([w]() -> Rect {
        const WindowPtr rec = Live(w);
        if (!rec) return {};
        const QRect g = rec->widget->geometry();
        if (IsTopLevel(rec))
            return {g.x(), FlippedY(ScreenRect().height(), g.y(), g.height()), g.width(), g.height()};
        const WindowPtr parent = Find(rec->parent);
        // The child's Qt y must first match the parent's present height, or the flipped y would be
        // off by any height change not yet applied.
        if (parent) SyncChildren(parent);
        const QWidget* p = rec->widget->parentWidget();
        const int parentHeight = p ? p->height() : 0;
        return {g.x(), FlippedY(parentHeight, g.y(), g.height()), g.width(), g.height()};
    });
}

void SetWindowPos(Hwnd w, const Rect& r) {
    OnGuiVoid([w, r] {
        const WindowPtr rec = Live(w);
        if (!rec) return;
        // A negative size becomes 0. The flips below use this limited cy rather than r.cy, so the
        // bottom edge still lands on r.y.
        const int cx = static_cast<int>(std::clamp<std::int64_t>(r.cx, 0, QtCoordinateLimit));
        const int cy = static_cast<int>(std::clamp<std::int64_t>(r.cy, 0, QtCoordinateLimit));
        const int x = QtCoordinate(r.x);
        QWidget* widget = rec->widget;
        if (rec->kind == WindowKind::Frame) {
            // Must come before setGeometry, which Qt holds within the widget's minimum and maximum
            // size: an earlier fixed size would otherwise win over the new one.
            if (!(rec->frameFlags & FrameSizeBorder)) widget->setFixedSize(cx, cy);
            widget->setGeometry(x, FlippedY(ScreenRect().height(), r.y, cy), cx, cy);
            LayoutFrame(rec);
            return;
        }
        if (IsTopLevel(rec)) {
            widget->setGeometry(x, FlippedY(ScreenRect().height(), r.y, cy), cx, cy);
            SyncChildren(rec);
            if (!widget->isVisible()) NoteGeometry(rec, true);  // a visible one hears it from Qt
            return;
        }
        if (rec->kind == WindowKind::Dialog) return;  // a frame's client always fills its frame
        // Applies a pending height change before the control is placed. Done later, the shift
        // would also move the control from its new, already correct position.
        if (const WindowPtr parent = Find(rec->parent)) SyncChildren(parent);
        const QWidget* p = widget->parentWidget();
        const int parentHeight = p ? p->height() : 0;
        widget->setGeometry(x, FlippedY(parentHeight, r.y, cy), cx, cy);
    });
}

// The size is cut to the screen first, so the upper limit for the position cannot fall below 0, as
// std::clamp requires. On a screen 1000 wide, x 900 with cx 300 becomes x 700.
Rect FitOnScreen(const Rect& r) {
    return OnGui<Rect>([r] {
        const QRect s = ScreenRect();
        const std::int64_t screenCx = s.width(), screenCy = s.height();
        const std::int64_t cx = std::clamp<std::int64_t>(r.cx, 0, screenCx);
        const std::int64_t cy = std::clamp<std::int64_t>(r.cy, 0, screenCy);
        return Rect{Saturated(std::clamp<std::int64_t>(r.x, 0, screenCx - cx)),
                    Saturated(std::clamp<std::int64_t>(r.y, 0, screenCy - cy)), Saturated(cx), Saturated(cy)};
    });
}

void MoveWindow(Hwnd w, int x, int y) {
    // Runs as one piece of work on the GUI thread, where the nested calls execute directly, so no
    // other queued task comes between reading and writing the position.
    OnGuiVoid([=] {
        Rect r = WindowPos(w);
        r.x = x;
        r.y = y;
        SetWindowPos(w, r);
    });
}

// Only the size is meaningful; the position is 0, 0. A client of 600 by 400 under a menu bar 25
// high needs 600 by 425, and without a live frame or menu bar the client size comes back
// unchanged.
Rect FrameRectForClient(Hwnd frame, int clientCx, int clientCy) {
    return OnGui<Rect>([=] {
        int menuHeight = 0;
        if (const WindowPtr rec = Live(frame); rec && rec->menuBar)
            menuHeight = rec->menuBar->sizeHint().height();
        return Rect{0, 0, clientCx, clientCy + menuHeight};
    });
}

Rect FrameBorderSize(Hwnd) { return Rect{0, 0, 0, 0}; }

void ShowWindow(Hwnd w, bool show) {
    OnGuiVoid([=] {
        const WindowPtr rec = Live(w);
        if (!rec) return;
        rec->widget->setVisible(show);
        if (show && rec->kind == WindowKind::Frame) LayoutFrame(rec);
    });
}

bool IsVisible(Hwnd w) {
    return OnGui<bool>([w] {
        const WindowPtr rec = Live(w);
        return rec && rec->widget->isVisible();
    });
}

void RaiseWindow(Hwnd w) {
    OnGuiVoid([w] {
        const WindowPtr rec = Live(w);
        // A hidden window is left hidden, unlike in ActivateWindow. For a control, the window that
        // contains it is raised.
        if (!rec || !rec->widget->window()->isVisible()) return;
        rec->widget->window()->raise();
    });
}

void ActivateWindow(Hwnd w) {
    OnGuiVoid([w] {
        const WindowPtr rec = Live(w);
        if (!rec) return;
        QWidget* top = rec->widget->window();
        top->show();
        top->raise();
        top->activateWindow();
    });
}

namespace {

// Taking change by reference is sound because OnGuiVoid returns only once the work has run or can
// no longer run.
void ChangeState(Hwnd w, const std::function<Qt::WindowStates(Qt::WindowStates)>& change) {
    OnGuiVoid([&] {
        const WindowPtr rec = Live(w);
        if (!rec) return;
        QWidget* top = rec->widget->window();
        top->setWindowState(change(top->windowState()));
    });
}

}  // namespace

void MinimizeWindow(Hwnd w) {
    ChangeState(w, [](Qt::WindowStates s) { return s | Qt::WindowMinimized; });
}

void RestoreWindow(Hwnd w) {
    ChangeState(w, [](Qt::WindowStates s) {
        // Undoes one step at a time: a maximized window that was minimized comes back maximized,
        // and a second call makes it normal.
        if (s & Qt::WindowMinimized) return s & ~Qt::WindowMinimized;
        return s & ~(Qt::WindowMaximized | Qt::WindowFullScreen);
    });
}

void MaximizeWindow(Hwnd w) {
    ChangeState(w, [](Qt::WindowStates s) { return (s & ~Qt::WindowMinimized) | Qt::WindowMaximized; });
}

bool IsMinimized(Hwnd w) {
    return OnGui<bool>([w] {
        const WindowPtr rec = Live(w);
        return rec && (rec->widget->window()->windowState() & Qt::WindowMinimized);
    });
}

bool IsActiveWindow(Hwnd w) {
    return OnGui<bool>([w] {
        const WindowPtr rec = Live(w);
        return rec && rec->widget->window()->isActiveWindow();
    });
}

// Calls are not counted: one call with false ends the wait pointer however many set it. Child
// widgets with a cursor of their own keep it.
void SetWaitPointer(Hwnd w, bool busy) {
    OnGuiVoid([=] {
        const WindowPtr rec = Live(w);
        if (!rec) return;
        QWidget* window = rec->widget->window();
        if (busy) {
            window->setCursor(Qt::WaitCursor);
        } else {
            window->unsetCursor();
        }
    });
}

void RegisterIcon(int iconId, const std::string& imagePath) {
    // Registering an id again replaces its path; windows that already have the icon keep it until
    // SetIcon is called again.
    OnGuiVoid([=] { Icons()[iconId] = imagePath; });
}

void SetIcon(Hwnd w, int iconId) {
    OnGuiVoid([=] {
        const WindowPtr rec = Live(w);
        if (!rec) return;
        QIcon icon;
        // Id 0 or an unregistered id leaves the icon null, which selects the application's icon
        // below.
        if (auto it = Icons().find(iconId); iconId != 0 && it != Icons().end())
            icon = QIcon(Latin1(it->second));
        if (icon.isNull()) icon = QGuiApplication::windowIcon();
        rec->widget->window()->setWindowIcon(icon);
    });
}

}  // namespace win

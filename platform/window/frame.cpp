// SPDX-License-Identifier: MIT
// Frames: a top-level window with title bar, optional menu bar and
// accelerators, and a dialog as its client filling the rest.

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QWindowStateChangeEvent>

#include "platform/process/process.h"
#include "platform/window/internal.h"
#include "platform/window/widgets.h"

namespace win {
namespace detail {
namespace {

// Builds a top-level window around a client dialog and keeps the two in step. CreateFrame
// registers the frame, creates its widget and menu, lets BuildDialog make the client, sizes the
// window to fit and only then sends InitDialog to the client. From then on Qt's events lead the
// way: a resize runs LayoutFrame, a move is noted for the client, and closing, minimizing and
// restoring become messages to the frame's handle. Widgets know their record only by handle, and
// the resize and move handlers do nothing when it is not found.
constexpr std::size_t TitleHistoryLimit = 500;

Qt::WindowFlags QtFrameFlags(std::uint32_t flags) {
    // CustomizeWindowHint switches off the platform's default decorations, so only those named by
    // the flags are asked for.
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint;
    if (flags & FrameTitleBar) {
        f |= Qt::WindowTitleHint;
    } else {
        f |= Qt::FramelessWindowHint;
    }
    if (flags & FrameSysMenu) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (flags & FrameMinButton) f |= Qt::WindowMinimizeButtonHint;
    if (flags & FrameMaxButton) f |= Qt::WindowMaximizeButtonHint;
    return f;
}

void BuildMenuBar(QMenuBar* bar, const std::vector<MenuItem>& items, const WindowPtr& frame) {
    const Hwnd h = frame->hwnd;
    // Like PostCommandFrom, a menu choice is posted with the modifiers held at that moment, and
    // captures the handle instead of the record.
    const auto choose = [h](int id) {
        const std::uint32_t mods = KeyState();
        PostToGui([h, id, mods] {
            ScopedKeyState keys(mods);
            Deliver(h, {Msg::Command, id, static_cast<std::intptr_t>(CommandSource::Menu)});
        });
    };
    // InitMenu is delivered at once, unlike a choice.
    const auto open = [h](int id) { Deliver(h, {Msg::InitMenu, id}); };
    FillMenuBar(bar, items, frame->menus, choose, open);
}

}  // namespace

void LayoutFrame(const WindowPtr& frame) {
    if (!frame->widget) return;
    QWidget* f = frame->widget;
    int menuHeight = 0;
    if (frame->menuBar) {
        menuHeight = frame->menuBar->sizeHint().height();
        frame->menuBar->setGeometry(0, 0, f->width(), menuHeight);
    }
    // While CreateFrame is still building, no client is set and only the menu bar is placed.
    const WindowPtr client = Find(frame->client);
    if (!client || !client->widget) return;
    // A frame 20 high with a menu bar of 24 gives the client height 0, not -4.
    client->widget->setGeometry(0, menuHeight, f->width(), std::max(0, f->height() - menuHeight));
    // Called directly, since Qt sends no immediate resize event to a hidden widget or for an
    // unchanged size.
    SyncChildren(client);
    NoteGeometry(client, false);
}

void SetTitleText(const WindowPtr& w, const std::string& text) {
    w->rawText = text;
    if (w->widget) w->widget->setWindowTitle(Latin1(text));
    // Only changes are recorded: A, A, B, A is stored as A, B, A. Beyond 500 the oldest goes.
    if (w->titleHistory.empty() || w->titleHistory.back() != text) {
        w->titleHistory.push_back(text);
        while (w->titleHistory.size() > TitleHistoryLimit) w->titleHistory.pop_front();
    }
    // A title set during teardown does not touch the switch list.
    if (w->kind == WindowKind::Frame && (w->frameFlags & FrameTaskList) && !w->destroying) {
        switchlist::SetEntry(w->hwnd, text);
    }
}

void FrameWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (const WindowPtr rec = Find(hwnd)) LayoutFrame(rec);
}

void FrameWidget::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    const WindowPtr rec = Find(hwnd);
    if (!rec) return;
    if (const WindowPtr client = Find(rec->client)) NoteGeometry(client, true);
}

void FrameWidget::closeEvent(QCloseEvent* e) {
    e->ignore();  // the client's procedure decides
    Deliver(hwnd, {Msg::Close});
}

void FrameWidget::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(e)->oldState();
    const Qt::WindowStates now = windowState();
    // Old and new state are compared, so going from normal to maximized sends nothing.
    if (!(before & Qt::WindowMinimized) && (now & Qt::WindowMinimized)) {
        Deliver(hwnd, {Msg::Minimize});
    } else if ((before & Qt::WindowMinimized) && !(now & Qt::WindowMinimized)) {
        Deliver(hwnd, {Msg::Restore});
    }
}

}  // namespace detail

using namespace detail;

Hwnd CreateFrame(Hwnd owner, int dialogId, DialogProc proc, const std::string& title,
                 std::uint32_t frameFlags, void* createParams) {
    return OnGui<Hwnd>([&]() -> Hwnd {
        // One id selects the dialog, menu and accelerator templates; only a missing dialog ends
        // the call.
        const DialogTemplate* t = FindDialogTemplate(dialogId);
        if (!t) return NoWindow;
        auto frame = std::make_shared<Window>();
        frame->kind = WindowKind::Frame;
        frame->id = dialogId;
        frame->owner = owner == Desktop ? NoWindow : owner;
        frame->frameFlags = frameFlags;
        frame->modal = std::make_shared<ModalState>();
        Register(frame);

        QWidget* ownerWidget = nullptr;
        if (const WindowPtr o = Live(frame->owner)) ownerWidget = o->widget->window();
        auto* widget = new FrameWidget(ownerWidget, QtFrameFlags(frameFlags));
        widget->hwnd = frame->hwnd;
        frame->widget = widget;
        TagWidget(widget, frame->hwnd);
        widget->setWindowIcon(QApplication::windowIcon());
        const Hwnd h = frame->hwnd;
        QObject::connect(widget, &QObject::destroyed, [h] {
            if (const WindowPtr gone = Find(h)) {
                if (gone->modal) FinishModal(gone->modal, 2);
                Unregister(h);
            }
        });

        if (frameFlags & FrameMenu) {
            if (const MenuTemplate* menu = FindMenuTemplate(dialogId)) {
                frame->menuBar = new QMenuBar(widget);
                BuildMenuBar(frame->menuBar, menu->items, frame);
            }
        }
        if (frameFlags & FrameAccelTable) {
            if (const AccelTemplate* accel = FindAccelTable(dialogId)) frame->accels = accel->entries;
        }
        SetTitleText(frame, title);

        const WindowPtr client = BuildDialog(*t, frame->hwnd, frame, proc);
        frame->client = client->hwnd;
        client->windowWord = createParams;
        const Rect outer = FrameRectForClient(frame->hwnd, client->widget->width(), client->widget->height());
        const Rect proposed = ProposedWindowPosition();
        // Positions count from the bottom of the screen: with a screen height of 1080, y 100 and
        // cy 400, the Qt top is 1080 - 500 = 580.
        widget->setGeometry(proposed.x, ScreenHeight() - (proposed.y + outer.cy), outer.cx, outer.cy);
        if (!(frameFlags & FrameSizeBorder)) widget->setFixedSize(outer.cx, outer.cy);
        LayoutFrame(frame);

        // The size the client had when its procedure first saw it: a frame
        // sized during InitDialog reports the change as Size right after it.
        const QSize atInit = client->widget->size();
        Deliver(client->hwnd, {Msg::InitDialog, 0, reinterpret_cast<std::intptr_t>(createParams)});
        client->initDone = true;
        // The procedure has run and may have destroyed the window, so the widget is tested again.
        if (client->widget) {
            client->lastSize = atInit;
            NoteGeometry(client, false);
        }
        return frame->hwnd;
    });
}

}  // namespace win

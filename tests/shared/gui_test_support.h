// SPDX-License-Identifier: MIT
#pragma once
// Window tests: the window layer on the offscreen platform, started once per
// test program on the thread that runs the tests (the GUI thread).

#include <QApplication>
#include <QEventLoop>
#include <QVariant>
#include <QWidget>
#include <atomic>
#include <string>
#include <thread>

#include "platform/window/automation.h"
#include "platform/window/window.h"

inline win::ControlTemplate MakeControl(int id, win::ControlKind kind, int x, int y, int cx, int cy,
                                        std::string text = {}, std::uint32_t style = win::None) {
    return win::MakeControl(kind, id, x, y, cx, cy, std::move(text), style);
}

inline void EnsureWindowLayer() {
    static bool started = false;
    if (started) return;
    started = true;
    static int argc = 1;
    static char name[] = "shared_dialogs_test";
    static char* argv[] = {name, nullptr};
    win::Initialize(argc, argv);
}

// Lets queued GUI work (posted messages, resize events) run.
inline void ProcessPendingEvents() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Runs work on a thread of its own, as a worker does, while this (GUI)
// thread keeps handling events until the work is done.
template <class F>
void RunOnWorker(F work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
}

// The widget behind a window handle. The window layer tags each of its widgets
// with its handle in the property "win.hwnd"; tests use it only to give a
// control a constraint the layer has no call for (a minimum size).
inline QWidget* WidgetOf(win::Hwnd h) {
    for (QWidget* w : QApplication::allWidgets()) {
        const QVariant v = w->property("win.hwnd");
        if (v.isValid() && v.value<quint32>() == h) return w;
    }
    return nullptr;
}

// SPDX-License-Identifier: MIT
#pragma once
// Shared pieces of the window layer's tests: the application, an event pump
// that runs until a condition holds, and a dialog procedure that records.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/window/automation.h"
#include "platform/window/window.h"

namespace wintest {

inline void EnsureApp() {
    static int argc = 1;
    static char name[] = "window_test";
    static char* argv[] = {name, nullptr};
    win::Initialize(argc, argv);
}

// Processes events until done() holds; false when it never did within the
// limit (a guard against hanging, not a speed requirement).
inline bool ProcessUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Processes the events queued so far (posted commands and the like).
inline void Drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A dialog procedure that records every message (on the GUI thread) and can
// be given extra behaviour.
// The dialogs it served are destroyed with it, so that none calls it later.
struct Recorder {
    std::vector<win::Message> messages;
    std::function<std::intptr_t(win::Hwnd, const win::Message&)> extra;
    std::vector<win::Hwnd> served;

    Recorder() = default;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder() {
        extra = nullptr;
        for (win::Hwnd h : served) win::DestroyWindow(win::IsFrameClient(h) ? win::FrameOf(h) : h);
    }

    win::DialogProc Proc() {
        return [this](win::Hwnd h, const win::Message& m) -> std::intptr_t {
            messages.push_back(m);
            if (m.msg == win::Msg::InitDialog) served.push_back(h);
            return extra ? extra(h, m) : 1;
        };
    }
    int Count(win::Msg kind) const {
        int n = 0;
        for (const auto& m : messages) n += m.msg == kind ? 1 : 0;
        return n;
    }
    int Count(win::Msg kind, std::intptr_t p1) const {
        int n = 0;
        for (const auto& m : messages) n += (m.msg == kind && m.p1 == p1) ? 1 : 0;
        return n;
    }
    std::vector<win::Message> Of(win::Msg kind) const {
        std::vector<win::Message> found;
        for (const auto& m : messages)
            if (m.msg == kind) found.push_back(m);
        return found;
    }
};

// Every test starts with the application and ends with no windows left.
class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }
    void TearDown() override {
        for (win::Hwnd h : win::TopLevelWindows()) win::DestroyWindow(h);
        Drain();
    }
};

inline win::ControlTemplate Ctl(win::ControlKind kind, int id, int x, int y, int cx, int cy,
                                std::string text = {}, std::uint32_t style = win::None) {
    return win::MakeControl(kind, id, x, y, cx, cy, std::move(text), style);
}

inline win::MenuItem Item(int id, std::string text, std::uint32_t flags = win::MenuNone,
                          std::vector<win::MenuItem> submenu = {}) {
    win::MenuItem m;
    m.id = id;
    m.text = std::move(text);
    m.flags = flags;
    m.submenu = std::move(submenu);
    return m;
}

}  // namespace wintest

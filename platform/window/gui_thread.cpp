// SPDX-License-Identifier: MIT
// The application object, the message loop and the hand-off of work to the
// GUI thread. Work for the GUI thread goes through our own queue guarded by a
// std::mutex (so the hand-off is visible to ThreadSanitizer); Qt only carries
// a wake-up event per task.

#include <QApplication>
#include <QEvent>
#include <QEventLoop>

#include <atomic>
#include <thread>

#include "platform/window/internal.h"

namespace win {
namespace detail {
namespace {

struct Task {
    enum class State { Pending, Running, Done, Abandoned };
    std::function<void()> fn;
    State state = State::Pending;
};

struct Core {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::shared_ptr<Task>> queue;
    bool closed = true;  // no GUI thread until Initialize
};
// Never destroyed: worker threads may still call in while the process ends.
Core& TheCore() {
    static Core* core = new Core;
    return *core;
}

std::atomic<bool> guiThreadKnown{false};
std::atomic<std::thread::id> guiThread{};
std::atomic<QObject*> dispatcher{nullptr};

QEvent::Type WakeEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Runs one queued task per wake-up event, so that a task that opens a nested
// event loop does not hold up the ones behind it.
void RunNextTask() {
    std::shared_ptr<Task> task;
    std::function<void()> fn;
    {
        std::lock_guard lock(TheCore().mutex);
        auto& queue = TheCore().queue;
        while (!queue.empty()) {
            task = queue.front();
            queue.pop_front();
            if (task->state == Task::State::Pending) {
                task->state = Task::State::Running;
                fn = std::move(task->fn);
                break;
            }
            task.reset();
        }
    }
    if (!task) return;
    fn();
    {
        std::lock_guard lock(TheCore().mutex);
        task->state = Task::State::Done;
    }
    TheCore().cv.notify_all();
}

class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == WakeEventType()) {
            RunNextTask();
            return true;
        }
        return QObject::event(e);
    }
};

void Wake() {
    QObject* target = dispatcher.load();
    QCoreApplication::postEvent(target, new QEvent(WakeEventType()));
}

}  // namespace

std::mutex& CoreMutex() { return TheCore().mutex; }
std::condition_variable& CoreCv() { return TheCore().cv; }
bool GuiClosedLocked() { return TheCore().closed; }

void MarkGuiClosed() {
    {
        std::lock_guard lock(TheCore().mutex);
        TheCore().closed = true;
    }
    TheCore().cv.notify_all();
}

bool RunOnGui(const std::function<void()>& fn) {
    if (IsGuiThread()) {
        fn();
        return true;
    }
    auto task = std::make_shared<Task>();
    task->fn = fn;
    {
        std::lock_guard lock(TheCore().mutex);
        if (TheCore().closed || !dispatcher.load()) return false;
        TheCore().queue.push_back(task);
    }
    Wake();
    std::unique_lock lock(TheCore().mutex);
    TheCore().cv.wait(lock, [&] {
        return task->state == Task::State::Done || (TheCore().closed && task->state == Task::State::Pending);
    });
    if (task->state == Task::State::Done) return true;
    task->state = Task::State::Abandoned;  // the GUI thread will skip it
    return false;
}

void FinishModal(const std::shared_ptr<ModalState>& state, int result, std::optional<std::string> path) {
    QEventLoop* loop = nullptr;
    {
        std::lock_guard lock(TheCore().mutex);
        if (state->done) return;
        state->done = true;
        state->result = result;
        state->path = std::move(path);
        loop = state->loop;
    }
    TheCore().cv.notify_all();
    if (loop) loop->quit();
}

bool WaitModal(const std::shared_ptr<ModalState>& state) {
    if (IsGuiThread()) {
        {
            std::lock_guard lock(TheCore().mutex);
            if (state->done) return true;
        }
        QEventLoop loop;
        state->loop = &loop;
        loop.exec(QEventLoop::DialogExec);
        state->loop = nullptr;
        std::lock_guard lock(TheCore().mutex);
        return state->done;
    }
    std::unique_lock lock(TheCore().mutex);
    TheCore().cv.wait(lock, [&] { return state->done || TheCore().closed; });
    return state->done;
}

}  // namespace detail

void Initialize(int& argc, char** argv) {
    if (detail::dispatcher.load()) return;
    if (!QCoreApplication::instance()) {
        // Lives until the process ends: workers may still call in while it exits.
        new QApplication(argc, argv);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    detail::guiThread.store(std::this_thread::get_id());
    detail::guiThreadKnown.store(true);
    detail::dispatcher.store(new detail::Dispatcher);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { detail::MarkGuiClosed(); });
    {
        std::lock_guard lock(detail::TheCore().mutex);
        detail::TheCore().closed = false;
    }
    detail::InstallInputFilter();
    detail::StartAutomationFromEnvironment();
}

int RunMessageLoop() {
    {
        std::lock_guard lock(detail::TheCore().mutex);
        detail::TheCore().closed = false;
    }
    const int code = QCoreApplication::exec();
    detail::MarkGuiClosed();
    return code;
}

void PostQuit(int code) {
    // Queued like every other posted message, so that a quit posted before the
    // loop runs still ends it.
    PostToGui([code] { QCoreApplication::exit(code); });
}

bool IsGuiThread() {
    return detail::guiThreadKnown.load() && detail::guiThread.load() == std::this_thread::get_id();
}

void SendToGui(const std::function<void()>& fn) { detail::RunOnGui(fn); }

void PostToGui(std::function<void()> fn) {
    auto task = std::make_shared<detail::Task>();
    task->fn = std::move(fn);
    {
        std::lock_guard lock(detail::TheCore().mutex);
        if (!detail::dispatcher.load()) return;
        detail::TheCore().queue.push_back(task);
    }
    detail::Wake();
}

}  // namespace win

// SPDX-License-Identifier: MIT
// The application object, the message loop and the hand-off of work to the
// GUI thread. Work for the GUI thread goes through our own queue guarded by a
// std::mutex, so that the hand-off is visible to ThreadSanitizer; an eventfd
// watched by the GUI thread's event loop (nested loops included) wakes it.

#include <sys/eventfd.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/window/internal.h"

namespace win {
namespace detail {
namespace {

struct Task {
    enum class State { Pending, Running, Done, Abandoned };
    std::function<void()> fn;
    State state = State::Pending;
    bool waited = false;  // SendToGui from another thread: its caller waits for it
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
std::atomic<int> wakeFd{-1};  // eventfd the GUI thread watches; -1 until Initialize

// Makes the GUI thread look at the queue. Only a counter crosses threads here;
// the tasks themselves travel under the core mutex.
void Wake() {
    const int fd = wakeFd.load();
    if (fd < 0) return;
    const std::uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// Runs one queued task per wake-up, re-arming the wake-up when more wait, so
// that a task that opens a nested event loop does not hold up the ones behind it.
void RunNextTask() {
    std::uint64_t count = 0;
    while (::read(wakeFd.load(), &count, sizeof count) < 0 && errno == EINTR) {
    }
    std::shared_ptr<Task> task;
    std::function<void()> fn;
    bool more = false;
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
        more = !queue.empty();
    }
    if (more) Wake();
    if (!task) return;
    fn();
    {
        std::lock_guard lock(TheCore().mutex);
        task->state = Task::State::Done;
    }
    TheCore().cv.notify_all();
}

// Runs the oldest task another thread waits for, leaving posted ones queued;
// false when there is none.
bool RunNextWaitedTask() {
    std::shared_ptr<Task> task;
    std::function<void()> fn;
    {
        std::lock_guard lock(TheCore().mutex);
        for (const auto& queued : TheCore().queue) {
            if (queued->waited && queued->state == Task::State::Pending) {
                task = queued;
                break;
            }
        }
        if (!task) return false;
        task->state = Task::State::Running;
        fn = std::move(task->fn);
    }
    fn();
    {
        std::lock_guard lock(TheCore().mutex);
        task->state = Task::State::Done;
    }
    TheCore().cv.notify_all();
    return true;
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
    task->waited = true;
    {
        std::lock_guard lock(TheCore().mutex);
        if (TheCore().closed || wakeFd.load() < 0) return false;
        TheCore().queue.push_back(task);
    }
    Wake();
    TheCore().cv.notify_all();  // a GUI thread waiting to join a worker runs it at once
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
    if (detail::wakeFd.load() >= 0) return;
    if (!QCoreApplication::instance()) {
        // Lives until the process ends: workers may still call in while it exits.
        new QApplication(argc, argv);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    detail::guiThread.store(std::this_thread::get_id());
    detail::guiThreadKnown.store(true);
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) return;  // no wake-up channel: calls from other threads return at once
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { detail::RunNextTask(); });
    detail::wakeFd.store(fd);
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
        if (detail::wakeFd.load() < 0) return;
        detail::TheCore().queue.push_back(task);
    }
    detail::Wake();
}

void WaitServingWorkers(const std::function<bool()>& done) {
    using namespace std::chrono_literals;
    while (!done()) {
        const int fd = detail::wakeFd.load();
        if (!IsGuiThread() || fd < 0) {
            std::this_thread::sleep_for(2ms);
            continue;
        }
        if (detail::RunNextWaitedTask()) continue;
        // A task handed over meanwhile notifies; the time-out rechecks done().
        std::unique_lock lock(detail::TheCore().mutex);
        detail::TheCore().cv.wait_for(lock, 2ms);
    }
}

}  // namespace win

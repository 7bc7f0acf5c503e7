// SPDX-License-Identifier: MIT
// The offer of a file in the program's own main window against a scripted
// partner on 127.0.0.1: the user's abort, the partner's acceptance, rejection
// and cancel, and Disconnect, each at every point of the offer. The control
// sending thread is held between its steps (taken from the queue, handed to
// the connection, reported), so that each point is reached every time.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../support/recording_tone_sink.h"
#include "chat/notice/notice.h"
#include "chat/notice/notice_player.h"
#include "chat/resources/resources.h"
#include "chat/session/connection.h"
#include "chat/session/sender.h"
#include "chat/session/transfer_hooks.h"
#include "chat/shell/main_window.h"
#include "chat/state/connection_state.h"
#include "chat/state/settings.h"
#include "chat/state/transfer_state.h"
#include "chat/transfer/negotiation.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/status_window.h"
#include "platform/net/socket.h"
#include "platform/sound/tone.h"
#include "platform/window/automation.h"
#include "platform/window/window.h"

namespace chat {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* ConnectedTitle = "Vantrel     Connected to Eve at 127.0.0.1";
constexpr const char* WaitingTitle = "Waiting for file transfer decision";
constexpr std::size_t FileSize = 100;

std::string Title() { return win::WindowText(MainFrame); }

// The titles the main frame showed while the GUI thread was pumped, each
// change once; the case's own log (the frame's history keeps only the last
// few hundred, too few for a suite of cases).
std::vector<std::string>& TitleLog() {
    static std::vector<std::string> log;
    return log;
}
std::vector<std::string> Titles() { return TitleLog(); }
void NoteTitle() {
    const std::string now = Title();
    if (TitleLog().empty() || TitleLog().back() != now) TitleLog().push_back(now);
}

// Runs the GUI thread's work (posted messages, window calls of workers)
// until done() holds; false when the time ran out first. The frames of the
// animations last 50 or 100 ms, so the title log misses none of them.
template <typename Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    NoteTitle();
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        NoteTitle();
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

void PumpFor(std::chrono::milliseconds time) {
    PumpUntil([] { return false; }, time);
}

// The partner: one chat connection taken on its listener, read message by
// message, and a file listener that takes file connections, acknowledges the
// one chunk of the offered file and closes.
class Partner {
public:
    Partner() {
        chatPort_ = Listen(chatListener_);
        filePort_ = Listen(fileListener_);
        chat_ = std::jthread([this](std::stop_token stop) { ReadChat(stop); });
        file_ = std::jthread([this](std::stop_token stop) { TakeFiles(stop); });
    }
    ~Partner() {
        chat_.request_stop();
        file_.request_stop();
    }

    int ChatPort() const { return chatPort_; }
    int FilePort() const { return filePort_; }

    void Send(const std::string& message) {
        std::string bytes = message;
        bytes.push_back('\0');
        ASSERT_EQ(connection_.SendAll(bytes), net::IoStatus::Ok);
    }
    std::vector<std::string> Messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    // Messages that hold `part`.
    int Count(const std::string& part) const {
        const auto all = Messages();
        return static_cast<int>(std::count_if(all.begin(), all.end(),
                                              [&](const std::string& m) { return m.find(part) != m.npos; }));
    }
    // The place of the first message that holds `part`, or -1.
    int IndexOf(const std::string& part) const {
        const auto all = Messages();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].find(part) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    bool Closed() const { return closed_.load(); }
    int FileConnections() const { return fileConnections_.load(); }
    std::string FileBytes() const {
        std::lock_guard lock(mutex_);
        return fileBytes_;
    }

private:
    static int Listen(net::CancellableSocket& listener) {
        EXPECT_TRUE(listener.Open());
        EXPECT_TRUE(listener.SetReuseAddress());
        EXPECT_TRUE(listener.Bind(net::LoopbackAddress, 0));
        EXPECT_TRUE(listener.Listen(4));
        return listener.LocalPort();
    }

    void ReadChat(const std::stop_token& stop) {
        std::stop_callback cancel(stop, [this] {
            chatListener_.Cancel();
            connection_.Cancel();
        });
        if (chatListener_.Accept(connection_, nullptr) != net::IoStatus::Ok) return;
        std::string pending;
        char buffer[4096];
        for (;;) {
            std::size_t got = 0;
            if (connection_.Receive(buffer, sizeof buffer, got) != net::IoStatus::Ok || got == 0) break;
            pending.append(buffer, got);
            for (std::size_t end; (end = pending.find('\0')) != std::string::npos;) {
                std::lock_guard lock(mutex_);
                messages_.push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        closed_ = true;
    }

    void TakeFiles(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            net::CancellableSocket data;
            std::stop_callback cancel(stop, [this, &data] {
                fileListener_.Cancel();
                data.Cancel();
            });
            if (fileListener_.Accept(data, nullptr) != net::IoStatus::Ok) return;
            ++fileConnections_;
            std::string got;
            char buffer[8192];
            while (got.size() < FileSize) {
                std::size_t n = 0;
                if (data.Receive(buffer, FileSize - got.size(), n) != net::IoStatus::Ok || n == 0) break;
                got.append(buffer, n);
            }
            {
                std::lock_guard lock(mutex_);
                fileBytes_ = got;
            }
            if (got.size() == FileSize) data.SendAll(std::string_view("[@](@)!O]\0", 10));
            data.Shutdown();
            data.Close();
        }
    }

    net::CancellableSocket chatListener_, fileListener_, connection_;
    int chatPort_ = 0, filePort_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    std::string fileBytes_;
    std::atomic<bool> closed_{false};
    std::atomic<int> fileConnections_{0};
    std::jthread chat_, file_;  // last: they use the members above
};

// Holds the sending thread when an offer reaches one of its steps.
class SenderGate {
public:
    void HoldAt(SendStep step) {
        {
            std::lock_guard lock(mutex_);
            step_ = step;
            holding_ = false;
            open_ = false;
        }
        ObserveSendSteps([this](ControlCode code, SendStep reached) {
            if (code != ControlCode::Offer) return;
            std::unique_lock lock(mutex_);
            if (open_ || reached != step_) return;
            holding_ = true;
            changed_.wait(lock, [this] { return open_; });
        });
    }
    bool Holding() {
        std::lock_guard lock(mutex_);
        return holding_;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    SendStep step_ = SendStep::Taken;
    bool holding_ = false;
    bool open_ = true;
};

// Answers every message box with OK, as a user would, and keeps its text.
class BoxAnswerer {
public:
    BoxAnswerer()
        : thread_([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  for (const win::Hwnd w : win::TopLevelWindows()) {
                      if (win::KindOf(w) != win::WindowKind::MessageBox) continue;
                      const std::string text = win::BoxText(w);
                      if (win::AnswerBox(w, win::BoxResultOk)) {
                          std::lock_guard lock(mutex_);
                          texts_.push_back(text);
                      }
                  }
                  std::this_thread::sleep_for(10ms);
              }
              finished_ = true;
          }) {}
    std::vector<std::string> Texts() {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        texts_.clear();
    }
    // Joined while the GUI thread serves the window calls it may be making.
    void Stop() {
        thread_.request_stop();
        win::WaitServingWorkers([this] { return finished_.load(); });
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> texts_;
    std::atomic<bool> finished_{false};
    std::jthread thread_;
};

enum class Point { Queued, Taken, Sent, Reported, Waiting };
enum class Happening { Abort, Accept, Reject, Cancel, Disconnect };

struct Case {
    Point point;
    Happening happening;
};

std::string Name(const ::testing::TestParamInfo<Case>& info) {
    static const char* happenings[] = {"Abort", "Accept", "Reject", "Cancel", "Disconnect"};
    static const char* points[] = {"WhileQueued", "OnceTaken", "OnceSent", "OnceReported", "WhileWaiting"};
    return std::string(happenings[static_cast<int>(info.param.happening)]) +
           points[static_cast<int>(info.param.point)];
}

class OfferRace : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "offer_race_test";
        static char* argv[] = {name, nullptr};
        win::Initialize(argc, argv);
        folder_ = new fs::path(fs::temp_directory_path() / ("offer-race-" + std::to_string(::getpid())));
        fs::create_directories(*folder_);
        fs::current_path(*folder_);
        tones_ = std::make_shared<ToneRecording>();
        sound::SetSink(std::make_unique<RecordingToneSink>(tones_));
        RegisterChatResources();
        frame_ = CreateMainWindow();
        // Every partner message the transfer takes is counted once the GUI
        // thread has handled it (the transfer posts it there).
        TransferHooks hooks = CurrentTransferHooks();
        const auto original = hooks.controlMessage;
        hooks.controlMessage = [original](wire::ControlDigits digits, const std::string& work) {
            original(digits, work);
            win::PostToGui([] { ++handled_; });
        };
        SetTransferHooks(hooks);
        boxes_ = new BoxAnswerer;
    }
    static void TearDownTestSuite() {
        boxes_->Stop();
        win::DestroyWindow(frame_);
        StopNoticePlayer();
        std::error_code ignored;
        fs::remove_all(*folder_, ignored);
    }

    void SetUp() override {
        ASSERT_NE(frame_, win::NoWindow);
        boxes_->Clear();
        file_ = (*folder_ / "offered.bin").string();
        std::ofstream(file_, std::ios::binary) << std::string(FileSize, 'x');
        Settings.TransmitPort = partner_.ChatPort();
        Settings.FilePort = partner_.FilePort();
        Settings.PromptOnDrop = 0;
        PartnerAddress.Set("127.0.0.1");
        StartConnectByAddress();
        ASSERT_TRUE(
            PumpUntil([&] { return Connected != 0 && partner_.Count("You have connected to") == 1; }));
        partner_.Send("127.0.0.1<Eve>***  You have connected to Eve  ***");
        ASSERT_TRUE(PumpUntil([] { return Title() == ConnectedTitle; }));
        tones_->Clear();
        TitleLog().clear();
    }

    void TearDown() override {
        gate_->Release();
        if (ListenButtonText() != ListenOffText) Disconnect(Connected != 0);
        // The notices still playing end before the next case begins.
        std::atomic<bool> quiet{false};
        Notices().Play([&quiet] { quiet = true; });
        EXPECT_TRUE(PumpUntil([&] { return quiet.load(); }, 10s));
        PumpFor(100ms);
    }

    // The partner's message, and the wait until the transfer has handled it.
    void PartnerSays(const std::string& digits) {
        const int before = handled_.load();
        partner_.Send("127.0.0.1<qiletfilter" + digits + ">");
        ASSERT_TRUE(PumpUntil([&] { return handled_.load() > before; }));
    }

    void Happen(Happening h) {
        switch (h) {
            case Happening::Abort:
                AbortTransfer();
                break;
            case Happening::Accept:
                PartnerSays("06");
                break;
            case Happening::Reject:
                PartnerSays("07");
                break;
            case Happening::Cancel:
                PartnerSays("12");
                break;
            case Happening::Disconnect:
                Disconnect(true);
                break;
        }
    }

    // Offers the file and lets `h` happen at `point`.
    void OfferAndHappen(Point point, Happening h) {
        const SendStep step = point == Point::Taken  ? SendStep::Taken
                              : point == Point::Sent ? SendStep::Sent
                                                     : SendStep::Reported;
        const bool held = point == Point::Taken || point == Point::Sent || point == Point::Reported;
        if (held) gate_->HoldAt(step);
        OfferDroppedFile(file_);
        if (held) {
            ASSERT_TRUE(PumpUntil([&] { return gate_->Holding(); }));
        }
        if (point == Point::Waiting) {
            ASSERT_TRUE(WaitingShown());
        }
        Happen(h);
        gate_->Release();
    }

    // The decision wait animation runs: it shows one of its frames. (The
    // five dots alone can come from elsewhere: they are the first title of
    // the wait.)
    bool WaitingShown(std::chrono::milliseconds limit = 3s) {
        return PumpUntil(
            [] {
                const std::string title = Title();
                return title.starts_with(WaitingTitle) && title != std::string(WaitingTitle) + " .....";
            },
            limit);
    }

    // The title comes back to `title` and no waiting frame follows for a while.
    void ExpectSettledAt(const std::string& title, std::chrono::milliseconds limit = 5s) {
        ASSERT_TRUE(PumpUntil([&] { return Title() == title; }, limit)) << "title: " << Title();
        const std::size_t seen = Titles().size();
        PumpFor(800ms);
        const auto titles = Titles();
        int waiting = 0;
        for (std::size_t i = seen; i < titles.size(); ++i)
            waiting += titles[i].starts_with(WaitingTitle) ? 1 : 0;
        EXPECT_EQ(waiting, 0) << "waiting frames after the title had settled";
        EXPECT_EQ(AwaitingDecision, 0);
    }

    // A late acceptance of an offer that is over is answered with 07 and
    // starts no file connection.
    void ExpectLateAcceptanceRefused() {
        const int rejections = partner_.Count("<qiletfilter07>");
        PartnerSays("06");
        EXPECT_TRUE(PumpUntil([&] { return partner_.Count("<qiletfilter07>") > rejections; }, 3s));
        PumpFor(300ms);
        EXPECT_EQ(partner_.FileConnections(), 0);
        EXPECT_FALSE(Title().starts_with(WaitingTitle));
    }

    void ExpectTransferDone() {
        EXPECT_TRUE(PumpUntil(
            [] {
                const auto t = Titles();
                return std::find(t.begin(), t.end(), "File was successfully sent!") != t.end();
            },
            10s));
        EXPECT_EQ(partner_.FileConnections(), 1);
        EXPECT_EQ(partner_.FileBytes(), std::string(FileSize, 'x'));
    }

    bool SendFileIdle() {
        return win::IsMenuItemEnabled(MainFrame, CmdSendFile) &&
               !win::IsMenuItemEnabled(MainFrame, CmdAbortTransfer);
    }

    static inline fs::path* folder_ = nullptr;
    static inline win::Hwnd frame_ = win::NoWindow;
    static inline std::shared_ptr<ToneRecording> tones_;
    static inline std::atomic<int> handled_{0};

    // Both live as long as the process: the sending thread may still be
    // inside the gate's observer when a case ends.
    static inline SenderGate* gate_ = new SenderGate;
    static inline BoxAnswerer* boxes_ = nullptr;

    Partner partner_;
    std::string file_;
};

TEST_P(OfferRace, EndsAsTheDecisionSays) {
    const Case c = GetParam();
    const bool offerLeft = c.point == Point::Sent || c.point == Point::Reported || c.point == Point::Waiting;
    OfferAndHappen(c.point, c.happening);
    switch (c.happening) {
        case Happening::Abort:
            ExpectSettledAt(ConnectedTitle);
            EXPECT_TRUE(SendFileIdle());
            EXPECT_TRUE(PumpUntil([&] { return partner_.Count("<qiletfilter12>") == 1; }, 3s));
            // The offer still went out, before its withdrawal.
            EXPECT_EQ(partner_.Count("<qiletfilter05"), 1);
            EXPECT_LT(partner_.IndexOf("<qiletfilter05"), partner_.IndexOf("<qiletfilter12>"));
            ExpectLateAcceptanceRefused();
            break;
        case Happening::Accept:
            if (!offerLeft) {
                // An acceptance of nothing is ignored: the wait begins once
                // the offer has gone out, and a real acceptance starts it.
                ASSERT_TRUE(WaitingShown());
                EXPECT_EQ(partner_.FileConnections(), 0);
                PartnerSays("06");
            }
            ExpectTransferDone();
            break;
        case Happening::Reject:
            if (!offerLeft) {
                ASSERT_TRUE(WaitingShown());
                PartnerSays("07");
            }
            EXPECT_TRUE(PumpUntil([] { return Title() == "File transfer rejected!"; }));
            ExpectSettledAt(ConnectedTitle);
            EXPECT_TRUE(SendFileIdle());
            EXPECT_EQ(partner_.FileConnections(), 0);
            break;
        case Happening::Cancel:
            if (!offerLeft) {
                // The partner's cancel came before the offer: it cancels nothing.
                ASSERT_TRUE(WaitingShown());
                PartnerSays("12");
            }
            ExpectSettledAt(ConnectedTitle);
            EXPECT_TRUE(SendFileIdle());
            EXPECT_TRUE(PumpUntil([] {
                const auto played = tones_->Played();
                const std::vector<RecordedTone> cancelled{{100, 50}, {150, 50}, {200, 50}, {100, 50}};
                return std::search(played.begin(), played.end(), cancelled.begin(), cancelled.end()) !=
                       played.end();
            }));
            ExpectLateAcceptanceRefused();
            break;
        case Happening::Disconnect:
            ExpectSettledAt("Vantrel");
            EXPECT_EQ(TransferBusy, 0);
            EXPECT_TRUE(PumpUntil([&] { return partner_.Closed(); }));
            EXPECT_EQ(partner_.Count("<qiletfilter05"), offerLeft ? 1 : 0);
            if (!offerLeft) {
                // The offer could not go out: the user is told.
                EXPECT_TRUE(PumpUntil([&] { return !boxes_->Texts().empty(); }, 3s));
                EXPECT_EQ(boxes_->Texts(), std::vector<std::string>{"File transfer request failed."});
            }
            break;
    }
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const Happening h :
         {Happening::Abort, Happening::Accept, Happening::Reject, Happening::Cancel, Happening::Disconnect}) {
        for (const Point p : {Point::Queued, Point::Taken, Point::Sent, Point::Reported, Point::Waiting})
            cases.push_back({p, h});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryPoint, OfferRace, ::testing::ValuesIn(AllCases()), Name);

}  // namespace
}  // namespace chat

// SPDX-License-Identifier: MIT
// The owned, stoppable workers of both sides on 127.0.0.1: against each
// other, against a scripted partner, and stopped from another thread.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chat/state/connection_state.h"
#include "chat/transfer/file_receive_worker.h"
#include "chat/transfer/file_send_worker.h"
#include "chat/transfer/transfer_format.h"
#include "transfer_test_support.h"

namespace chat::transfer {
namespace {

using namespace std::chrono_literals;
using testing::ConnectedThenOver;
using testing::OnlyOver;
using testing::ReadFile;
using testing::ReceiveExactly;
using testing::Recorder;
using testing::Reports;
using testing::TempFolder;
using testing::WriteFile;

// Pauses of the engine take half their time: the 26-cycle time-out comes
// after about 5 s, far beyond what a partner on 127.0.0.1 needs to connect
// even on a busy machine, and the verdict stays 1.5 s.
constexpr double Quick = 0.5;

// Gives a worker time to go back into its blocking call before a test stops it. Nothing signals
// that moment, so this is a wait by the clock and no guarantee.
void LetItBlock() { std::this_thread::sleep_for(50ms); }

// A worker's outcome, handed over from its thread.
struct Completion {
    // The promise has to stay declared before the future, because members are initialized in that
    // order and the future is taken from the promise.
    std::promise<TransferResult> promise;
    std::future<TransferResult> future = promise.get_future();
    // The callback keeps a pointer to this object, so the object must stay in place and outlive
    // the worker. A second call would throw, since a promise takes only one value.
    std::function<void(TransferResult)> Callback() {
        return [this](TransferResult r) { promise.set_value(r); };
    }
    // Blocks until the worker has reported. It works once per object, because get() uses the
    // future up; tests that only want to look call wait_for on the future instead.
    TransferResult Get() { return future.get(); }
};

// The file port the receiving worker listens on, handed over from its thread.
struct PortSignal {
    // Same pattern and same limits as Completion: declared in this order, set once and read once.
    std::promise<int> promise;
    std::future<int> future = promise.get_future();
    std::function<void(int)> Callback() {
        return [this](int port) { promise.set_value(port); };
    }
    int Get() { return future.get(); }
};

// Builds a job for a partner on this machine. Port 0 lets the system pick a free port, which the
// test learns through `port`; that object must therefore outlive the worker.
ReceiveJob ReceiveInto(const std::string& target, std::uint64_t size, PortSignal& port) {
    ReceiveJob job;
    job.localAddress = net::LoopbackAddress;
    job.filePort = 0;
    job.partner = net::LoopbackAddress;
    job.targetPath = target;
    job.size = size;
    job.beepOnSuccess = true;
    job.beepOnFailure = true;
    job.onListening = port.Callback();
    return job;
}

// Failure tones are off here, unlike in ReceiveInto, so that one test can check that the setting
// silences them.
SendJob SendFrom(const std::string& path, std::uint64_t size, int port) {
    SendJob job;
    job.partnerAddress = net::LoopbackAddress;
    job.filePort = port;
    job.path = path;
    job.size = size;
    job.beepOnSuccess = true;
    job.beepOnFailure = false;
    return job;
}

// Pairs of pitch in hertz and length in milliseconds, in the form in which Recorder keeps its
// tones.
const std::vector<std::pair<int, int>> SuccessTones{{1100, 50}, {1500, 50}, {2000, 50}, {1000, 50}};
const std::vector<std::pair<int, int>> FailureTones{{100, 50}, {150, 50}, {200, 50}, {100, 50}};

TEST(TransferWorkers, BothSidesCarryAFileAndReportTheConnectionAndTheEnd) {
    TempFolder folder;
    // 2 MiB + 3 bytes are 256 full pieces of 8192 bytes and a last one of 3, so the short end of a
    // file is covered as well.
    const std::string bytes = testing::RandomBytes(2 * 1024 * 1024 + 3);
    WriteFile(folder.File("source"), bytes);
    Reports receiverReports, senderReports;
    Recorder receiver(Quick), sender(Quick);
    Completion received, sent;
    PortSignal port;

    // The workers are declared after everything their callbacks refer to. Locals are destroyed in
    // reverse order, so the workers go first, while recorders, reports and promises still exist.
    FileReceiveWorker receiving(ReceiveInto(folder.File("target"), bytes.size(), port),
                                receiverReports.Callbacks(), receiver.Effects(), received.Callback());
    // port.Get() holds the sender back until the receiver is listening; without that the
    // connection could be refused.
    FileSendWorker sending(SendFrom(folder.File("source"), bytes.size(), port.Get()),
                           senderReports.Callbacks(), sender.Effects(), sent.Callback());

    // Both outcomes are awaited before any record is read. The checks below thus also need a
    // worker to hand over its result after its last title, event and report.
    EXPECT_EQ(received.Get(), TransferResult::Done);
    EXPECT_EQ(sent.Get(), TransferResult::Done);
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two megabytes of random
    // bytes.
    EXPECT_TRUE(ReadFile(folder.File("target")) == bytes);
    // The exact list also shows that no additional file is left in the folder.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"source", "target"}));
    EXPECT_EQ(receiverReports.Seen(), ConnectedThenOver);
    EXPECT_EQ(senderReports.Seen(), ConnectedThenOver);
    // A received file is private to the user, whatever the umask lets through.
    const mode_t umask = ::umask(0);
    ::umask(umask);
    struct stat info {};
    ASSERT_EQ(::stat(folder.File("target").c_str(), &info), 0);
    // Applies the umask to 0600 as file creation does: with 022 the result stays 0600, with 0277
    // it would be 0400.
    EXPECT_EQ(info.st_mode & 0777, 0600 & ~umask);

    for (Recorder* side : {&receiver, &sender}) {
        EXPECT_TRUE(side->SawTitle("Negotiating file transfer ....."));
        EXPECT_EQ(side->Titles().back(), Recorder::RestoredTitle);
        EXPECT_EQ(side->Tones(), SuccessTones);
        // The animation wrote nothing after the worker's own texts began.
        const auto titles = side->Titles();
        // Looks at the titles from the first negotiating one onwards. If that title were missing,
        // the range would be empty and the check below would pass, which is why SawTitle is tested
        // first.
        const auto negotiating = std::find(titles.begin(), titles.end(), "Negotiating file transfer .....");
        EXPECT_TRUE(std::none_of(negotiating, titles.end(),
                                 [](const std::string& t) { return t.starts_with("Attempting"); }));
        // The button goes off before any other recorded event and comes back on after all of them.
        EXPECT_EQ(side->Events().front(), "listen off");
        EXPECT_EQ(side->Events().back(), "listen on");
    }
    EXPECT_TRUE(receiver.SawTitle("File successfully received!"));
    EXPECT_TRUE(receiver.SawTitle("Pct. received : 100%"));
    EXPECT_TRUE(sender.SawTitle("File was successfully sent!"));
    EXPECT_TRUE(sender.SawTitle("Pct. sent : 100%"));
}

// With size 0 there are no bytes to wait for, yet both sides must still end as Done and the
// receiver must create the target.
TEST(TransferWorkers, AnEmptyFileGoesAcross) {
    TempFolder folder;
    WriteFile(folder.File("source"), "");
    Reports receiverReports, senderReports;
    Recorder receiver(Quick), sender(Quick);
    Completion received, sent;
    PortSignal port;
    FileReceiveWorker receiving(ReceiveInto(folder.File("target"), 0, port), receiverReports.Callbacks(),
                                receiver.Effects(), received.Callback());
    FileSendWorker sending(SendFrom(folder.File("source"), 0, port.Get()), senderReports.Callbacks(),
                           sender.Effects(), sent.Callback());
    EXPECT_EQ(received.Get(), TransferResult::Done);
    EXPECT_EQ(sent.Get(), TransferResult::Done);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"source", "target"}));
    EXPECT_TRUE(sender.SawTitle("File was successfully sent!"));
}

// The two sides end differently: the receiver knows that the user declined, while the sender only
// sees a connection that ended without acknowledgement.
TEST(TransferWorkers, KeepingAnExistingTargetIsNoSuccessForTheSender) {
    TempFolder folder;
    WriteFile(folder.File("source"), "short");
    WriteFile(folder.File("target"), "mine");
    Reports receiverReports, senderReports;
    Recorder receiver(Quick), sender(Quick);
    // Set before the worker starts, because the question is answered on the worker's side as soon
    // as it comes up.
    receiver.AnswerReplace(false);
    Completion received, sent;
    PortSignal port;
    FileReceiveWorker receiving(ReceiveInto(folder.File("target"), 5, port), receiverReports.Callbacks(),
                                receiver.Effects(), received.Callback());
    FileSendWorker sending(SendFrom(folder.File("source"), 5, port.Get()), senderReports.Callbacks(),
                           sender.Effects(), sent.Callback());
    EXPECT_EQ(received.Get(), TransferResult::KeptExisting);
    // All bytes were handed to the network, but none was acknowledged.
    EXPECT_EQ(sent.Get(), TransferResult::Broken);
    EXPECT_TRUE(receiver.SawTitle("File transfer ABORTED!"));
    EXPECT_TRUE(sender.SawTitle("File transfer was ABORTED!"));
    // The old content must survive, not just the name.
    EXPECT_EQ(ReadFile(folder.File("target")), "mine");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"source", "target"}));
}

// No sender is started, so only the animation's give-up can end the wait. With a scale of 0 its
// 208 pauses take no time.
TEST(TransferWorkers, NobodyConnectingEndsAfterTheAnimationsTimeOut) {
    TempFolder folder;
    Reports reports;
    Recorder receiver;  // pauses return at once: the time-out comes at once
    Completion received;
    PortSignal port;
    FileReceiveWorker receiving(ReceiveInto(folder.File("target"), 10, port), reports.Callbacks(),
                                receiver.Effects(), received.Callback());
    EXPECT_EQ(received.Get(), TransferResult::NotConnected);
    EXPECT_TRUE(receiver.SawTitle("Transfer failed : Failed to accept connection!"));
    EXPECT_TRUE(receiver.SawEvent("menus idle"));
    // The animation goes on until the worker has seen its accept end.
    EXPECT_GE(receiver.TitlesStartingWith("Attempting").size(), 27u * 8);
    EXPECT_EQ(reports.Seen(), OnlyOver);
    // Without a connection not even an empty target may appear.
    EXPECT_TRUE(folder.Names().empty());
}

TEST(TransferWorkers, ABusyFilePortIsReported) {
    TempFolder folder;
    net::CancellableSocket holder;
    // `holder` keeps listening until the test ends, so the worker's bind to the same port has to
    // fail.
    const int busyPort = testing::Listen(holder);
    Reports reports;
    Recorder receiver;
    Completion received;
    // Filled in by hand, because ReceiveInto asks for a free port and this test needs the occupied
    // one. No port signal is set, as nothing here waits for it.
    ReceiveJob job;
    job.localAddress = net::LoopbackAddress;
    job.filePort = busyPort;
    job.targetPath = folder.File("target");
    job.size = 10;
    FileReceiveWorker receiving(job, reports.Callbacks(), receiver.Effects(), received.Callback());
    EXPECT_EQ(received.Get(), TransferResult::NoSocket);
    EXPECT_TRUE(receiver.SawTitle("Transfer failed : could not bind to socket!"));
    EXPECT_EQ(reports.Seen(), OnlyOver);
}

TEST(TransferWorkers, ARefusedConnectionIsReported) {
    TempFolder folder;
    WriteFile(folder.File("source"), "x");
    // Takes a port that was free a moment ago. `gone` leaves its scope before the worker starts,
    // so nobody listens there and the connect is refused at once instead of waiting.
    int port = 0;
    {
        net::CancellableSocket gone;
        port = testing::Listen(gone);
    }
    Reports reports;
    Recorder sender(Quick);
    Completion sent;
    FileSendWorker sending(SendFrom(folder.File("source"), 1, port), reports.Callbacks(), sender.Effects(),
                           sent.Callback());
    EXPECT_EQ(sent.Get(), TransferResult::NotConnected);
    EXPECT_TRUE(sender.SawEvent("could not connect"));
    EXPECT_EQ(reports.Seen(), OnlyOver);
}

TEST(TransferWorkers, APartnerThatNeverTakesTheConnectionEndsTheSendingSideAfterTheTimeOut) {
    TempFolder folder;
    WriteFile(folder.File("source"), "x");
    // A listener whose queue is full: further connection attempts wait.
    net::CancellableSocket listener, first, second;
    // Listen asks for a backlog of 1, and Linux lets one connection more than that into the queue.
    // `first` and `second` therefore fill it, and both must stay open, unaccepted, for the whole
    // test.
    const int port = testing::Listen(listener);
    ASSERT_TRUE(first.Open());
    ASSERT_EQ(first.Connect(net::LoopbackAddress, port), net::IoStatus::Ok);
    ASSERT_TRUE(second.Open());
    ASSERT_EQ(second.Connect(net::LoopbackAddress, port), net::IoStatus::Ok);
    Reports reports;
    Recorder sender;  // pauses return at once: the time-out comes at once
    Completion sent;
    FileSendWorker sending(SendFrom(folder.File("source"), 1, port), reports.Callbacks(), sender.Effects(),
                           sent.Callback());
    // A bounded wait, so that a connect that does not end fails the test instead of hanging it.
    // wait_for leaves the future usable for Get() below.
    if (sent.future.wait_for(30s) != std::future_status::ready) {
        // FAIL returns from the test and thereby destroys the worker, so the worker is told to
        // stop first.
        sending.RequestStop();
        FAIL() << "the time-out did not end the connect";
    }
    EXPECT_EQ(sent.Get(), TransferResult::NotConnected);
    EXPECT_TRUE(sender.SawEvent("could not connect"));
    EXPECT_GE(sender.TitlesStartingWith("Attempting").size(), 27u * 8);
    EXPECT_EQ(reports.Seen(), OnlyOver);
}

TEST(TransferWorkers, AFileThatCannotBeOpenedIsToldInABox) {
    TempFolder folder;
    net::CancellableSocket listener, partner;
    const int port = testing::Listen(listener);
    Reports reports;
    Recorder sender(Quick);
    Completion sent;
    FileSendWorker sending(SendFrom(folder.File("missing"), 5, port), reports.Callbacks(), sender.Effects(),
                           sent.Callback());
    // The missing file does not keep the worker from connecting, so this accept succeeds and the
    // partner can later observe the close.
    ASSERT_EQ(listener.Accept(partner, nullptr), net::IoStatus::Ok);
    EXPECT_EQ(sent.Get(), TransferResult::FileNotOpened);
    EXPECT_TRUE(sender.SawEvent("box: Attention! Could NOT open file!"));
    EXPECT_TRUE(sender.SawTitle("File transfer was ABORTED!"));
    EXPECT_TRUE(sender.Tones().empty());  // failure tones are off for this job
    char buffer[16];
    std::size_t n = 0;
    // Closed rather than Ok means that the partner got the end of the connection and not a single
    // byte.
    EXPECT_EQ(partner.Receive(buffer, sizeof buffer, n), net::IoStatus::Closed);
}

TEST(TransferWorkers, StoppingTheReceivingSideMidFileLeavesNothingBehind) {
    TempFolder folder;
    // The job announces 32768 bytes but the partner sends only 8192, so the worker is still
    // waiting for 24576 when it is stopped.
    const std::string bytes = testing::RandomBytes(4 * 8192);
    Reports reports;
    Recorder receiver(Quick);
    Completion received;
    PortSignal port;
    FileReceiveWorker receiving(ReceiveInto(folder.File("target"), bytes.size(), port), reports.Callbacks(),
                                receiver.Effects(), received.Callback());
    // A partner that sends one chunk and then waits.
    net::CancellableSocket partner;
    ASSERT_TRUE(partner.Open());
    ASSERT_EQ(partner.Connect(net::LoopbackAddress, port.Get()), net::IoStatus::Ok);
    ASSERT_EQ(partner.SendAll(std::string_view(bytes).substr(0, 8192)), net::IoStatus::Ok);
    // The acknowledgement proves that the first chunk was taken in. Without this step the stop
    // might arrive before any data and the test would not cover a transfer under way.
    EXPECT_EQ(ReceiveExactly(partner, Acknowledgement.size()), Acknowledgement);
    LetItBlock();

    std::thread([&] { receiving.RequestStop(); }).join();  // the abort command, from another thread
    EXPECT_EQ(received.Get(), TransferResult::Cancelled);
    EXPECT_TRUE(receiver.SawTitle("File transfer ABORTED!"));
    EXPECT_EQ(receiver.Tones(), FailureTones);
    // Neither a target nor a partly written file may remain after the stop.
    EXPECT_TRUE(folder.Names().empty());
    EXPECT_EQ(reports.Seen(), ConnectedThenOver);
    char buffer[16];
    std::size_t n = 0;
    EXPECT_EQ(partner.Receive(buffer, sizeof buffer, n), net::IoStatus::Closed);
}

// The sender waits for an acknowledgement after its first 8192 bytes, and the partner withholds
// it. The stop has to end that wait.
TEST(TransferWorkers, StoppingTheSendingSideWhileThePartnerIsSilent) {
    TempFolder folder;
    WriteFile(folder.File("source"), testing::RandomBytes(3 * 8192));
    net::CancellableSocket listener, partner;
    const int port = testing::Listen(listener);
    Reports reports;
    Recorder sender(Quick);
    Completion sent;
    FileSendWorker sending(SendFrom(folder.File("source"), 3 * 8192, port), reports.Callbacks(),
                           sender.Effects(), sent.Callback());
    ASSERT_EQ(listener.Accept(partner, nullptr), net::IoStatus::Ok);
    EXPECT_EQ(ReceiveExactly(partner, 8192).size(), 8192u);  // and no acknowledgement
    LetItBlock();
    // A look without waiting: the worker must still be running, or the stop below would test
    // nothing.
    EXPECT_EQ(sent.future.wait_for(0s), std::future_status::timeout);
    std::thread([&] { sending.RequestStop(); }).join();
    EXPECT_EQ(sent.Get(), TransferResult::Cancelled);
    EXPECT_TRUE(sender.SawTitle("File transfer was ABORTED!"));
    EXPECT_EQ(reports.Seen(), ConnectedThenOver);
}

TEST(TransferWorkers, AStopThatComesAsTheConnectionStandsSendsNothing) {
    TempFolder folder;
    WriteFile(folder.File("source"), testing::RandomBytes(3 * 8192));
    net::CancellableSocket listener, partner;
    const int port = testing::Listen(listener);
    Reports reports;
    Recorder sender(Quick);
    Completion sent;
    // The partner's cancel comes while the worker reports its connection.
    std::promise<void> connected, stopped;
    // The callback runs on the worker's thread and holds it there: it signals `connected`, then
    // waits for `stopped`. That places the stop exactly between the connection and the first chunk
    // instead of leaving it to timing.
    std::unique_ptr<FileSendWorker> sending = std::make_unique<FileSendWorker>(
        SendFrom(folder.File("source"), 3 * 8192, port), reports.Callbacks([&] {
            connected.set_value();
            stopped.get_future().wait();
        }),
        sender.Effects(), sent.Callback());
    ASSERT_EQ(listener.Accept(partner, nullptr), net::IoStatus::Ok);
    connected.get_future().wait();
    // RequestStop must return without waiting for the worker, which is held in the callback until
    // the next line releases it; otherwise both threads would wait for each other.
    sending->RequestStop();
    stopped.set_value();
    EXPECT_EQ(sent.Get(), TransferResult::Cancelled);
    // Nothing went out: the partner sees the connection close without data.
    char buffer[16];
    std::size_t n = 0;
    // An Ok here would mean that file data went out although the stop came first.
    EXPECT_EQ(partner.Receive(buffer, sizeof buffer, n), net::IoStatus::Closed);
    EXPECT_TRUE(sender.TitlesStartingWith("Pct. sent").empty());
    EXPECT_TRUE(sender.SawTitle("File transfer was ABORTED!"));
    EXPECT_EQ(reports.Seen(), ConnectedThenOver);
}

TEST(TransferWorkers, TheFileConnectionComesFromThePartnersAddress) {
    // Dereferences the parsed address directly, so each entry in the table has to be a valid
    // dotted address.
    const auto at = [](const char* dotted) { return *net::ParseDotted(dotted); };
    const struct {
        const char* peer;
        const char* partner;
        bool taken;
    } cases[] = {
        {"10.0.0.2", "10.0.0.2", true},   {"10.0.0.3", "10.0.0.2", false},  {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.2", "127.0.0.1", true},  // this machine
        {"127.0.0.1", "10.0.0.2", false}, {"10.0.0.2", "127.0.0.1", false}, {"128.0.0.1", "127.0.0.1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPartnerConnection(at(c.peer), at(c.partner)), c.taken) << c.peer << " " << c.partner;
}

// A stranger that connects to the file port first (the offering side only
// connects after the acceptance reached it) is closed unread, and the wait
// for the partner goes on.
TEST(TransferWorkers, AStrangersConnectionIsClosedUnreadAndTheWaitGoesOn) {
    // Runs once with the partner given in the job and once with the job's partner empty, so that
    // PartnerAddress decides. Both ways must turn the stranger away.
    for (const bool fromSession : {false, true}) {
        TempFolder folder;
        const std::string bytes = testing::RandomBytes(20000);
        Reports reports;
        Recorder receiver(1.0);  // real pauses: the time-out is 10 s away
        Completion received;
        PortSignal port;
        ReceiveJob job = ReceiveInto(folder.File("target"), bytes.size(), port);
        if (fromSession) {
            job.partner.reset();  // the session's partner address decides
            PartnerAddress.Set("10.11.12.13");
        } else {
            job.partner = net::ParseDotted("10.11.12.13");
        }
        FileReceiveWorker receiving(std::move(job), reports.Callbacks(), receiver.Effects(),
                                    received.Callback());
        const int filePort = port.Get();
        // Two strangers in a row show that the worker goes back to waiting after each refusal, not
        // just after the first.
        for (int attempt = 0; attempt < 2; ++attempt) {
            net::CancellableSocket stranger;
            ASSERT_TRUE(stranger.Open());
            ASSERT_EQ(stranger.Connect(net::LoopbackAddress, filePort), net::IoStatus::Ok);
            // The result is ignored on purpose: the worker may already have closed the connection,
            // and then sending fails.
            stranger.SendAll(std::string_view(bytes).substr(0, 8192));
            // No acknowledgement: the connection ends (closed, or reset with
            // the stranger's bytes unread).
            char buffer[16];
            std::size_t n = 0;
            EXPECT_NE(stranger.Receive(buffer, sizeof buffer, n, 5000), net::IoStatus::Ok) << fromSession;
        }
        // The worker must still be waiting after both refusals, and the streamed flag tells which
        // of the two runs failed.
        EXPECT_EQ(received.future.wait_for(0s), std::future_status::timeout) << fromSession;
        EXPECT_FALSE(receiver.SawTitle("Negotiating file transfer .....")) << fromSession;
        std::thread([&] { receiving.RequestStop(); }).join();
        EXPECT_EQ(received.Get(), TransferResult::Cancelled);
        EXPECT_TRUE(folder.Names().empty());
        // A refused stranger does not count as a connection, so "connected" must be absent from
        // the reports.
        EXPECT_EQ(reports.Seen(), OnlyOver);
        // PartnerAddress is shared beyond this test, so it is emptied before the next run and the
        // tests that follow.
        PartnerAddress.Set("");
    }
}

TEST(TransferWorkers, DestroyingAWaitingWorkerReturnsPromptly) {
    TempFolder folder;
    Reports reports;
    Recorder receiver(1.0);  // real pauses: the time-out is 10 s away
    Completion received;
    PortSignal port;
    auto receiving =
        std::make_unique<FileReceiveWorker>(ReceiveInto(folder.File("target"), 10, port), reports.Callbacks(),
                                            receiver.Effects(), received.Callback());
    // Waits until the worker is listening, so that the destruction meets a worker that has really
    // started.
    port.Get();
    LetItBlock();
    receiving.reset();  // a worker that did not stop would hang here
    // Destroying the worker still delivers an outcome. `received` was declared earlier and
    // outlives the worker, so the result can be read after reset().
    EXPECT_EQ(received.Get(), TransferResult::Cancelled);
    EXPECT_EQ(reports.Seen(), OnlyOver);
}

}  // namespace
}  // namespace chat::transfer

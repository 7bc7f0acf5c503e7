// SPDX-License-Identifier: MIT
// The send and receive loops against each other and against a partner
// scripted byte by byte on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "chat/transfer/file_name.h"
#include "chat/transfer/file_receive_loop.h"
#include "chat/transfer/file_send_loop.h"
#include "chat/transfer/transfer_format.h"
#include "chat/transfer/transfer_texts.h"
#include "transfer_test_support.h"

namespace chat::transfer {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackPair;
using testing::ReadFile;
using testing::ReceiveExactly;
using testing::Recorder;
using testing::TempFolder;
using testing::WriteFile;

// Gives a thread time to reach its blocking call; the outcome does not
// depend on it, since a cancel stays in force until the socket is closed.
void LetItBlock() { std::this_thread::sleep_for(50ms); }

// What each of the two loops returned for the same transfer.
struct Outcome {
    TransferResult sent, received;
};

// Runs both loops over one loopback connection.
Outcome SendAcross(const std::string& source, const std::string& target, std::uint64_t size, Recorder& sender,
                   Recorder& receiver) {
    LoopbackPair pair;
    std::atomic<int> cancelled{0};
    // The sending thread uses this object through a reference capture, so it has to live until
    // that thread has been waited for.
    const TransferEffects sendEffects = sender.Effects();
    // The loops wait for each other, one for acknowledgements and the other for chunks, so they
    // cannot run one after the other on a single thread.
    auto sending = std::async(
        std::launch::async, [&] { return FileSendLoop(pair.sending, source, size, cancelled, sendEffects); });
    const TransferResult received =
        FileReceiveLoop(pair.receiving, target, size, cancelled, receiver.Effects());
    // The receiving worker closes the connection when its loop has ended.
    pair.receiving.Close();
    // Waiting comes after the Close: if the receiver gave up early, a sender still waiting for an
    // acknowledgement sees the connection end instead of blocking here.
    return {sending.get(), received};
}

TEST(TransferLoops, AFileOfSomeMegabytesArrivesByteForByte) {
    TempFolder folder;
    // 3 MiB are 384 chunks and 12345 bytes need two more, the last of 4153 bytes. With 386 chunks
    // one chunk is about 0.26%, so no whole percentage is skipped, and the first chunk shows 0%.
    const std::string bytes = testing::RandomBytes(3 * 1024 * 1024 + 12345);
    WriteFile(folder.File("source.bin"), bytes);
    Recorder sender, receiver;
    const Outcome outcome =
        SendAcross(folder.File("source.bin"), folder.File("copy.bin"), bytes.size(), sender, receiver);
    EXPECT_EQ(outcome.sent, TransferResult::Done);
    EXPECT_EQ(outcome.received, TransferResult::Done);
    EXPECT_TRUE(ReadFile(folder.File("copy.bin")) == bytes);
    // The exact listing also shows that the temporary file used while receiving is gone.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"copy.bin", "source.bin"}));
    // Progress is shown when the percentage changes: 0% .. 100% once each.
    EXPECT_EQ(sender.TitlesStartingWith("Pct. sent : ").size(), 101u);
    EXPECT_EQ(receiver.Titles().back(), "Pct. received : 100%");
}

TEST(TransferLoops, ThreeChunksShowThirtyThreeSixtySixAndAHundredPercent) {
    TempFolder folder;
    // Two full chunks and a third of a single byte.
    const std::string bytes = testing::RandomBytes(2 * 8192 + 1);
    WriteFile(folder.File("three"), bytes);
    Recorder sender, receiver;
    const Outcome outcome =
        SendAcross(folder.File("three"), folder.File("copy"), bytes.size(), sender, receiver);
    EXPECT_EQ(outcome.sent, TransferResult::Done);
    EXPECT_EQ(outcome.received, TransferResult::Done);
    // The percentage counts chunks, not bytes: after two chunks 16384 of 16385 bytes are through,
    // which would be 99% by bytes, but 2 of 3 chunks give 66%.
    EXPECT_EQ(sender.Titles(),
              (std::vector<std::string>{"Pct. sent : 33%", "Pct. sent : 66%", "Pct. sent : 100%"}));
    EXPECT_EQ(receiver.Titles(), (std::vector<std::string>{"Pct. received : 33%", "Pct. received : 66%",
                                                           "Pct. received : 100%"}));
}

// Size 0 means no chunks, so no acknowledgement is owed and neither loop may wait for one. The
// receiver still has to create the target, although no byte ever arrives for it.
TEST(TransferLoops, AnEmptyFileIsMadeAndBothSidesEnd) {
    TempFolder folder;
    WriteFile(folder.File("empty"), "");
    Recorder sender, receiver;
    const Outcome outcome = SendAcross(folder.File("empty"), folder.File("copy"), 0, sender, receiver);
    EXPECT_EQ(outcome.sent, TransferResult::Done);
    EXPECT_EQ(outcome.received, TransferResult::Done);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"copy", "empty"}));
    EXPECT_EQ(ReadFile(folder.File("copy")), "");
}

// ---------------------------------------------------------------- a scripted accepting side

// Plays the accepting side: reads each chunk of a file of `size` bytes and
// answers with the acknowledgement in pieces of `pieces` bytes, pausing
// between them so that they arrive as separate reads.
std::string AcknowledgeInPieces(net::CancellableSocket& socket, std::uint64_t size, std::size_t pieces) {
    std::string got;
    for (std::uint64_t i = 1; i <= ChunkCount(size); ++i) {
        // The whole chunk is read before the first piece of the answer goes out, as an
        // acknowledgement stands for a complete chunk.
        got += ReceiveExactly(socket, ChunkLength(i, size));
        // substr cuts the last piece at the end of the text: pieces of 5 give 5 + 5 bytes, and
        // pieces of 9 give 9 + 1, which leaves the closing NUL to arrive alone.
        for (std::size_t at = 0; at < Acknowledgement.size(); at += pieces) {
            socket.SendAll(Acknowledgement.substr(at, pieces));
            std::this_thread::sleep_for(2ms);
        }
    }
    return got;
}

// The parameter is the number of acknowledgement bytes sent at a time.
class SplitAcknowledgement : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SplitAcknowledgement, IsPutTogetherAgain) {
    TempFolder folder;
    // Four chunks, the last of 5 bytes, so a split acknowledgement has to be put together four
    // times in a row, with the reader starting afresh after each.
    const std::string bytes = testing::RandomBytes(3 * 8192 + 5);
    WriteFile(folder.File("f"), bytes);
    LoopbackPair pair;
    auto partner = std::async(std::launch::async,
                              [&] { return AcknowledgeInPieces(pair.receiving, bytes.size(), GetParam()); });
    std::atomic<int> cancelled{0};
    Recorder sender;
    EXPECT_EQ(FileSendLoop(pair.sending, folder.File("f"), bytes.size(), cancelled, sender.Effects()),
              TransferResult::Done);
    // get() also waits for the partner, which returns once it has read all four chunks.
    EXPECT_TRUE(partner.get() == bytes);
}

// 5: the acknowledgement split in two; 1: byte by byte.
INSTANTIATE_TEST_SUITE_P(Pieces, SplitAcknowledgement, ::testing::Values(5, 1, 9));

TEST(TransferLoops, AWrongAcknowledgementBreaksTheTransfer) {
    TempFolder folder;
    WriteFile(folder.File("f"), testing::RandomBytes(20000));
    LoopbackPair pair;
    auto partner = std::async(std::launch::async, [&] {
        // 20000 bytes are chunks of 8192, 8192 and 3616. The partner reads the first and answers
        // it wrongly, so the transfer breaks with the file unfinished.
        ReceiveExactly(pair.receiving, 8192);
        // The explicit length keeps the NUL in the view, which would otherwise end before it. The
        // answer thus has the full 10 bytes and fails by its content, not by being short.
        pair.receiving.SendAll(std::string_view("[@](@)!X]\0", 10));
    });
    std::atomic<int> cancelled{0};
    // The temporary Recorder lives until the end of the full expression, and so for the whole call
    // of the loop.
    EXPECT_EQ(FileSendLoop(pair.sending, folder.File("f"), 20000, cancelled, Recorder().Effects()),
              TransferResult::Broken);
    partner.get();
}

TEST(TransferLoops, APartnerThatStopsAcknowledgingCanBeCancelled) {
    TempFolder folder;
    WriteFile(folder.File("f"), testing::RandomBytes(5 * 8192));
    LoopbackPair pair;
    // Takes two chunks, acknowledges the first only, then says nothing.
    auto partner = std::async(std::launch::async, [&] {
        ReceiveExactly(pair.receiving, 8192);
        pair.receiving.SendAll(Acknowledgement);
        ReceiveExactly(pair.receiving, 8192);
    });
    // Stays 0 throughout, so the result Cancelled has to come from the Cancel on the socket alone.
    std::atomic<int> cancelled{0};
    Recorder sender;
    const TransferEffects effects = sender.Effects();
    auto sending = std::async(std::launch::async, [&] {
        return FileSendLoop(pair.sending, folder.File("f"), 5 * 8192, cancelled, effects);
    });
    // The script has ended, but its socket stays open in `pair`: the sender meets silence, not a
    // closed connection.
    partner.get();
    LetItBlock();
    // A wait of zero only polls: timeout means that the loop has not returned yet.
    EXPECT_EQ(sending.wait_for(0s), std::future_status::timeout);  // still waiting for the acknowledgement
    pair.sending.Cancel();                                         // what the abort command does
    EXPECT_EQ(sending.get(), TransferResult::Cancelled);
    EXPECT_EQ(sender.Titles().back(), "Pct. sent : 20%");  // progress counts acknowledged chunks
}

// ---------------------------------------------------------------- chunks in flight

// An accepting side that keeps to the receiving rules to the letter: no read
// asks for more than the bytes still missing from the chunk, and each chunk
// is acknowledged once it is whole. It can pause after each chunk, answer
// chunk `wrongAt` with a wrong acknowledgement (and then only count what
// still comes until the connection closes), or close the connection once
// chunk `closeAt` is whole, without acknowledging it.
struct ScriptedReceiver {
    ScriptedReceiver(net::CancellableSocket& s, std::uint64_t fileSize,
                     std::chrono::milliseconds pauseAfterChunk = 0ms)
        : socket(s), size(fileSize), pause(pauseAfterChunk) {}

    // Borrowed from the test's LoopbackPair, which has to outlive the thread that runs the script.
    net::CancellableSocket& socket;
    std::uint64_t size;
    std::chrono::milliseconds pause;
    // Chunk numbers start at 1, so the default 0 matches no chunk and leaves this behaviour off.
    // The same holds for `closeAt`.
    std::uint64_t wrongAt = 0;
    std::uint64_t closeAt = 0;
    // Called before the last acknowledgement goes out.
    std::function<void()> beforeLastAcknowledgement = [] {};

    std::string bytes;               // everything received, in order
    std::uint64_t acknowledged = 0;  // right acknowledgements sent

    // Meant for a thread of its own. `bytes` and `acknowledged` are written without a lock, so a
    // test may read them only after it has waited for that thread.
    void Run() {
        char chunk[ChunkSize];
        const std::uint64_t count = ChunkCount(size);
        for (std::uint64_t index = 1; index <= count; ++index) {
            const std::size_t length = ChunkLength(index, size);
            // A read may return fewer bytes than asked for, so `have` gathers them until the chunk
            // is whole. Asking for length - have keeps the write inside the buffer and leaves
            // bytes of the next chunk in the socket.
            for (std::size_t have = 0; have < length;) {
                std::size_t n = 0;
                if (socket.Receive(chunk + have, length - have, n) != net::IoStatus::Ok) return;
                bytes.append(chunk + have, n);
                have += n;
            }
            // Tested before anything is sent, so chunk `closeAt` is in `bytes` but not in
            // `acknowledged`.
            if (index == closeAt) {
                socket.Close();
                return;
            }
            if (index == wrongAt) {
                socket.SendAll(std::string_view("[@](@)!X]\0", 10));
                // Collects the chunks that were already on their way when the wrong answer went
                // out. This returns when the connection ends, so the test has to close the sending
                // side before it waits for this thread.
                bytes += ReceiveExactly(socket, std::string::npos);  // until the sender closes
                return;
            }
            // The hook runs while the last acknowledgement is still held back, the one moment at
            // which a sender that ended too early can be caught. An empty file has no chunks and
            // never gets here.
            if (index == count) beforeLastAcknowledgement();
            if (socket.SendAll(Acknowledgement) != net::IoStatus::Ok) return;
            ++acknowledged;
            if (pause.count() > 0) std::this_thread::sleep_for(pause);
        }
    }
};

// The parameter is the window: how many chunks may be out without an acknowledgement.
class SendWindow : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SendWindow, AReceiverKeepingToTheRulesGetsTheWholeFileAndTheLastAcknowledgementEndsIt) {
    TempFolder folder;
    // 41 chunks, the last of 321 bytes.
    const std::string bytes = testing::RandomBytes(40 * 8192 + 321);
    WriteFile(folder.File("f"), bytes);
    LoopbackPair pair;
    // Atomic because this thread sets it while the hook reads it on the partner's thread.
    std::atomic<bool> senderEnded{false};
    // Starts as true so that the test fails if the hook is never called.
    bool endedBeforeLastAcknowledgement = true;
    // The pause of 1 ms after each chunk makes the receiver the slower side, so the sender can run
    // ahead as far as its window lets it.
    ScriptedReceiver receiver(pair.receiving, bytes.size(), 1ms);
    receiver.beforeLastAcknowledgement = [&] {
        // Gives a sender that does not wait for the last acknowledgement the time to return and
        // set the flag.
        LetItBlock();
        endedBeforeLastAcknowledgement = senderEnded.load();
    };
    auto partner = std::async(std::launch::async, [&] { receiver.Run(); });
    std::atomic<int> cancelled{0};
    Recorder sender;
    EXPECT_EQ(
        FileSendLoop(pair.sending, folder.File("f"), bytes.size(), cancelled, sender.Effects(), GetParam()),
        TransferResult::Done);
    senderEnded = true;
    // Has to come before the checks: `receiver` and the plain bool were written on the partner's
    // thread.
    partner.get();
    EXPECT_FALSE(endedBeforeLastAcknowledgement);
    EXPECT_TRUE(receiver.bytes == bytes);
    EXPECT_EQ(receiver.acknowledged, 41u);
    EXPECT_EQ(sender.Titles().back(), "Pct. sent : 100%");
}

// 1: one chunk at a time, as a sender that waits; 4: a small window the
// file is much larger than; the default window: larger than the file.
INSTANTIATE_TEST_SUITE_P(Chunks, SendWindow, ::testing::Values(1, 4, DefaultSendWindow));

// `chunk` is the number, from 1, of the chunk answered wrongly; `window` is the sender's limit for
// that run.
struct WrongAt {
    std::uint64_t chunk;
    std::size_t window;
};

class WrongAcknowledgement : public ::testing::TestWithParam<WrongAt> {};

TEST_P(WrongAcknowledgement, StopsTheSenderWithinItsWindow) {
    const auto [k, window] = GetParam();
    TempFolder folder;
    // Exactly 64 full chunks, so the bounds below are whole multiples of 8192.
    const std::uint64_t size = 64 * 8192;
    WriteFile(folder.File("f"), testing::RandomBytes(size));
    LoopbackPair pair;
    ScriptedReceiver receiver(pair.receiving, size);
    receiver.wrongAt = k;
    auto partner = std::async(std::launch::async, [&] { receiver.Run(); });
    std::atomic<int> cancelled{0};
    Recorder sender;
    EXPECT_EQ(FileSendLoop(pair.sending, folder.File("f"), size, cancelled, sender.Effects(), window),
              TransferResult::Broken);
    // Needed before the wait: after its wrong answer the receiver reads on until the connection
    // ends, and partner.get() would not return without this.
    pair.sending.Close();  // what the worker does next
    partner.get();
    // Chunks 1 .. k-1 were acknowledged; no more than `window` beyond them went out.
    EXPECT_GE(receiver.bytes.size(), k * 8192);
    // With k = 5 and a window of 4, chunks 1 to 4 are acknowledged and 5 to 8 may be out, so 5 to
    // 8 chunks arrive. With a window of 1 both bounds are 5 chunks and the amount is exact.
    EXPECT_LE(receiver.bytes.size(), (k - 1 + window) * 8192);
    // The progress stops at the chunks acknowledged rightly.
    const auto progress = sender.TitlesStartingWith("Pct. sent");
    // If the first answer is wrong, no chunk was acknowledged rightly and no title may appear.
    if (k == 1) {
        EXPECT_TRUE(progress.empty());
    } else {
        ASSERT_FALSE(progress.empty());
        // For k = 5 this is 4 of 64 chunks, 6.25%, shown as 6%; for k = 30 it is 29 of 64, shown
        // as 45%.
        EXPECT_EQ(progress.back(), ProgressTitle(Side::Sending, ProgressPercent(k - 1, 64)));
    }
}

// The cases cover a wrong first answer, one just after a full window, a window of a single chunk,
// and an error late enough that the window has moved on many times.
INSTANTIATE_TEST_SUITE_P(Chunks, WrongAcknowledgement,
                         ::testing::Values(WrongAt{1, 4}, WrongAt{5, 4}, WrongAt{5, 1}, WrongAt{30, 16}));

// The parameter is the chunk after which the receiver closes the connection.
class ReceiverCloses : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(ReceiverCloses, MidFileBreaksTheTransfer) {
    TempFolder folder;
    // Five bytes short of 64 full chunks: the count is still 64, but the last chunk has 8187
    // bytes.
    const std::uint64_t size = 64 * 8192 - 5;
    WriteFile(folder.File("f"), testing::RandomBytes(size));
    LoopbackPair pair;
    ScriptedReceiver receiver(pair.receiving, size);
    receiver.closeAt = GetParam();
    auto partner = std::async(std::launch::async, [&] { receiver.Run(); });
    std::atomic<int> cancelled{0};
    Recorder sender;
    EXPECT_EQ(FileSendLoop(pair.sending, folder.File("f"), size, cancelled, sender.Effects(), 8),
              TransferResult::Broken);
    partner.get();
    // With 63 of 64 chunks acknowledged the progress is 98%, so 100% could only come from counting
    // a chunk that was sent but not acknowledged.
    EXPECT_FALSE(sender.SawTitle("Pct. sent : 100%"));
}

// After the third chunk; and with every chunk received, the last one
// unacknowledged: the missing acknowledgement is no success.
INSTANTIATE_TEST_SUITE_P(AtChunk, ReceiverCloses, ::testing::Values(3, 64));

TEST(TransferLoops, ACancelWhileTheWindowIsFullEndsTheSenderAtOnce) {
    TempFolder folder;
    const std::uint64_t size = 64 * 8192;
    // Far below the 64 chunks of the file, so it is the window that stops the sender, not the end
    // of the file.
    constexpr std::size_t Window = 6;
    WriteFile(folder.File("f"), testing::RandomBytes(size));
    LoopbackPair pair;
    std::atomic<int> cancelled{0};
    Recorder sender;
    const TransferEffects effects = sender.Effects();
    auto sending = std::async(std::launch::async, [&] {
        return FileSendLoop(pair.sending, folder.File("f"), size, cancelled, effects, Window);
    });
    // Takes the window's chunks and acknowledges none.
    EXPECT_EQ(ReceiveExactly(pair.receiving, Window * 8192).size(), Window * 8192);
    LetItBlock();
    EXPECT_EQ(sending.wait_for(0s), std::future_status::timeout);  // the window is full: it waits
    // The flag is set before the Cancel, so a loop woken by the Cancel finds it set already.
    cancelled = 1;                                                 // what the abort command does
    pair.sending.Cancel();
    EXPECT_EQ(sending.get(), TransferResult::Cancelled);
    // Nothing beyond the window went out before the cancel.
    EXPECT_EQ(ReceiveExactly(pair.receiving, std::string::npos).size(), 0u);
    // Six chunks had gone out, but none was acknowledged, so there was no progress to show.
    EXPECT_TRUE(sender.TitlesStartingWith("Pct. sent").empty());
}

TEST(TransferLoops, SendingAFileShorterThanOfferedFails) {
    TempFolder folder;
    WriteFile(folder.File("f"), testing::RandomBytes(100));
    LoopbackPair pair;
    std::atomic<int> cancelled{0};
    // The file holds 100 bytes, but 8292 were offered, so not even the first chunk of 8192 can be
    // filled. No partner is running: the loop has to find this out from the file alone.
    EXPECT_EQ(FileSendLoop(pair.sending, folder.File("f"), 8192 + 100, cancelled, Recorder().Effects()),
              TransferResult::FileFailed);
    // A file that cannot be opened has a result of its own, apart from one that turns out too
    // short.
    EXPECT_EQ(FileSendLoop(pair.sending, folder.File("missing"), 100, cancelled, Recorder().Effects()),
              TransferResult::FileNotOpened);
}

// ---------------------------------------------------------------- a scripted offering side

// Sends `bytes` in pieces of `piece` bytes and collects the acknowledgements
// of whole chunks; stops after `stopAfter` bytes when that is smaller.
struct ScriptedSender {
    // The tests fill these members by position, so their order matters: socket, bytes, piece,
    // stopAfter.
    net::CancellableSocket& socket;
    std::string bytes;
    std::size_t piece = 1000;
    // npos is larger than any string, so by default the minimum in Run picks the full length of
    // `bytes`.
    std::size_t stopAfter = std::string::npos;

    // Returns how many right acknowledgements came back. A failed send or a wrong or incomplete
    // answer ends the run early with the count so far.
    int Run() {
        int acknowledgements = 0;
        const std::size_t end = std::min(stopAfter, bytes.size());
        std::size_t inChunk = 0;
        for (std::size_t at = 0; at < end;) {
            // A piece never crosses the end of a chunk, so the acknowledgement is awaited exactly
            // there. With pieces of 999, eight make 7992 bytes and the ninth is cut to 200.
            const std::size_t n = std::min({piece, end - at, ChunkSize - inChunk});
            if (socket.SendAll(std::string_view(bytes).substr(at, n)) != net::IoStatus::Ok) break;
            at += n;
            inChunk += n;
            // The second condition covers a short last chunk. A stop by `stopAfter` inside a chunk
            // meets neither, so the run ends without waiting for an acknowledgement that will not
            // come.
            if (inChunk == ChunkSize || at == bytes.size()) {
                if (ReceiveExactly(socket, Acknowledgement.size()) != Acknowledgement) break;
                ++acknowledgements;
                inChunk = 0;
            }
        }
        return acknowledgements;
    }
};

TEST(TransferLoops, ChunksArrivingInOddPiecesAreReceivedWhole) {
    TempFolder folder;
    // Four full chunks and one of 77 bytes, hence the 5 acknowledgements expected below.
    const std::string bytes = testing::RandomBytes(4 * 8192 + 77);
    LoopbackPair pair;
    auto partner = std::async(std::launch::async, [&] {
        return ScriptedSender{pair.sending, bytes, 999}.Run();
    });
    std::atomic<int> cancelled{0};
    Recorder receiver;
    EXPECT_EQ(FileReceiveLoop(pair.receiving, folder.File("t"), bytes.size(), cancelled, receiver.Effects()),
              TransferResult::Done);
    EXPECT_EQ(partner.get(), 5);
    EXPECT_TRUE(ReadFile(folder.File("t")) == bytes);
}

TEST(TransferLoops, AConnectionBrokenMidFileLeavesNothingBehind) {
    TempFolder folder;
    const std::string bytes = testing::RandomBytes(4 * 8192);
    LoopbackPair pair;
    auto partner = std::async(std::launch::async, [&] {
        // Stops after 16484 bytes: two chunks are whole and acknowledged, and 100 bytes of the
        // third are sent.
        ScriptedSender{pair.sending, bytes, 4096, 2 * 8192 + 100}.Run();
        // Without the close the receiver would go on waiting for the rest of the third chunk.
        pair.sending.Close();
    });
    std::atomic<int> cancelled{0};
    Recorder receiver;
    EXPECT_EQ(FileReceiveLoop(pair.receiving, folder.File("t"), bytes.size(), cancelled, receiver.Effects()),
              TransferResult::Broken);
    partner.get();
    EXPECT_TRUE(folder.Names().empty());  // neither "t" nor "t.part"
}

TEST(TransferLoops, ACancelFromAnotherThreadLeavesNothingBehind) {
    TempFolder folder;
    const std::string bytes = testing::RandomBytes(4 * 8192);
    LoopbackPair pair;
    auto partner = std::async(std::launch::async, [&] {
        // Sends one chunk and returns when it is acknowledged, so after partner.get() the receiver
        // is known to be past its first chunk.
        ScriptedSender{pair.sending, bytes, 8192, 8192}.Run();
    });
    std::atomic<int> cancelled{0};
    Recorder receiver;
    const TransferEffects effects = receiver.Effects();
    auto receiving = std::async(std::launch::async, [&] {
        return FileReceiveLoop(pair.receiving, folder.File("t"), bytes.size(), cancelled, effects);
    });
    partner.get();
    LetItBlock();
    // While the transfer runs, the bytes lie under a temporary name and the target's own name is
    // not in use yet.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"t.part"}));
    pair.receiving.Cancel();
    EXPECT_EQ(receiving.get(), TransferResult::Cancelled);
    EXPECT_TRUE(folder.Names().empty());
}

TEST(TransferLoops, TheCancelFlagEndsTheTransferAfterAChunk) {
    TempFolder folder;
    const std::string bytes = testing::RandomBytes(4 * 8192);
    LoopbackPair pair;
    auto partner = std::async(std::launch::async, [&] {
        return ScriptedSender{pair.sending, bytes, 8192}.Run();
    });
    // Set before the loop starts, yet one chunk is still received and acknowledged, as the count
    // of 1 below shows: the flag takes effect after a chunk.
    std::atomic<int> cancelled{1};
    EXPECT_EQ(
        FileReceiveLoop(pair.receiving, folder.File("t"), bytes.size(), cancelled, Recorder().Effects()),
        TransferResult::Cancelled);
    // The partner may already have sent its second chunk and be waiting for the answer. The close
    // ends that wait, and its count stays at 1.
    pair.receiving.Close();
    EXPECT_EQ(partner.get(), 1);
    EXPECT_TRUE(folder.Names().empty());
}

TEST(TransferLoops, ATargetThatCannotBeCreatedFails) {
    TempFolder folder;
    LoopbackPair pair;
    std::atomic<int> cancelled{0};
    // The folder in the path does not exist, and the loop does not make it: the listing below
    // stays empty.
    EXPECT_EQ(
        FileReceiveLoop(pair.receiving, folder.File("no-such-folder/t"), 5, cancelled, Recorder().Effects()),
        TransferResult::FileFailed);
    EXPECT_TRUE(folder.Names().empty());
}

// ---------------------------------------------------------------- files that are there already

TEST(TransferLoops, AnExistingFileTheUserKeepsIsNotTouched) {
    TempFolder folder;
    WriteFile(folder.File("t"), "mine");
    LoopbackPair pair;
    std::atomic<int> cancelled{0};
    Recorder receiver;
    receiver.AnswerReplace(false);
    // No partner sends anything here, so the question has to be asked before the loop waits for
    // the first chunk; otherwise this call would block.
    EXPECT_EQ(FileReceiveLoop(pair.receiving, folder.File("t"), 5, cancelled, receiver.Effects()),
              TransferResult::KeptExisting);
    EXPECT_TRUE(receiver.SawEvent("confirm replace"));
    EXPECT_EQ(ReadFile(folder.File("t")), "mine");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"t"}));
}

TEST(TransferLoops, AnExistingFileIsReplacedOnlyByTheCompleteFile) {
    TempFolder folder;
    WriteFile(folder.File("t"), "mine");
    const std::string bytes = testing::RandomBytes(3 * 8192);
    {
        // Broken half-way: the old file is still there, nothing else.
        LoopbackPair pair;
        auto partner = std::async(std::launch::async, [&] {
            // One whole chunk and 10 bytes of the second, then the connection ends.
            ScriptedSender{pair.sending, bytes, 8192, 8192 + 10}.Run();
            pair.sending.Close();
        });
        std::atomic<int> cancelled{0};
        Recorder receiver;
        receiver.AnswerReplace(true);
        EXPECT_EQ(
            FileReceiveLoop(pair.receiving, folder.File("t"), bytes.size(), cancelled, receiver.Effects()),
            TransferResult::Broken);
        partner.get();
        // The user agreed to the replacement, but that alone must not cost the old file: it has to
        // stay until the new one is complete.
        EXPECT_EQ(ReadFile(folder.File("t")), "mine");
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"t"}));
    }
    {
        LoopbackPair pair;
        auto partner = std::async(std::launch::async, [&] {
            // The default pieces of 1000 bytes apply: eight of them and one of 192 make up a
            // chunk.
            return ScriptedSender{pair.sending, bytes}.Run();
        });
        std::atomic<int> cancelled{0};
        Recorder receiver;
        receiver.AnswerReplace(true);
        EXPECT_EQ(
            FileReceiveLoop(pair.receiving, folder.File("t"), bytes.size(), cancelled, receiver.Effects()),
            TransferResult::Done);
        EXPECT_EQ(partner.get(), 3);
        EXPECT_TRUE(ReadFile(folder.File("t")) == bytes);
    }
}

// Names of 251 to 255 bytes fitted a folder, but their temporary names did
// not: every such transfer failed at once.
TEST(TransferLoops, AFileOfferedUnderTheLongestNamesArrives) {
    const std::string bytes = testing::RandomBytes(3 * 8192 + 7);
    // ".part" adds 5 bytes, so 251 is the first length whose temporary name, 256 bytes, passes the
    // limit of 255. At 300 the offered name is itself too long.
    for (const std::size_t length : {251u, 253u, 255u, 300u}) {
        TempFolder folder;
        WriteFile(folder.File("source"), bytes);
        // The 4 bytes of ".txt" are part of `length`.
        const std::string offered = std::string(length - 4, 'n') + ".txt";
        const std::string target = JoinTargetPath(folder.Path().string(), offered);
        Recorder sender, receiver;
        const Outcome outcome = SendAcross(folder.File("source"), target, bytes.size(), sender, receiver);
        EXPECT_EQ(outcome.received, TransferResult::Done) << length;
        EXPECT_EQ(outcome.sent, TransferResult::Done) << length;
        EXPECT_TRUE(ReadFile(target) == bytes) << length;
        // The expected name is taken from `target`, not from `offered`, since JoinTargetPath may
        // return a different name for one that is too long.
        EXPECT_EQ(folder.Names(),
                  (std::vector<std::string>{std::string(LastPathComponent(target)), "source"}));
    }
}

TEST(TransferLoops, ATargetNameOfTheFullLengthArrivesToo) {
    // The user may type a name of 255 bytes into the accept dialog; a
    // temporary file of someone else's lies there already.
    TempFolder folder;
    const std::string name(LongestFileName, 'x');
    // 250 + 5 bytes make 255, the longest name that can end in ".part". With this one taken, the
    // receiver has to use another for its own temporary file.
    const std::string theirs = std::string(250, 'x') + ".part";
    WriteFile(folder.File(theirs), "not ours");
    const std::string bytes = testing::RandomBytes(9000);
    WriteFile(folder.File("source"), bytes);
    Recorder sender, receiver;
    const Outcome outcome =
        SendAcross(folder.File("source"), folder.File(name), bytes.size(), sender, receiver);
    EXPECT_EQ(outcome.received, TransferResult::Done);
    EXPECT_TRUE(ReadFile(folder.File(name)) == bytes);
    EXPECT_EQ(ReadFile(folder.File(theirs)), "not ours");
    // Listed in byte order: '.' comes before 'x', so the ".part" name stands ahead of the target.
    // The receiver's own temporary file must not appear.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"source", theirs, name}));
}

TEST(TransferLoops, SomeoneElsesPartFileIsLeftAlone) {
    TempFolder folder;
    // The name the receiver would otherwise use for its temporary file.
    WriteFile(folder.File("t.part"), "not ours");
    const std::string bytes = testing::RandomBytes(100);
    LoopbackPair pair;
    auto partner = std::async(std::launch::async, [&] {
        // Sends half of the only chunk, so the transfer breaks and the receiver has to clean up.
        ScriptedSender{pair.sending, bytes, 8192, 50}.Run();
        pair.sending.Close();
    });
    std::atomic<int> cancelled{0};
    EXPECT_EQ(
        FileReceiveLoop(pair.receiving, folder.File("t"), bytes.size(), cancelled, Recorder().Effects()),
        TransferResult::Broken);
    partner.get();
    // Cleaning up must remove the receiver's own temporary file and not the one that was there
    // before.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"t.part"}));
    EXPECT_EQ(ReadFile(folder.File("t.part")), "not ours");
}

TEST(TransferLoops, AFileMadeUnderTheTargetNameMeanwhileIsAskedAbout) {
    TempFolder folder;
    const std::string bytes = testing::RandomBytes(2 * 8192);
    LoopbackPair pair;
    // The partner makes a file of the target's name after the first chunk.
    auto partner = std::async(std::launch::async, [&] {
        // Given just the first chunk as its whole content, so Run returns as soon as that chunk is
        // acknowledged.
        ScriptedSender first{pair.sending, bytes.substr(0, 8192), 8192};
        first.Run();
        // By now the loop has received a chunk, so its look at the target name before the transfer
        // found nothing. The new file can only be noticed when the finished one is to take that
        // name.
        WriteFile(folder.File("t"), "meanwhile");
        pair.sending.SendAll(std::string_view(bytes).substr(8192));
        // The last chunk is acknowledged even though the user then keeps the other file, so the
        // sending side still sees a complete transfer.
        return ReceiveExactly(pair.sending, Acknowledgement.size()) == Acknowledgement;
    });
    std::atomic<int> cancelled{0};
    Recorder receiver;
    receiver.AnswerReplace(false);
    EXPECT_EQ(FileReceiveLoop(pair.receiving, folder.File("t"), bytes.size(), cancelled, receiver.Effects()),
              TransferResult::KeptExisting);
    EXPECT_TRUE(partner.get());
    EXPECT_TRUE(receiver.SawEvent("confirm replace"));
    EXPECT_EQ(ReadFile(folder.File("t")), "meanwhile");
    // The refused file is discarded together with its temporary name.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"t"}));
}

}  // namespace
}  // namespace chat::transfer

// SPDX-License-Identifier: MIT
#include "chat/transfer/transfer_texts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "chat/transfer/transfer_animation.h"
#include "transfer_test_support.h"

namespace chat::transfer {
namespace {

// Each title is checked against its side and each tone pattern against success or failure, so a
// swapped side or outcome shows up here.
TEST(Verdict, TitlesAndTonesOfBothSides) {
    const std::vector<Tone> success{{1100, 50}, {1500, 50}, {2000, 50}, {1000, 50}};
    const std::vector<Tone> failure{{100, 50}, {150, 50}, {200, 50}, {100, 50}};
    // Copies the verdict's tones into a vector, so that they compare with the expected lists in
    // number and order.
    auto tones = [](const Verdict& v) { return std::vector<Tone>(v.tones.begin(), v.tones.end()); };

    const Verdict received = VerdictFor(Side::Receiving, TransferResult::Done);
    EXPECT_EQ(received.title, "File successfully received!");
    EXPECT_EQ(tones(received), success);
    const Verdict sent = VerdictFor(Side::Sending, TransferResult::Done);
    EXPECT_EQ(sent.title, "File was successfully sent!");
    EXPECT_EQ(tones(sent), success);

    // Every result in this list gets the same verdict on a given side; only the wording of the
    // title differs between the sides.
    for (const TransferResult r :
         {TransferResult::Cancelled, TransferResult::Broken, TransferResult::FileFailed,
          TransferResult::KeptExisting, TransferResult::FileNotOpened}) {
        EXPECT_EQ(VerdictFor(Side::Receiving, r).title, "File transfer ABORTED!");
        EXPECT_EQ(VerdictFor(Side::Sending, r).title, "File transfer was ABORTED!");
        EXPECT_FALSE(VerdictFor(Side::Sending, r).success);
        EXPECT_EQ(tones(VerdictFor(Side::Receiving, r)), failure);
    }
}

TEST(ProgressTitle, BothSides) {
    EXPECT_EQ(ProgressTitle(Side::Receiving, 33), "Pct. received : 33%");
    EXPECT_EQ(ProgressTitle(Side::Sending, 100), "Pct. sent : 100%");
}

// Animation runs: `connecting` is cleared after `sleepsUntilConnected` pauses.
struct AnimationRun {
    std::vector<std::string> titles;
    std::vector<std::string> listen;
    int sleeps = 0;
    int gaveUp = 0;
};

// Runs the animation on the calling thread without real waiting, as the sleep effect only counts.
// The lambdas refer to locals of this call, so the animation has to be finished before the
// function returns.
AnimationRun Animate(int sleepsUntilConnected) {
    AnimationRun run;
    std::atomic<int> connecting{1};
    TransferEffects e;
    e.setTitle = [&](const std::string& t) { run.titles.push_back(t); };
    e.enableListenButton = [&](bool on) { run.listen.push_back(on ? "on" : "off"); };
    e.sleep = [&](std::chrono::milliseconds ms) {
        EXPECT_EQ(ms.count(), 50);
        // Clears the flag inside the pause with that number. A number that is not reached leaves
        // the flag set until the give-up callback clears it.
        if (++run.sleeps == sleepsUntilConnected) connecting = 0;
    };
    RunTransferAnimation(e, connecting, [&] {
        ++run.gaveUp;
        // What the worker does once its blocked call was cancelled.
        connecting = 0;
    });
    return run;
}

TEST(TransferAnimation, FramesOfOneCycle) {
    const AnimationRun run = Animate(3);
    // The flag falls in the third pause, so the remaining frames follow without any pause: 8
    // titles, but 3 sleeps.
    ASSERT_EQ(run.titles.size(), 8u);  // a cycle, once begun, shows all eight frames
    EXPECT_EQ(run.titles[0], "Attempting file transfer  .");
    EXPECT_EQ(run.titles[7], "Attempting file transfer  ........");
    EXPECT_EQ(run.sleeps, 3);  // no pause once connected
    EXPECT_EQ(run.gaveUp, 0);
    EXPECT_EQ(run.listen, (std::vector<std::string>{"off", "on"}));
}

TEST(TransferAnimation, GivesUpOnceAfterTwentySixCycles) {
    // 26 * 8 = 208 pauses. The flag is cleared in the last of them, just before giving up would be
    // due.
    const AnimationRun early = Animate(26 * 8);  // connected in the 26th cycle's last pause
    EXPECT_EQ(early.gaveUp, 0);
    EXPECT_EQ(early.titles.size(), 26u * 8);

    // After 208 pauses the give-up callback clears the flag. One more cycle then runs without
    // pauses, which makes 27 * 8 = 216 titles but still 208 sleeps.
    const AnimationRun late = Animate(1'000'000);  // never connected
    EXPECT_EQ(late.gaveUp, 1);
    EXPECT_EQ(late.sleeps, 26 * 8);  // about 10.4 s of 50 ms pauses
    EXPECT_EQ(late.titles.size(), 27u * 8);
    EXPECT_EQ(late.listen, (std::vector<std::string>{"off", "on"}));
}

}  // namespace
}  // namespace chat::transfer

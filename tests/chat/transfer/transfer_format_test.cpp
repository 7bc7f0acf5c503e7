// SPDX-License-Identifier: MIT
#include "chat/transfer/transfer_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace chat::transfer {
namespace {

// Pins down the arithmetic that cuts a file into 8192-byte chunks, the percentage derived from
// finished chunks, and the reader that assembles an acknowledgement from partial reads. One
// parameterised test body takes its sizes, chunk counts and last lengths from a table, while the
// percentage and the reader are checked against literal values.
struct ChunkCase {
    std::uint64_t size;
    std::uint64_t count;
    std::size_t last;
};

class ChunkArithmetic : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkArithmetic, CountLastChunkAndLengths) {
    const ChunkCase& c = GetParam();
    EXPECT_EQ(ChunkCount(c.size), c.count);
    EXPECT_EQ(LastChunkSize(c.size), c.last);
    // The chunk lengths add up to the size.
    if (c.count > 0) {
        EXPECT_EQ(ChunkLength(1, c.size), c.count == 1 ? c.last : ChunkSize);
        EXPECT_EQ(ChunkLength(c.count, c.size), c.last);
        EXPECT_EQ((c.count - 1) * ChunkSize + c.last, c.size);
    }
    // Chunks are numbered from 1, so index 0 and the index just past the last both have length 0.
    // For an empty file these are indices 0 and 1.
    EXPECT_EQ(ChunkLength(0, c.size), 0u);
    EXPECT_EQ(ChunkLength(c.count + 1, c.size), 0u);
}

constexpr std::uint64_t FourGiB = std::uint64_t{1} << 32;

// 20000 is 2 * 8192 + 3616, hence 3 chunks. In the last case 12345 bytes remain after 5 * 524288
// full chunks: one more full chunk and one of 4153.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ChunkArithmetic,
    ::testing::Values(ChunkCase{0, 0, 0}, ChunkCase{1, 1, 1}, ChunkCase{8191, 1, 8191},
                      ChunkCase{8192, 1, 8192}, ChunkCase{8193, 2, 1}, ChunkCase{3 * 8192, 3, 8192},
                      ChunkCase{20000, 3, 3616},
                      // Above 4 GiB the count no longer fits in 19 bits and the size not in 32.
                      ChunkCase{FourGiB, 524288, 8192}, ChunkCase{FourGiB + 1, 524289, 1},
                      ChunkCase{5 * FourGiB + 12345, 5 * 524288 + 2, 12345 - 8192}));

TEST(ProgressPercent, ThreeChunksAndTheEdges) {
    EXPECT_EQ(ProgressPercent(1, 3), 33);
    EXPECT_EQ(ProgressPercent(2, 3), 66);
    EXPECT_EQ(ProgressPercent(3, 3), 100);
    EXPECT_EQ(ProgressPercent(0, 3), 0);
    EXPECT_EQ(ProgressPercent(0, 0), 100);  // no chunks: never a division by 0
    EXPECT_EQ(ProgressPercent(7, 5), 100);  // at most 100
    // The largest size gives 2^51 chunks. Rounding up by adding 8191 first would wrap to a count
    // of 0, and the 99 below would come out as 100.
    const std::uint64_t huge = ChunkCount(~std::uint64_t{0});
    EXPECT_EQ(ProgressPercent(huge - 1, huge), 99);  // no overflow in done * 100
    EXPECT_EQ(ProgressPercent(huge / 2 - 1, huge), 49);
}

TEST(AcknowledgementReader, WholeSplitAndWrong) {
    EXPECT_EQ(Acknowledgement.size(), 10u);
    EXPECT_EQ(Acknowledgement.back(), '\0');

    AcknowledgementReader whole;
    EXPECT_EQ(whole.Add(Acknowledgement), AcknowledgementReader::State::Complete);

    // Every split into two reads is put together again.
    for (std::size_t cut = 1; cut < Acknowledgement.size(); ++cut) {
        // A reader keeps the bytes it was given, so each cut needs a fresh one.
        AcknowledgementReader split;
        EXPECT_EQ(split.Add(Acknowledgement.substr(0, cut)), AcknowledgementReader::State::Incomplete) << cut;
        EXPECT_EQ(split.Missing(), Acknowledgement.size() - cut);
        EXPECT_EQ(split.Add(Acknowledgement.substr(cut)), AcknowledgementReader::State::Complete) << cut;
    }

    AcknowledgementReader wrong;
    // Eight bytes are enough for the verdict: a mismatch is reported without waiting for the two
    // still missing.
    EXPECT_EQ(wrong.Add("[@](@)!X"), AcknowledgementReader::State::Wrong);
    AcknowledgementReader longer;
    EXPECT_EQ(longer.Add(std::string(Acknowledgement) + "x"), AcknowledgementReader::State::Wrong);
    AcknowledgementReader noNul;
    EXPECT_EQ(noNul.Add("[@](@)!O]x"), AcknowledgementReader::State::Wrong);
}

}  // namespace
}  // namespace chat::transfer

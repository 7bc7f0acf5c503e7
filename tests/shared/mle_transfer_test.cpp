// SPDX-License-Identifier: MIT
#include "shared/mle_transfer.h"

#include <gtest/gtest.h>

#include "shared/dialog_frame.h"
#include "tests/shared/gui_test_support.h"

namespace {

// Checks that long texts enter and leave a multi-line field in pieces of at most 65535 characters
// without loss or overlap. The first tests replace the field with lambdas that record positions
// and sizes; the window tests repeat the transfer on a dialog opened anew for each test. This
// helper supplies the text, repeating the alphabet. Since 65535 is 15 more than a multiple of 26,
// the second piece starts with 'p', so a piece repeated or placed wrongly at the border shows up
// in the comparison.
std::string Pattern(std::size_t n) {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST(ImportTextInPieces, SeventyThousandCharactersGoInTwoPiecesAtConsecutivePositions) {
    const std::string text = Pattern(70000);
    std::vector<std::pair<int, std::size_t>> calls;
    std::string joined;
    const int inserted = ImportTextInPieces(7, text, [&](int position, const std::string& piece) {
        calls.emplace_back(position, piece.size());
        joined += piece;
        return static_cast<int>(piece.size());
    });
    EXPECT_EQ(inserted, 70000);
    // Positions count from the insertion point: the second piece goes to 7 + 65535 = 65542 and
    // holds the remaining 70000 - 65535 = 4465 characters.
    EXPECT_EQ(calls, (std::vector<std::pair<int, std::size_t>>{{7, 65535}, {7 + 65535, 4465}}));
    EXPECT_EQ(joined, text);
}

TEST(ImportTextInPieces, StopsWhenTheFieldIsFull) {
    int calls = 0;
    // 140000 characters would need three pieces. The second reports only 100 inserted, fewer than
    // offered, so the third is not tried and the result is 65635.
    const int inserted = ImportTextInPieces(0, Pattern(140000), [&](int, const std::string& piece) {
        ++calls;
        return calls == 1 ? static_cast<int>(piece.size()) : 100;  // the limit cuts the second piece
    });
    EXPECT_EQ(inserted, 65535 + 100);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ImportTextInPieces(0, "", [](int, const std::string&) { return 1; }), 0);
}

TEST(ExportTextInPieces, EmptyRangeGivesEmptyText) {
    int calls = 0;
    auto exporter = [&](int, int) {
        ++calls;
        return std::string("x");
    };
    // A zero or negative count is settled before the exporter is called, as the call count below
    // confirms.
    EXPECT_EQ(ExportTextInPieces(10, 0, exporter), "");
    EXPECT_EQ(ExportTextInPieces(10, -5, exporter), "");
    EXPECT_EQ(calls, 0);
}

TEST(ExportTextInPieces, LongRangeComesInPiecesUntilTheCountOrTheEnd) {
    const std::string field = Pattern(150000);
    std::vector<std::pair<int, int>> calls;
    auto exporter = [&](int position, int count) {
        calls.emplace_back(position, count);
        if (position >= static_cast<int>(field.size())) return std::string();
        return field.substr(static_cast<std::size_t>(position), static_cast<std::size_t>(count));
    };
    EXPECT_EQ(ExportTextInPieces(100, 70000, exporter), field.substr(100, 70000));
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{100, 65535}, {65635, 4465}}));
    // A field that runs out early ends the export.
    calls.clear();
    EXPECT_EQ(ExportTextInPieces(149990, 70000, exporter), field.substr(149990));
    // The first call gets just the 10 characters left from 149990. A short piece does not end the
    // export; the second call, which returns nothing, does.
    EXPECT_EQ(calls.size(), 2u);
}

constexpr int MleDialogId = 9301;
constexpr int TextArea = 1000;

class MleTransferWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureWindowLayer();
        win::DialogTemplate t{MleDialogId, "Text", 200, 120, "8.Helv", {}};
        t.controls.push_back(
            MakeControl(TextArea, win::ControlKind::MultiLine, 5, 5, 190, 110, "", win::VScroll));
        win::RegisterDialog(t);
    }
    void SetUp() override {
        dialog_ =
            OpenDialog(win::Desktop, MleDialogId, [](win::Hwnd d, const win::Message& m) -> std::intptr_t {
                DialogFrameHelper(d, d, m);
                return 0;
            });
        // A fatal failure in SetUp keeps the test body from running, so no test works on NoWindow.
        ASSERT_NE(dialog_, win::NoWindow);
        // With 0 as the limit the field accepts all 70002 characters of the long-text test.
        win::MleSetTextLimit(dialog_, TextArea, 0);
    }
    void TearDown() override { win::DestroyWindow(dialog_); }
    win::Hwnd dialog_ = win::NoWindow;
};

TEST_F(MleTransferWindowTest, ImportAndExportALongTextWhole) {
    // The brackets show that the text goes between existing characters: "<" stays at 0, the text
    // fills 1 to 70000 and ">" moves to 70001. A field position is therefore one more than the
    // index in text.
    win::MleInsert(dialog_, TextArea, 0, "<>");
    const std::string text = Pattern(70000);
    EXPECT_EQ(ImportText(dialog_, TextArea, 1, text), 70000);
    EXPECT_EQ(win::MleTextLength(dialog_, TextArea), 70002);
    EXPECT_EQ(ExportText(dialog_, TextArea, 0, 70002), "<" + text + ">");
    // These ten characters span the border between the two imported pieces, which lies at field
    // position 65536.
    EXPECT_EQ(ExportText(dialog_, TextArea, 65530, 10), text.substr(65529, 10));
    EXPECT_EQ(ExportText(dialog_, TextArea, 69995, 100), text.substr(69994) + ">");  // past the end
}

TEST_F(MleTransferWindowTest, ExportOfAnEmptyRangeIsEmpty) {
    win::MleInsert(dialog_, TextArea, 0, "some text");
    EXPECT_EQ(ExportText(dialog_, TextArea, 3, 0), "");
    // "some text" has 9 characters, so position 9 is the very end and 50 lies beyond it; both give
    // an empty result.
    EXPECT_EQ(ExportText(dialog_, TextArea, 9, 5), "");
    EXPECT_EQ(ExportText(dialog_, TextArea, 50, 5), "");
}

TEST_F(MleTransferWindowTest, WorkerThreadAppendsAndReadsBack) {
    win::MleInsert(dialog_, TextArea, 0, "first\n");
    int inserted = 0;
    std::string exported;
    RunOnWorker([&] {
        // The length is asked for on the worker as well, so both the query and the transfers are
        // exercised away from the GUI thread.
        inserted = ImportText(dialog_, TextArea, win::MleTextLength(dialog_, TextArea), Pattern(66000));
        exported = ExportText(dialog_, TextArea, 0, 10);
    });
    EXPECT_EQ(inserted, 66000);
    EXPECT_EQ(exported, "first\nabcd");
}

TEST_F(MleTransferWindowTest, NegativeInsertionPointMeansTheCursor) {
    win::MleInsert(dialog_, TextArea, 0, "abcdef");
    // An empty selection at 3 puts the cursor between "c" and "d", where the insertion is
    // expected.
    win::MleSetSelection(dialog_, TextArea, 3, 3);
    EXPECT_EQ(ImportText(dialog_, TextArea, -1, "XY"), 2);
    EXPECT_EQ(ExportText(dialog_, TextArea, 0, 100), "abcXYdef");
}

}  // namespace

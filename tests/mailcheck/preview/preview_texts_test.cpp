// SPDX-License-Identifier: MIT
#include "mailcheck/preview/preview_texts.h"

#include <gtest/gtest.h>

namespace mailcheck {
namespace {

// Checks the texts that tell the user which messages were not saved, could not be shown or were
// spared. The function below is the sender lookup handed to the text builders: it turns a number
// into a name holding a comma and quotes, so the tests also show that such characters come through
// unchanged.
std::string Sender(long long number) { return "sender" + std::to_string(number) + ", \"hello\""; }

TEST(PreviewTexts, NamesEachMissedMessageWithItsReasonAndWhereTheOthersWent) {
    const std::vector<MissedMessage> missed = {{5, FetchResult::TooLarge}, {9, FetchResult::Gone}};
    EXPECT_EQ(
        NotSavedText(missed, Sender, "/home/ann/mymail", 2),
        "These messages were not saved:\n"
        "Message 5 (sender5, \"hello\"): too large: the server's answer is over 1 MiB or has a line over "
        "64 KiB.\n"
        "Message 9 (sender9, \"hello\"): the server refused to send it (deleted meanwhile?).\n\n"
        "The 2 saved messages are in /home/ann/mymail.clm to /home/ann/mymail1.clm.");
    // An empty lookup drops the whole parenthesis after the number, and a count of 1 turns the
    // closing sentence into the singular with one file name instead of a range.
    EXPECT_EQ(NotSavedText({{3, FetchResult::NotWritten}}, {}, "/tmp/m", 1),
              "These messages were not saved:\nMessage 3: the file could not be written.\n\n"
              "The saved message is in /tmp/m.clm.");
    EXPECT_EQ(
        NotShownText({{2, FetchResult::NoAnswer}}, {}),
        "These messages could not be shown:\nMessage 2: the server did not answer, or the connection was "
        "lost.");
}

TEST(PreviewTexts, SparedMessagesAreNamedUpToTenAndTheRestCounted) {
    std::vector<long long> spared;
    // Twelve numbers go two past the limit, so 10 must still be named, 11 must not be, and the
    // tail counts 12 - 10 = 2.
    for (long long n = 1; n <= 12; ++n) spared.push_back(n);
    const std::string text = SparedText(spared, Sender);
    EXPECT_TRUE(text.starts_with("The mailbox changed since the list was made.")) << text;
    EXPECT_NE(text.find("\nMessage 10 (sender10, \"hello\")\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Message 11"), std::string::npos) << text;
    EXPECT_NE(text.find("\n... and 2 more."), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("The list has been refreshed.")) << text;
}

}  // namespace
}  // namespace mailcheck

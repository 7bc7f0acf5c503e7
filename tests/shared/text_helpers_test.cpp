// SPDX-License-Identifier: MIT
#include "shared/text_helpers.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Pins down the edge cases of four text helpers: a text shorter than the count, a write at or past
// the target's end, an empty text, and embedded zero bytes. The helpers that change a string do so
// in place, so the tests check the string afterwards, and the return value too where they read
// one. Bytes around a copy are prefilled with 'x', which makes a stray write visible.
TEST(DropLeading, RemovesExactlyTheLeadingCharacters) {
    std::string text = "-HN10.0.0.1@6667@6667@21";
    EXPECT_EQ(DropLeading(text, 3), 1);
    EXPECT_EQ(text, "10.0.0.1@6667@6667@21");
}

TEST(DropLeading, LeavesAShorterTextUnchanged) {
    std::string text = "-H";
    EXPECT_EQ(DropLeading(text, 3), 0);
    EXPECT_EQ(text, "-H");
}

TEST(DropLeading, TextOfExactlyNCharactersBecomesEmpty) {
    std::string text = "abc";
    EXPECT_EQ(DropLeading(text, 3), 1);
    EXPECT_EQ(text, "");
}

TEST(CopyBytes, CopiesWithoutTerminatorAndReturnsNextPosition) {
    std::array<char, 8> target;
    target.fill('x');
    // The explicit length 4 keeps the zero byte and the 'c' after it. The bytes land at positions
    // 2 to 5, so the next free position is 2 + 4 = 6.
    EXPECT_EQ(CopyBytes(target, 2, std::string_view("ab\0c", 4)), 6u);
    EXPECT_EQ(std::string_view(target.data(), 8), std::string_view("xxab\0cxx", 8));
}

TEST(CopyBytes, NeverWritesPastTheTarget) {
    std::array<char, 10> storage;
    storage.fill('x');
    std::span<char> target(storage.data(), 6);  // the last four bytes are not the target's
    // Only 6 - 4 = 2 bytes fit, so "ab" is copied and the rest dropped.
    EXPECT_EQ(CopyBytes(target, 4, "abcdef"), 6u);
    EXPECT_EQ(std::string_view(storage.data(), 10), "xxxxabxxxx");
    EXPECT_EQ(CopyBytes(target, 6, "z"), 6u);
    // A position already past the end comes back unchanged, not pulled back to 6.
    EXPECT_EQ(CopyBytes(target, 9, "z"), 9u);
    EXPECT_EQ(std::string_view(storage.data(), 10), "xxxxabxxxx");
}

TEST(InsertChar, PutsTheCharacterInFront) {
    std::string text = "abc";
    EXPECT_TRUE(InsertChar(text, '\x01'));
    // The literal is split because a hex escape takes every hex digit that follows, and 'a', 'b'
    // and 'c' are hex digits.
    EXPECT_EQ(text,
              "\x01"
              "abc");
    std::string empty;
    EXPECT_TRUE(InsertChar(empty, 'q'));
    EXPECT_EQ(empty, "q");
}

TEST(RemoveChar, RemovesEveryOccurrence) {
    struct Case {
        std::string text;
        char c;
        std::string expected;
    };
    const Case cases[] = {
        {"line one\nline two\n", '\n', "line oneline two"},
        {"\r\r\r", '\r', ""},
        {"no match", '\n', "no match"},
        {"", 'a', ""},
        {std::string("a\0b\0", 4), '\0', "ab"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        RemoveChar(text, c.c);
        // The character is printed as a number so that a newline or zero byte stays readable in
        // the message.
        EXPECT_EQ(text, c.expected) << "removing " << int(c.c) << " from \"" << c.text << "\"";
    }
}

}  // namespace

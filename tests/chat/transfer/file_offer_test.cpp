// SPDX-License-Identifier: MIT
#include "chat/transfer/file_offer.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "chat/session/wire_message.h"

namespace chat::transfer {
namespace {

// The text the accepting side works on: the message without its origin and
// terminator.
std::string Received(const std::string& message) {
    // TextOf runs first, so RemoveOrigin never meets the terminator. The result is an owned string
    // and outlives the composed message, which the round-trip test passes as a temporary.
    return std::string(wire::RemoveOrigin(wire::TextOf(message)));
}

TEST(OutgoingOffer, FieldsAndWireText) {
    // A chunk holds 8192 bytes and the last may be shorter: 20000 is two full chunks (16384) and
    // 3616 bytes more, so 3. The folder part of the path must not end up in the offered name.
    const OutgoingOffer offer = MakeOutgoingOffer("/home/ann/notes.txt", 20000);
    EXPECT_EQ(offer.fileName, "notes.txt");
    EXPECT_EQ(offer.chunkCount, 3u);
    EXPECT_EQ(offer.tail, "\xB0  (20000 bytes) 3");
    // The terminator is added separately because a std::string built from a literal stops at the
    // first zero byte, so one written inside the quotes would be lost.
    EXPECT_EQ(wire::ComposeOffer("10.0.0.1", offer.fileName, offer.tail),
              std::string("10.0.0.1<qiletfilter05notes.txt\xB0  (20000 bytes) 3>") + '\0');

    // This size lies above 2^32; cut to 32 bits it would show as 705032704. It takes 610351 full
    // chunks and one of 4608 bytes.
    const OutgoingOffer big = MakeOutgoingOffer("big.iso", 5'000'000'000);
    EXPECT_EQ(big.fileName, "big.iso");
    EXPECT_EQ(big.tail, "\xB0  (5000000000 bytes) 610352");
}

struct RoundTrip {
    std::string name;
    std::uint64_t size;
};

class OfferRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(OfferRoundTrip, WhatOneSideOffersTheOtherReadsBack) {
    const OutgoingOffer out = MakeOutgoingOffer(GetParam().name, GetParam().size);
    const auto parsed = ParseIncomingOffer(Received(wire::ComposeOffer("1.2.3.4", out.fileName, out.tail)));
    // std::get throws on the wrong alternative, so a refused offer has to end the test here.
    ASSERT_TRUE(std::holds_alternative<IncomingOffer>(parsed));
    const IncomingOffer& in = std::get<IncomingOffer>(parsed);
    EXPECT_EQ(in.fileName, GetParam().name);
    EXPECT_EQ(in.size, GetParam().size);
    EXPECT_EQ(in.chunkCount, out.chunkCount);
}

// 8192 is the largest size that fits one chunk and 8193 the smallest that needs two. 2^32 + 1
// would read back as 1 if the size passed through 32 bits.
INSTANTIATE_TEST_SUITE_P(Names, OfferRoundTrip,
                         ::testing::Values(RoundTrip{"notes.txt", 20000}, RoundTrip{"empty", 0},
                                           RoundTrip{"one", 8192},
                                           RoundTrip{"over 4 GiB.img", (std::uint64_t{1} << 32) + 1},
                                           // A "(" or ") " in the name does not take the size's place.
                                           RoundTrip{"report (final) 2.pdf", 8193},
                                           // A name holding the separator byte keeps all of it.
                                           RoundTrip{"deg\xB0rees  (1 bytes) 1", 5}, RoundTrip{"a>b<c", 1}));

struct Refused {
    const char* what;
    // Goes to the parser as it stands, without Received, so it must carry no origin.
    std::string work;
    OfferRefusal refusal;
};

class OfferRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(OfferRefused, IsAnsweredWithARejection) {
    const auto parsed = ParseIncomingOffer(GetParam().work);
    ASSERT_TRUE(std::holds_alternative<OfferRefusal>(parsed)) << GetParam().what;
    EXPECT_EQ(std::get<OfferRefusal>(parsed), GetParam().refusal) << GetParam().what;
    EXPECT_FALSE(RefusalNotice(GetParam().refusal).empty());
}

// An unreadable size takes precedence over the count: "no size" lacks both and is reported as the
// size. 10^18 would fit 64 bits, yet its 19 digits are refused. 8193 bytes need two chunks, so an
// offered 1 disagrees.
INSTANTIATE_TEST_SUITE_P(
    Partners, OfferRefused,
    ::testing::Values(
        Refused{"size is a word", "<qiletfilter05a\xB0  (many bytes) 1>", OfferRefusal::SizeNotANumber},
        Refused{"size is negative", "<qiletfilter05a\xB0  (-5 bytes) 1>", OfferRefusal::SizeNotANumber},
        Refused{"size has 19 digits", "<qiletfilter05a\xB0  (1000000000000000000 bytes) 1>",
                OfferRefusal::SizeNotANumber},
        Refused{"no separator", "<qiletfilter05a  (5 bytes) 1>", OfferRefusal::SizeNotANumber},
        Refused{"no size", "<qiletfilter05a\xB0>", OfferRefusal::SizeNotANumber},
        Refused{"count is a word", "<qiletfilter05a\xB0  (5 bytes) one>", OfferRefusal::CountNotANumber},
        Refused{"no count", "<qiletfilter05a\xB0  (5 bytes)>", OfferRefusal::CountNotANumber},
        Refused{"count too small", "<qiletfilter05a\xB0  (8193 bytes) 1>", OfferRefusal::CountDisagrees},
        Refused{"count too large", "<qiletfilter05a\xB0  (5 bytes) 2>", OfferRefusal::CountDisagrees},
        // A partner offering no chunks for a non-empty file would leave the
        // transfer waiting for data that never comes.
        Refused{"count 0 for bytes", "<qiletfilter05a\xB0  (5 bytes) 0>", OfferRefusal::CountDisagrees},
        Refused{"not an offer", "<qiletfilter06>", OfferRefusal::NotAnOffer}));

TEST(IncomingOffer, ClosingBracketMayBeMissing) {
    // The count then ends with the text instead of at a bracket.
    const auto parsed = ParseIncomingOffer("<qiletfilter05a b.txt\xB0  (9 bytes) 1");
    ASSERT_TRUE(std::holds_alternative<IncomingOffer>(parsed));
    EXPECT_EQ(std::get<IncomingOffer>(parsed).fileName, "a b.txt");
    EXPECT_EQ(std::get<IncomingOffer>(parsed).size, 9u);
}

TEST(OfferPrompt, NamesTheSize) {
    EXPECT_EQ(OfferPrompt(20000), "Accept this file transfer?  (20000 bytes)");
    EXPECT_EQ(OfferPrompt(5'000'000'000), "Accept this file transfer?  (5000000000 bytes)");
}

}  // namespace
}  // namespace chat::transfer

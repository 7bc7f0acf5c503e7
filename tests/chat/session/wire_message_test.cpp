// SPDX-License-Identifier: MIT
#include "chat/session/wire_message.h"

#include <gtest/gtest.h>

#include <string>

namespace chat::wire {
namespace {

using namespace std::string_literals;

// Checks the chat wire format in both directions: messages are composed and compared with literal
// bytes, and received text is taken apart again. A composed message is an origin address, which
// may be empty, a label in <...>, text and a closing NUL. On the way back TextOf cuts at the first
// NUL, RemoveOrigin drops what stands before the first "<", and the remaining work text goes to
// the recognizing, displaying and dissecting functions. The tests share no state; several run over
// tables whose row text is printed on a failure.
struct ComposeCase {
    const char* what;
    std::string composed;
    // Written as an s literal, so that the explicit \0 counts as a byte; built from a plain const
    // char* the string would end before its first NUL and the terminator would go unchecked.
    std::string wire;
};

TEST(WireCompose, EveryKindByteByByte) {
    // The rows are composed while the table is built, before the loop compares them. In the
    // encrypted row the payload itself ends in a NUL, so two stand at the end: one of the payload,
    // one added as terminator. The information reply is split after \xB0 because a hex escape
    // takes in the hex digits that follow it, and "\xB021" would be read as one character.
    const ComposeCase cases[] = {
        {"connecting greeting", ComposeConnectingGreeting("Ann", "Ann Smith"),
         "000.00.00.000<Ann>***  You have connected to Ann Smith  ***\0"s},
        {"accepting greeting", ComposeAcceptingGreeting("10.0.0.5", "Bob", "Bob B"),
         "10.0.0.5<Bob>***  You have connected to Bob B  ***\0"s},
        {"line", ComposeLine("10.0.0.5", "Ann", "hello"), "10.0.0.5<Ann>hello\0"s},
        {"line without a local address", ComposeLine("", "Ann", "hi"), "<Ann>hi\0"s},
        {"encrypted line keeps raw bytes", ComposeEncryptedLine("Ann", "\x01\0\xff\0"s),
         "6.66.66.999<Ann>\x01\0\xff\0\0"s},
        {"information request", ComposeControl("10.0.0.5", ControlDigits::InfoRequest),
         "10.0.0.5<qiletfilter00>\0"s},
        {"echo request", ComposeControl("10.0.0.5", ControlDigits::EchoRequest),
         "10.0.0.5<qiletfilter02>\0"s},
        {"echo reply", ComposeControl("10.0.0.5", ControlDigits::EchoReply), "10.0.0.5<qiletfilter03>\0"s},
        {"offer accepted", ComposeControl("1.2.3.4", ControlDigits::OfferAccepted),
         "1.2.3.4<qiletfilter06>\0"s},
        {"offer rejected", ComposeControl("1.2.3.4", ControlDigits::OfferRejected),
         "1.2.3.4<qiletfilter07>\0"s},
        {"wake-up received", ComposeControl("1.2.3.4", ControlDigits::WakeUpReceived),
         "1.2.3.4<qiletfilter09>\0"s},
        {"wake-up call", ComposeControl("1.2.3.4", ControlDigits::WakeUp), "1.2.3.4<qiletfilter10>\0"s},
        {"transfer cancelled", ComposeControl("1.2.3.4", ControlDigits::TransferCancelled),
         "1.2.3.4<qiletfilter12>\0"s},
        {"offer of notes.txt, 20000 bytes", ComposeOffer("10.0.0.5", "notes.txt", OfferTail(20000)),
         "10.0.0.5<qiletfilter05notes.txt\xB0  (20000 bytes) 3>\0"s},
        {"information reply with file port 21", ComposeInformationReply("10.0.0.5", 21),
         "10.0.0.5<qiletfilter01>Vantrel ver. 0.994\xB0"
         "21\xB0"
         "10.0.0.5\0"s},
    };
    for (const ComposeCase& c : cases) EXPECT_EQ(c.composed, c.wire) << c.what;
}

TEST(WireCompose, InformationReplyBodyFieldsAndSeparators) {
    const std::string body = InformationReplyBody(21, "192.0.2.7");
    // 18 bytes of version, a separator, 2 port digits, a separator and 9 bytes of address make 31,
    // with no closing NUL in the body itself. Asserted first, because the fixed positions below
    // need that length.
    ASSERT_EQ(body.size(), 18u + 1 + 2 + 1 + 9);
    EXPECT_EQ(body.substr(0, 18), "Vantrel ver. 0.994");
    // Where char is signed, 0xB0 is stored as a negative value and would not equal 176 without the
    // cast.
    EXPECT_EQ(static_cast<unsigned char>(body[18]), 0xB0);
    EXPECT_EQ(body.substr(19, 2), "21");
    EXPECT_EQ(static_cast<unsigned char>(body[21]), 0xB0);
    EXPECT_EQ(body.substr(22), "192.0.2.7");
}

TEST(WireCompose, ChunkCountRoundsUp) {
    // A chunk covers up to 8192 bytes and a started one counts in full: 8193 gives 2, and 20000
    // gives 3, as two chunks hold 16384 and leave 3616. An empty file has no chunk.
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {{0, 0},    {1, 1},     {8191, 1}, {8192, 1},
                                                             {8193, 2}, {20000, 3}, {16384, 2}};
    for (const auto& [size, chunks] : cases) EXPECT_EQ(ChunkCount(size), chunks) << size;
    EXPECT_EQ(OfferTail(0), "\xB0  (0 bytes) 0");
}

struct ReceivedCase {
    const char* what;
    std::string text;  // a received message's text, origin included
    bool control;
    // Empty for a line, but also for a control message whose digits are not recognized; control
    // tells the two apart.
    std::optional<ControlDigits> action;
    const char* shown;  // display form of a line (unused for control messages)
};

TEST(WireDissect, LinesAndControlMessages) {
    using D = ControlDigits;
    // A work text counts as a control message by its beginning and length, even when its digits
    // mean nothing: "<qiletfilterAnn>hi there" is one without an action, while the 13 characters
    // of "<qiletfilter1" are a plain line. The digits of an offer are followed by the file name;
    // for the information request the ">" must follow at once, so "00x" yields no action.
    const ReceivedCase cases[] = {
        {"line", "10.0.0.5<Ann>hello", false, {}, "[Ann] hello"},
        {"greeting is shown like a line",
         "000.00.00.000<Ann>***  You have connected to Ann  ***",
         false,
         {},
         "[Ann] ***  You have connected to Ann  ***"},
        {"nickname with > ends the label early", "1.2.3.4<A>n>hi", false, {}, "[A] n>hi"},
        {"every < before the first > is a mark", "1.2.3.4<A<n>hi", false, {}, "[A[n] hi"},
        {"no <: a plain line", "hello there", false, {}, "hello there"},
        {"< without >: a plain line", "1.2.3.4<Ann hello", false, {}, "<Ann hello"},
        {"> before <", "a>b<c", false, {}, "<c"},
        {"empty", "", false, {}, ""},
        {"empty line", "1.2.3.4<Ann>", false, {}, "[Ann] "},
        {"too short for a control message", "1.2.3.4<qiletfilter1", false, {}, "<qiletfilter1"},
        {"information request", "1.2.3.4<qiletfilter00>", true, D::InfoRequest, ""},
        {"information reply",
         "1.2.3.4<qiletfilter01>Vantrel ver. 0.994\xB0"
         "21\xB0"
         "1.2.3.4",
         true, D::InfoReply, ""},
        {"echo request", "1.2.3.4<qiletfilter02>", true, D::EchoRequest, ""},
        {"echo reply", "1.2.3.4<qiletfilter03>", true, D::EchoReply, ""},
        {"offer", "1.2.3.4<qiletfilter05a.txt\xB0  (5 bytes) 1>", true, D::Offer, ""},
        {"offer without fields", "1.2.3.4<qiletfilter05>", true, D::Offer, ""},
        {"offer accepted", "1.2.3.4<qiletfilter06>", true, D::OfferAccepted, ""},
        {"offer rejected", "1.2.3.4<qiletfilter07>", true, D::OfferRejected, ""},
        {"wake-up received", "1.2.3.4<qiletfilter09>", true, D::WakeUpReceived, ""},
        {"wake-up call", "1.2.3.4<qiletfilter10>", true, D::WakeUp, ""},
        {"transfer cancelled", "1.2.3.4<qiletfilter12>", true, D::TransferCancelled, ""},
        {"unknown digits", "1.2.3.4<qiletfilter04>", true, {}, ""},
        {"digits without >", "1.2.3.4<qiletfilter00x", true, {}, ""},
        {"one digit", "1.2.3.4<qiletfilter0>x", true, {}, ""},
        {"nickname beginning with qiletfilter", "1.2.3.4<qiletfilterAnn>hi there", true, {}, ""},
        {"text after the label does not matter", "1.2.3.4<qiletfilter02>extra", true, D::EchoRequest, ""},
    };
    for (const ReceivedCase& c : cases) {
        // Keeps the text from the first "<" on, so "a>b<c" becomes "<c"; text without "<" stays
        // whole, as in "hello there".
        const std::string_view work = RemoveOrigin(c.text);
        EXPECT_EQ(IsControlMessage(work), c.control) << c.what;
        if (c.control) {
            EXPECT_EQ(RecognizeControl(work), c.action) << c.what;
        } else {
            // A line must not yield an action either, so a caller may ask RecognizeControl without
            // asking IsControlMessage first.
            EXPECT_EQ(RecognizeControl(work), std::nullopt) << c.what;
            EXPECT_EQ(DisplayLine(work, false), c.shown) << c.what;
        }
    }
}

TEST(WireDissect, DecryptedLinesUseAtMarks) {
    // The second argument chooses the marks around the nickname: true gives "@Ann@ hello", where
    // false would give "[Ann] hello". Text without a label is shown unchanged in both modes.
    EXPECT_EQ(DisplayLine(RemoveOrigin("6.66.66.999<Ann>hello"), true), "@Ann@ hello");
    EXPECT_EQ(DisplayLine("no name", true), "no name");
}

TEST(WireDissect, TextStopsAtTheFirstNul) {
    EXPECT_EQ(TextOf("a<B>c\0d"s), "a<B>c");
    // A message that starts with a NUL has no text at all, whatever follows it.
    EXPECT_EQ(TextOf("\0abc"s), "");
    EXPECT_EQ(TextOf("abc"), "abc");
}

TEST(WireDissect, EncryptedLinesByPrefixAndCount) {
    struct Case {
        std::string bytes;
        bool encrypted;
    };
    const Case cases[] = {
        {"6.66.66.999<Ann>\x01\0\x02"s, true},
        {"6.66.66.999<"s, true},  // 13 bytes with its NUL
        {"6.66.66.999"s, false},
        {"6.66.66.998<Ann>x"s, false},
        {"16.66.66.999<Ann>x"s, false},
        {""s, false},
    };
    // The count passed in includes the terminating NUL, hence the + 1.
    for (const Case& c : cases)
        EXPECT_EQ(IsEncryptedLine(c.bytes, c.bytes.size() + 1), c.encrypted) << c.bytes;
    // The same text was accepted above with a count of 13, so the count given decides here and not
    // the characters.
    EXPECT_FALSE(IsEncryptedLine("6.66.66.999<", 12));
}

TEST(WireDissect, PartnerNameFromTheFirstMessage) {
    // The name is cut out by position: 27 characters after the first ">" are skipped, the length
    // of "***  You have connected to ", and 5 are dropped at the end, the length of "  ***". With
    // nickname "A>n" the count starts two characters early, so "o " of the greeting is left in
    // front of "Bo". Text without a ">" or too short for both cuts gives an empty name.
    const std::pair<std::string, std::string> cases[] = {
        {"<Ann>***  You have connected to Ann Smith  ***", "Ann Smith"},
        {"<Ann>***  You have connected to   ***", ""},
        {"<Ann>***  You have connected to X  ***", "X"},
        // An ordinary first line: the name is cut out of it all the same.
        {"<Ann>012345678901234567890123456NAME-----", "NAME"},
        {"<Ann>hello", ""},
        {"<Ann>", ""},
        {"no label at all, but long enough to be cut into a name", ""},
        {"", ""},
        // A ">" in the nickname shifts the cut.
        {"<A>n>***  You have connected to Bo  ***", "o Bo"},
    };
    for (const auto& [work, name] : cases) EXPECT_EQ(PartnerNameFromGreeting(work), name) << work;
}

TEST(WireDissect, OfferFields) {
    struct Case {
        const char* what;
        std::string work;
        OfferFields fields;
    };
    // The file name runs up to the \xB0 and the size is looked for behind it, which is why "(1)"
    // in a name is not taken for the size. A missing part leaves its field empty without spoiling
    // the earlier ones: "(12" still gives the digits 12, but no size note and no chunk count.
    const Case cases[] = {
        {"offer as sent",
         "<qiletfilter05notes.txt\xB0  (20000 bytes) 3>",
         {"notes.txt", "20000", "  (20000 bytes)", "3"}},
        {"parentheses in the file name",
         "<qiletfilter05my (1) x.txt\xB0  (8193 bytes) 2>",
         {"my (1) x.txt", "8193", "  (8193 bytes)", "2"}},
        {"no closing >", "<qiletfilter05a\xB0  (7 bytes) 1", {"a", "7", "  (7 bytes)", "1"}},
        {"no separator", "<qiletfilter05abc>", {"abc", "", "", ""}},
        {"no fields", "<qiletfilter05>", {"", "", "", ""}},
        {"cut short", "<qiletfilter05a\xB0  (12", {"a", "12", "", ""}},
        {"shorter than the label", "<qiletfil", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        const OfferFields got = DissectOffer(c.work);
        EXPECT_EQ(got.fileName, c.fields.fileName) << c.what;
        EXPECT_EQ(got.sizeDigits, c.fields.sizeDigits) << c.what;
        EXPECT_EQ(got.sizeNote, c.fields.sizeNote) << c.what;
        EXPECT_EQ(got.chunkCount, c.fields.chunkCount) << c.what;
    }
    // A full round trip: 15 chunks hold 122880 of the 123456 bytes, so the remaining 576 need a
    // 16th.
    const std::string wire = ComposeOffer("10.0.0.5", "data.bin", OfferTail(123456));
    const OfferFields back = DissectOffer(RemoveOrigin(TextOf(wire)));
    EXPECT_EQ(back.fileName, "data.bin");
    EXPECT_EQ(ParseCount(back.sizeDigits), 123456u);
    EXPECT_EQ(ParseCount(back.chunkCount), 16u);
}

TEST(WireDissect, InformationReplyFields) {
    struct Case {
        std::string work;
        const char* version;
        const char* filePort;
    };
    // The first row goes through compose and dissect; its work text is put into a std::string of
    // its own because the composed message is a temporary. The others show that the port may end
    // the text without a separator, and that a missing field comes back empty.
    const Case cases[] = {
        {std::string(RemoveOrigin(TextOf(ComposeInformationReply("10.0.0.5", 21)))), "Vantrel ver. 0.994",
         "21"},
        {"<qiletfilter01>v1\xB0"
         "8021",
         "v1", "8021"},
        {"<qiletfilter01>v1", "v1", ""},
        {"<qiletfilter01>", "", ""},
        {"<qiletfilter01", "", ""},
        {"<qiletfilter01>\xB0\xB0", "", ""},
    };
    for (const Case& c : cases) {
        const InformationReply reply = DissectInformationReply(c.work);
        EXPECT_EQ(reply.version, c.version) << c.work;
        EXPECT_EQ(reply.filePort, c.filePort) << c.work;
    }
}

TEST(WireDissect, ParseCountTakesOnlyDigits) {
    EXPECT_EQ(ParseCount("0"), 0u);
    EXPECT_EQ(ParseCount("20000"), 20000u);
    // 18 nines are accepted and the 19 nines below are refused, although they would still fit into
    // 64 unsigned bits.
    EXPECT_EQ(ParseCount("999999999999999999"), 999999999999999999u);
    // A sign or a space on either side is refused along with letters, and an empty text is no
    // number rather than 0.
    for (const char* bad : {"", "-1", "12a", " 1", "1 ", "9999999999999999999"}) {
        EXPECT_EQ(ParseCount(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace chat::wire

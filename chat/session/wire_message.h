// SPDX-License-Identifier: MIT
#pragma once
// The chat connection's messages: composing every kind, and taking apart what
// a partner sends.
//
// A message is 8-bit text ended by one NUL byte, at most MessageBufferSize
// bytes with its NUL: Origin (text up to the first "<"), Label ("<", a name
// up to the first ">", ">") and Body (the rest). The one exception is an
// encrypted line, whose Body is raw cipher text that may hold NUL bytes.
// Every Compose* function returns the bytes as they go on the wire, the
// terminating NUL included. The dissecting functions take the text of a
// message (no terminator) and never read past its end, whatever it holds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chat::wire {

// The receiver's message buffer: the largest message, terminator included.
inline constexpr std::size_t MessageBufferSize = 4096;

// Separates the offer fields and the fields of the information reply.
inline constexpr char FieldSeparator = '\xB0';

inline constexpr std::string_view ConnectingOrigin = "000.00.00.000";
inline constexpr std::string_view EncryptedOrigin = "6.66.66.999";
// What an encrypted line begins with: its origin and the "<".
inline constexpr std::string_view EncryptedPrefix = "6.66.66.999<";
inline constexpr std::string_view GreetingOpening = "***  You have connected to ";
inline constexpr std::string_view GreetingClosing = "  ***";
inline constexpr std::string_view ControlLiteral = "qiletfilter";
// "<qiletfilter": how a control message begins once its origin is removed.
inline constexpr std::string_view ControlLabelStart = "<qiletfilter";
inline constexpr std::string_view VersionText = "Vantrel ver. 0.994";

// The two digits of a control message. Sent on the wire: never renumber.
enum class ControlDigits : int {
    InfoRequest = 0,
    InfoReply = 1,
    EchoRequest = 2,
    EchoReply = 3,
    Offer = 5,
    OfferAccepted = 6,
    OfferRejected = 7,
    WakeUpReceived = 9,
    WakeUp = 10,
    TransferCancelled = 12,
};

// "qiletfilter" and the two digits: "qiletfilter05".
std::string ControlLabel(ControlDigits digits);

// ---------------------------------------------------------------- composing

// Origin "<" nickname ">" "***  You have connected to " replyToName "  ***".
std::string ComposeGreeting(std::string_view origin, std::string_view nickname, std::string_view replyToName);
// The connecting side's greeting, with the origin "000.00.00.000".
std::string ComposeConnectingGreeting(std::string_view nickname, std::string_view replyToName);
// The accepting side's greeting, with its local address as origin.
std::string ComposeAcceptingGreeting(std::string_view localAddress, std::string_view nickname,
                                     std::string_view replyToName);
// A typed line: localAddress "<" nickname ">" text.
std::string ComposeLine(std::string_view localAddress, std::string_view nickname, std::string_view text);
// An encrypted line: "6.66.66.999<" nickname ">" and the cipher bytes as they are.
std::string ComposeEncryptedLine(std::string_view nickname, std::string_view cipher);
// A control message without fields: localAddress "<qiletfilterNN>". For
// Offer and InfoReply use their own composers.
std::string ComposeControl(std::string_view localAddress, ControlDigits digits);

// The number of 8192-byte chunks a file of `size` bytes is sent in.
std::uint64_t ChunkCount(std::uint64_t size);
// What follows the file name in an offer: separator, "  (", size, " bytes) ",
// chunk count.
std::string OfferTail(std::uint64_t size);
// localAddress "<qiletfilter05" fileName offerTail ">".
std::string ComposeOffer(std::string_view localAddress, std::string_view fileName,
                         std::string_view offerTail);
// "Vantrel ver. 0.994", separator, file port, separator, local address.
std::string InformationReplyBody(int filePort, std::string_view localAddress);
// localAddress "<qiletfilter01>" and the information reply body.
std::string ComposeInformationReply(std::string_view localAddress, int filePort);

// ---------------------------------------------------------------- taking apart

// The text of a received message: its bytes up to the first NUL.
std::string_view TextOf(std::string_view bytes);

// A message that begins with "6.66.66.999<" and whose byteCount (terminator
// included) is above 12 is an encrypted line.
bool IsEncryptedLine(std::string_view bytes, std::size_t byteCount);

// The text from its first "<" on; a text without "<" has no origin to remove
// and is returned whole.
std::string_view RemoveOrigin(std::string_view text);

// After RemoveOrigin: at least 15 characters beginning with "<qiletfilter".
bool IsControlMessage(std::string_view work);

// What the dispatcher does with a control message: the three characters after
// "<qiletfilter" select it ("00>", "01>", "02>", "03>", "06>", "07>", "09>",
// "10>", "12>"; the offer is "05" followed by anything). nullopt: no action.
std::optional<ControlDigits> RecognizeControl(std::string_view work);

// The partner's name from the first message (after RemoveOrigin): the text
// after the first ">", less the 27 characters of "***  You have connected to "
// and the last five ("  ***"). Empty when the text is too short.
std::string PartnerNameFromGreeting(std::string_view work);

// A received line as shown (after RemoveOrigin): every "<" before the first
// ">" becomes the opening mark, that ">" the closing mark followed by one
// blank: "[Ann] hello", or "@Ann@ hello" with atMarks (a decrypted line). A
// text without "<" or without a ">" after it is shown as it stands, with no name.
std::string DisplayLine(std::string_view work, bool atMarks);

// The fields of a file offer (after RemoveOrigin): the text after
// "<qiletfilter05" without its closing ">".
struct OfferFields {
    std::string fileName;    // before the first separator
    std::string sizeDigits;  // between the first "(" and the next blank
    std::string sizeNote;    // after the separator, up to and including the first ")"
    std::string chunkCount;  // after the first ") "
};
OfferFields DissectOffer(std::string_view work);

// The information reply (after RemoveOrigin): the body after the 15
// characters of "<qiletfilter01>". The address the partner sends is not used.
struct InformationReply {
    std::string version;   // before the first separator
    std::string filePort;  // between the first and the second separator
};
InformationReply DissectInformationReply(std::string_view work);

// A decimal number of at most 18 digits and nothing else; nullopt otherwise.
std::optional<std::uint64_t> ParseCount(std::string_view digits);

}  // namespace chat::wire

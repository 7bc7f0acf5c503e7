// SPDX-License-Identifier: MIT
#include "chat/session/wire_message.h"

namespace chat::wire {

namespace {

// Composes chat messages as byte strings and splits received text back into fields, keeping no
// state between calls. Composers join an origin, a bracketed label and a body, then add the NUL as
// the last step. On the receiving side the text is cut at its NUL and its origin removed before a
// control message is recognised and its fields are taken out. Both directions rely on the same
// literals and separator, so a change to one side's layout must be made on the other too.
constexpr std::size_t ChunkSize = 8192;
// "<qiletfilter" and two digits.
constexpr std::size_t ControlHeadLength = 14;
// "<qiletfilter", two digits and ">".
constexpr std::size_t ControlLabelLength = 15;

// The NUL becomes part of the string's size, so the sender can go by size() and needs no extra
// byte.
std::string Terminated(std::string message) {
    message.push_back('\0');
    return message;
}

std::string Head(std::string_view origin, std::string_view name) {
    std::string head;
    head.reserve(origin.size() + name.size() + 2);
    head.append(origin).append("<").append(name).append(">");
    return head;
}

// Each position is reduced to one digit, so the result is always two characters for values from 0
// up: 7 gives "07" and 12 gives "12".
std::string TwoDigits(int value) {
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

std::string ControlLabel(ControlDigits digits) {
    return std::string(ControlLiteral) + TwoDigits(static_cast<int>(digits));
}

std::string ComposeGreeting(std::string_view origin, std::string_view nickname,
                            std::string_view replyToName) {
    std::string message = Head(origin, nickname);
    message.append(GreetingOpening).append(replyToName).append(GreetingClosing);
    return Terminated(std::move(message));
}

std::string ComposeConnectingGreeting(std::string_view nickname, std::string_view replyToName) {
    return ComposeGreeting(ConnectingOrigin, nickname, replyToName);
}

std::string ComposeAcceptingGreeting(std::string_view localAddress, std::string_view nickname,
                                     std::string_view replyToName) {
    return ComposeGreeting(localAddress, nickname, replyToName);
}

std::string ComposeLine(std::string_view localAddress, std::string_view nickname, std::string_view text) {
    return Terminated(Head(localAddress, nickname).append(text));
}

std::string ComposeEncryptedLine(std::string_view nickname, std::string_view cipher) {
    return Terminated(Head(EncryptedOrigin, nickname).append(cipher));
}

std::string ComposeControl(std::string_view localAddress, ControlDigits digits) {
    return Terminated(Head(localAddress, ControlLabel(digits)));
}

// Rounds up by testing the remainder; adding ChunkSize - 1 first could overflow for huge sizes. 0
// bytes give 0 chunks, 8192 give 1 and 8193 give 2.
std::uint64_t ChunkCount(std::uint64_t size) { return size / ChunkSize + (size % ChunkSize != 0 ? 1 : 0); }

// For 10000 bytes the text after the separator is "  (10000 bytes) 2". DissectOffer searches for
// "(", ")" and ") ", so this punctuation is part of the format.
std::string OfferTail(std::uint64_t size) {
    std::string tail(1, FieldSeparator);
    tail.append("  (")
        .append(std::to_string(size))
        .append(" bytes) ")
        .append(std::to_string(ChunkCount(size)));
    return tail;
}

std::string ComposeOffer(std::string_view localAddress, std::string_view fileName,
                         std::string_view offerTail) {
    // The fields go inside the label, so the closing ">" comes after them; in an information reply
    // they follow the ">" instead.
    std::string label = ControlLabel(ControlDigits::Offer);
    label.append(fileName).append(offerTail);
    return Terminated(Head(localAddress, label));
}

std::string InformationReplyBody(int filePort, std::string_view localAddress) {
    std::string body(VersionText);
    body.push_back(FieldSeparator);
    body.append(std::to_string(filePort));
    body.push_back(FieldSeparator);
    body.append(localAddress);
    return body;
}

std::string ComposeInformationReply(std::string_view localAddress, int filePort) {
    return Terminated(Head(localAddress, ControlLabel(ControlDigits::InfoReply))
                          .append(InformationReplyBody(filePort, localAddress)));
}

// Without a NUL, find returns npos and substr keeps all the bytes.
std::string_view TextOf(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

bool IsEncryptedLine(std::string_view bytes, std::size_t byteCount) {
    // Looks only at the prefix and the count, since the cipher bytes behind them may contain NULs.
    return byteCount > EncryptedPrefix.size() && bytes.starts_with(EncryptedPrefix);
}

std::string_view RemoveOrigin(std::string_view text) {
    const std::size_t open = text.find('<');
    return open == std::string_view::npos ? text : text.substr(open);
}

bool IsControlMessage(std::string_view work) {
    // The length check ensures that RecognizeControl finds three characters after the 12 of
    // "<qiletfilter".
    return work.size() >= ControlLabelLength && work.starts_with(ControlLabelStart);
}

std::optional<ControlDigits> RecognizeControl(std::string_view work) {
    if (!IsControlMessage(work)) return std::nullopt;
    const std::string_view code = work.substr(ControlLabelStart.size(), 3);
    struct Rule {
        std::string_view code;
        ControlDigits digits;
    };
    // In the dispatcher's order; the offer is matched on its digits alone
    // because its fields follow them.
    static constexpr Rule rules[] = {
        {"00>", ControlDigits::InfoRequest},   {"01>", ControlDigits::InfoReply},
        {"02>", ControlDigits::EchoRequest},   {"03>", ControlDigits::EchoReply},
        {"05", ControlDigits::Offer},          {"06>", ControlDigits::OfferAccepted},
        {"07>", ControlDigits::OfferRejected}, {"09>", ControlDigits::WakeUpReceived},
        {"10>", ControlDigits::WakeUp},        {"12>", ControlDigits::TransferCancelled},
    };
    for (const Rule& rule : rules) {
        // A prefix test lets the two-character "05" match whatever follows it, while the other
        // codes need their ">" as well: "05a" is an offer, "06a" matches nothing.
        if (code.starts_with(rule.code)) return rule.digits;
    }
    return std::nullopt;
}

std::string PartnerNameFromGreeting(std::string_view work) {
    const std::size_t close = work.find('>');
    if (close == std::string_view::npos) return {};
    std::string_view rest = work.substr(close + 1);
    // Removing more characters than the view holds is undefined, so shorter texts leave here.
    // Exactly 32 characters pass and give an empty name. The name is cut out by position; the
    // wording around it is not compared.
    if (rest.size() < GreetingOpening.size() + GreetingClosing.size()) return {};
    rest.remove_prefix(GreetingOpening.size());
    rest.remove_suffix(GreetingClosing.size());
    return std::string(rest);
}

std::string DisplayLine(std::string_view work, bool atMarks) {
    if (work.empty() || work.front() != '<') return std::string(work);
    const std::size_t close = work.find('>');
    if (close == std::string_view::npos) return std::string(work);
    const char opening = atMarks ? '@' : '[';
    const char closing = atMarks ? '@' : ']';
    std::string shown;
    shown.reserve(work.size() + 1);
    // Stops before the first ">", so brackets in the message itself stay as typed: "<Ann> a<b"
    // becomes "[Ann] a<b".
    for (std::size_t i = 0; i < close; ++i) shown.push_back(work[i] == '<' ? opening : work[i]);
    shown.push_back(closing);
    shown.push_back(' ');
    shown.append(work.substr(close + 1));
    return shown;
}

// An offer of a.txt with 10000 bytes yields the name "a.txt", the digits "10000", the note "
// (10000 bytes)" with its leading blanks, and the chunk count "2". Each field is looked for
// separately, and one that is not found stays empty.
OfferFields DissectOffer(std::string_view work) {
    OfferFields fields;
    if (work.size() < ControlHeadLength) return fields;
    std::string_view offer = work.substr(ControlHeadLength);
    if (offer.ends_with('>')) offer.remove_suffix(1);
    const std::size_t separator = offer.find(FieldSeparator);
    // With no separator the position is npos, so the whole text becomes the file name.
    fields.fileName = offer.substr(0, separator);
    if (separator == std::string_view::npos) return fields;
    // The size fields are looked for after the separator only, so that a
    // file name with "(" or ") " in it does not take their place.
    const std::string_view tail = offer.substr(separator + 1);
    const std::size_t open = tail.find('(');
    if (open != std::string_view::npos) {
        const std::string_view afterOpen = tail.substr(open + 1);
        fields.sizeDigits = afterOpen.substr(0, afterOpen.find(' '));
    }
    const std::size_t close = tail.find(')');
    if (close != std::string_view::npos) fields.sizeNote = tail.substr(0, close + 1);
    const std::size_t closeBlank = tail.find(") ");
    if (closeBlank != std::string_view::npos) fields.chunkCount = tail.substr(closeBlank + 2);
    return fields;
}

InformationReply DissectInformationReply(std::string_view work) {
    InformationReply reply;
    // A reply that ends right after its label has no body, and both fields stay empty.
    if (work.size() <= ControlLabelLength) return reply;
    const std::string_view body = work.substr(ControlLabelLength);
    const std::size_t first = body.find(FieldSeparator);
    reply.version = body.substr(0, first);
    if (first == std::string_view::npos) return reply;
    const std::string_view rest = body.substr(first + 1);
    // The second separator may be missing; the port then runs to the end of the text.
    reply.filePort = rest.substr(0, rest.find(FieldSeparator));
    return reply;
}

std::optional<std::uint64_t> ParseCount(std::string_view digits) {
    // Eighteen nines are below the 64-bit limit, so the multiplication below cannot overflow.
    // Leading zeros count towards the 18.
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

}  // namespace chat::wire

// SPDX-License-Identifier: MIT
// POP3 and SMTP replies as a server sends them, judged line by line: status
// lines, STAT and LIST counts, SMTP codes and the line kinds, capability
// lists and the AUTH mechanisms of an EHLO reply. Counts that are accepted
// must be what the line says.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/mail/reply_judging.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace mail;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The blank-separated decimal words of text, as numbers (at most 15 digits).
std::vector<long long> Numbers(std::string_view text) {
    // A number ends at a blank or at the end of the text. Anything else right behind its digits
    // keeps the number but ends the scan, so "12 5x 7" gives 12 and 5, and "x 1" gives nothing.
    std::vector<long long> numbers;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        const std::size_t start = at;
        long long value = 0;
        // The limit of 15 digits keeps value far from overflowing a long long. A 16th digit is
        // then the character that ends the scan below.
        while (at < text.size() && IsDigit(text[at]) && at - start < 15)
            value = value * 10 + (text[at++] - '0');
        if (at == start) break;
        numbers.push_back(value);
        if (at < text.size() && text[at] != ' ') break;
    }
    return numbers;
}

void CheckLine(std::string_view line) {
    const bool positive = IsPop3Positive(line);
    FUZZ_CHECK(positive == line.starts_with("+OK"));
    if (const auto stat = ParseStatReply(line)) {
        FUZZ_CHECK(positive);
        // The check above has shown that the line starts with "+OK", so dropping three characters
        // stays within it.
        const auto numbers = Numbers(line.substr(3));
        FUZZ_CHECK(numbers.size() >= 2 && numbers[0] == stat->messages && numbers[1] == stat->octets);
        FUZZ_CHECK(stat->messages >= 0 && stat->octets >= 0);
    }
    if (const auto list = ParseListLine(line)) {
        // A LIST count is accepted in both forms, as "+OK 1 200" and as the bare "1 200" of a
        // listing. Only the first has a status word to drop before the numbers are compared.
        const auto numbers = Numbers(positive ? line.substr(3) : line);
        FUZZ_CHECK(numbers.size() >= 2 && numbers[0] == list->number && numbers[1] == list->octets);
    }

    const int code = SmtpReplyCode(line);
    FUZZ_CHECK(code == -1 || (code >= 200 && code <= 599));
    if (code >= 0) FUZZ_CHECK(std::to_string(code) == line.substr(0, 3));
    const bool last = IsSmtpLastLine(line);
    const bool continuation = IsSmtpContinuationLine(line);
    FUZZ_CHECK(!(last && continuation));
    if (last || continuation) FUZZ_CHECK(code >= 0);
    // A line with a code that is neither a last nor a continuation line must have some other
    // fourth character, as in "250x". The order of the tests matters: line[3] is read only when
    // both kinds are ruled out.
    if (code >= 0) FUZZ_CHECK(last || continuation || (line[3] != ' ' && line[3] != '-'));
    // This also covers -1, the result for a line without a code, which must not count as positive.
    FUZZ_CHECK(IsSmtpPositive(code) == (code >= 200 && code < 400));
    // A line must start with its own first four characters. For a shorter line substr gives the
    // whole line, down to an empty prefix for an empty line.
    FUZZ_CHECK(ReplyStartsWith(line, line.substr(0, 4)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = fuzz::AsText(data, size);
    std::vector<std::string> lines;
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        std::string_view line = input.substr(0, end);
        // Without a further line end the rest is taken whole. That case needs its own branch,
        // since npos + 1 wraps to 0, which would remove nothing and loop for ever.
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        // One CR at most is removed, so "a\r\r\n" is judged as "a\r".
        if (line.ends_with('\r')) line.remove_suffix(1);
        CheckLine(line);
        lines.emplace_back(line);
    }

    for (const std::string_view keyword : {"STLS", "STARTTLS", "AUTH", "TOP", "UIDL", "8BITMIME"})
        (void)HasCapability(lines, keyword);
    const auto mechanisms = SmtpAuthMechanisms(lines);
    for (std::size_t i = 0; i < mechanisms.size(); ++i) {
        FUZZ_CHECK(!mechanisms[i].empty());
        for (const char c : mechanisms[i]) FUZZ_CHECK(!(c >= 'a' && c <= 'z') && c != ' ' && c != '\t');
        for (std::size_t j = 0; j < i; ++j) FUZZ_CHECK(mechanisms[i] != mechanisms[j]);
        // Each mechanism, put back into an AUTH line of its own, must be found as a capability.
        // The lower-case keyword checks that case does not matter.
        FUZZ_CHECK(HasCapability({"250-AUTH " + mechanisms[i]}, "auth"));
    }
    return 0;
}

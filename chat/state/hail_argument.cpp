// SPDX-License-Identifier: MIT
#include "chat/state/hail_argument.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace chat {
namespace {

// Splits, checks and builds the "@"-joined hail argument and keeps its fields in shared texts.
// HailArgumentFor runs its own output through SplitHailArgument, so the building and the reading
// side follow the same rules.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int> HailPortNumber(std::string_view field) {
    if (field.empty() || !IsDigit(field[0])) return std::nullopt;
    int value = 0;
    for (const char c : field) {
        if (!IsDigit(c)) break;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps value at 9999 or less before the next multiplication, so
        // a long row of digits cannot overflow the int.
        if (value > MaxPort) return std::nullopt;
    }
    if (value < MinPort) return std::nullopt;
    return value;
}

bool HasControlCharacters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, bytes from 128 up are negative and would count as below 32 without
        // this cast, refusing non-ASCII text.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 32 || byte == 127;
    });
}

std::optional<HailFields> SplitHailArgument(std::string_view argument) {
    if (argument.size() < 3 || argument.size() > MaxHailArgument || HasControlCharacters(argument)) {
        return std::nullopt;
    }
    // The "@" are counted where the fields are split: after the first three
    // characters, whatever those are ("@@@" holds no field at all).
    std::vector<std::string_view> fields;
    std::string_view rest = argument.substr(3);
    for (std::size_t at; (at = rest.find('@')) != std::string_view::npos; rest.remove_prefix(at + 1)) {
        fields.push_back(rest.substr(0, at));
    }
    fields.push_back(rest);
    if (fields.size() != 4) return std::nullopt;
    HailFields split{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                     std::string(fields[3])};
    if (split.Address.empty() || !HailPortNumber(split.ReceivePort) || !HailPortNumber(split.TransmitPort) ||
        !HailPortNumber(split.FilePort)) {
        return std::nullopt;
    }
    return split;
}

std::optional<std::string> HailArgumentFor(std::string_view address, int receivePort, int transmitPort,
                                           int filePort) {
    std::string argument(address);
    for (const int port : {receivePort, transmitPort, filePort}) {
        argument += '@';
        argument += std::to_string(port);
    }
    std::string whole(HailArgumentPrefix);
    whole += argument;
    // The check includes the prefix, but the text is returned without it. An address containing
    // "@" makes five fields and is refused, as is port 0.
    if (!SplitHailArgument(whole)) return std::nullopt;
    return argument;
}

void StoreHailFields(const std::optional<HailFields>& fields) {
    if (!fields) {
        HailArgValid = 0;
        return;
    }
    HailArgAddress.Set(fields->Address);
    HailArgReceivePort.Set(fields->ReceivePort);
    HailArgTransmitPort.Set(fields->TransmitPort);
    HailArgFilePort.Set(fields->FilePort);
    // Set after the four texts, so that a reader who sees the flag change to 1 finds them filled.
    HailArgValid = 1;
}

void ParseHailArgument(std::string_view argument) { StoreHailFields(SplitHailArgument(argument)); }

std::ostream& operator<<(std::ostream& out, const HailFields& fields) {
    return out << "{\"" << fields.Address << "\", \"" << fields.ReceivePort << "\", \"" << fields.TransmitPort
               << "\", \"" << fields.FilePort << "\"}";
}

}  // namespace chat

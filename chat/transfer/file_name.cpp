// SPDX-License-Identifier: MIT
#include "chat/transfer/file_name.h"

namespace chat::transfer {

std::string_view LastPathComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

namespace {

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The first `limit` bytes of text, fewer when the cut falls inside a UTF-8
// sequence (the sequence's first byte and its continuation bytes go too).
std::string_view CutAtCharacter(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    if (IsUtf8Continuation(text[end])) {
        std::size_t start = end;
        // A sequence is at most 4 bytes long: look no further back than that.
        while (start > 0 && end - start < 3 && IsUtf8Continuation(text[start - 1])) --start;
        if (start > 0 && static_cast<unsigned char>(text[start - 1]) >= 0xC0) end = start - 1;
    }
    return text.substr(0, end);
}

}  // namespace

std::string SanitizeOfferedName(std::string_view offered) {
    std::string name(CutAtCharacter(LastPathComponent(offered), LongestProposedName));
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/') c = NameReplacement;
    }
    if (name.empty() || name == "." || name == "..") return std::string(DefaultReceivedName);
    return name;
}

std::string JoinTargetPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.ends_with('/')) path.push_back('/');
    path.append(SanitizeOfferedName(name));
    return path;
}

std::string PartialPath(std::string_view target, int attempt) {
    std::string suffix;
    if (attempt > 0) suffix.append(".").append(std::to_string(attempt));
    suffix.append(".part");
    const std::string_view name = LastPathComponent(target);
    const std::string_view folder = target.substr(0, target.size() - name.size());
    const std::size_t room = suffix.size() < LongestFileName ? LongestFileName - suffix.size() : 0;
    return std::string(folder).append(CutAtCharacter(name, room)).append(suffix);
}

}  // namespace chat::transfer

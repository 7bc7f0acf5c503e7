// SPDX-License-Identifier: MIT
#include "chat/hail/hail_identity.h"

#include <algorithm>

#include "platform/files/private_file.h"

namespace chat {
namespace {

// Remembers which hails were already seen, in a text file with one line per hail: uid, tab,
// message id. FetchedMessageId gets the id out of a fetched mail head, IsHailSeen looks an
// identity up, and AppendSeenHails puts new ones in front of the old. Every value passes through
// Fit on its way in and out, so stored and looked-up identities compare alike. The limit here is
// the largest full file: two fields plus tab and newline for each entry.
constexpr std::size_t SeenFileLimit = SeenHailsLimit * (2 * IdentityFieldLimit + 2);

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool NameIs(std::string_view line, std::string_view name) {
    // The colon must follow the name directly, so a longer header name with the same beginning
    // does not match.
    if (line.size() <= name.size() || line[name.size()] != ':') return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (Lower(line[i]) != Lower(name[i])) return false;
    return true;
}

std::string Fit(std::string_view value) {
    std::string out;
    for (const char c : value) {
        if (out.size() >= IdentityFieldLimit) break;
        // Dropping control characters also removes tabs and line ends, which would otherwise break
        // the file's lines apart. Leading blanks are skipped and do not count towards the limit.
        if (!IsControl(c) && !(c == ' ' && out.empty())) out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

bool SameHail(const HailIdentity& a, const HailIdentity& b) {
    // When both sides have a uid it alone decides, even if the message ids agree. Two identities
    // without any value are never the same.
    if (!a.uid.empty() && !b.uid.empty()) return a.uid == b.uid;
    return !a.messageId.empty() && a.messageId == b.messageId;
}

std::string FetchedMessageId(std::string_view fetched) {
    std::string value;
    bool inHeader = false;
    while (!fetched.empty()) {
        const std::size_t end = fetched.find('\n');
        std::string_view line = fetched.substr(0, end);
        fetched.remove_prefix(end == std::string_view::npos ? fetched.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) break;  // the head ends here
        // A line starting with a blank or tab continues the header before it, so an id folded onto
        // the next line is still found.
        if (inHeader && (line.front() == ' ' || line.front() == '\t')) {
            value += line;
            continue;
        }
        if (inHeader) break;
        if (NameIs(line, "Message-ID")) {
            inHeader = true;
            // "Message-ID:" is 11 characters long.
            value = line.substr(11);
        }
    }
    return Fit(value);
}

HailIdentity FitHailIdentity(const HailIdentity& identity) {
    return {Fit(identity.uid), Fit(identity.messageId)};
}

std::string EncodeSeenHails(const std::vector<HailIdentity>& seen) {
    std::string bytes;
    for (std::size_t i = 0; i < seen.size() && i < SeenHailsLimit; ++i) {
        const HailIdentity fitted = FitHailIdentity(seen[i]);
        bytes += fitted.uid + "\t" + fitted.messageId + "\n";
    }
    return bytes;
}

std::vector<HailIdentity> DecodeSeenHails(std::string_view bytes) {
    std::vector<HailIdentity> seen;
    while (!bytes.empty() && seen.size() < SeenHailsLimit) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        const std::size_t tab = line.find('\t');
        HailIdentity identity;
        identity.uid = Fit(line.substr(0, tab));
        // A line without a tab gives a uid only.
        if (tab != std::string_view::npos) identity.messageId = Fit(line.substr(tab + 1));
        seen.push_back(std::move(identity));
    }
    return seen;
}

bool IsHailSeen(const std::string& fileName, const HailIdentity& identity) {
    std::string bytes;
    // A file that cannot be read counts as holding no seen hails.
    if (files::ReadFileHead(fileName, SeenFileLimit, bytes) != files::ReadResult::Read) return false;
    const HailIdentity fitted = FitHailIdentity(identity);
    const std::vector<HailIdentity> seen = DecodeSeenHails(bytes);
    return std::any_of(seen.begin(), seen.end(), [&](const HailIdentity& s) { return SameHail(s, fitted); });
}

bool AppendSeenHails(const std::string& fileName, std::span<const HailIdentity> newest) {
    std::string bytes;
    std::vector<HailIdentity> all(newest.begin(), newest.end());
    if (files::ReadFileHead(fileName, SeenFileLimit, bytes) == files::ReadResult::Read) {
        const std::vector<HailIdentity> old = DecodeSeenHails(bytes);
        all.insert(all.end(), old.begin(), old.end());
    }
    // The newest stand first, so cutting the end drops the oldest.
    if (all.size() > SeenHailsLimit) all.resize(SeenHailsLimit);
    return files::ReplacePrivateFile(fileName, EncodeSeenHails(all), fileName + ".XXXXXX");
}

}  // namespace chat

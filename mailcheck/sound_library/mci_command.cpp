// SPDX-License-Identifier: MIT
#include "mailcheck/sound_library/mci_command.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace mci {
namespace {

// The casts to unsigned char are required: tolower is undefined for negative values, which a plain
// char holds for bytes above 127 where char is signed.
bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Splits at blanks only, and a run of blanks yields no empty words; a tab stays part of its word.
// The results are views into text, so they must not outlive it.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        const std::size_t end = text.find(' ', at);
        if (at < text.size())
            words.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        at = end == std::string_view::npos ? text.size() : end;
    }
    return words;
}

// The flags after a command's fixed words: "shareable" (open only) and "wait".
bool ReadFlags(const std::vector<std::string_view>& words, std::size_t from, Command& c,
               bool allowShareable) {
    // Flags may come in any order and may repeat. The first unknown word ends the parse, and c may
    // then be partly filled, so callers drop it on false.
    for (std::size_t i = from; i < words.size(); ++i) {
        if (SameWord(words[i], "wait")) {
            c.wait = true;
        } else if (allowShareable && SameWord(words[i], "shareable")) {
            c.shareable = true;
        } else {
            return false;
        }
    }
    return true;
}

std::optional<Command> ParseOpen(std::string_view rest) {
    Command c;
    c.verb = Verb::Open;
    std::string_view tail;
    if (!rest.empty() && rest[0] == '"') {
        // The quoted form ends at the next double quote, so blanks and the word alias inside the
        // quotes belong to the name. No escape for a quote is recognised.
        const std::size_t close = rest.find('"', 1);
        if (close == std::string_view::npos) return std::nullopt;
        c.file = std::string(rest.substr(1, close - 1));
        tail = rest.substr(close + 1);
    } else {
        // The last " alias " whose next word is followed only by flags ends the name.
        std::size_t at = std::string_view::npos;
        // Each later match overwrites at, so the last one wins: "my alias tune.wav alias s" first
        // gives 2, then 17, and the file is "my alias tune.wav". Two words are required after the
        // blank, so in "a.wav alias alias" the final word is the alias, not a new separator.
        for (std::size_t pos = rest.find(' '); pos != std::string_view::npos; pos = rest.find(' ', pos + 1)) {
            const std::vector<std::string_view> after = Words(rest.substr(pos));
            if (after.size() >= 2 && SameWord(after[0], "alias")) at = pos;
        }
        if (at == std::string_view::npos) return std::nullopt;
        c.file = std::string(rest.substr(0, at));
        tail = rest.substr(at);
    }
    const std::vector<std::string_view> words = Words(tail);
    // The alias test matters for the quoted form, whose tail has not been examined yet. An empty
    // name is refused in both forms, for example "" in quotes.
    if (c.file.empty() || words.size() < 2 || !SameWord(words[0], "alias")) return std::nullopt;
    c.alias = std::string(words[1]);
    if (!ReadFlags(words, 2, c, true)) return std::nullopt;
    return c;
}

}  // namespace

std::optional<Command> ParseCommand(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    const std::size_t blank = text.find(' ');
    // Every command needs at least an alias after its verb, so a text without a blank cannot be
    // valid.
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view verb = text.substr(0, blank);
    const std::string_view rest = text.substr(blank + 1);
    // Open gets the raw rest instead of split words, because blanks inside the file name must
    // survive.
    if (SameWord(verb, "open")) return ParseOpen(rest);

    const std::vector<std::string_view> words = Words(rest);
    if (words.empty()) return std::nullopt;
    Command c;
    c.alias = std::string(words[0]);
    if (SameWord(verb, "play") || SameWord(verb, "close")) {
        c.verb = SameWord(verb, "play") ? Verb::Play : Verb::Close;
        if (!ReadFlags(words, 1, c, false)) return std::nullopt;
        return c;
    }
    if (SameWord(verb, "set")) {
        c.verb = Verb::SetVolume;
        if (words.size() < 4 || !SameWord(words[1], "audio") || !SameWord(words[2], "volume"))
            return std::nullopt;
        int volume = -1;
        const auto [end, error] = std::from_chars(words[3].data(), words[3].data() + words[3].size(), volume);
        // The end test refuses trailing characters such as "50%", and the error test catches
        // non-numbers and values too large for int. A minus sign does parse, so "-5" is stopped by
        // the range test.
        if (error != std::errc() || end != words[3].data() + words[3].size() || volume < 0 || volume > 100)
            return std::nullopt;
        c.volume = volume;
        if (!ReadFlags(words, 4, c, false)) return std::nullopt;
        return c;
    }
    return std::nullopt;
}

}  // namespace mci

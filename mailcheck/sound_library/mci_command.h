// SPDX-License-Identifier: MIT
#pragma once
// The command strings of the multimedia string interface that the library
// understands, as the mail checker sends them:
//
//   open <file> alias <alias> [shareable] [wait]     <file> may be in double quotes
//   set <alias> audio volume <0..100> [wait]
//   play <alias> [wait]
//   close <alias> [wait]
//
// Command words are matched in any case; the file name is taken as it stands
// (everything before the last " alias " when it is not quoted).

#include <optional>
#include <string>
#include <string_view>

namespace mci {

enum class Verb { Open, SetVolume, Play, Close };

struct Command {
    Verb verb = Verb::Open;
    std::string file;   // Open
    std::string alias;  // every command
    int volume = 100;   // SetVolume
    bool shareable = false;
    bool wait = false;
    bool operator==(const Command&) const = default;
};

// nullopt for anything else: an unknown command, a missing alias, a volume
// outside 0..100, or words left over.
std::optional<Command> ParseCommand(std::string_view text);

}  // namespace mci

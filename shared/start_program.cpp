// SPDX-License-Identifier: MIT
#include "shared/start_program.h"

#include "platform/process/process.h"

// Splits a parameter text in one pass, guided by inWord and quoted; the text overload of
// StartProgram hands the pieces to the vector overload, the one place that calls process::Spawn.
std::vector<std::string> SplitProgramParameters(std::string_view parameters) {
    std::vector<std::string> args;
    std::string current;
    bool inWord = false;
    bool quoted = false;
    for (char c : parameters) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;  // "" is an empty argument
        } else if (!quoted && (c == ' ' || c == '\t')) {
            // Stores a word only if one has begun, so a run of blanks adds nothing; a"b c"d gives
            // the single argument ab cd.
            if (inWord) args.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next word.
            current.clear();
            inWord = false;
        } else {
            current.push_back(c);
            inWord = true;
        }
    }
    // No blank follows the last word; an unclosed quote also ends here.
    if (inWord) args.push_back(std::move(current));
    return args;
}

std::optional<pid_t> StartProgram(const std::string& executable, const std::vector<std::string>& parameters,
                                  const std::string& startFolder) {
    if (executable.empty()) return std::nullopt;
    const pid_t pid = process::Spawn(executable, parameters, startFolder);
    if (pid <= 0) return std::nullopt;
    return pid;
}

std::optional<pid_t> StartProgram(const std::string& executable, std::string_view parameters,
                                  const std::string& startFolder) {
    return StartProgram(executable, SplitProgramParameters(parameters), startFolder);
}

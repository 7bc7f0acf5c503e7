// SPDX-License-Identifier: MIT
#pragma once
// Starting another program as a new process, never through a shell.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Splits a parameter text into arguments: words are separated by blanks and
// tabs; a double-quoted part may hold blanks and the quotes are removed.
// Nothing else is interpreted (no variables, globbing or redirection).
std::vector<std::string> SplitProgramParameters(std::string_view parameters);

// Starts executable with the parameters in startFolder (empty: the current
// folder) and returns the new process's id, or nullopt when it could not be
// started. Does not wait for the program.
std::optional<pid_t> StartProgram(const std::string& executable, const std::vector<std::string>& parameters,
                                  const std::string& startFolder = {});
// The same with a parameter text, split by SplitProgramParameters.
std::optional<pid_t> StartProgram(const std::string& executable, std::string_view parameters,
                                  const std::string& startFolder = {});

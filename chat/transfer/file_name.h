// SPDX-License-Identifier: MIT
#pragma once
// File names on both ends of a transfer: the name an offer carries, the name
// the accept dialog proposes for it, and the temporary name a file is
// received under.
//
// An offered name is the partner's input. What the accept dialog proposes is
// only its last path component with "/" and control characters replaced, at
// most 255 bytes (the longest name a Linux folder holds); ".", ".." and an
// empty name become DefaultReceivedName. Such a name joined to a folder never
// points outside it.

#include <string>
#include <string_view>

namespace chat::transfer {

inline constexpr std::string_view DefaultReceivedName = "received-file";
inline constexpr std::size_t LongestFileName = 255;
inline constexpr char NameReplacement = '_';

// The text after the last "/"; all of it when there is none.
std::string_view LastPathComponent(std::string_view path);

// The name proposed for an offered file name (see above). Other bytes, blanks,
// "(" and 0xB0 included, stay as they are.
std::string SanitizeOfferedName(std::string_view offered);

// folder + "/" (unless it ends in one) + SanitizeOfferedName(name).
std::string JoinTargetPath(std::string_view folder, std::string_view name);

// The temporary name a file is received under before it is complete:
// target + ".part" for attempt 0, target + "." + attempt + ".part" after that
// (when an earlier one exists and is someone else's file).
std::string PartialPath(std::string_view target, int attempt);

}  // namespace chat::transfer

// SPDX-License-Identifier: MIT
#pragma once
// File names on both ends of a transfer: the name an offer carries, the name
// the accept dialog proposes for it, and the temporary name a file is
// received under.
//
// An offered name is the partner's input. What the accept dialog proposes is
// only its last path component with "/" and control characters replaced,
// short enough that its temporary name (up to ".99.part" added) still fits in
// the 255 bytes a Linux folder holds for a name; ".", ".." and an empty name
// become DefaultReceivedName. Such a name joined to a folder never points
// outside it.

#include <string>
#include <string_view>

namespace chat::transfer {

inline constexpr std::string_view DefaultReceivedName = "received-file";
inline constexpr std::size_t LongestFileName = 255;
// Temporary names are tried for attempts 0 to PartialAttempts - 1.
inline constexpr int PartialAttempts = 100;
// The longest ending PartialPath adds: "." + "99" + ".part".
inline constexpr std::size_t LongestPartialSuffix = 8;
// The longest name proposed for an offered file.
inline constexpr std::size_t LongestProposedName = LongestFileName - LongestPartialSuffix;  // 247
inline constexpr char NameReplacement = '_';

// The text after the last "/"; all of it when there is none.
std::string_view LastPathComponent(std::string_view path);

// The name proposed for an offered file name (see above). Other bytes, blanks,
// "(" and 0xB0 included, stay as they are. A longer name is cut to
// LongestProposedName bytes, and further back to the start of a UTF-8
// character it would cut in two.
std::string SanitizeOfferedName(std::string_view offered);

// folder + "/" (unless it ends in one) + SanitizeOfferedName(name).
std::string JoinTargetPath(std::string_view folder, std::string_view name);

// The temporary name a file is received under before it is complete:
// target + ".part" for attempt 0, target + "." + attempt + ".part" after that
// (when an earlier one exists and is someone else's file). A target whose
// own name is too long for that (a name the user typed into the accept
// dialog) has that name shortened in the temporary name alone, so that it
// is at most LongestFileName bytes.
std::string PartialPath(std::string_view target, int attempt);

}  // namespace chat::transfer

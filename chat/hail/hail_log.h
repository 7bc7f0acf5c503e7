// SPDX-License-Identifier: MIT
#pragma once
// The hails of one check (HailTable, newest first once reversed) and the hail
// log "quillet.log": the newest 100 hails as 100 records of 4216 bytes
// (421600 bytes, newest first, no header). A table slot is in use when its
// From is non-empty; a log record when its Date is non-empty, counted from
// the first record up to the first one with an empty Date.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "chat/hail/hail_entry.h"

namespace chat {

inline constexpr int HailTableSlots = 100;
using HailTable = std::array<HailEntry, HailTableSlots>;

inline constexpr const char* HailLogFileName = "quillet.log";
inline constexpr std::size_t HailLogSize = HailTableSlots * HailEntrySize;  // 421600

// Empties Date, Subject, From and ReplyTo of every slot (Ports and Note keep
// what they held).
void ClearHailTable(HailTable& table);
// Reverses slots 0..last; a last of 0 or less changes nothing, a last past
// the table counts as its final slot.
void ReverseHails(HailTable& table, int last);

// The log records in use: from the first until the first with an empty Date.
int CountLogRecords(const HailTable& log);

std::string EncodeHailLog(const HailTable& log);
// A shorter file fills the records it holds whole; the rest stay empty.
HailTable DecodeHailLog(std::string_view bytes);

// Puts slots 0..last of the table on top of the log file, keeping the newest
// 100, and writes the file whole (mode 0600) or not at all. A hail whose Date
// is empty is logged with the Date "Unknown", so that it does not end the
// log. 1, or -1 when the file could not be written.
int AppendHailLog(const std::string& fileName, const HailTable& table, int last);
// Reads the log file into log. 1, or -1 when there is no such file or it
// cannot be read.
int ReadHailLog(const std::string& fileName, HailTable& log);

}  // namespace chat

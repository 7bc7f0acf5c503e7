// SPDX-License-Identifier: MIT
#pragma once
// The hailing address list: 100 records of a name, an address and a remark,
// stored whole in "ql.dat" (exactly 102200 bytes, the records in index order,
// no header). A record's Slot is its own index while it is in use and -1 when
// it is empty.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chat/hail/text_field.h"

namespace chat {

// Stored in "ql.dat": never move a field.
using AddressRecordField = TextField;
inline constexpr std::size_t AddressSlotOffset = 0;  // signed 16-bit little-endian
inline constexpr AddressRecordField AddressNameField{2, 260};
inline constexpr AddressRecordField AddressAddressField{262, 260};
inline constexpr AddressRecordField AddressRemarkField{522, 500};
inline constexpr std::size_t AddressRecordSize = 1022;
inline constexpr std::size_t AddressListCount = 100;
inline constexpr std::size_t AddressListFileSize = AddressRecordSize * AddressListCount;  // 102200
inline constexpr const char* AddressListFileName = "ql.dat";
inline constexpr std::int16_t EmptySlot = -1;

struct AddressRecord {
    std::int16_t Slot = EmptySlot;
    std::string Name;
    std::string Address;
    std::string Remark;
    bool operator==(const AddressRecord&) const = default;
};

using AddressList = std::array<AddressRecord, AddressListCount>;
using AddressRecordBytes = std::array<char, AddressRecordSize>;

// A record is in use, and listed, when its Slot is an index of the list.
// Every other value (-1, or what a damaged file holds) marks a free record.
bool InUse(const AddressRecord& record);

// The text as its field keeps it: at most size - 1 characters, ended at a NUL.
inline std::string FitAddressField(std::string_view value, AddressRecordField field) {
    return FitTextField(value, field);
}

// The record's bytes, each text fitted and zero-filled behind it.
AddressRecordBytes EncodeAddressRecord(const AddressRecord& record);
// Reads one record; a text without a terminator gives its first size - 1 bytes.
AddressRecord DecodeAddressRecord(std::span<const char, AddressRecordSize> bytes);

// Every record empty: Slot -1, no texts.
void ClearAddressList(AddressList& list);

// The whole list as "ql.dat" holds it: exactly 102200 bytes.
std::string EncodeAddressList(const AddressList& list);
// Takes the whole records at the start of bytes (at most 100) into the list;
// records the bytes do not reach, and a trailing partial record, stay as
// they were. Returns the number of records read.
std::size_t DecodeAddressList(std::string_view bytes, AddressList& list);

enum class LoadResult { Loaded, Missing, Unreadable };
// Reads up to 102200 bytes of the file into the list as DecodeAddressList
// does. A missing or unreadable file leaves the list unchanged.
LoadResult LoadAddressList(const std::string& fileName, AddressList& list);
// Writes the 102200 bytes to a new file beside fileName (mode 0600) and
// renames it over fileName, so the old list stays whole until the new one
// is. Returns false, leaving the old file in place, when that fails.
bool SaveAddressList(const std::string& fileName, const AddressList& list);

// The record a new entry takes: the lowest free index (record 0 first), or
// none when all 100 are in use.
std::optional<std::size_t> ChooseFreeRecord(const AddressList& list);

enum class AddStatus { Added, ListFull };
struct AddOutcome {
    AddStatus status = AddStatus::ListFull;
    std::size_t index = 0;  // the record filled, when Added
};
// Puts the texts (fitted to their fields) into the chosen free record and
// sets its Slot to its index. With all 100 records in use nothing changes.
// The caller saves the list and inserts the name into the list box.
AddOutcome AddAddressRecord(AddressList& list, std::string_view name, std::string_view address,
                            std::string_view remark);

// Puts the texts (fitted to their fields) into the record at index, which
// must be in use, and nowhere else. Its Slot becomes its own index again: a
// damaged file may hold a Slot naming another record, which stays as it is.
// False, changing nothing, when index is not a record in use.
bool EditAddressRecord(AddressList& list, std::size_t index, std::string_view name, std::string_view address,
                       std::string_view remark);

// What the user is told when the list is full.
inline constexpr std::string_view ListFullTitle = "Attention!";
inline constexpr std::string_view ListFullText =
    "The hailing address list is full (100 records). Delete a record before adding a new one.";

// The list box's order: the indices of the records in use, by name without
// regard to case (ASCII), equal names in index order.
std::vector<std::size_t> ListOrder(const AddressList& list);

// How a record is hailed, told by the first character of its name.
enum class HailWay {
    Mail,            // an e-mail address
    DirectNetwork,   // "*": direct hail on the local network
    DirectInternet,  // "#": direct hail over the Internet
};
HailWay HailWayOf(std::string_view name);
inline bool IsDirectHail(std::string_view name) { return HailWayOf(name) != HailWay::Mail; }

}  // namespace chat

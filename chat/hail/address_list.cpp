// SPDX-License-Identifier: MIT
#include "chat/hail/address_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files/private_file.h"

namespace chat {
namespace {

// Folds only ASCII A to Z, whatever the locale; 'Q' gives 'q'. The result is unsigned, so bytes
// from 0x80 up, as in UTF-8 names, sort after the ASCII letters even where char is signed.
unsigned char Lower(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

}  // namespace

// Slot alone decides, by its range: a negative number or one from AddressListCount up means free.
// It need not match the record's position in the list.
bool InUse(const AddressRecord& record) {
    return record.Slot >= 0 && static_cast<std::size_t>(record.Slot) < AddressListCount;
}

AddressRecordBytes EncodeAddressRecord(const AddressRecord& record) {
    AddressRecordBytes bytes{};
    // The slot is stored low byte first on any machine: 258 becomes 02 01, and -1 becomes FF FF.
    const auto slot = static_cast<std::uint16_t>(record.Slot);
    bytes[AddressSlotOffset] = static_cast<char>(slot & 0xFF);
    bytes[AddressSlotOffset + 1] = static_cast<char>(slot >> 8);
    PutTextField(bytes, AddressNameField, record.Name);
    PutTextField(bytes, AddressAddressField, record.Address);
    PutTextField(bytes, AddressRemarkField, record.Remark);
    return bytes;
}

AddressRecord DecodeAddressRecord(std::span<const char, AddressRecordSize> bytes) {
    AddressRecord record;
    // Going through unsigned char keeps a byte such as 0xFE from being sign-extended into the high
    // half. FE FF then gives 0xFFFE, which is -2 as a signed slot.
    const auto low = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[AddressSlotOffset]));
    const auto high = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[AddressSlotOffset + 1]));
    record.Slot = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    record.Name = TakeTextField(bytes, AddressNameField);
    record.Address = TakeTextField(bytes, AddressAddressField);
    record.Remark = TakeTextField(bytes, AddressRemarkField);
    return record;
}

void ClearAddressList(AddressList& list) {
    for (auto& record : list) record = AddressRecord{};
}

// Free records are written too, so record i stays at byte i * AddressRecordSize, where
// DecodeAddressList looks for it.
std::string EncodeAddressList(const AddressList& list) {
    std::string bytes;
    bytes.reserve(AddressListFileSize);
    for (const auto& record : list) {
        const AddressRecordBytes one = EncodeAddressRecord(record);
        bytes.append(one.data(), one.size());
    }
    return bytes;
}

// Takes whole records only and ignores a partial one at the end as well as anything past
// AddressListCount. Entries from the returned count on keep what they held before.
std::size_t DecodeAddressList(std::string_view bytes, AddressList& list) {
    const std::size_t whole = std::min(bytes.size() / AddressRecordSize, AddressListCount);
    for (std::size_t i = 0; i < whole; ++i)
        list[i] = DecodeAddressRecord(std::span<const char, AddressRecordSize>(
            bytes.data() + i * AddressRecordSize, AddressRecordSize));
    return whole;
}

// When the file is missing or unreadable the list stays untouched. A short or empty file still
// counts as Loaded and replaces just the records it holds whole.
LoadResult LoadAddressList(const std::string& fileName, AddressList& list) {
    std::string bytes;
    switch (files::ReadFileHead(fileName, AddressListFileSize, bytes)) {
        case files::ReadResult::Missing:
            return LoadResult::Missing;
        case files::ReadResult::Unreadable:
            return LoadResult::Unreadable;
        case files::ReadResult::Read:
            break;
    }
    DecodeAddressList(bytes, list);
    return LoadResult::Loaded;
}

bool SaveAddressList(const std::string& fileName, const AddressList& list) {
    return files::ReplacePrivateFile(fileName, EncodeAddressList(list), fileName + ".XXXXXX");
}

std::optional<std::size_t> ChooseFreeRecord(const AddressList& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!InUse(list[i])) return i;
    return std::nullopt;
}

// Changes the list in memory only; SaveAddressList writes it out. Names are not checked for
// duplicates. With ListFull the index 0 means nothing, so look at the status first.
AddOutcome AddAddressRecord(AddressList& list, std::string_view name, std::string_view address,
                            std::string_view remark) {
    const auto index = ChooseFreeRecord(list);
    if (!index) return {AddStatus::ListFull, 0};
    AddressRecord& record = list[*index];
    // This marks the record as taken; without it ChooseFreeRecord would hand out the same place
    // again.
    record.Slot = static_cast<std::int16_t>(*index);
    record.Name = FitAddressField(name, AddressNameField);
    record.Address = FitAddressField(address, AddressAddressField);
    record.Remark = FitAddressField(remark, AddressRemarkField);
    return {AddStatus::Added, *index};
}

bool EditAddressRecord(AddressList& list, std::size_t index, std::string_view name, std::string_view address,
                       std::string_view remark) {
    // The range test must come first, since InUse reads list[index]. A free record is refused, so
    // an edit cannot add one.
    if (index >= list.size() || !InUse(list[index])) return false;
    AddressRecord& record = list[index];
    record.Slot = static_cast<std::int16_t>(index);
    record.Name = FitAddressField(name, AddressNameField);
    record.Address = FitAddressField(address, AddressAddressField);
    record.Remark = FitAddressField(remark, AddressRemarkField);
    return true;
}

// Returns positions in the list, not records, so an entry of the result can go straight to
// EditAddressRecord. The list itself is not reordered.
std::vector<std::size_t> ListOrder(const AddressList& list) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (InUse(list[i])) order.push_back(i);
    // Names differing only in case compare equal and keep their list order: "bob" at 2 and "Bob"
    // at 5 come out as 2, 5.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::lexicographical_compare(list[a].Name.begin(), list[a].Name.end(), list[b].Name.begin(),
                                            list[b].Name.end(),
                                            [](char x, char y) { return Lower(x) < Lower(y); });
    });
    return order;
}

// Only the first character counts: an empty name, or one with a blank before the "*", goes by
// Mail.
HailWay HailWayOf(std::string_view name) {
    if (name.starts_with('*')) return HailWay::DirectNetwork;
    if (name.starts_with('#')) return HailWay::DirectInternet;
    return HailWay::Mail;
}

}  // namespace chat

// SPDX-License-Identifier: MIT
// "ql.dat" as a damaged or foreign file may hold it: the records at its start
// are read, and a record read is the record written again; the list box's
// order and a new entry work on whatever was read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chat/hail/address_list.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace chat;

bool Fits(const std::string& value, AddressRecordField field) {
    return value.size() < field.size && value.find('\0') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::AsText(data, size);
    AddressList list;
    ClearAddressList(list);
    const std::size_t read = DecodeAddressList(bytes, list);
    FUZZ_CHECK(read == std::min(size / AddressRecordSize, AddressListCount));
    for (std::size_t i = read; i < AddressListCount; ++i) FUZZ_CHECK(list[i] == AddressRecord{});

    for (const AddressRecord& record : list) {
        FUZZ_CHECK(Fits(record.Name, AddressNameField) && Fits(record.Address, AddressAddressField) &&
                   Fits(record.Remark, AddressRemarkField));
        const AddressRecordBytes again = EncodeAddressRecord(record);
        FUZZ_CHECK(DecodeAddressRecord(again) == record);
        (void)HailWayOf(record.Name);
    }

    // The whole list written and read back is the same list.
    const std::string file = EncodeAddressList(list);
    FUZZ_CHECK(file.size() == AddressListFileSize);
    AddressList reread;
    FUZZ_CHECK(DecodeAddressList(file, reread) == AddressListCount);
    FUZZ_CHECK(reread == list);

    // The list box shows each record in use once, sorted by name.
    const auto order = ListOrder(list);
    FUZZ_CHECK(order.size() == static_cast<std::size_t>(std::count_if(list.begin(), list.end(), InUse)));
    for (std::size_t i = 0; i < order.size(); ++i) {
        FUZZ_CHECK(order[i] < AddressListCount && InUse(list[order[i]]));
        for (std::size_t j = 0; j < i; ++j) FUZZ_CHECK(order[i] != order[j]);
    }

    // A new entry goes into a free record, or the list is full.
    const auto free = ChooseFreeRecord(list);
    const std::string name = read > 0 ? list[0].Remark : std::string(bytes.substr(0, 300));
    const AddOutcome added = AddAddressRecord(list, name, "ann@example.org", "");
    FUZZ_CHECK((added.status == AddStatus::Added) == free.has_value());
    if (free) {
        FUZZ_CHECK(added.index == *free);
        FUZZ_CHECK(InUse(list[added.index]) &&
                   static_cast<std::size_t>(list[added.index].Slot) == added.index);
        FUZZ_CHECK(list[added.index].Name == FitAddressField(name, AddressNameField));
    }
    return 0;
}

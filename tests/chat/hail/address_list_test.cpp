// SPDX-License-Identifier: MIT
#include "chat/hail/address_list.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace chat {
namespace {

// Pins the byte layout of a 100-record address file and the rules for loading, saving, adding,
// editing, ordering and hailing by name. Lists are built in memory, encoded into 1022-byte
// records, then decoded straight back or passed through a file in a throwaway directory. Slot
// carries the in-use state: -1, 250 and 0x7f7f count as free. Adding and editing go by a record's
// position in the list and write that position into Slot, so a damaged Slot cannot redirect a
// write.
std::string Padded(std::string text, std::size_t size) {
    text.resize(size, '\0');
    return text;
}

// Owns one directory for the length of a test and deletes it with its contents at the end. Keep it
// a local and don't copy it: two copies would remove the same directory.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "ql-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string File(const char* name) const { return (path_ / name).string(); }
    // Directory iteration has no fixed order; the callers compare at most one name, so no sorting
    // is needed here.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename());
        return names;
    }

private:
    std::filesystem::path path_;
};

// A file that can't be opened reads as an empty string, not as an error.
std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& file, const std::string& bytes) {
    // Opening truncates the old contents, and the temporary stream closes at the end of the
    // statement, so the bytes are on file before the next call reads them.
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(AddressListTest, RecordFieldsLieAtTheirOffsets) {
    const AddressRecord record{7, "Bob", "bob@example.org", "met at the fair"};
    const AddressRecordBytes bytes = EncodeAddressRecord(record);
    const std::string all(bytes.data(), bytes.size());
    ASSERT_EQ(all.size(), 1022u);
    // The length 2 is given explicitly because a plain literal would end at its zero byte. Slot 7
    // is stored low byte first.
    EXPECT_EQ(all.substr(0, 2), std::string("\x07\x00", 2));
    EXPECT_EQ(all.substr(2, 260), Padded("Bob", 260));
    EXPECT_EQ(all.substr(262, 260), Padded("bob@example.org", 260));
    // 2 + 260 + 260 = 522, and 522 + 500 gives the full 1022.
    EXPECT_EQ(all.substr(522, 500), Padded("met at the fair", 500));
    EXPECT_EQ(DecodeAddressRecord(bytes), record);

    const AddressRecordBytes empty = EncodeAddressRecord(AddressRecord{});
    // A default record has Slot -1, which is FF FF in two's complement; an all-zero record would
    // instead claim slot 0.
    EXPECT_EQ(std::string(empty.data(), 2), "\xFF\xFF");
    EXPECT_EQ(DecodeAddressRecord(empty).Slot, -1);
}

TEST(AddressListTest, SlotIsLittleEndianSigned) {
    AddressRecordBytes bytes{};
    bytes[0] = '\x34';
    bytes[1] = '\x12';
    EXPECT_EQ(DecodeAddressRecord(bytes).Slot, 0x1234);
    bytes[0] = '\x00';
    bytes[1] = '\x80';
    // 0x8000 has to be read as a signed 16-bit value; without the sign it would come out as 32768.
    EXPECT_EQ(DecodeAddressRecord(bytes).Slot, -32768);
}

TEST(AddressListTest, OverlongTextsAreCutAndKeepTheirTerminator) {
    // 260 letters is the edge case: the text fills its field exactly, yet still loses one letter
    // to the terminator.
    const AddressRecord record{0, std::string(300, 'n'), std::string(260, 'a'), std::string(900, 'r')};
    const AddressRecordBytes bytes = EncodeAddressRecord(record);
    const std::string all(bytes.data(), bytes.size());
    EXPECT_EQ(all.substr(2, 260), std::string(259, 'n') + '\0');
    EXPECT_EQ(all.substr(262, 260), std::string(259, 'a') + '\0');
    EXPECT_EQ(all.substr(522, 500), std::string(499, 'r') + '\0');

    AddressRecordBytes damaged;
    // No zero byte exists anywhere, so decoding has to stop by field size and still drop the last
    // byte of each field.
    damaged.fill('z');
    const AddressRecord read = DecodeAddressRecord(damaged);
    EXPECT_EQ(read.Name, std::string(259, 'z'));
    EXPECT_EQ(read.Address, std::string(259, 'z'));
    EXPECT_EQ(read.Remark, std::string(499, 'z'));
}

TEST(AddressListTest, ListIsTheRecordsInIndexOrder) {
    AddressList list;
    list[0] = {0, "Ann", "ann@example.org", ""};
    list[99] = {99, "Zed", "zed@example.org", "last"};
    const std::string bytes = EncodeAddressList(list);
    ASSERT_EQ(bytes.size(), 102200u);
    const AddressRecordBytes last = EncodeAddressRecord(list[99]);
    // 99 * 1022 = 101178, and the substring runs to the end, so this also shows that nothing
    // follows the last record.
    EXPECT_EQ(bytes.substr(99 * 1022), std::string(last.data(), last.size()));
    EXPECT_EQ(bytes.substr(1022, 2), "\xFF\xFF");
    AddressList back;
    EXPECT_EQ(DecodeAddressList(bytes, back), 100u);
    EXPECT_EQ(back, list);
}

TEST(AddressListTest, ShortLongAndDamagedFiles) {
    TempDir dir;
    const std::string file = dir.File("ql.dat");
    AddressList saved;
    saved[0] = {0, "Ann", "ann@example.org", ""};
    saved[1] = {1, "Bob", "bob@example.org", ""};
    saved[2] = {2, "Cy", "cy@example.org", ""};
    const std::string bytes = EncodeAddressList(saved);

    AddressList list;
    EXPECT_EQ(LoadAddressList(file, list), LoadResult::Missing);
    EXPECT_EQ(list, AddressList{});

    // Two and a half records: the partial third keeps what the list held.
    WriteAll(file, bytes.substr(0, 2 * 1022 + 500));
    // The 500 bytes of the third record already contain the whole name Cy, so a load that accepted
    // partial records would replace Before with it.
    list[2] = {2, "Before", "before@example.org", ""};
    EXPECT_EQ(LoadAddressList(file, list), LoadResult::Loaded);
    EXPECT_EQ(list[1], saved[1]);
    EXPECT_EQ(list[2].Name, "Before");

    // A longer file: only the first 102200 bytes count.
    WriteAll(file, bytes + std::string(5000, '\x01'));
    // Emptied first so that equality with the saved list can only come from this load.
    ClearAddressList(list);
    EXPECT_EQ(LoadAddressList(file, list), LoadResult::Loaded);
    EXPECT_EQ(list, saved);

    // Noise: every record has some slot value and unterminated texts.
    WriteAll(file, std::string(102200, '\x7f'));
    EXPECT_EQ(LoadAddressList(file, list), LoadResult::Loaded);
    // 0x7f7f is 32639, far outside 0 to 99. The load still succeeds and keeps the value; it is
    // InUse and ListOrder that leave such records out.
    EXPECT_EQ(list[0].Slot, 0x7f7f);
    EXPECT_FALSE(InUse(list[0]));
    EXPECT_TRUE(ListOrder(list).empty());

    // An empty name yields the directory's own path, which exists but can't be read as a file, so
    // the result differs from Missing.
    EXPECT_EQ(LoadAddressList(dir.File(""), list), LoadResult::Unreadable);
}

TEST(AddressListTest, SaveWritesTheWholeListPrivatelyAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string file = dir.File("ql.dat");
    // The old file is shorter and, after the chmod, readable by others, so both its contents and
    // its mode have to change.
    WriteAll(file, "old contents");
    ::chmod(file.c_str(), 0644);
    AddressList list;
    list[5] = {5, "Eve", "eve@example.org", "remark"};
    ASSERT_TRUE(SaveAddressList(file, list));
    EXPECT_EQ(ReadAll(file), EncodeAddressList(list));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file-type bits, leaving only the permissions: read and write for the
    // owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"ql.dat"});

    AddressList back;
    EXPECT_EQ(LoadAddressList(file, back), LoadResult::Loaded);
    EXPECT_EQ(back, list);
}

TEST(AddressListTest, SaveIntoAMissingFolderFailsWithoutTouchingAnything) {
    TempDir dir;
    EXPECT_FALSE(SaveAddressList(dir.File("no-such-folder/ql.dat"), AddressList{}));
    EXPECT_TRUE(dir.Names().empty());
}

TEST(AddressListTest, AddTakesTheLowestFreeRecord) {
    AddressList list;
    EXPECT_EQ(ChooseFreeRecord(list), 0u);

    auto first = AddAddressRecord(list, "Zoe", "zoe@example.org", "");
    auto second = AddAddressRecord(list, "Adam", "adam@example.org", "r");
    ASSERT_EQ(first.status, AddStatus::Added);
    EXPECT_EQ(first.index, 0u);
    EXPECT_EQ(second.index, 1u);
    EXPECT_EQ(list[1], (AddressRecord{1, "Adam", "adam@example.org", "r"}));

    list[0].Slot = EmptySlot;  // deleting only marks the record empty
    auto third = AddAddressRecord(list, "mia", "mia@example.org", "");
    EXPECT_EQ(third.index, 0u);
    EXPECT_EQ(list[0].Slot, 0);
    // The result holds record indices, not positions: Adam in record 1 sorts before mia in record
    // 0.
    EXPECT_EQ(ListOrder(list), (std::vector<std::size_t>{1, 0}));

    // A record 0 in use and a gap further up: the gap is taken.
    list[2] = {2, "C", "c@x", ""};
    list[3] = {3, "D", "d@x", ""};
    EXPECT_EQ(AddAddressRecord(list, "E", "e@x", "").index, 4u);
    list[2].Slot = EmptySlot;
    EXPECT_EQ(ChooseFreeRecord(list), 2u);

    // A slot value a damaged file left behind counts as free.
    list[2].Slot = 250;
    EXPECT_EQ(ChooseFreeRecord(list), 2u);
}

TEST(AddressListTest, AFullListTakesNothing) {
    AddressList list;
    for (std::size_t i = 0; i < 100; ++i) ASSERT_EQ(AddAddressRecord(list, "n", "a@b", "").index, i);
    // The snapshot shows that a refused add leaves all 100 records alone.
    const AddressList before = list;
    const AddOutcome outcome = AddAddressRecord(list, "one more", "x@y", "");
    EXPECT_EQ(outcome.status, AddStatus::ListFull);
    EXPECT_EQ(list, before);
    EXPECT_EQ(EncodeAddressList(list).size(), 102200u);
}

TEST(AddressListTest, AddCutsTextsToTheirFields) {
    AddressList list;
    AddAddressRecord(list, std::string(400, 'n'), std::string(400, 'a'), std::string(600, 'r'));
    // Texts are cut when added, not only when encoded, so the list in memory equals what a later
    // load returns.
    EXPECT_EQ(list[0].Name.size(), 259u);
    EXPECT_EQ(list[0].Address.size(), 259u);
    EXPECT_EQ(list[0].Remark.size(), 499u);
}

// A damaged file: record 2's Slot names record 5, which is in use itself.
TEST(AddressListTest, AnEditWritesOnlyTheChosenRecord) {
    AddressList crafted;
    crafted[2] = {5, "Mallory", "m@example.org", "slot says 5"};
    crafted[5] = {5, "Eve", "eve@example.org", "keep me"};
    crafted[7] = {7, "Fay", "fay@example.org", ""};
    AddressList list;
    ASSERT_EQ(DecodeAddressList(EncodeAddressList(crafted), list), 100u);
    // Decoding keeps the mismatched Slot 5 in record 2 and does not repair it; the edit below
    // depends on that.
    ASSERT_EQ(list, crafted);

    // Following Slot instead of the index would overwrite Eve in record 5. The edit also resets
    // Slot to 2.
    ASSERT_TRUE(EditAddressRecord(list, 2, "Dan", "dan@example.org", std::string(600, 'r')));
    AddressList expected = crafted;
    expected[2] = {2, "Dan", "dan@example.org", std::string(499, 'r')};
    EXPECT_EQ(list, expected);

    // Records not in use, and indices outside the list, take nothing.
    for (const std::size_t index : {std::size_t{0}, std::size_t{99}, std::size_t{100}, std::size_t{5000}})
        EXPECT_FALSE(EditAddressRecord(list, index, "x", "x@y", "")) << index;
    EXPECT_EQ(list, expected);
}

TEST(AddressListTest, ListOrderIsByNameIgnoringCase) {
    AddressList list;
    list[0] = {0, "bob", "", ""};
    list[1] = {1, "Ann", "", ""};
    list[2] = {EmptySlot, "Aaron", "", ""};
    list[3] = {3, "#far", "", ""};
    list[4] = {4, "Bob", "", ""};
    list[5] = {5, "*near", "", ""};
    list[6] = {6, "\xE9mile", "", ""};
    // Record 2 is empty and left out. '#' (0x23) and '*' (0x2A) sort before letters, bob and Bob
    // tie and keep index order, and 0xE9 comes last, which needs bytes compared as unsigned.
    EXPECT_EQ(ListOrder(list), (std::vector<std::size_t>{3, 5, 1, 0, 4, 6}));
}

TEST(AddressListTest, NamePrefixTellsHowToHail) {
    EXPECT_EQ(HailWayOf("*lan box"), HailWay::DirectNetwork);
    EXPECT_EQ(HailWayOf("#far box"), HailWay::DirectInternet);
    EXPECT_EQ(HailWayOf("Ann"), HailWay::Mail);
    EXPECT_EQ(HailWayOf(""), HailWay::Mail);
    // Only the very first character counts, so a leading blank turns a direct hail into mail.
    EXPECT_EQ(HailWayOf(" *not"), HailWay::Mail);
    EXPECT_TRUE(IsDirectHail("#x"));
    EXPECT_FALSE(IsDirectHail("x#"));
}

}  // namespace
}  // namespace chat

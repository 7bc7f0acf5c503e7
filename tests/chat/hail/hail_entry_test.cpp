// SPDX-License-Identifier: MIT
#include "chat/hail/hail_entry.h"

#include <gtest/gtest.h>

namespace chat {
namespace {

// Pins the 4216-byte layout of a stored hail entry: six zero-padded text fields at fixed offsets.
// Encoding cuts each text to its field size less one, so a terminator always fits, and decoding
// applies the same limit to damaged bytes.
std::string FieldBytes(const HailEntryBytes& bytes, HailEntryField field) {
    return std::string(bytes.data() + field.offset, field.size);
}

std::string Padded(std::string text, std::size_t size) {
    text.resize(size, '\0');
    return text;
}

TEST(HailEntryTest, FieldsLieAtTheirOffsets) {
    const HailEntry entry{"Tue, 15 Dec 2026", "&&$~VANTRELMSG~$&&1.2.3.4",
                          "bob@example.org",  "<b@x> (Bob)",
                          "R:1 T:2 F:3",      "note"};
    const HailEntryBytes bytes = EncodeHailEntry(entry);
    ASSERT_EQ(bytes.size(), 4216u);
    // The offsets follow from the sizes: 80, then three fields of 1024 reach 3152, 40 more reach
    // 3192, and the last 1024 end at 4216.
    const std::string all(bytes.data(), bytes.size());
    EXPECT_EQ(all.substr(0, 80), Padded("Tue, 15 Dec 2026", 80));
    EXPECT_EQ(all.substr(80, 1024), Padded("&&$~VANTRELMSG~$&&1.2.3.4", 1024));
    EXPECT_EQ(all.substr(1104, 1024), Padded("bob@example.org", 1024));
    EXPECT_EQ(all.substr(2128, 1024), Padded("<b@x> (Bob)", 1024));
    EXPECT_EQ(all.substr(3152, 40), Padded("R:1 T:2 F:3", 40));
    EXPECT_EQ(all.substr(3192, 1024), Padded("note", 1024));
    EXPECT_EQ(DecodeHailEntry(bytes), entry);
}

TEST(HailEntryTest, FullFieldsKeepTheirTerminatorAndNeverSpill) {
    // The lengths include the edges: 1023 fits exactly, 1024 loses one letter, and 41 in the
    // 40-byte ports field is cut to 39.
    const HailEntry entry{std::string(500, 'D'),  std::string(5000, 'S'), std::string(1024, 'F'),
                          std::string(1023, 'R'), std::string(41, 'P'),   std::string(2000, 'N')};
    const HailEntryBytes bytes = EncodeHailEntry(entry);
    const struct {
        HailEntryField field;
        char fill;
    } fields[] = {{HailDateField, 'D'},    {HailSubjectField, 'S'}, {HailFromField, 'F'},
                  {HailReplyToField, 'R'}, {HailPortsField, 'P'},   {HailNoteField, 'N'}};
    for (const auto& f : fields) {
        EXPECT_EQ(FieldBytes(bytes, f.field), std::string(f.field.size - 1, f.fill) + '\0') << f.fill;
    }
    // A round trip therefore returns the fitted entry, not the one passed in.
    EXPECT_EQ(DecodeHailEntry(bytes), FitHailEntry(entry));
    EXPECT_EQ(DecodeHailEntry(bytes).Ports.size(), 39u);
}

TEST(HailEntryTest, DamagedRecordsReadWithinTheirFields) {
    HailEntryBytes bytes;
    // Without a terminator, a plain C-string read would run through all the following fields.
    bytes.fill('x');  // no terminator anywhere
    const HailEntry entry = DecodeHailEntry(bytes);
    EXPECT_EQ(entry.Date, std::string(79, 'x'));
    EXPECT_EQ(entry.Ports, std::string(39, 'x'));
    EXPECT_EQ(entry.Note, std::string(1023, 'x'));

    bytes.fill('\0');
    // 3152 is where the ports field starts.
    bytes[3152] = 'R';
    bytes[3153] = '\0';
    bytes[3154] = 'z';  // bytes behind the terminator are not part of the value
    EXPECT_EQ(DecodeHailEntry(bytes).Ports, "R");
    EXPECT_EQ(DecodeHailEntry(bytes).Date, "");
}

}  // namespace
}  // namespace chat

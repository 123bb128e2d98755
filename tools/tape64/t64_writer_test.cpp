// SPDX-License-Identifier: GPL-2.0-or-later
#include "t64_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// resize pads a short text with `pad` and would cut one longer than `size`.
Bytes text(const std::string& s, std::size_t size, std::uint8_t pad) {
    Bytes b(s.begin(), s.end());
    b.resize(size, pad);
    return b;
}

TEST(T64Writer, WritesHeaderDirectoryAndData) {
    // The expected file is put together by hand and compared whole, so a stray byte in an unused
    // field fails as well.
    const std::vector<ProgramImage> programs = {
        {c64Name("AB"), 0x0801, {1, 2, 3}},
        {c64Name("TOP"), 0xFFFE, {9, 8}},  // ends at 0xFFFF: end address 0x0000
    };
    Bytes expected = text("C64S tape image file", 32, 0);
    // Little-endian: version 0x0100, two slots, two used entries, then two bytes left zero.
    const Bytes rest = {0x00, 0x01, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00};
    expected.insert(expected.end(), rest.begin(), rest.end());
    const Bytes name = text("MYTAPE", 24, ' ');
    expected.insert(expected.end(), name.begin(), name.end());
    // The data offsets are 64 + 2 * 32 = 0x80 and, after three bytes of data, 0x83. The first end
    // address is 0x0801 + 3 = 0x0804.
    const Bytes entries[2] = {
        {0x01, 0x82, 0x01, 0x08, 0x04, 0x08, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0, 0, 0, 0},
        {0x01, 0x82, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x83, 0x00, 0x00, 0x00, 0, 0, 0, 0}};
    const Bytes names[2] = {text("AB", 16, ' '), text("TOP", 16, ' ')};
    for (int i = 0; i < 2; ++i) {
        expected.insert(expected.end(), entries[i].begin(), entries[i].end());
        expected.insert(expected.end(), names[i].begin(), names[i].end());
    }
    const Bytes data = {1, 2, 3, 9, 8};
    expected.insert(expected.end(), data.begin(), data.end());

    EXPECT_EQ(expected, t64Image(programs, "mytape"));
}

TEST(T64Writer, LongTapeNameIsCutTo24Characters) {
    const Bytes image = t64Image({{c64Name("X"), 0x1000, {0}}}, "a tape name of thirty characters");
    EXPECT_EQ(text("A TAPE NAME OF THIRTY CH", 24, ' '),
              Bytes(image.begin() + 40, image.begin() + 64));
}

// The entry count is 16-bit: 65535 programs fit, one more would wrap it.
TEST(T64Writer, HoldsAtMost65535Programs) {
    std::vector<ProgramImage> programs(kT64MaxPrograms, ProgramImage{c64Name("P"), 0x0801, {7}});
    EXPECT_EQ(std::nullopt, t64Refusal(programs));
    const Bytes image = t64Image(programs, "many");
    // Slots and used entries lie side by side, both 0xFFFF.
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF}), Bytes(image.begin() + 34, image.begin() + 38));
    // Each program takes 33 bytes, a 32-byte entry and one byte of data.
    EXPECT_EQ(64u + 65535 * 33, image.size());

    // push_back may take an element of the same vector, even when it has to reallocate.
    programs.push_back(programs.back());
    EXPECT_EQ("65536 programs are more than the 65535 a T64 file can hold", t64Refusal(programs));
}

}  // namespace
}  // namespace c64::tape64

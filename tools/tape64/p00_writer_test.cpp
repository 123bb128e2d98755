// SPDX-License-Identifier: GPL-2.0-or-later
#include "p00_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Pins down the bytes p00Image lays out, the text safeFileName makes and the sequence of names
// P00Namer::next gives. Expected bytes and offsets are literals, so a moved header field fails
// here. In the namer tests each call builds on the earlier ones to the same namer, so reordering
// them changes the expected extensions.
TEST(P00Writer, WritesHeaderLoadAddressAndData) {
    const ProgramImage program{c64Name("HELLO"), 0x0801, {0xAA, 0xBB}};
    const Bytes expected = {'C', '6', '4', 'F', 'i', 'l', 'e',  0,    'H',  'E',
                            'L', 'L', 'O', 0,   0,   0,   0,    0,    0,    0,
                            0,   0,   0,   0,   0,   0,   0x01, 0x08, 0xAA, 0xBB};
    EXPECT_EQ(expected, p00Image(program));
}

TEST(P00Writer, FullSixteenCharacterNameFillsTheField) {
    const Bytes image = p00Image({c64Name("ABCDEFGHIJKLMNOP"), 0xC000, {}});
    // 26 header bytes and 2 for the load address; there is no data.
    ASSERT_EQ(28u, image.size());
    // The name fills bytes 8 to 23 with no zero byte of its own; the two zeros are bytes 24 and
    // 25.
    EXPECT_EQ(Bytes({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
                     0, 0}),
              Bytes(image.begin() + 8, image.begin() + 26));
}

TEST(P00Writer, SafeNamesKeepLettersDigitsDashAndUnderscore) {
    C64Name shifted = c64Name("");
    shifted[0] = 0xC1;  // shifted A
    shifted[1] = 0x5C;  // pound
    // Blanks alone count as an empty name, not as four underscores.
    C64Name blanks = c64Name("    ");
    const std::vector<std::pair<C64Name, std::string>> cases = {
        {c64Name("GAME"), "game"},
        {c64Name("MY GAME!"), "my_game_"},
        {c64Name("PART-2_B"), "part-2_b"},
        {c64Name("A/B\\C:D*"), "a_b_c_d_"},
        {shifted, "a_"},
        {blanks, "noname"},
        {c64Name(""), "noname"},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(safe, safeFileName(name)) << safe;
    }
}

TEST(P00Writer, NamerNumbersAndCountsCollisions) {
    P00Namer plain("demo", false);
    EXPECT_EQ("demogame.p00", plain.next(c64Name("GAME"), 1));
    // Both spellings give the base "demogame", so they share one count.
    EXPECT_EQ("demogame.p01", plain.next(c64Name("game"), 2));
    EXPECT_EQ("demointro.p00", plain.next(c64Name("INTRO"), 3));
    EXPECT_EQ("demogame.p02", plain.next(c64Name("GAME"), 4));

    P00Namer numbered("game", true);
    EXPECT_EQ("game01_intro.p00", numbered.next(c64Name("INTRO"), 1));
    // The position is part of the counted base, so the repeated name starts again at ".p00".
    EXPECT_EQ("game02_intro.p00", numbered.next(c64Name("INTRO"), 2));
    // Two digits are a minimum width; 123 is not cut.
    EXPECT_EQ("game123_x.p00", numbered.next(c64Name("X"), 123));

    P00Namer empty("", false);
    EXPECT_EQ("noname.p00", empty.next(c64Name(""), 1));
}

TEST(P00Writer, NamerStopsAfterP99) {
    P00Namer namer("", false);
    for (unsigned n = 0; n < 100; ++n) {
        const std::string extension = (n < 10 ? ".p0" : ".p") + std::to_string(n);
        EXPECT_EQ("same" + extension, namer.next(c64Name("SAME"), n + 1));
    }
    EXPECT_EQ(std::nullopt, namer.next(c64Name("SAME"), 101));
    // Running out is remembered per base: this spelling is refused too, while "other" below still
    // starts at ".p00".
    EXPECT_EQ(std::nullopt, namer.next(c64Name("same"), 102));  // the same file name
    EXPECT_EQ("other.p00", namer.next(c64Name("OTHER"), 103));
}

}  // namespace
}  // namespace c64::tape64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "petscii.h"

#include <gtest/gtest.h>

namespace c64::tape64 {
namespace {

TEST(Petscii, NamesFromAsciiAreUpperCaseAndPadded) {
    // The cut falls after "64 ", so the sixteenth byte is a blank from the text, not padding.
    const C64Name name = c64Name("Hello, World 64 and more");
    EXPECT_EQ(std::string("HELLO, WORLD 64 "), std::string(name.begin(), name.end()));
    const C64Name odd = c64Name("a~b");
    EXPECT_EQ(std::string("A?B             "), std::string(odd.begin(), odd.end()));
    EXPECT_EQ("A?B", trimmedName(odd));
}

TEST(Petscii, BytesShowAsAscii) {
    EXPECT_EQ('A', petsciiToAscii(0x41));
    // 0xC1 and 0xDA are the two ends of a shifted letter range.
    EXPECT_EQ('a', petsciiToAscii(0xC1));
    EXPECT_EQ('z', petsciiToAscii(0xDA));
    EXPECT_EQ('1', petsciiToAscii(0x31));
    EXPECT_EQ('_', petsciiToAscii(0x5F));
    EXPECT_EQ(' ', petsciiToAscii(0xA0));
    EXPECT_EQ('?', petsciiToAscii(0x00));
    EXPECT_EQ('?', petsciiToAscii(0x93));  // clear screen
    C64Name name = c64Name("X Y");
    // Set after the conversion, because c64Name would already have turned this byte into "?" and
    // nameAsAscii would have no control code to replace.
    name[1] = 0x12;  // reverse on
    EXPECT_EQ("X?Y", nameAsAscii(name));
}

}  // namespace
}  // namespace c64::tape64

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// C64 file names: 16 PETSCII bytes padded with blanks, shown as ASCII.
namespace c64::tape64 {

constexpr std::size_t kNameSize = 16;
using C64Name = std::array<std::uint8_t, kNameSize>;

constexpr std::uint8_t kPetsciiBlank = 0x20;

// A name from ASCII text: letters in upper case (as the C64 shows them),
// other printable characters kept, anything else as "?", cut to 16 bytes and
// padded with blanks.
C64Name c64Name(std::string_view ascii);

// The name without its padding blanks at the end.
std::string_view trimmedName(const C64Name& name);

// One PETSCII byte as a printable ASCII character: unshifted letters in upper
// case, shifted ones in lower case, characters without an ASCII equivalent as
// "?".
char petsciiToAscii(std::uint8_t c);

// The name without its padding, in ASCII.
std::string nameAsAscii(const C64Name& name);

}  // namespace c64::tape64

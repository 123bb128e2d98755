// SPDX-License-Identifier: GPL-2.0-or-later
#include "petscii.h"

namespace c64::tape64 {

C64Name c64Name(std::string_view ascii) {
    C64Name name;
    name.fill(kPetsciiBlank);
    for (std::size_t i = 0; i < ascii.size() && i < kNameSize; ++i) {
        char c = ascii[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        name[i] = (c >= 0x20 && c <= 0x5D) ? static_cast<std::uint8_t>(c) : '?';
    }
    return name;
}

std::string_view trimmedName(const C64Name& name) {
    std::size_t size = kNameSize;
    // Only 0x20 is cut, so a shifted blank (0xA0) at the end stays; a name of nothing but blanks
    // gives an empty view.
    while (size > 0 && name[size - 1] == kPetsciiBlank) {
        --size;
    }
    // The view points into the caller's array, so it must not outlive the name.
    return {reinterpret_cast<const char*>(name.data()), size};
}

char petsciiToAscii(std::uint8_t c) {
    if (c >= 0x20 && c <= 0x5B) {
        return static_cast<char>(c);  // blank, digits, punctuation, A to Z, [
    }
    if (c == 0x5D) {
        return ']';
    }
    if (c == 0x5E) {
        return '^';  // up arrow
    }
    if (c == 0x5F) {
        return '_';  // left arrow
    }
    if ((c >= 0xC1 && c <= 0xDA) || (c >= 0x61 && c <= 0x7A)) {
        // The low five bits number the letters from 1 in both ranges: 0xC1 gives 1, so 'a', and
        // 0x7A gives 26, so 'z'.
        return static_cast<char>('a' + (c & 0x1F) - 1);
    }
    if (c == 0xA0) {
        return ' ';  // shifted blank
    }
    return '?';
}

std::string nameAsAscii(const C64Name& name) {
    std::string out;
    for (const char c : trimmedName(name)) {
        out += petsciiToAscii(static_cast<std::uint8_t>(c));
    }
    return out;
}

}  // namespace c64::tape64

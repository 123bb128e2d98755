// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// Little-endian numbers in the tape and container formats, assembled byte by
// byte (never by reading into a struct).
namespace c64::tape64::le {

// Reads and writes little-endian values through shifts, so the result doesn't depend on the host's
// byte order or on alignment. Nothing checks bounds: the caller provides as many bytes as the
// width needs.
inline std::uint16_t read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t read24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}
inline std::uint32_t read32(const std::uint8_t* p) {
    // The cast comes before the shift because a promoted byte of 0x80 or more would reach int's
    // sign bit.
    return read24(p) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
    // Low half first: 0x12345678 is stored as 78 56 34 12.
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

inline void append16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    append16(out, v & 0xFFFF);
    append16(out, v >> 16);
}

}  // namespace c64::tape64::le

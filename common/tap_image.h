// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The C64 TAP image layout: a 20-byte header and the data section. This is the
// one definition of the layout; the linker, the tape front end and our tape
// tool all use it. Standard library only.
namespace c64::tap {

constexpr std::string_view kSignature = "C64-TAPE-RAW";
constexpr std::size_t kSignatureSize = 12;
constexpr std::size_t kVersionOffset = 12;
constexpr std::size_t kMachineOffset = 13;  // 0 is the C64
constexpr std::size_t kVideoOffset = 14;    // 0 is PAL
constexpr std::size_t kDataLengthOffset = 16;
constexpr std::size_t kHeaderSize = 20;

// Clock of the PAL C64, in cycles per second.
constexpr std::uint32_t kPalClock = 985248;

// A data byte holds a pulse as 1 to 255 units of 8 cycles; a longer pulse (in
// version 1) is a long-pulse record: 0x00 and a 24-bit count of cycles.
constexpr std::uint32_t kCyclesPerUnit = 8;
constexpr std::uint32_t kMaxByteUnits = 255;
constexpr std::uint32_t kMaxRecordCycles = 0xFFFFFF;
constexpr std::size_t kRecordSize = 4;

// The units a pulse of `cycles` is written as: cycles / 8 rounded to the
// nearest, halves up.
constexpr std::uint64_t unitsOf(std::uint64_t cycles) {
    return (cycles + kCyclesPerUnit / 2) / kCyclesPerUnit;
}

// The shortest pulse that rounds to more than 255 units and so needs a
// long-pulse record (2044 cycles).
constexpr std::uint32_t kLongPulseCycles = kMaxByteUnits * kCyclesPerUnit + kCyclesPerUnit / 2;

// Splits a pulse of `cycles` into the parts long-pulse records hold: full
// 0xFFFFFF parts while more remain, then the rest; `part` receives each.
// Zero cycles give no part.
template <typename Part>
void splitLongPulse(std::uint64_t cycles, Part&& part) {
    while (cycles > kMaxRecordCycles) {
        part(kMaxRecordCycles);
        cycles -= kMaxRecordCycles;
    }
    if (cycles > 0) {
        part(static_cast<std::uint32_t>(cycles));
    }
}

// The byte at offset 12 of a file, or nothing when it is no regular file,
// cannot be opened or has no byte there.
std::optional<std::uint8_t> readVersionByte(const std::filesystem::path& path);

// The 20 header bytes: signature, version, machine and video bytes, one zero
// byte, data length little-endian.
std::array<std::uint8_t, kHeaderSize> header(std::uint32_t dataLength, std::uint8_t version = 1,
                                             std::uint8_t machine = 0, std::uint8_t video = 0);

// Version 1 long-pulse records for `cycles`, one per part of splitLongPulse.
std::vector<std::uint8_t> longPulseRecords(std::uint64_t cycles);

// The length of the data section of a file of `fileSize` bytes: everything
// after the header, none for a file of 20 bytes or fewer.
std::uint64_t dataSectionSize(std::uint64_t fileSize);

// What a file's header says, and how long its data section is: everything
// after the header, whatever the length field says.
struct Header {
    std::uint8_t version = 1;
    std::uint8_t machine = 0;          // 0 is the C64
    std::uint8_t video = 0;            // 0 is PAL
    std::uint32_t declaredLength = 0;  // the length field
    std::uint64_t dataSize = 0;
};
// The header of a file of `fileSize` bytes from its first bytes; nothing when
// fewer than 20 are given (or the file is shorter). The signature is not
// checked here.
std::optional<Header> parseHeader(std::span<const std::uint8_t> bytes, std::uint64_t fileSize);

// The file a converted copy is written to: `path` with ".tap" appended unless
// it already ends in ".tap" (any case). "game" and "game.tap" give "game.tap",
// "game.tap1" gives "game.tap1.tap".
std::string tapOutputName(std::string_view path);

}  // namespace c64::tap

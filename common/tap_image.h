#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// The C64 TAP image layout: a 20-byte header and the data section. This is the
// one definition of the layout; the linker, the tape front end and our tape
// tool all use it. Standard library only.
namespace c64::tap {

constexpr std::string_view kSignature = "C64-TAPE-RAW";
constexpr std::size_t kSignatureSize = 12;
constexpr std::size_t kVersionOffset = 12;
constexpr std::size_t kDataLengthOffset = 16;
constexpr std::size_t kHeaderSize = 20;

// Clock of the PAL C64, in cycles per second.
constexpr std::uint32_t kPalClock = 985248;
// The most cycles one long-pulse record (0x00 and a 24-bit count) can hold.
constexpr std::uint32_t kMaxRecordCycles = 0xFFFFFF;
constexpr std::size_t kRecordSize = 4;

// The byte at offset 12 of a file, or nothing when it is no regular file,
// cannot be opened or has no byte there.
std::optional<std::uint8_t> readVersionByte(const std::filesystem::path& path);

// The 20 header bytes: signature, version, three zero bytes, data length
// little-endian.
std::array<std::uint8_t, kHeaderSize> header(std::uint32_t dataLength, std::uint8_t version = 1);

// Version 1 long-pulse records for `cycles`: full 0xFFFFFF records while more
// remain, then one with the rest. Zero cycles give no record.
std::vector<std::uint8_t> longPulseRecords(std::uint64_t cycles);

// The length of the data section of a file of `fileSize` bytes: everything
// after the header, none for a file of 20 bytes or fewer.
std::uint64_t dataSectionSize(std::uint64_t fileSize);

// What a header says, for readers that look at it.
struct HeaderInfo {
    bool signatureMatches = false;
    std::uint8_t version = 0;
    std::uint32_t dataLength = 0;
};
// Parses the first 20 bytes; nothing when fewer are given.
std::optional<HeaderInfo> parseHeader(const std::uint8_t* bytes, std::size_t size);

}  // namespace c64::tap

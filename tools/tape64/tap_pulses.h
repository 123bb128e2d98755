#pragma once

#include "tap_image.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Pulse streams and the TAP data section: reading TAP images of version 0 and
// 1 into pulses, converting them to version 1, and writing pulses as version 1
// data. The header layout itself comes from tap_image.
namespace c64::tape64 {

// A tape as the lengths of its pulses in clock cycles, in tape order. No entry
// exceeds 0xFFFFFF; longer pulses are held as several entries, the way a
// version 1 image records them.
using Pulses = std::vector<std::uint32_t>;

// A TAP image as read from a file.
struct TapImage {
    std::uint8_t version = 1;
    std::uint8_t machine = 0;  // header byte 13: 0 is the C64
    std::uint8_t video = 0;    // header byte 14: 0 is PAL
    std::uint32_t declaredLength = 0;
    std::vector<std::uint8_t> data;  // everything after the header
};

// The outcome of reading a file as a TAP image: the image, or the reason it
// cannot be used, plus warnings about things that were tolerated.
struct TapReadResult {
    std::optional<TapImage> image;
    std::string error;
    std::vector<std::string> warnings;
};

// Whether `bytes` start with the TAP signature.
bool hasTapSignature(std::span<const std::uint8_t> bytes);

// Parses a whole file. Refuses files without the signature, with a cut-off
// header, and versions other than 0 and 1. A data length field that disagrees
// with the file is a warning: the data section is all bytes after the header.
TapReadResult parseTap(std::vector<std::uint8_t> fileBytes);

// The cycles a version 0 zero byte stands for: round(ms x 985.248).
std::uint64_t zeroByteCycles(int milliseconds);

// The version 1 data section for an image: version 1 data are copied (without
// a long-pulse record cut off at the end, which is reported in `warnings`),
// version 0 zero bytes become long pulses of `zeroCycles`.
std::vector<std::uint8_t> toVersion1Data(const TapImage& image, std::uint64_t zeroCycles,
                                         std::vector<std::string>& warnings);

// The length toVersion1Data gives for the same arguments, counted without
// producing the data.
std::uint64_t version1Length(const TapImage& image, std::uint64_t zeroCycles);

// The longest data section written: the whole file stays within 32-bit sizes.
constexpr std::uint64_t kMaxVersion1Length = 0xFFFFFFFFull - tap::kHeaderSize;

// The pulses of an image's data section; a version 0 zero byte counts as a
// pulse of `zeroCycles`. A record cut off at the end is left out.
Pulses pulsesOf(const TapImage& image, std::uint64_t zeroCycles);

// Appends one pulse of `cycles` to a pulse stream, split into entries of at
// most 0xFFFFFF cycles. Zero cycles append nothing.
void appendPulse(Pulses& pulses, std::uint64_t cycles);

// Appends one pulse to a version 1 data section: round(cycles / 8), at least
// 1, as one byte, or long-pulse records when that exceeds 255.
void appendVersion1Pulse(std::vector<std::uint8_t>& data, std::uint64_t cycles);

// The version 1 data section for a pulse stream. Consecutive entries that
// together form one long pulse are written as one run of records.
std::vector<std::uint8_t> version1Data(const Pulses& pulses);

// The length version1Data gives for `pulses`, counted without producing it.
std::uint64_t version1Length(const Pulses& pulses);

// A whole version 1 file: header (with the given machine and video bytes)
// followed by `data`.
std::vector<std::uint8_t> tapFile(std::span<const std::uint8_t> data, std::uint8_t machine = 0,
                                  std::uint8_t video = 0);

// Total length of a pulse stream in cycles.
std::uint64_t totalCycles(const Pulses& pulses);

}  // namespace c64::tape64

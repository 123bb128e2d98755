// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tap_image.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Pulse streams and the TAP data section: reading TAP images of version 0 and
// 1 in pieces into pulses, converting them to version 1 in pieces, and
// writing pulses as version 1 data. The header layout itself comes from
// tap_image.
namespace c64::tape64 {

// A tape as the lengths of its pulses in clock cycles, in tape order. No entry
// exceeds 0xFFFFFF; longer pulses are held as several entries, the way a
// version 1 image records them.
using Pulses = std::vector<std::uint32_t>;

// Whether `bytes` start with the TAP signature.
bool hasTapSignature(std::span<const std::uint8_t> bytes);

// The outcome of reading a TAP file's header: the header, or the reason the
// file cannot be used, plus warnings about things that were tolerated.
struct TapHeaderResult {
    std::optional<tap::Header> header;
    std::string error;
    std::vector<std::string> warnings;
};

// Reads the header of a file of `fileSize` bytes from its first bytes (up to
// 20). Refuses files without the signature, with a cut-off header, and
// versions other than 0 and 1. A data length field that disagrees with the
// file is a warning: the data section is all bytes after the header.
TapHeaderResult parseTapHeader(std::span<const std::uint8_t> headerBytes, std::uint64_t fileSize);

// Whether the file ends before the data its length field promises.
inline bool isCutShort(const tap::Header& header) {
    return header.declaredLength > header.dataSize;
}

// The cycles a version 0 zero byte stands for: round(ms x 985.248).
std::uint64_t zeroByteCycles(int milliseconds);

// The longest data section written: the whole file stays within 32-bit sizes.
constexpr std::uint64_t kMaxVersion1Length = 0xFFFFFFFFull - tap::kHeaderSize;

// ---- The data section of a TAP file, read in pieces from its stream.

// The size of the pieces the data section is read in.
constexpr std::size_t kTapPieceSize = std::size_t{1} << 20;

// Gives the data section of the file in `in` (described by `header`), from
// its start, to `piece` in pieces of at most kTapPieceSize bytes; `piece` is
// false to stop. False when the file gives fewer bytes or `piece` stopped.
using TapPiece = std::function<bool(std::span<const std::uint8_t>)>;
bool readTapPieces(std::istream& in, const tap::Header& header, const TapPiece& piece);

// What one pass over the data section counts.
struct TapDataCount {
    std::uint64_t zeroBytes = 0;  // version 0: the zero bytes
    std::size_t cutOff = 0;       // version 1: bytes of a record cut off at the end
    // The length of its version 1 form: version 0 zero bytes as long-pulse
    // records, a record cut off at the end left out.
    std::uint64_t version1Length = 0;
};

// Counts the data section; nothing when it cannot be read.
std::optional<TapDataCount> countTapData(std::istream& in, const tap::Header& header,
                                         std::uint64_t zeroCycles);

// Gives the version 1 form of the data section to `write` in pieces: exactly
// the first `length` bytes of it (its version1Length, counted before). A
// version 0 section that turns out longer, as a file changed meanwhile, is a
// read failure.
enum class TapCopy { Copied, ReadFailed, WriteFailed };
TapCopy copyAsVersion1(std::istream& in, const tap::Header& header, std::uint64_t zeroCycles,
                       std::uint64_t length, const TapPiece& write);

// Reads a data section given in pieces as pulses: pulse(cycles) for each
// byte or long-pulse record completed, a version 0 zero byte as `zeroCycles`.
// The cycles are not split (a version 0 pulse may exceed 0xFFFFFF, and a
// record may hold 0).
class TapDataParser {
  public:
    TapDataParser(std::uint8_t version, std::uint64_t zeroCycles)
        : version_(version), zeroCycles_(zeroCycles) {}

    template <typename Pulse>
    void feed(std::span<const std::uint8_t> bytes, Pulse&& pulse) {
        feed(bytes, pulse, [&pulse](std::span<const std::uint8_t> run) {
            for (const std::uint8_t b : run) {
                pulse(std::uint64_t{b} * tap::kCyclesPerUnit);
            }
        });
    }

    // The same, with runs of one-byte pulses given to units(run) whole.
    template <typename Pulse, typename Units>
    void feed(std::span<const std::uint8_t> bytes, Pulse&& pulse, Units&& units) {
        const std::size_t n = bytes.size();
        for (std::size_t i = 0; i < n;) {
            if (recordLeft_ != 0) {
                record_ |= static_cast<std::uint32_t>(bytes[i++]) << (8 * (3 - recordLeft_));
                if (--recordLeft_ == 0) {
                    pulse(std::uint64_t{record_});
                }
                continue;
            }
            std::size_t end = i;
            while (end < n && bytes[end] != 0) {
                ++end;
            }
            if (end > i) {
                units(bytes.subspan(i, end - i));
                i = end;
                continue;
            }
            ++i;
            if (version_ == 0) {
                pulse(zeroCycles_);
            } else {
                recordLeft_ = 3;
                record_ = 0;
            }
        }
    }

    // The bytes of a long-pulse record begun and not finished so far.
    std::size_t cutOff() const { return recordLeft_ == 0 ? 0 : 4 - recordLeft_; }

  private:
    std::uint8_t version_;
    std::uint64_t zeroCycles_;
    unsigned recordLeft_ = 0;
    std::uint32_t record_ = 0;
};

// A pulse stream held the way a TAP image holds it, for long tapes: one byte
// per pulse that is a whole number of units (1 to 255), the others aside.
// Holds the same entries as Pulses would, and reads like it.
class CompactPulses {
  public:
    void reserve(std::size_t pulses) { units_.reserve(pulses); }
    // Appends one entry of at most 0xFFFFFF cycles.
    void push(std::uint32_t cycles) {
        if (units_.size() % kBlock == 0) {
            othersBefore_.push_back(others_.size());
        }
        const std::uint32_t units = cycles / tap::kCyclesPerUnit;
        if (cycles % tap::kCyclesPerUnit == 0 && units >= 1 && units <= tap::kMaxByteUnits) {
            units_.push_back(static_cast<std::uint8_t>(units));
        } else {
            units_.push_back(0);
            others_.push_back(cycles);
        }
    }
    // Appends pulses of 1 to 255 units each.
    void appendUnits(std::span<const std::uint8_t> units) {
        const std::size_t from = units_.size();
        units_.insert(units_.end(), units.begin(), units.end());
        for (std::size_t block = (from + kBlock - 1) / kBlock; block * kBlock < units_.size();
             ++block) {
            othersBefore_.push_back(others_.size());
        }
    }
    // Appends one pulse, split as appendPulse splits it.
    void append(std::uint64_t cycles) {
        tap::splitLongPulse(cycles, [this](std::uint32_t part) { push(part); });
    }

    std::size_t size() const { return units_.size(); }
    std::uint32_t operator[](std::size_t i) const {
        const std::uint8_t u = units_[i];
        return u != 0 ? std::uint32_t{u} * tap::kCyclesPerUnit : other(i);
    }
    // tap::unitsOf of entry i, 256 for anything longer than a byte holds.
    std::uint32_t unitsAt(std::size_t i) const {
        const std::uint8_t u = units_[i];
        return u != 0 ? u
                      : static_cast<std::uint32_t>(std::min<std::uint64_t>(tap::unitsOf(other(i)),
                                                                           tap::kMaxByteUnits + 1));
    }

  private:
    static constexpr std::size_t kBlock = 64;
    std::uint32_t other(std::size_t i) const;

    std::vector<std::uint8_t> units_;          // 0: the entry is in others_
    std::vector<std::uint32_t> others_;        // in tape order
    std::vector<std::uint64_t> othersBefore_;  // per block of kBlock entries
};

// The pulses of a TAP file's data section, read in pieces, with room made
// for all of them first; a version 0 zero byte is a pulse of `zeroCycles`, a
// record cut off at the end is left out and its bytes counted. Nothing when
// the file cannot be read.
struct TapPulseRead {
    CompactPulses pulses;
    std::size_t cutOff = 0;  // bytes of a record cut off at the end
};
std::optional<TapPulseRead> readTapPulses(std::istream& in, const tap::Header& header,
                                          std::uint64_t zeroCycles);

// tap::unitsOf of entry i, 256 for anything longer than a byte holds: what
// the histogram and the pulse classes look at.
inline std::uint32_t unitsAt(const Pulses& pulses, std::size_t i) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(tap::unitsOf(pulses[i]), tap::kMaxByteUnits + 1));
}
inline std::uint32_t unitsAt(const CompactPulses& pulses, std::size_t i) {
    return pulses.unitsAt(i);
}

// Appends the version 1 form of a piece of a version 0 data section to
// `out`: zero bytes become `zeroRecords`.
void appendVersion1Of0(std::span<const std::uint8_t> piece,
                       std::span<const std::uint8_t> zeroRecords, std::vector<std::uint8_t>& out);

// The bytes of the long-pulse records for `cycles` (see tap::longPulseRecords).
std::uint64_t recordBytes(std::uint64_t cycles);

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

// SPDX-License-Identifier: GPL-2.0-or-later
#include "t64_writer.h"

#include "little_endian.h"

#include <algorithm>
#include <cstring>

namespace c64::tape64 {

namespace {

// Builds a T64 file in memory: header, directory, then the data of all programs back to back.
// t64Refusal has to accept the programs before t64Image runs, because t64Image narrows the count
// to 16 bits and the offsets to 32 without checking. Both compute the file size in the same way,
// so a change to the layout has to reach both.
constexpr std::string_view kSignature = "C64S tape image file";
constexpr std::size_t kSignatureField = 32;
constexpr std::uint16_t kVersion = 0x0100;
constexpr std::size_t kVersionOffset = 32;
constexpr std::size_t kSlotsOffset = 34;
constexpr std::size_t kUsedOffset = 36;
constexpr std::size_t kTapeNameOffset = 40;
constexpr std::uint8_t kNormalFile = 1;
constexpr std::uint8_t kPrgType = 0x82;
// Offsets from here on count from the start of a directory entry, those above from the start of
// the file.
constexpr std::size_t kEntryStart = 2;
constexpr std::size_t kEntryEnd = 4;
constexpr std::size_t kEntryOffset = 8;
constexpr std::size_t kEntryName = 16;

using le::put16;
using le::put32;

}  // namespace

std::optional<std::string> t64Refusal(const std::vector<ProgramImage>& programs) {
    if (programs.size() > kT64MaxPrograms) {
        return std::to_string(programs.size()) + " programs are more than the " +
               std::to_string(kT64MaxPrograms) + " a T64 file can hold";
    }
    // Summed in 64 bits so that the total can pass the 4 GiB limit and be compared with it.
    std::uint64_t end = kT64HeaderSize + programs.size() * kT64EntrySize;
    for (const ProgramImage& p : programs) {
        end += p.data.size();
    }
    if (end > 0xFFFFFFFFull) {
        return "the programs take " + std::to_string(end) +
               " bytes, more than a T64 file can address (4 GiB)";
    }
    return std::nullopt;
}

std::vector<std::uint8_t> t64Image(const std::vector<ProgramImage>& programs,
                                   std::string_view tapeName) {
    const std::size_t count = programs.size();
    std::size_t size = kT64HeaderSize + count * kT64EntrySize;
    for (const ProgramImage& p : programs) {
        size += p.data.size();
    }
    // Zero filling supplies the rest of the signature field and the bytes of header and entries
    // that nothing below writes.
    std::vector<std::uint8_t> out(size, 0);
    std::memcpy(out.data(), kSignature.data(), kSignature.size());
    static_assert(kSignature.size() <= kSignatureField);
    put16(&out[kVersionOffset], kVersion);
    // Slots and used entries are the same number, as the directory has no spare entries.
    put16(&out[kSlotsOffset], static_cast<std::uint32_t>(count));
    put16(&out[kUsedOffset], static_cast<std::uint32_t>(count));
    // A C64Name is shorter than the tape name field, so a second one supplies characters 16 to 23:
    // "A TAPE NAME OF T", then "HIRTY CH".
    const C64Name first = c64Name(tapeName);
    const C64Name rest = c64Name(tapeName.size() > kNameSize ? tapeName.substr(kNameSize) : "");
    for (std::size_t i = 0; i < kT64TapeNameSize; ++i) {
        out[kTapeNameOffset + i] = i < kNameSize ? first[i] : rest[i - kNameSize];
    }

    // Data starts right after the directory: with two programs at 64 + 2 * 32 = 128.
    std::size_t offset = kT64HeaderSize + count * kT64EntrySize;
    for (std::size_t i = 0; i < count; ++i) {
        const ProgramImage& p = programs[i];
        std::uint8_t* entry = &out[kT64HeaderSize + i * kT64EntrySize];
        entry[0] = kNormalFile;
        entry[1] = kPrgType;
        put16(entry + kEntryStart, p.load);
        // 0xFFFE plus 2 bytes is 0x10000, which the mask turns into 0x0000.
        put16(entry + kEntryEnd, static_cast<std::uint32_t>(p.load + p.data.size()) & 0xFFFF);
        put32(entry + kEntryOffset, static_cast<std::uint32_t>(offset));
        std::memcpy(entry + kEntryName, p.name.data(), kNameSize);
        std::copy(p.data.begin(), p.data.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
        offset += p.data.size();
    }
    return out;
}

}  // namespace c64::tape64

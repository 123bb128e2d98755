// SPDX-License-Identifier: GPL-2.0-or-later
#include "p00_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace c64::tape64 {

namespace {

// Builds the contents of P00 files and the names to store them under, without touching the disk.
// p00Image lays out one program's bytes. P00Namer::next joins the prefix, an optional tape
// position and safeFileName's result, then picks the extension from its count for that base, so
// names depend on the order of calls.
constexpr char kMagic[] = "C64File";  // with its zero byte: 8 bytes
constexpr std::size_t kMagicSize = 8;
constexpr std::size_t kNameOffset = 8;
constexpr std::size_t kRecordSizeOffset = 25;

}  // namespace

std::vector<std::uint8_t> p00Image(const ProgramImage& program) {
    // The zero fill pads a short name and supplies byte 24, which nothing below writes.
    std::vector<std::uint8_t> out(kP00HeaderSize + 2 + program.data.size(), 0);
    std::memcpy(out.data(), kMagic, kMagicSize);
    const std::string_view name = trimmedName(program.name);
    std::memcpy(&out[kNameOffset], name.data(), name.size());
    out[kRecordSizeOffset] = 0;
    // Low byte first: 0x0801 is stored as 0x01, 0x08.
    out[kP00HeaderSize] = static_cast<std::uint8_t>(program.load);
    out[kP00HeaderSize + 1] = static_cast<std::uint8_t>(program.load >> 8);
    std::copy(program.data.begin(), program.data.end(), out.begin() + kP00HeaderSize + 2);
    return out;
}

std::string safeFileName(const C64Name& name) {
    std::string out;
    for (const char raw : nameAsAscii(name)) {
        char c = raw;
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += keep ? c : '_';
    }
    return out.empty() ? "noname" : out;
}

std::optional<std::string> P00Namer::next(const C64Name& name, std::size_t tapePosition) {
    std::string base = prefix_;
    if (numbered_) {
        char number[24];
        std::snprintf(number, sizeof number, "%02zu_", tapePosition);
        base += number;
    }
    base += safeFileName(name);
    unsigned& taken = taken_[base];
    // A new base starts at 0. Handing out ".p99" leaves 100 here, so later calls return nothing
    // and the count stops growing.
    if (taken > kLastP00Extension) {
        return std::nullopt;
    }
    char extension[8];
    std::snprintf(extension, sizeof extension, ".p%02u", taken++);
    return base + extension;
}

}  // namespace c64::tape64

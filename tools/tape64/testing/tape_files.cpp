// SPDX-License-Identifier: GPL-2.0-or-later
#include "tape_files.h"

#include "tap_pulses.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace c64::tape64 {
// Makes tape programs for the tests, encodes them into pulses and TAP bytes, and reads T64 and P00
// files back into ProgramImage values, the form in which imageOf gives the program that went in.
// The two whole-TAP readers share recordAt and walk a data section by the same rules, one giving
// pulses and the other version 1 bytes. The container readers share little-endian helpers that
// check no bounds, so each reader tests the file's size before it calls them.
void PrintTo(const ProgramImage& p, std::ostream* os) {
    *os << '"' << nameAsAscii(p.name) << "\" at " << p.load << ", " << p.data.size() << " bytes";
}
}  // namespace c64::tape64

namespace c64::tape64::testing {

TapeProgram testProgram(const char* name, std::uint16_t start, std::size_t size,
                        std::uint8_t seed) {
    TapeProgram p;
    p.name = c64Name(name);
    // The type follows from the start address, so imageOf, which puts kBasicStart in place of a
    // relocatable program's start, still gives the address asked for here.
    p.type = start == rom::kBasicStart ? rom::kRelocatableProgram : rom::kAbsoluteProgram;
    p.start = start;
    for (std::size_t i = 0; i < size; ++i) {
        // The sum wraps to a byte. The i >> 4 term keeps 256-byte pages from repeating: with seed
        // 1, byte 0 is 31 and byte 256 is 47.
        p.data.push_back(static_cast<std::uint8_t>(seed * 31 + i * 13 + (i >> 4)));
    }
    return p;
}

RomTapeEncoder encodeTape(const std::vector<TapeProgram>& programs, LeaderLengths leaders,
                          double pause) {
    RomTapeEncoder encoder(leaders);
    for (std::size_t i = 0; i < programs.size(); ++i) {
        // Pauses go between programs only, so a tape of one program has none.
        if (i > 0) {
            encoder.addPause(pause);
        }
        encoder.addProgram(programs[i]);
    }
    return encoder;
}

std::vector<std::uint8_t> tapOf(const Pulses& pulses) {
    return tapFile(version1Data(pulses));
}

namespace {

// The cycles of the long-pulse record at `at` (its zero byte), or nothing
// when the data end inside it.
std::optional<std::uint64_t> recordAt(const std::vector<std::uint8_t>& data, std::size_t at) {
    // `at` must lie within the data, or the unsigned difference wraps. The three bytes after the
    // zero hold the cycles, low byte first: 0, 0x10, 0x27, 0 gives 10000.
    if (data.size() - at < 4) {
        return std::nullopt;
    }
    return std::uint64_t{data[at + 1]} | std::uint64_t{data[at + 2]} << 8 |
           std::uint64_t{data[at + 3]} << 16;
}

}  // namespace

Pulses wholeTapPulses(std::uint8_t version, const std::vector<std::uint8_t>& data,
                      std::uint64_t zeroCycles) {
    Pulses pulses;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] != 0) {
            // A byte that is not 0 counts units of 8 cycles: 48 stands for 384.
            pulses.push_back(std::uint32_t{data[i]} * 8);
        } else if (version == 0) {
            appendPulse(pulses, zeroCycles);
        } else if (const std::optional<std::uint64_t> cycles = recordAt(data, i)) {
            appendPulse(pulses, *cycles);
            // The loop's own step passes the zero byte; these three pass the length.
            i += 3;
        } else {
            break;
        }
    }
    return pulses;
}

std::vector<std::uint8_t> wholeTapVersion1Data(std::uint8_t version,
                                               const std::vector<std::uint8_t>& data,
                                               std::uint64_t zeroCycles) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] != 0) {
            out.push_back(data[i]);
        } else if (version == 0) {
            // A record holds 24 bits, so a longer pulse takes several: 0x1000000 cycles become one
            // record of 0xFFFFFF and one of 1. With zeroCycles at 0 nothing is written.
            for (std::uint64_t left = zeroCycles; left > 0;) {
                const std::uint64_t part = std::min<std::uint64_t>(left, 0xFFFFFF);
                out.insert(out.end(), {0, static_cast<std::uint8_t>(part),
                                       static_cast<std::uint8_t>(part >> 8),
                                       static_cast<std::uint8_t>(part >> 16)});
                left -= part;
            }
        } else if (recordAt(data, i)) {
            // A version 1 record is copied as it stands, never split or joined.
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                       data.begin() + static_cast<std::ptrdiff_t>(i + 4));
            i += 3;
        } else {
            break;
        }
    }
    return out;
}

ProgramImage imageOf(const TapeProgram& program) {
    ProgramImage image;
    image.name = program.name;
    image.load = program.type == rom::kRelocatableProgram ? rom::kBasicStart : program.start;
    image.data = program.data;
    return image;
}

std::vector<std::uint8_t> prgOf(const TapeProgram& program) {
    const ProgramImage image = imageOf(program);
    std::vector<std::uint8_t> b = {static_cast<std::uint8_t>(image.load),
                                   static_cast<std::uint8_t>(image.load >> 8)};
    b.resize(2 + image.data.size());
    std::copy(image.data.begin(), image.data.end(), b.begin() + 2);
    return b;
}

namespace {
unsigned le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}
std::size_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return le16(b, at) | (static_cast<std::size_t>(le16(b, at + 2)) << 16);
}
}  // namespace

std::optional<std::vector<ProgramImage>> readT64(const std::vector<std::uint8_t>& f) {
    if (f.size() < 64 || std::memcmp(f.data(), "C64", 3) != 0) {
        return std::nullopt;
    }
    const unsigned used = le16(f, 36);
    // Both counts must agree, so a directory with spare entries is refused. The size test covers
    // the directory entries read below.
    if (le16(f, 34) != used || f.size() < 64 + 32 * used) {
        return std::nullopt;
    }
    std::vector<ProgramImage> programs;
    for (unsigned i = 0; i < used; ++i) {
        const std::size_t e = 64 + 32 * i;
        if (f[e] != 1 || f[e + 1] != 0x82) {
            return std::nullopt;
        }
        const unsigned start = le16(f, e + 2);
        // The end address is exclusive, so a program that fills memory to 0xFFFF ends at 0x10000,
        // stored as 0 in 16 bits: start 0xC000 with end 0 gives 0x4000 bytes.
        const unsigned end = le16(f, e + 4) == 0 ? 0x10000 : le16(f, e + 4);
        const std::size_t offset = le32(f, e + 8);
        // The order matters: end - start is unsigned and would wrap if end were the smaller.
        if (end < start || offset + (end - start) > f.size()) {
            return std::nullopt;
        }
        ProgramImage p;
        std::copy_n(f.begin() + static_cast<std::ptrdiff_t>(e + 16), 16, p.name.begin());
        p.load = static_cast<std::uint16_t>(start);
        p.data.assign(f.begin() + static_cast<std::ptrdiff_t>(offset),
                      f.begin() + static_cast<std::ptrdiff_t>(offset + end - start));
        programs.push_back(std::move(p));
    }
    return programs;
}

std::optional<ProgramImage> readP00(const std::vector<std::uint8_t>& f) {
    if (f.size() < 28 || std::memcmp(f.data(), "C64File\0", 8) != 0 || f[24] != 0 || f[25] != 0) {
        return std::nullopt;
    }
    ProgramImage p;
    // The name in the file stops at its first zero byte; blanks fill the rest of the 16.
    p.name.fill(' ');
    for (std::size_t i = 0; i < 16 && f[8 + i] != 0; ++i) {
        p.name[i] = f[8 + i];
    }
    p.load = static_cast<std::uint16_t>(le16(f, 26));
    p.data.assign(f.begin() + 28, f.end());
    return p;
}

}  // namespace c64::tape64::testing

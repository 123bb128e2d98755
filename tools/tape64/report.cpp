// SPDX-License-Identifier: GPL-2.0-or-later
#include "report.h"

#include "rom_tape_format.h"
#include "turbo_tape_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace c64::tape64 {

namespace {

// Turns the results of reading a tape into report text: a pulse histogram with bars, a line on the
// pulse classes in use, and one line for a standard entry or a Turbo Tape file. The histogram goes
// through fixed-width bins first, and the bars are scaled to the fullest line. An entry line is
// put together from left to right: place on the tape, kind, name and addresses, state of the
// copies, then a verdict from the helpers on repairs or damage. Nothing is kept between calls, so
// order does not matter; file numbers come from the caller.
constexpr std::size_t kBarWidth = 50;
// Histogram lines cover ten units each, placed so that the nominal short,
// medium and long pulses (0x30, 0x42, 0x56) fall near the middle of theirs.
constexpr unsigned kBinWidth = 10;
// The shift moves the bin edges to units ending in 3: 0x30 is 48, and (48 + 7) / 10 gives bin 5,
// which covers 43 to 52. In the same way 66 falls in 63 to 72 and 86 in 83 to 92.
constexpr unsigned kBinShift = 7;

unsigned binOf(unsigned units) {
    return (units + kBinShift) / kBinWidth;
}
// Inverse of binOf: the lowest unit of a bin. Bin 0 would start at -7, which unsigned arithmetic
// cannot hold, so the subtraction is capped by min and the result raised to 1, as no pulse is
// counted at 0 units.
unsigned binLow(unsigned bin) {
    return std::max(1u, bin * kBinWidth - std::min(bin * kBinWidth, kBinShift));
}
// The last unit of a bin, held to 255 because longer pulses are counted apart: bin 26 would run
// from 253 to 262 and ends at 255. Bin 0 holds only units 1 and 2.
unsigned binHigh(unsigned bin) {
    return std::min(255u, bin * kBinWidth + kBinWidth - 1 - kBinShift);
}

// The values go through C varargs, so their types must match the pattern exactly; a std::string
// has to be passed as c_str() and a 64-bit count cast to the type of its conversion. Text beyond
// 255 characters is cut off.
std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

std::string bar(std::uint64_t count, std::uint64_t most) {
    std::size_t width = 0;
    if (count > 0 && most > 0) {
        // Rounded to the nearest mark, but at least one, so that a rare length still shows: 300 of
        // 1000 gives (15000 + 500) / 1000 = 15 marks, while 1 of 1000 rounds to 0 and is drawn as
        // one.
        width = std::max<std::size_t>(
            1, static_cast<std::size_t>((count * kBarWidth + most / 2) / most));
    }
    // The space belongs to the bar, so a line with a count of zero has no trailing blank.
    return width ? ' ' + std::string(width, '#') : std::string();
}

const char* copyWord(CopyState state) {
    switch (state) {
        case CopyState::Ok:
            return "ok";
        case CopyState::Damaged:
            return "damaged";
        case CopyState::CutShort:
            return "cut short";
        case CopyState::Missing:
            return "missing";
    }
    // Reached only by a value outside the enumerators; with no default label, a compiler can warn
    // when a new state is not handled.
    return "?";
}

std::string copies(const MergedBlock& block) {
    return std::string(copyWord(block.copies[0])) + ", " + copyWord(block.copies[1]);
}

std::string bytesText(std::size_t n) {
    return format("%zu %s", n, n == 1 ? "byte" : "bytes");
}

// "ok", and how many bytes were put right and how, when any were.
std::string okVerdict(const BlockRepairs& r) {
    std::string text = "ok";
    const std::pair<std::size_t, const char*> parts[] = {
        {r.fromOtherCopy, "from the other copy"},
        {r.byParity, "put right by parity"},
        {r.fromBothCopies, "from both copies' bits weighed together"},
        {r.byChecksum, "chosen to make the checksum match"},
    };
    // A comma sets the first repair off from "ok", semicolons part the later ones: 3 bytes from
    // the other copy and 1 by parity read "ok, 3 bytes from the other copy; 1 byte put right by
    // parity".
    const char* separator = ", ";
    for (const auto& [count, how] : parts) {
        if (count > 0) {
            text += separator + bytesText(count) + " " + how;
            separator = "; ";
        }
    }
    return text;
}

// Adds header and data repairs so that a program gets a single verdict. The sums are placed by
// position and must follow the order in which BlockRepairs declares its members.
BlockRepairs operator+(const BlockRepairs& a, const BlockRepairs& b) {
    return {a.fromOtherCopy + b.fromOtherCopy, a.byParity + b.byParity,
            a.fromBothCopies + b.fromBothCopies, a.byChecksum + b.byChecksum};
}

// What is wrong with a block, or "ok" and its repairs.
std::string blockVerdict(const MergedBlock& block) {
    // The first match decides, so only one cause is named: a block cut short is reported as such
    // even if it also has unreadable bytes. The checksum is blamed only when none of the other
    // causes applies.
    if (block.ok()) {
        return okVerdict(block.repaired);
    }
    if (block.cutShort()) {
        return format("CUT SHORT, %zu of %zu bytes", block.payload.size(), block.expected);
    }
    if (block.unreadable > 0) {
        return "DAMAGED, " + bytesText(block.unreadable) + " unreadable";
    }
    if (block.uncertain > 0) {
        return "DAMAGED, " + bytesText(block.uncertain) + " uncertain";
    }
    return "DAMAGED, checksum error";
}

// Why a header block that was read is not ok.
std::string headerVerdict(const MergedBlock& header) {
    if (header.uncertain > 0) {
        return "DAMAGED, " + bytesText(header.uncertain) + " of the header block uncertain";
    }
    return "DAMAGED, the header block fails its checksum";
}

// Callers join the result on with + and do not pass it through format, so a percent sign in a name
// is plain text and the length limit there does not apply.
std::string quotedName(const C64Name& name) {
    return '"' + nameAsAscii(name) + '"';
}

}  // namespace

std::string hexByte(unsigned value) {
    return format("0x%02X", value);
}
std::string hexAddress(unsigned value) {
    return format("$%04X", value);
}

std::string tapeTime(double seconds) {
    // Rounding to tenths comes before the split into minutes and seconds, so the carry is right:
    // 59.96 seconds become 600 tenths and print as 1:00.0, not 0:60.0. Minutes run on past 59, as
    // there is no field for hours.
    const long tenths = std::lround(seconds * 10);
    return format("%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
}

std::vector<HistogramBin> histogramBins(const Histogram& h) {
    // 27 bins are just enough: the largest index is binOf(255) = 262 / 10 = 26. A change of bin
    // width or shift must keep this size in step.
    std::array<std::uint64_t, 27> bins{};
    for (unsigned u = 1; u < 256; ++u) {
        bins[binOf(u)] += h.units[u];
    }
    const auto first = std::find_if(bins.begin(), bins.end(), [](auto c) { return c > 0; });
    const auto last = std::find_if(bins.rbegin(), bins.rend(), [](auto c) { return c > 0; });
    std::vector<HistogramBin> result;
    // Only the empty bins at both ends are dropped; those in between stay, so gaps between the
    // peaks remain visible. With no filled bin the loop must not run, since it would start at the
    // end of the array and step past it.
    if (first != bins.end()) {
        for (auto b = first; b != last.base(); ++b) {
            const unsigned bin = static_cast<unsigned>(b - bins.begin());
            result.push_back({binLow(bin), binHigh(bin), *b});
        }
    }
    return result;
}

std::vector<std::string> histogramLines(const Histogram& h) {
    std::vector<std::string> lines;
    lines.push_back(format("Pulse histogram (TAP units of 8 cycles, %llu pulses):",
                           static_cast<unsigned long long>(h.total)));
    const std::vector<HistogramBin> bins = histogramBins(h);
    // The longer pulses take part in the maximum, as their line is drawn to the same scale as the
    // bins.
    std::uint64_t most = h.longer;
    for (const HistogramBin& b : bins) {
        most = std::max(most, b.count);
    }
    for (const HistogramBin& b : bins) {
        lines.push_back(format("  0x%02X-0x%02X %7llu%s", b.low, b.high,
                               static_cast<unsigned long long>(b.count),
                               bar(b.count, most).c_str()));
    }
    if (h.longer > 0) {
        lines.push_back(format("  longer    %7llu%s", static_cast<unsigned long long>(h.longer),
                               bar(h.longer, most).c_str()));
    }
    if (h.total == 0) {
        lines.push_back("  (no pulses)");
    }
    return lines;
}

std::string classesLine(const PulseClasses& c, std::uint64_t turboPulses) {
    // The upper limits are inclusive, so each next class starts one unit higher: the fixed split's
    // shortMax of 0x36 prints medium from 0x37.
    const std::string ranges =
        format("short 0x%02X-0x%02X, medium 0x%02X-0x%02X, long 0x%02X-0x%02X", c.shortMin,
               c.shortMax, c.shortMax + 1, c.mediumMax, c.mediumMax + 1, c.longMax);
    const std::string histogram =
        turboPulses == 0 ? "the histogram"
                         : format("the histogram without the Turbo Tape blocks (%llu pulses)",
                                  static_cast<unsigned long long>(turboPulses));
    if (c.fromHistogram) {
        return "Pulse classes from " + histogram + ": " + ranges +
               format(" (peaks near 0x%02X, 0x%02X, 0x%02X)",
                      static_cast<unsigned>(std::lround(c.shortPeak)),
                      static_cast<unsigned>(std::lround(c.mediumPeak)),
                      static_cast<unsigned>(std::lround(c.longPeak)));
    }
    return "Pulse classes, fixed split (" + histogram + " shows no three clear peaks): " + ranges;
}

std::string turboEntryLine(const TurboFile& f, std::size_t fileNumber) {
    const std::string at = tapeTime(f.seconds);
    // Without a header there is no name, address range or file number to print, so the line ends
    // here.
    if (!f.hasHeader) {
        return format("Turbo Tape data block without a header at %s, %zu %s: %s", at.c_str(),
                      f.data.size(), f.data.size() == 1 ? "byte" : "bytes",
                      f.state == TurboDataState::Ok ? "ok" : "DAMAGED, checksum error");
    }
    std::string line = format("File %zu at %s: Turbo Tape, ", fileNumber, at.c_str());
    const bool basic = turbo::isBasicId(f.id);
    line += basic ? "BASIC type program " : "absolute program ";
    line += quotedName(f.name) + " " + hexAddress(f.start) + "-" + hexAddress(f.end);
    if (basic && f.start != turbo::kBasicStart) {
        line += " (loads at " + hexAddress(turbo::kBasicStart) + ")";
    }
    line += format(", %zu %s", f.expected, f.expected == 1 ? "byte" : "bytes");
    // isBasicId decides the wording above; the raw ID is added only when it is neither of the two
    // usual values.
    if (f.id != turbo::kBasicId && f.id != turbo::kAbsoluteId) {
        line += ", ID " + hexByte(f.id);
    }
    line += !f.headerChecksum        ? "; header without checksum"
            : f.headerLastBitImplied ? "; header checksum ok, its last bit implied"
                                     : "; header checksum ok";
    switch (f.state) {
        case TurboDataState::Ok:
            line += "; data block: ok";
            if (f.lastBitImplied) {
                line += ", the checksum's last bit implied";
            }
            // A block can pass its checksum and still differ in length from the header, so this is
            // added to the "ok" and does not replace it.
            if (f.lengthDisagrees()) {
                line += format(", but it holds %zu %s where the header gives %zu", f.blockLength,
                               f.blockLength == 1 ? "byte" : "bytes", f.expected);
            }
            break;
        case TurboDataState::Damaged:
            line += "; data block: DAMAGED, checksum error";
            break;
        case TurboDataState::CutShort:
            line += format("; data block: CUT SHORT, %zu of %zu bytes", f.data.size(), f.expected);
            break;
        case TurboDataState::Missing:
            line += "; DAMAGED, the data block is missing";
            break;
    }
    return line;
}

std::string entryLine(const TapeEntry& e, std::size_t fileNumber) {
    const std::string at = tapeTime(e.seconds);
    switch (e.kind) {
        case EntryKind::Program: {
            std::string line = format("File %zu at %s: ", fileNumber, at.c_str());
            line +=
                e.type == rom::kRelocatableProgram ? "relocatable program " : "absolute program ";
            line += quotedName(e.name) + " " + hexAddress(e.start) + "-" + hexAddress(e.end);
            if (e.type == rom::kRelocatableProgram && e.start != rom::kBasicStart) {
                line += " (loads at " + hexAddress(rom::kBasicStart) + ")";
            }
            const std::uint32_t length = rom::programLength(e.start, e.end);
            line += format(", %u %s", length, length == 1 ? "byte" : "bytes");
            line += "; header copies " + copies(e.header);
            if (e.dataMissing) {
                line += "; no data block";
            } else {
                line += "; data copies " + copies(e.data);
            }
            line += ": ";
            // One verdict for the whole file: a missing data block comes first, then faults in the
            // data, and the header is named only when the data block itself is ok.
            if (e.fileOk()) {
                line += okVerdict(e.header.repaired + e.data.repaired);
            } else if (e.dataMissing) {
                line += "DAMAGED, the data block is missing";
            } else if (!e.data.ok()) {
                line += blockVerdict(e.data);
            } else {
                line += headerVerdict(e.header);
            }
            return line;
        }
        case EntryKind::DataFile: {
            std::string line = format("File %zu at %s: data file ", fileNumber, at.c_str());
            line += quotedName(e.name) +
                    format(", %zu data %s", e.dataBlocks, e.dataBlocks == 1 ? "block" : "blocks");
            line += "; header copies " + copies(e.header) + ": ";
            // A bad header outranks damaged data blocks, and repairs are listed for the header
            // only.
            if (!e.header.ok()) {
                line += headerVerdict(e.header);
            } else if (e.damagedBlocks > 0) {
                line += format("DAMAGED, %zu data %s damaged", e.damagedBlocks,
                               e.damagedBlocks == 1 ? "block" : "blocks");
            } else {
                line += okVerdict(e.header.repaired);
            }
            return line + " (data files are not extracted)";
        }
        case EntryKind::EndOfTape:
            return "End-of-tape marker at " + at + "; copies " + copies(e.header);
        case EntryKind::UnknownHeader:
            return "Header of unknown type " + hexByte(e.type) + " at " + at + ", name " +
                   quotedName(e.name) + "; copies " + copies(e.header);
        case EntryKind::LoneBlock:
            return format("Block of %zu %s without a header at %s; copies ", e.data.expected,
                          e.data.expected == 1 ? "byte" : "bytes", at.c_str()) +
                   copies(e.data) + ": " + blockVerdict(e.data);
        case EntryKind::Unrecognised:
            return format(
                "Unrecognised pulses at %s: %zu pulses not in the standard format "
                "(a turbo loader, or noise)",
                at.c_str(), e.pulseCount);
    }
    // Each kind above returns from its own case; this serves a value outside the enumerators,
    // which gives an empty line.
    return {};
}

}  // namespace c64::tape64

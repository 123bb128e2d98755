// SPDX-License-Identifier: GPL-2.0-or-later
#include "report.h"

#include "rom_tape_format.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace c64::tape64 {
namespace {

// The expected lines fix the format: ten-unit lines, and bars scaled so that the fullest line gets
// 50 marks. With 100 pulses as the maximum, 50 pulses give 25 marks, 33 give 17 and 10 give 5.
TEST(Report, HistogramShowsBarsFromFirstToLastLineWithPulses) {
    Histogram h;
    h.units[0x30] = 100;
    h.units[0x42] = 50;
    h.units[0x4A] = 33;
    h.units[0x56] = 10;
    // Longer pulses have a line of their own but share the scale of the others: 2 of 100 gives one
    // mark.
    h.longer = 2;
    // The heading prints this total, so it has to match the counts above: 100 + 50 + 33 + 10 + 2.
    h.total = 195;
    // The count comes first, so the bars start in one column even in a
    // proportional font (digits share one width); nothing trails a bar.
    const std::string full(50, '#');
    auto bar = [](std::size_t n) { return std::string(n, '#'); };
    const std::vector<std::string> expected = {
        "Pulse histogram (TAP units of 8 cycles, 195 pulses):",
        "  0x2B-0x34     100 " + full,
        "  0x35-0x3E       0",
        "  0x3F-0x48      50 " + bar(25),
        "  0x49-0x52      33 " + bar(17),  // 16.5 rounds up
        "  0x53-0x5C      10 " + bar(5),
        "  longer          2 " + bar(1),
    };
    EXPECT_EQ(expected, histogramLines(h));
    // An empty histogram has no first or last line and no maximum to scale by; it gives the
    // heading and one line of text instead of bars.
    EXPECT_EQ((std::vector<std::string>{"Pulse histogram (TAP units of 8 cycles, 0 pulses):",
                                        "  (no pulses)"}),
              histogramLines(Histogram{}));
}

TEST(Report, ClassesSayWhereTheyCameFrom) {
    EXPECT_EQ(
        "Pulse classes, fixed split (the histogram shows no three clear peaks): short 0x24-0x36, "
        "medium 0x37-0x49, long 0x4A-0x64",
        classesLine(fixedClasses()));
    PulseClasses c;
    c.fromHistogram = true;
    // The classes touch without gaps, so only the lowest short length is stored as a minimum.
    // Medium is printed from shortMax + 1 (0x3D) and long from mediumMax + 1 (0x51).
    c.shortMin = 0x27;
    c.shortMax = 0x3C;
    c.mediumMax = 0x50;
    c.longMax = 0x6A;
    // Peaks are fractional and print rounded to the nearest unit, not cut off: 51.6 becomes 52
    // (0x34), 70.9 becomes 71 (0x47) and 92.4 becomes 92 (0x5C).
    c.shortPeak = 51.6;
    c.mediumPeak = 70.9;
    c.longPeak = 92.4;
    EXPECT_EQ(
        "Pulse classes from the histogram: short 0x27-0x3C, medium 0x3D-0x50, long "
        "0x51-0x6A (peaks near 0x34, 0x47, 0x5C)",
        classesLine(c));
    // A pulse count other than 0 adds the remark about the Turbo Tape blocks; the call before
    // relies on the default 0 to leave it out.
    EXPECT_EQ(
        "Pulse classes from the histogram without the Turbo Tape blocks (81234 pulses): short "
        "0x27-0x3C, medium 0x3D-0x50, long 0x51-0x6A (peaks near 0x34, 0x47, 0x5C)",
        classesLine(c, 81234));
    // With the fixed split the same remark moves into the reason in parentheses, since the
    // histogram was then looked at but not used.
    EXPECT_EQ(
        "Pulse classes, fixed split (the histogram without the Turbo Tape blocks (5 pulses) "
        "shows no three clear peaks): short 0x24-0x36, medium 0x37-0x49, long 0x4A-0x64",
        classesLine(fixedClasses(), 5));
}

// "GAME" at 1:02.5, from $0801 to $1001 (2048 bytes), the data read.
TurboFile game() {
    TurboFile f;
    // Rounds to 62.5 seconds, which prints as 1:02.5.
    f.seconds = 62.46;
    f.id = 1;
    f.start = 0x0801;
    // The end address is exclusive: 0x1001 - 0x0801 = 0x800, the 2048 bytes given below.
    f.end = 0x1001;
    f.name = c64Name("GAME");
    f.expected = 2048;
    f.blockLength = 2048;
    f.state = TurboDataState::Ok;
    f.data.assign(2048, 0);
    return f;
}

TEST(Report, TurboTapeLinesNameTypeAddressesAndVerdict) {
    const std::string start = "File 3 at 1:02.5: Turbo Tape, ";
    std::vector<std::pair<std::string, TurboFile>> cases;
    cases.emplace_back(start +
                           "BASIC type program \"GAME\" $0801-$1001, 2048 bytes; header without "
                           "checksum; data block: ok",
                       game());
    // The cases change one copy step by step and start again from game() each time, so no change
    // leaks into the next case.
    TurboFile f = game();
    f.id = 2;
    f.start = 0xC000;
    // Moves with the start so that the length stays 0xC800 - 0xC000 = 2048.
    f.end = 0xC800;
    f.headerChecksum = true;
    cases.emplace_back(start +
                           "absolute program \"GAME\" $C000-$C800, 2048 bytes; header checksum "
                           "ok; data block: ok",
                       f);
    f = game();
    // ID 3 still reads as a BASIC type program, but the line then shows the ID itself; with a
    // start other than $0801 it also names the address the program really loads at.
    f.id = 3;
    f.start = 0x1001;
    f.end = 0x1801;
    cases.emplace_back(start +
                           "BASIC type program \"GAME\" $1001-$1801 (loads at $0801), 2048 "
                           "bytes, ID 0x03; header without checksum; data block: ok",
                       f);
    f = game();
    // One byte more than the header gives: the verdict stays ok, and the mismatch is added as a
    // remark.
    f.blockLength = 2049;
    cases.emplace_back(start +
                           "BASIC type program \"GAME\" $0801-$1001, 2048 bytes; header without "
                           "checksum; data block: ok, but it holds 2049 bytes where the header "
                           "gives 2048",
                       f);
    f = game();
    // The data keeps its full 2048 bytes, so the verdict has to come from the state and not from
    // the size.
    f.state = TurboDataState::Damaged;
    cases.emplace_back(start +
                           "BASIC type program \"GAME\" $0801-$1001, 2048 bytes; header without "
                           "checksum; data block: DAMAGED, checksum error",
                       f);
    f = game();
    f.state = TurboDataState::CutShort;
    // The count of bytes read comes from the data, the 2048 it is compared with from the header.
    f.data.resize(1000);
    cases.emplace_back(start +
                           "BASIC type program \"GAME\" $0801-$1001, 2048 bytes; header without "
                           "checksum; data block: CUT SHORT, 1000 of 2048 bytes",
                       f);
    f = game();
    f.state = TurboDataState::Missing;
    f.data.clear();
    cases.emplace_back(start +
                           "BASIC type program \"GAME\" $0801-$1001, 2048 bytes; header without "
                           "checksum; DAMAGED, the data block is missing",
                       f);
    for (const auto& [expected, file] : cases) {
        EXPECT_EQ(expected, turboEntryLine(file, 3));
    }
    f = game();
    // Without a header there is no name, address or file number to print, so the 3 passed below
    // must not show up in the line.
    f.hasHeader = false;
    EXPECT_EQ("Turbo Tape data block without a header at 1:02.5, 2048 bytes: ok",
              turboEntryLine(f, 3));
    f.state = TurboDataState::Damaged;
    // Checks the singular "1 byte"; the expected and block lengths still say 2048, so the size
    // printed is that of the data.
    f.data.resize(1);
    EXPECT_EQ("Turbo Tape data block without a header at 1:02.5, 1 byte: DAMAGED, checksum error",
              turboEntryLine(f, 3));
}

TEST(Report, TapeTimeIsMinutesSecondsAndTenths) {
    EXPECT_EQ("0:00.0", tapeTime(0));
    EXPECT_EQ("1:02.5", tapeTime(62.46));
    // Rounding has to come before the split into minutes and seconds: 3599.96 becomes 3600.0 and
    // carries to 60:00.0, where splitting first would give 59:60.0. Minutes run on past 59 without
    // an hours field.
    EXPECT_EQ("60:00.0", tapeTime(3599.96));
}

// The payload gets the full expected size, so the block does not count as cut short until cutAfter
// shortens it. The helpers below take their block by value, which lets several cases start from
// one constant block.
MergedBlock block(CopyState a, CopyState b, std::size_t size, bool ok) {
    MergedBlock m;
    m.copies = {a, b};
    m.expected = size;
    m.payload.assign(size, 0);
    m.checksumOk = ok;
    return m;
}

// A block of which `bytes` could not be read by either copy.
MergedBlock unreadable(MergedBlock m, std::size_t bytes) {
    m.unreadable = bytes;
    // A byte without a reading leaves the checksum undecided; merge sets checksumOk only when each
    // byte, the checksum included, has a reading.
    m.checksumOk = false;
    return m;
}

// A block with bytes put right: `other` from the other copy, `parity` by a
// weak bit, `checksum` chosen to make the checksum match.
MergedBlock repaired(MergedBlock m, std::size_t other, std::size_t parity, std::size_t checksum) {
    // checksumOk stays as it was, because repaired bytes do not spoil the verdict; they are only
    // listed after it.
    m.repaired.fromOtherCopy = other;
    m.repaired.byParity = parity;
    m.repaired.byChecksum = checksum;
    return m;
}

// A block whose readings leave `bytes` in doubt.
MergedBlock uncertain(MergedBlock m, std::size_t bytes) {
    // checksumOk stays true on purpose: merge can pass the checksum and still leave bytes in
    // doubt, and the report must call such a block DAMAGED.
    m.uncertain = bytes;
    return m;
}

// A block that ends after `bytes` of its payload.
MergedBlock cutAfter(MergedBlock m, std::size_t bytes) {
    // Only the payload shrinks; `expected` keeps the full size, which gives "20 of 48 bytes".
    m.payload.resize(bytes);
    return m;
}

// "HELLO" at 0:12.3 from $1001 to `end`, both header copies read.
TapeEntry hello(std::uint8_t type, std::uint16_t end, MergedBlock data, bool dataMissing = false) {
    TapeEntry p;
    p.kind = EntryKind::Program;
    p.type = type;
    p.name = c64Name("HELLO");
    p.start = 0x1001;
    p.end = end;
    p.seconds = 12.34;
    p.header = block(CopyState::Ok, CopyState::Ok, 192, true);
    p.data = std::move(data);
    p.dataMissing = dataMissing;
    return p;
}

TapeEntry unrecognised(double seconds, std::size_t pulses) {
    TapeEntry u;
    u.kind = EntryKind::Unrecognised;
    u.seconds = seconds;
    u.pulseCount = pulses;
    return u;
}

TapeEntry lone(MergedBlock data) {
    TapeEntry e;
    // The time is left at its default, hence 0:00.0 in the expected lines.
    e.kind = EntryKind::LoneBlock;
    e.data = std::move(data);
    return e;
}

TEST(Report, EntryLinesNameTypeAddressesCopiesAndVerdict) {
    constexpr std::uint8_t kRelocatable = rom::kRelocatableProgram;
    constexpr std::uint8_t kAbsolute = rom::kAbsoluteProgram;
    const MergedBlock bothDamaged = block(CopyState::Damaged, CopyState::Damaged, 48, true);
    // Built for 48 bytes and cut to 20. It also serves the NoDataBlock case, where dataMissing has
    // to win over the copies and the cut.
    const MergedBlock cutShort =
        cutAfter(block(CopyState::CutShort, CopyState::Missing, 48, false), 20);
    const struct {
        const char* name;
        TapeEntry entry;
        std::size_t fileNumber;
        std::string line;
    } cases[] = {
        {"Relocatable",
         hello(kRelocatable, 0x1031, block(CopyState::Damaged, CopyState::Ok, 48, true)), 1,
         "File 1 at 0:12.3: relocatable program \"HELLO\" $1001-$1031 (loads at $0801), 48 "
         "bytes; header copies ok, ok; data copies damaged, ok: ok"},
        {"MergedFromBothCopies", hello(kAbsolute, 0x1031, repaired(bothDamaged, 2, 0, 0)), 2,
         "File 2 at 0:12.3: absolute program \"HELLO\" $1001-$1031, 48 bytes; header copies "
         "ok, ok; data copies damaged, damaged: ok, 2 bytes from the other copy"},
        {"RepairsOfEveryKind", hello(kAbsolute, 0x1031, repaired(bothDamaged, 1, 3, 1)), 2,
         "File 2 at 0:12.3: absolute program \"HELLO\" $1001-$1031, 48 bytes; header copies "
         "ok, ok; data copies damaged, damaged: ok, 1 byte from the other copy; 3 bytes put "
         "right by parity; 1 byte chosen to make the checksum match"},
        {"Uncertain", hello(kAbsolute, 0x1031, uncertain(bothDamaged, 2)), 2,
         "File 2 at 0:12.3: absolute program \"HELLO\" $1001-$1031, 48 bytes; header copies "
         "ok, ok; data copies damaged, damaged: DAMAGED, 2 bytes uncertain"},
        {"Unreadable", hello(kAbsolute, 0x1031, unreadable(bothDamaged, 2)), 2,
         "File 2 at 0:12.3: absolute program \"HELLO\" $1001-$1031, 48 bytes; header copies "
         "ok, ok; data copies damaged, damaged: DAMAGED, 2 bytes unreadable"},
        {"CutShort", hello(kAbsolute, 0x1031, cutShort), 2,
         "File 2 at 0:12.3: absolute program \"HELLO\" $1001-$1031, 48 bytes; header copies "
         "ok, ok; data copies cut short, missing: CUT SHORT, 20 of 48 bytes"},
        {"NoDataBlock", hello(kAbsolute, 0x1031, cutShort, true), 2,
         "File 2 at 0:12.3: absolute program \"HELLO\" $1001-$1031, 48 bytes; header copies "
         "ok, ok; no data block: DAMAGED, the data block is missing"},
        {"OneByte", hello(kAbsolute, 0x1002, block(CopyState::Ok, CopyState::Ok, 1, true)), 2,
         "File 2 at 0:12.3: absolute program \"HELLO\" $1001-$1002, 1 byte; header copies "
         "ok, ok; data copies ok, ok: ok"},
        {"Unrecognised", unrecognised(75, 1234), 3,
         "Unrecognised pulses at 1:15.0: 1234 pulses not in the standard format (a turbo "
         "loader, or noise)"},
        {"LoneBlock", lone(block(CopyState::Missing, CopyState::Ok, 300, true)), 3,
         "Block of 300 bytes without a header at 0:00.0; copies missing, ok: ok"},
        {"LoneByte", lone(block(CopyState::Missing, CopyState::Ok, 1, true)), 3,
         "Block of 1 byte without a header at 0:00.0; copies missing, ok: ok"},
    };
    for (const auto& c : cases) {
        // Adds the case name to a failure message, since all cases fail at the same line;
        // EXPECT_EQ lets the remaining cases run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line, entryLine(c.entry, c.fileNumber));
    }
}

}  // namespace
}  // namespace c64::tape64

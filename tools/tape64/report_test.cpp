#include "report.h"

#include "rom_tape_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

TEST(Report, HistogramShowsBarsFromFirstToLastLineWithPulses) {
    Histogram h;
    h.units[0x30] = 100;
    h.units[0x42] = 50;
    h.units[0x56] = 10;
    h.longer = 2;
    h.total = 162;
    const std::string full(50, '#');
    const std::string none(50, ' ');
    auto bar = [](std::size_t n) { return std::string(n, '#') + std::string(50 - n, ' '); };
    const std::vector<std::string> expected = {
        "Pulse histogram (TAP units of 8 cycles, 162 pulses):",
        "  0x2B-0x34 " + full + "        100",
        "  0x35-0x3E " + none + "          0",
        "  0x3F-0x48 " + bar(25) + "         50",
        "  0x49-0x52 " + none + "          0",
        "  0x53-0x5C " + bar(5) + "         10",
        "  longer    " + bar(1) + "          2",
    };
    EXPECT_EQ(expected, histogramLines(h));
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
    c.shortMin = 0x27;
    c.shortMax = 0x3C;
    c.mediumMax = 0x50;
    c.longMax = 0x6A;
    c.shortPeak = 51.6;
    c.mediumPeak = 70.9;
    c.longPeak = 92.4;
    EXPECT_EQ(
        "Pulse classes from the histogram: short 0x27-0x3C, medium 0x3D-0x50, long "
        "0x51-0x6A (peaks near 0x34, 0x47, 0x5C)",
        classesLine(c));
}

TEST(Report, TapeTimeIsMinutesSecondsAndTenths) {
    EXPECT_EQ("0:00.0", tapeTime(0));
    EXPECT_EQ("1:02.5", tapeTime(62.46));
    EXPECT_EQ("60:00.0", tapeTime(3599.96));
}

MergedBlock block(CopyState a, CopyState b, std::size_t size, bool ok) {
    MergedBlock m;
    m.copies = {a, b};
    m.expected = size;
    m.payload.assign(size, 0);
    m.checksumOk = ok;
    return m;
}

TEST(Report, EntryLinesNameTypeAddressesCopiesAndVerdict) {
    TapeEntry p;
    p.kind = EntryKind::Program;
    p.type = rom::kRelocatableProgram;
    p.name = c64Name("HELLO");
    p.start = 0x1001;
    p.end = 0x1031;
    p.seconds = 12.34;
    p.header = block(CopyState::Ok, CopyState::Ok, 192, true);
    p.data = block(CopyState::Damaged, CopyState::Ok, 48, true);
    EXPECT_EQ(
        "File 1 at 0:12.3: relocatable program \"HELLO\" $1001-$1031 (loads at $0801), 48 "
        "bytes; header copies ok, ok; data copies damaged, ok: ok",
        entryLine(p, 1));

    p.type = rom::kAbsoluteProgram;
    p.data = block(CopyState::Damaged, CopyState::Damaged, 48, true);
    EXPECT_EQ(
        "File 2 at 0:12.3: absolute program \"HELLO\" $1001-$1031, 48 bytes; header copies "
        "ok, ok; data copies damaged, damaged: ok (merged from both copies)",
        entryLine(p, 2));
    p.data.unreadable = 2;
    p.data.checksumOk = false;
    EXPECT_EQ(
        "File 2 at 0:12.3: absolute program \"HELLO\" $1001-$1031, 48 bytes; header copies "
        "ok, ok; data copies damaged, damaged: DAMAGED, 2 bytes unreadable",
        entryLine(p, 2));
    p.data = block(CopyState::CutShort, CopyState::Missing, 48, false);
    p.data.payload.resize(20);
    EXPECT_EQ(
        "File 2 at 0:12.3: absolute program \"HELLO\" $1001-$1031, 48 bytes; header copies "
        "ok, ok; data copies cut short, missing: CUT SHORT, 20 of 48 bytes",
        entryLine(p, 2));
    p.dataMissing = true;
    EXPECT_EQ(
        "File 2 at 0:12.3: absolute program \"HELLO\" $1001-$1031, 48 bytes; header copies "
        "ok, ok; no data block: DAMAGED, the data block is missing",
        entryLine(p, 2));
    p.dataMissing = false;
    p.end = 0x1002;
    p.data = block(CopyState::Ok, CopyState::Ok, 1, true);
    EXPECT_EQ(
        "File 2 at 0:12.3: absolute program \"HELLO\" $1001-$1002, 1 byte; header copies "
        "ok, ok; data copies ok, ok: ok",
        entryLine(p, 2));

    TapeEntry u;
    u.kind = EntryKind::Unrecognised;
    u.seconds = 75;
    u.pulseCount = 1234;
    EXPECT_EQ(
        "Unrecognised pulses at 1:15.0: 1234 pulses not in the standard format (a turbo "
        "loader, or noise)",
        entryLine(u, 3));

    TapeEntry lone;
    lone.kind = EntryKind::LoneBlock;
    lone.data = block(CopyState::Missing, CopyState::Ok, 300, true);
    EXPECT_EQ("Block of 300 bytes without a header at 0:00.0; copies missing, ok: ok",
              entryLine(lone, 3));
    lone.data = block(CopyState::Missing, CopyState::Ok, 1, true);
    EXPECT_EQ("Block of 1 byte without a header at 0:00.0; copies missing, ok: ok",
              entryLine(lone, 3));
}

}  // namespace
}  // namespace c64::tape64

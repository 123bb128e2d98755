// SPDX-License-Identifier: GPL-2.0-or-later
// A TAP image read in pieces gives what the whole image, read byte by byte by
// the test oracle, gives: the same pulses in the compact form, the same
// analysis, and, through the tool, the same converted file.
#include "cli.h"
#include "report.h"
#include "rom_tape_decoder.h"
#include "tap_image.h"
#include "tap_pulses.h"
#include "tape_files.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using c64::testing::readFile;
using c64::testing::TapBytes;
using c64::testing::TempDir;
using c64::testing::writeFile;

constexpr std::size_t kPiece = kTapPieceSize;

// A tape as a recording gives it: two programs, the speed 3% off, uneven
// pulse lengths, a dropout of noise in the first data block, a pause as
// long-pulse records, and the tape cut off inside the last block.
Pulses damagedTape() {
    RomTapeEncoder encoder = testing::encodeTape({testing::testProgram("FIRST", 0x0801, 3000, 1),
                                                  testing::testProgram("SECOND", 0xC000, 2000, 7)});
    Pulses pulses = encoder.pulses();
    std::uint32_t x = 99;
    for (std::uint32_t& p : pulses) {
        x = x * 1103515245u + 12345u;
        if (p < tap::kLongPulseCycles) {
            p = static_cast<std::uint32_t>(p * 1.03) + (x >> 16) % 24 - 12;
        }
    }
    for (std::size_t i = 30000; i < 30400; ++i) {
        x = x * 1103515245u + 12345u;
        pulses[i] = 60 + (x >> 16) % 900;
    }
    pulses.resize(pulses.size() - 5000);
    return pulses;
}

// Long-pulse records as other tools write them: a few cycles, none (no
// pulse), not a whole number of units, the longest.
Bytes oddRecords() {
    return {0x30, 0x00, 0x64, 0x00, 0x00, 0x42, 0x00, 0x00, 0x00, 0x00, 0x56,
            0x00, 0xFF, 0x07, 0x00, 0x30, 0x00, 0xFF, 0xFF, 0xFF, 0x30};
}

// The version 0 form of version 1 data: each record a zero byte.
Bytes asVersion0(const Bytes& data) {
    Bytes out;
    for (std::size_t i = 0; i < data.size(); i += data[i] == 0 ? tap::kRecordSize : 1) {
        out.push_back(data[i]);
    }
    return out;
}

// A data section and the version it is read as.
struct TapData {
    std::uint8_t version = 1;
    Bytes data;
};

struct StreamCase {
    const char* name;
    TapData image;
    int zeroMilliseconds = 100;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

TapData image(std::uint8_t version, Bytes data) {
    return {version, std::move(data)};
}

std::vector<StreamCase> streamCases() {
    const Bytes damaged = version1Data(damagedTape());
    Bytes withOdd = damaged;
    const Bytes odd = oddRecords();
    withOdd.insert(withOdd.begin() + 40000, odd.begin(), odd.end());
    Bytes cutInRecord = damaged;
    cutInRecord.insert(cutInRecord.end(), {0x00, 0x10});
    return {
        {"DamagedRecording", image(1, damaged)},
        {"OddRecords", image(1, withOdd)},
        {"EndsInsideARecord", image(1, cutInRecord)},
        {"Version0", image(0, asVersion0(damaged))},
        {"Version0LongZeroes", image(0, asVersion0(damaged)), 20000},  // two entries each
    };
}

// Every line the analysis report shows.
Lines reportOf(const TapeAnalysis& a) {
    Lines lines = histogramLines(a.histogram);
    lines.push_back(classesLine(a.classes));
    lines.push_back(std::to_string(a.totalCycles));
    std::size_t files = 0;
    for (const TapeEntry& e : a.entries) {
        files += e.isFile() ? 1 : 0;
        lines.push_back(entryLine(e, files) + " @" + std::to_string(e.firstPulse) + "+" +
                        std::to_string(e.pulseCount));
    }
    return lines;
}

class TapStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(TapStreamTest, PiecesGiveTheSamePulsesAndAnalysis) {
    const TapData& tape = GetParam().image;
    const std::uint64_t zero = zeroByteCycles(GetParam().zeroMilliseconds);
    const Pulses whole = testing::wholeTapPulses(tape.version, tape.data, zero);

    // Pieces of 7 bytes: records straddle them.
    CompactPulses compact;
    TapDataParser parser(tape.version, zero);
    const std::span<const std::uint8_t> data(tape.data);
    for (std::size_t at = 0; at < data.size(); at += 7) {
        parser.feed(
            data.subspan(at, std::min<std::size_t>(7, data.size() - at)),
            [&compact](std::uint64_t cycles) { compact.append(cycles); },
            [&compact](std::span<const std::uint8_t> units) { compact.appendUnits(units); });
    }
    ASSERT_EQ(whole.size(), compact.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        ASSERT_EQ(whole[i], compact[i]) << i;
        ASSERT_EQ(unitsAt(whole, i), unitsAt(compact, i)) << i;
    }
    EXPECT_EQ(reportOf(analyseTape(whole)), reportOf(analyseTape(compact)));

    // The reader the tool uses, from a file's stream.
    const Bytes file = TapBytes(tape.data).version(tape.version).bytes();
    std::istringstream in(std::string(file.begin(), file.end()));
    const std::optional<tap::Header> header = parseTapHeader(file, file.size()).header;
    ASSERT_TRUE(header);
    const std::optional<TapPulseRead> read = readTapPulses(in, *header, zero);
    ASSERT_TRUE(read);
    ASSERT_EQ(whole.size(), read->pulses.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        ASSERT_EQ(whole[i], read->pulses[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(TapStream, TapStreamTest, ::testing::ValuesIn(streamCases()),
                         [](const auto& info) { return info.param.name; });

TEST(TapStream, AnalysisFindsTheDamagedTapesPrograms) {
    // The equality above is of something: the tape still reads.
    const TapData tape = streamCases()[0].image;
    const TapeAnalysis a =
        analyseTape(testing::wholeTapPulses(tape.version, tape.data, zeroByteCycles(100)));
    std::size_t programs = 0;
    for (const TapeEntry& e : a.entries) {
        programs += e.kind == EntryKind::Program ? 1 : 0;
    }
    EXPECT_EQ(2u, programs);
}

// Data of more than one piece with a long-pulse record across the boundary
// of the first two pieces.
Bytes overPieces() {
    Bytes data = version1Data(damagedTape());
    while (data.size() < kPiece + 100000) {
        const Bytes again = version1Data(damagedTape());
        data.insert(data.end(), again.begin(), again.end());
    }
    data.resize(kPiece + 90000);
    const Bytes record = {0x00, 0x34, 0x12, 0x00};
    std::copy(record.begin(), record.end(), data.begin() + kPiece - 2);
    data[kPiece + 5] = 0x00;  // a version 0 zero byte in the second piece
    return data;
}

struct ConversionCase {
    const char* name;
    TapBytes file;
    Lines options;
};

void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

class TapStreamConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(TapStreamConversionTest, WritesWhatTheWholeImageGave) {
    TempDir dir;
    const Bytes file = GetParam().file.bytes();
    writeFile(dir / "in.tap", file);
    const int ms = GetParam().options.empty() ? 100 : std::stoi(GetParam().options[0].substr(4));
    const Bytes data(file.begin() + tap::kHeaderSize, file.end());
    const Bytes version1 =
        testing::wholeTapVersion1Data(file[tap::kVersionOffset], data, zeroByteCycles(ms));
    const Bytes expected = tapFile(version1, file[tap::kMachineOffset], file[tap::kVideoOffset]);
    std::vector<std::string> warnings;
    if (file[tap::kVersionOffset] == 1 && version1.size() < data.size()) {
        warnings.push_back("the data end inside a long-pulse record; its " +
                           std::to_string(data.size() - version1.size()) + " bytes are left out");
    }

    Lines args = {"-i:" + (dir / "in.tap").string(), "-or:" + (dir / "out.tap").string()};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    Lines lines;
    ASSERT_EQ(ExitStatus::Done, run(args, [&lines](std::string_view l) { lines.emplace_back(l); }));
    EXPECT_EQ(expected, readFile(dir / "out.tap"));
    for (const std::string& w : warnings) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Warning: " + w), lines.end()) << w;
    }
}

std::vector<ConversionCase> conversionCases() {
    Bytes cutInRecord = overPieces();
    cutInRecord.insert(cutInRecord.end(), {0x00, 0x10, 0x27});
    return {
        {"Version1", TapBytes(overPieces()), {}},
        {"Version1EndsInsideARecord", TapBytes(cutInRecord), {}},
        {"WrongLengthNtsc", TapBytes(overPieces()).declaredLength(1000).video(1), {}},
        {"Version0", TapBytes(overPieces()).version(0), {}},
        {"Version0LongZeroes", TapBytes(overPieces()).version(0), {"-v0:20000"}},
    };
}

INSTANTIATE_TEST_SUITE_P(TapStream, TapStreamConversionTest, ::testing::ValuesIn(conversionCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace c64::tape64

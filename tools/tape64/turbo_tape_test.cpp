// SPDX-License-Identifier: GPL-2.0-or-later
// The Turbo Tape encoder and decoder: a block written out by hand from the
// format's documentation (so that a misreading shared by our encoder and
// decoder cannot pass), then round trips through the documented timings and
// header forms, speeds, offsets, countdowns, IDs and damage.
#include "turbo_tape_decoder.h"
#include "turbo_tape_encoder.h"

#include "rom_tape_encoder.h"
#include "tap_pulses.h"
#include "tape_files.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace c64::tape64 {
namespace {

using c64::testing::TapBytes;
using testing::testProgram;
using Bytes = std::vector<std::uint8_t>;

// TAP values of the documented 0 (208 cycles) and 1 (320 cycles).
constexpr std::uint8_t Z = 0x1A;
constexpr std::uint8_t O = 0x28;

Bytes repeated(const Bytes& row, std::size_t times) {
    Bytes out;
    for (std::size_t i = 0; i < times; ++i) {
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A file by hand: the absolute program "HI" at $C000 (LDA #$05, STA $D020),
// a 22-byte header, 20 pilot bytes before each block, the countdown $09 to
// $01, the data block's checksum $A9^$05^$8D^$20^$D0 = $D1, eight 0 bits after
// each block. One TAP byte per bit, most significant bit first.
const Bytes kPilotByte = {Z, Z, Z, Z, Z, Z, O, Z};  // $02
const Bytes kCountdown = {
    Z, Z, Z, Z, O, Z, Z, O,  // $09
    Z, Z, Z, Z, O, Z, Z, Z,  // $08
    Z, Z, Z, Z, Z, O, O, O,  // $07
    Z, Z, Z, Z, Z, O, O, Z,  // $06
    Z, Z, Z, Z, Z, O, Z, O,  // $05
    Z, Z, Z, Z, Z, O, Z, Z,  // $04
    Z, Z, Z, Z, Z, Z, O, O,  // $03
    Z, Z, Z, Z, Z, Z, O, Z,  // $02
    Z, Z, Z, Z, Z, Z, Z, O,  // $01
};
const Bytes kHeaderBytes = {
    Z, Z, Z, Z, Z, Z, O, Z,  // ID $02: an absolute program
    Z, Z, Z, Z, Z, Z, Z, Z,  // start $C000, low
    O, O, Z, Z, Z, Z, Z, Z,  //   high
    Z, Z, Z, Z, Z, O, Z, O,  // end $C005, low
    O, O, Z, Z, Z, Z, Z, Z,  //   high
    Z, Z, Z, Z, Z, Z, Z, Z,  // the saver's timing byte
    Z, O, Z, Z, O, Z, Z, Z,  // "H"
    Z, O, Z, Z, O, Z, Z, O,  // "I"
};
const Bytes kBlank = {Z, Z, O, Z, Z, Z, Z, Z};  // $20, 14 times after the name
const Bytes kDataBytes = {
    Z, Z, Z, Z, Z, Z, Z, Z,  // ID $00: data
    O, Z, O, Z, O, Z, Z, O,  // $A9
    Z, Z, Z, Z, Z, O, Z, O,  // $05
    O, Z, Z, Z, O, O, Z, O,  // $8D
    Z, Z, O, Z, Z, Z, Z, Z,  // $20
    O, O, Z, O, Z, Z, Z, Z,  // $D0
    O, O, Z, O, Z, Z, Z, O,  // checksum $D1
};
const Bytes kTrailer = {Z, Z, Z, Z, Z, Z, Z, Z};

Bytes handWrittenFile() {
    return repeated(kPilotByte, 20) + kCountdown + kHeaderBytes + repeated(kBlank, 14) + kTrailer +
           repeated(kPilotByte, 20) + kCountdown + kDataBytes + kTrailer;
}

// The pulses of a version 1 data section.
Pulses pulsesOfTap(const Bytes& data) {
    return testing::wholeTapPulses(1, data, 0);
}

TEST(TurboTape, HandWrittenFileReads) {
    const TurboAnalysis a = decodeTurboTape(pulsesOfTap(handWrittenFile()));
    ASSERT_EQ(1u, a.files.size());
    const TurboFile& f = a.files[0];
    EXPECT_TRUE(f.hasHeader);
    EXPECT_EQ(0x02, f.id);
    EXPECT_EQ(0xC000, f.start);
    EXPECT_EQ(0xC005, f.end);
    EXPECT_EQ(0xC000, f.loadAddress());
    EXPECT_EQ("HI", nameAsAscii(f.name));
    EXPECT_EQ(9, f.countdownStart);
    EXPECT_FALSE(f.headerChecksum);
    EXPECT_EQ(TurboDataState::Ok, f.state);
    EXPECT_EQ((Bytes{0xA9, 0x05, 0x8D, 0x20, 0xD0}), f.data);
    EXPECT_FALSE(f.lengthDisagrees());
    EXPECT_EQ(0u, f.firstPulse);
    EXPECT_EQ(handWrittenFile().size(), f.endPulse);
}

TEST(TurboTape, EncoderWritesTheHandWrittenFile) {
    TurboOptions o;
    o.timing = turbo::kTimings[1];
    o.header = TurboHeaderForm::Short;
    o.headerPilot = 20;
    o.dataPilot = 20;
    o.trailerBits = 8;
    TurboTapeEncoder encoder(o);
    TapeProgram p;
    p.name = c64Name("HI");
    p.type = rom::kAbsoluteProgram;
    p.start = 0xC000;
    p.data = {0xA9, 0x05, 0x8D, 0x20, 0xD0};
    encoder.addProgram(p);
    EXPECT_EQ(handWrittenFile(), version1Data(encoder.pulses()));
    const TurboFileSpan& span = encoder.files()[0];
    EXPECT_EQ(8 * (20 + 9 + 22) + 8, span.dataPilot);
    EXPECT_EQ(span.dataPilot + 8 * (20 + 9 + 1), span.dataBytes);
    EXPECT_EQ(span.dataBytes + 8 * 5, span.checksum);
}

TEST(TurboTape, HandWrittenFileWithTheBitsOfAByteFlippedIsDamaged) {
    Bytes tap = handWrittenFile();
    // The second data byte ($05) as $04.
    const std::size_t at = 8 * (20 + 9 + 22 + 1 + 20 + 9 + 3) - 1;
    ASSERT_EQ(O, tap[at]);
    tap[at] = Z;
    const TurboAnalysis a = decodeTurboTape(pulsesOfTap(tap));
    ASSERT_EQ(1u, a.files.size());
    EXPECT_EQ(TurboDataState::Damaged, a.files[0].state);
    EXPECT_FALSE(a.files[0].ok());
    EXPECT_EQ((Bytes{0xA9, 0x04, 0x8D, 0x20, 0xD0}), a.files[0].data);
}

// ---- Round trips.

struct FormCase {
    const char* name;
    std::size_t timing;
    TurboHeaderForm header;
};

void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

class TurboFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(TurboFormTest, ProgramsComeBack) {
    TurboOptions o;
    o.timing = turbo::kTimings[GetParam().timing];
    o.header = GetParam().header;
    TurboTapeEncoder encoder(o);
    const std::vector<TapeProgram> programs = {testProgram("FIRST", 0x0801, 700, 1),
                                               testProgram("SECOND PART", 0x2000, 3000, 2),
                                               testProgram("X", 0xFF00, 256, 3)};
    for (const TapeProgram& p : programs) {
        encoder.addPause(1.0);
        encoder.addProgram(p);
    }
    const TurboAnalysis a = decodeTurboTape(encoder.pulses());
    ASSERT_EQ(programs.size(), a.files.size());
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const TurboFile& f = a.files[i];
        EXPECT_TRUE(f.ok()) << i;
        EXPECT_EQ(programs[i].name, f.name);
        EXPECT_EQ(programs[i].start, f.start);
        EXPECT_EQ(programs[i].data, f.data) << i;
        EXPECT_EQ(GetParam().header == TurboHeaderForm::WithChecksum, f.headerChecksum);
        EXPECT_EQ(GetParam().header == TurboHeaderForm::Short ? 22u : 192u, f.headerBytes);
        EXPECT_EQ(encoder.files()[i].headerPilot, f.firstPulse);
        EXPECT_EQ(encoder.files()[i].end, f.endPulse);
    }
    // The last program ends at the end of memory: its end address is 0.
    EXPECT_EQ(0, a.files[2].end);
}

INSTANTIATE_TEST_SUITE_P(
    TurboTape, TurboFormTest,
    ::testing::Values(FormCase{"Timing200And312Header192", 0, TurboHeaderForm::Common},
                      FormCase{"Timing208And320Header193", 1, TurboHeaderForm::WithChecksum},
                      FormCase{"Timing216And344Header22", 2, TurboHeaderForm::Short},
                      FormCase{"Timing200And312Header22", 0, TurboHeaderForm::Short},
                      FormCase{"Timing216And344Header193", 2, TurboHeaderForm::WithChecksum}),
    [](const auto& info) { return info.param.name; });

// Pulses changed the way a tape deck changes them: a constant speed factor
// and a slow sine drift (peak part of the speed).
Pulses played(const Pulses& pulses, double speed, double drift) {
    Pulses out;
    double t = 0;
    for (const std::uint32_t c : pulses) {
        const double factor = speed * (1 + drift * std::sin(t * 2 * 3.14159265 * 0.5));
        out.push_back(static_cast<std::uint32_t>(std::lround(c / factor)));
        t += c / 985248.0;
    }
    return out;
}

TEST(TurboTape, ThresholdFollowsTheSpeed) {
    TurboTapeEncoder encoder;
    const TapeProgram p = testProgram("SPEEDY", 0x1000, 20000, 4);
    encoder.addProgram(p);
    // The fixed loader threshold (263 cycles) reads none of these.
    for (const auto& [speed, drift] : std::vector<std::pair<double, double>>{
             {0.8, 0.0}, {1.3, 0.0}, {1.05, 0.03}, {0.95, 0.05}}) {
        const TurboAnalysis a = decodeTurboTape(played(encoder.pulses(), speed, drift));
        ASSERT_EQ(1u, a.files.size()) << speed;
        EXPECT_TRUE(a.files[0].ok()) << speed << " " << drift;
        EXPECT_EQ(p.data, a.files[0].data);
    }
}

// Pulses as a sound card at `rate` samples them: every edge on the next
// sample.
Pulses sampled(const Pulses& pulses, double rate) {
    const double step = 985248.0 / rate;
    Pulses out;
    double t = 0;
    double last = 0;
    for (const std::uint32_t c : pulses) {
        t += c;
        const double edge = std::ceil(t / step) * step;
        out.push_back(static_cast<std::uint32_t>(std::lround(edge - last)));
        last = edge;
    }
    return out;
}

TEST(TurboTape, CoarselySampledPulsesRead) {
    // At 16 kHz a 1 in the pilot may be only a tenth longer than the 0 beside
    // it, and a 0 may be longer than both its neighbours.
    TurboTapeEncoder encoder;
    const TapeProgram p = testProgram("COARSE", 0x0801, 3000, 14);
    encoder.addProgram(p);
    for (const double rate : {16000.0, 22050.0, 44100.0}) {
        const TurboAnalysis a = decodeTurboTape(sampled(encoder.pulses(), rate));
        ASSERT_EQ(1u, a.files.size()) << rate;
        EXPECT_TRUE(a.files[0].ok()) << rate;
        EXPECT_EQ(p.data, a.files[0].data) << rate;
    }
}

TEST(TurboTape, DataBlockAtAnotherBitOffsetWithoutAPause) {
    // The header's trailer is not a whole number of bytes, and the data
    // block's pilot follows it at once: its bytes start at another offset.
    for (const std::size_t trailer : {0u, 1u, 3u, 13u}) {
        TurboOptions o;
        o.trailerBits = trailer;
        o.dataPilot = 1;
        TurboTapeEncoder encoder(o);
        // Pulses of something else before the pilot, without a pause.
        encoder.addBlock(Bytes{0x55, 0x13}, 0);
        const TapeProgram p = testProgram("OFFSET", 0x0801, 500, 5);
        encoder.addProgram(p);
        const TurboAnalysis a = decodeTurboTape(encoder.pulses());
        ASSERT_EQ(1u, a.files.size()) << trailer;
        EXPECT_TRUE(a.files[0].ok()) << trailer;
        EXPECT_EQ(p.data, a.files[0].data) << trailer;
    }
}

TEST(TurboTape, DataBlockAfterAPauseWithAShortPilotOrAnotherId) {
    for (const std::size_t pilot : {1u, 4u, 40u}) {
        TurboOptions o;
        o.dataPilot = pilot;
        o.gapSeconds = 0.3;
        TurboTapeEncoder encoder(o);
        const TapeProgram p = testProgram("GAP", 0x0801, 700, 12);
        encoder.addProgram(p);
        encoder.addPause(1.0);
        // A data block whose ID is not 0 (loaders do not check it).
        const TapeProgram q = testProgram("ODD ID", 0x4000, 300, 13);
        encoder.addBlock(encoder.headerBytes(q), 500);
        encoder.addPause(0.3);
        Bytes data = {0x55};
        std::uint8_t sum = 0;
        for (const std::uint8_t b : q.data) {
            data.push_back(b);
            sum ^= b;
        }
        data.push_back(sum);
        encoder.addBlock(data, pilot);
        const TurboAnalysis a = decodeTurboTape(played(encoder.pulses(), 1.04, 0.01));
        ASSERT_EQ(2u, a.files.size()) << pilot;
        EXPECT_TRUE(a.files[0].ok()) << pilot;
        EXPECT_EQ(p.data, a.files[0].data);
        EXPECT_TRUE(a.files[1].ok()) << pilot;
        EXPECT_EQ(q.data, a.files[1].data);
    }
}

TEST(TurboTape, CountdownsAndIds) {
    struct Case {
        std::uint8_t countdown;
        std::uint8_t id;
        std::uint16_t load;
    };
    // Odd IDs are BASIC type, loaded at the BASIC start; even ones absolute.
    for (const Case c : {Case{8, 1, 0x0801}, Case{5, 3, 0x0801}, Case{9, 4, 0x3000},
                         Case{2, 2, 0x3000}, Case{9, 0x81, 0x0801}}) {
        TurboOptions o;
        o.countdownStart = c.countdown;
        o.headerId = c.id;
        TurboTapeEncoder encoder(o);
        const TapeProgram p = testProgram("IDS", 0x3000, 300, 6);
        encoder.addProgram(p);
        const TurboAnalysis a = decodeTurboTape(encoder.pulses());
        ASSERT_EQ(1u, a.files.size()) << int{c.id};
        EXPECT_TRUE(a.files[0].ok());
        EXPECT_EQ(c.id, a.files[0].id);
        EXPECT_EQ(c.countdown, a.files[0].countdownStart);
        EXPECT_EQ(c.load, a.files[0].loadAddress());
        EXPECT_EQ(p.data, a.files[0].data);
    }
}

TEST(TurboTape, HeaderChecksumWithoutTheIdChecks) {
    // Some savers leave the ID out of the header's checksum.
    TurboTapeEncoder encoder;
    const TapeProgram p = testProgram("NO ID SUM", 0x2000, 400, 15);
    Bytes header = encoder.headerBytes(p);
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i < header.size(); ++i) {
        sum ^= header[i];
    }
    header.push_back(sum);
    encoder.addBlock(header, 300);
    Bytes data = {turbo::kDataId};
    sum = 0;
    for (const std::uint8_t b : p.data) {
        data.push_back(b);
        sum ^= b;
    }
    data.push_back(sum);
    encoder.addBlock(data, 300);
    const TurboAnalysis a = decodeTurboTape(encoder.pulses());
    ASSERT_EQ(1u, a.files.size());
    EXPECT_TRUE(a.files[0].headerChecksum);
    EXPECT_EQ(192u, a.files[0].headerBytes);
    EXPECT_TRUE(a.files[0].ok());
    EXPECT_EQ(p.data, a.files[0].data);
}

TEST(TurboTape, DataBlockLengthAgainstTheHeader) {
    // A header whose end address counts the last byte (one short), and one
    // that gives more bytes than the block holds: the block's own length
    // checks, and the difference is told.
    for (const int delta : {-1, 40}) {
        TurboTapeEncoder encoder;
        const TapeProgram p = testProgram("LENGTH", 0x4000, 1000, 7);
        std::vector<std::uint8_t> header = encoder.headerBytes(p);
        const unsigned end = 0x4000 + 1000 + delta;
        header[turbo::kEndOffset] = static_cast<std::uint8_t>(end);
        header[turbo::kEndOffset + 1] = static_cast<std::uint8_t>(end >> 8);
        encoder.addBlock(header, 300);
        Bytes data = {turbo::kDataId};
        std::uint8_t sum = 0;
        for (const std::uint8_t b : p.data) {
            data.push_back(b);
            sum ^= b;
        }
        data.push_back(sum);
        encoder.addBlock(data, 300);
        const TurboAnalysis a = decodeTurboTape(encoder.pulses());
        ASSERT_EQ(1u, a.files.size());
        const TurboFile& f = a.files[0];
        EXPECT_TRUE(f.ok()) << delta;
        EXPECT_TRUE(f.lengthDisagrees()) << delta;
        EXPECT_EQ(1000u + delta, f.expected);
        EXPECT_EQ(1000u, f.blockLength);
        EXPECT_EQ(p.data, f.data);
    }
}

TEST(TurboTape, DataEndingInZeroBytesKeepsThemByTheHeader) {
    TurboTapeEncoder encoder;
    TapeProgram p = testProgram("ZEROS", 0x5000, 400, 8);
    std::fill(p.data.end() - 30, p.data.end(), 0);
    encoder.addProgram(p);
    const TurboAnalysis a = decodeTurboTape(encoder.pulses());
    ASSERT_EQ(1u, a.files.size());
    EXPECT_TRUE(a.files[0].ok());
    EXPECT_FALSE(a.files[0].lengthDisagrees());
    EXPECT_EQ(p.data, a.files[0].data);
}

TEST(TurboTape, DamageAndMissingParts) {
    const TapeProgram p = testProgram("BROKEN", 0x0801, 2000, 9);
    TurboTapeEncoder encoder;
    encoder.addProgram(p);
    const TurboFileSpan span = encoder.files()[0];
    const TurboOptions o;
    {
        // One bit of a program byte flipped: the checksum fails.
        Pulses pulses = encoder.pulses();
        std::uint32_t& bit = pulses[span.dataBytes + 8 * 1234 + 3];
        bit = bit == o.timing.oneCycles ? o.timing.zeroCycles : o.timing.oneCycles;
        const TurboAnalysis a = decodeTurboTape(pulses);
        ASSERT_EQ(1u, a.files.size());
        EXPECT_EQ(TurboDataState::Damaged, a.files[0].state);
        EXPECT_EQ(p.data.size(), a.files[0].data.size());
    }
    for (const std::size_t kept : {1500u, 2000u}) {
        // The tape ends inside the data block, or right before its checksum.
        Pulses pulses = encoder.pulses();
        pulses.resize(span.dataBytes + 8 * kept);
        const TurboAnalysis a = decodeTurboTape(pulses);
        ASSERT_EQ(1u, a.files.size());
        EXPECT_EQ(TurboDataState::CutShort, a.files[0].state) << kept;
        EXPECT_EQ(kept, a.files[0].data.size());
    }
    {
        // Only the header, then only a data block.
        Pulses header(encoder.pulses().begin(),
                      encoder.pulses().begin() + static_cast<std::ptrdiff_t>(span.dataPilot));
        TurboAnalysis a = decodeTurboTape(header);
        ASSERT_EQ(1u, a.files.size());
        EXPECT_EQ(TurboDataState::Missing, a.files[0].state);
        EXPECT_EQ("BROKEN", nameAsAscii(a.files[0].name));
        const Pulses data(encoder.pulses().begin() + static_cast<std::ptrdiff_t>(span.dataPilot),
                          encoder.pulses().end());
        a = decodeTurboTape(data);
        ASSERT_EQ(1u, a.files.size());
        EXPECT_FALSE(a.files[0].hasHeader);
        EXPECT_FALSE(a.files[0].ok());
        EXPECT_EQ(TurboDataState::Ok, a.files[0].state);
        EXPECT_EQ(p.data, a.files[0].data);
    }
}

TEST(TurboTape, BlocksCutToTheirIdAreLeftOut) {
    // A block that ends after its ID, $02 like a pilot byte, and the next
    // pilot at once; then a data block of one byte.
    TurboOptions o;
    o.trailerBits = 0;
    TurboTapeEncoder encoder(o);
    encoder.addBlock(Bytes{turbo::kAbsoluteId}, 100);
    const TapeProgram p = testProgram("AFTER", 0x2000, 50, 11);
    encoder.addProgram(p);
    encoder.addBlock(Bytes{turbo::kDataId}, 100);
    const TurboAnalysis a = decodeTurboTape(encoder.pulses());
    ASSERT_EQ(2u, a.files.size());
    EXPECT_TRUE(a.files[0].ok());
    EXPECT_EQ(p.data, a.files[0].data);
    EXPECT_FALSE(a.files[1].hasHeader);
    EXPECT_TRUE(a.files[1].data.empty());
    EXPECT_EQ(4u, a.ranges.size());
}

TEST(TurboTape, OtherPulsesHoldNoTurboFiles) {
    // The ROM format, noise and a pilot without a countdown.
    const Pulses rom = testing::encodeTape({testProgram("ROM", 0x0801, 3000, 10)}).pulses();
    std::mt19937 random(3);
    Pulses noise;
    for (int i = 0; i < 200000; ++i) {
        noise.push_back(150 + random() % 300);
    }
    TurboTapeEncoder pilot;
    pilot.addBlock({}, 500);
    for (const Pulses& pulses : {rom, noise}) {
        const TurboAnalysis a = decodeTurboTape(pulses);
        EXPECT_TRUE(a.files.empty());
        EXPECT_TRUE(a.ranges.empty());
    }
    Pulses lone(pilot.pulses().begin(), pilot.pulses().end() - 9 * 8);
    EXPECT_TRUE(decodeTurboTape(lone).files.empty());
}

}  // namespace
}  // namespace c64::tape64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "rom_tape_decoder.h"

#include "rom_tape_encoder.h"
#include "tape_channel.h"
#include "tape_samples.h"
#include "wav_pulses.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

constexpr std::uint32_t S = 0x30 * 8;
constexpr std::uint32_t M = 0x42 * 8;
constexpr std::uint32_t L = 0x56 * 8;

// Short leaders keep the tapes small; the decoder needs no particular length.
constexpr LeaderLengths kSmall{600, 300, 79, 78};

TapeProgram programOf(const std::string& name, std::uint16_t start, std::size_t size,
                      std::uint8_t seed) {
    TapeProgram p;
    p.name = c64Name(name);
    p.type = start == 0x0801 ? rom::kRelocatableProgram : rom::kAbsoluteProgram;
    p.start = start;
    for (std::size_t i = 0; i < size; ++i) {
        p.data.push_back(static_cast<std::uint8_t>(seed + i * 7 + (i >> 3)));
    }
    return p;
}

std::vector<const TapeEntry*> ofKind(const TapeAnalysis& a, EntryKind kind) {
    std::vector<const TapeEntry*> out;
    for (const TapeEntry& e : a.entries) {
        if (e.kind == kind) {
            out.push_back(&e);
        }
    }
    return out;
}

TEST(RomTapeDecoder, DecodesEveryProgramWithBothCopies) {
    RomTapeEncoder encoder;  // real leader lengths
    const std::vector<TapeProgram> programs = samplePrograms();
    encoder.addProgram(programs[0]);
    encoder.addPause(2.0);
    encoder.addProgram(programs[1]);
    const TapeAnalysis a = analyseTape(encoder.pulses());

    ASSERT_EQ(2u, a.entries.size());
    for (std::size_t i = 0; i < 2; ++i) {
        const TapeEntry& e = a.entries[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(EntryKind::Program, e.kind);
        EXPECT_EQ(programs[i].type, e.type);
        EXPECT_EQ(programs[i].name, e.name);
        EXPECT_EQ(programs[i].start, e.start);
        EXPECT_EQ(static_cast<std::uint16_t>(programs[i].start + programs[i].data.size()), e.end);
        EXPECT_EQ(programs[i].data, e.data.payload);
        EXPECT_TRUE(e.fileOk());
        EXPECT_EQ(CopyState::Ok, e.header.copies[0]);
        EXPECT_EQ(CopyState::Ok, e.header.copies[1]);
        EXPECT_EQ(CopyState::Ok, e.data.copies[0]);
        EXPECT_EQ(CopyState::Ok, e.data.copies[1]);
    }
    EXPECT_EQ(0x0801, a.entries[0].loadAddress());
    EXPECT_EQ(0xC000, a.entries[1].loadAddress());
    EXPECT_NEAR(0.0, a.entries[0].seconds, 1e-9);
    EXPECT_GT(a.entries[1].seconds, 19.0);
}

TEST(RomTapeDecoder, OnlyALeaderHoldsNothingAndKeepsTheFixedSplit) {
    const TapeAnalysis leader = analyseTape(Pulses(5000, S));
    EXPECT_FALSE(leader.classes.fromHistogram);
    EXPECT_EQ(5000u, leader.histogram.total);
    EXPECT_TRUE(leader.entries.empty());
}

TEST(RomTapeDecoder, SlowAndFastTapesDecodeThroughTheHistogram) {
    // 15 per cent slow puts short pulses at 0x37, beyond the fixed split.
    for (const double factor : {1.15, 0.88}) {
        SCOPED_TRACE(factor);
        RomTapeEncoder encoder(kSmall);
        const TapeProgram p = programOf("SPEED", 0x2000, 500, 9);
        encoder.addProgram(p);
        Pulses scaled = encoder.pulses();
        for (std::uint32_t& c : scaled) {
            c = static_cast<std::uint32_t>(c * factor);
        }
        const TapeAnalysis a = analyseTape(scaled);
        EXPECT_TRUE(a.classes.fromHistogram);
        ASSERT_EQ(1u, a.entries.size());
        EXPECT_TRUE(a.entries[0].fileOk());
        EXPECT_EQ(p.data, a.entries[0].data.payload);
    }
}

// How to damage a tape: given the pulses and where the blocks lie.
using Damage = std::function<void(Pulses&, const std::vector<BlockSpan>&)>;

// Makes the byte at `index` of a block's payload fail its parity (swaps the
// pulses of its first bit).
void breakByte(Pulses& p, const BlockSpan& span, std::size_t index) {
    std::swap(p[span.pulseOfByte(index) + 2], p[span.pulseOfByte(index) + 3]);
}

// Spans: 0, 1 header copies of program 0; 2, 3 its data copies; 4 to 7 for
// program 1.
struct DamageCase {
    const char* name;
    Damage damage;
    bool fileOk;
    std::string copies;  // data copies as "ok/damaged"
    std::size_t unreadable;
};

std::string word(CopyState s) {
    switch (s) {
        case CopyState::Ok:
            return "ok";
        case CopyState::Damaged:
            return "damaged";
        case CopyState::CutShort:
            return "cut";
        case CopyState::Missing:
            return "missing";
    }
    return "?";
}

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamageTest, IsReportedAndRecoveredWherePossible) {
    RomTapeEncoder encoder(kSmall);
    const TapeProgram first = programOf("FIRST", 0x0801, 400, 3);
    const TapeProgram second = programOf("SECOND", 0x4000, 250, 5);
    encoder.addProgram(first);
    encoder.addPause(1.0);
    encoder.addProgram(second);
    Pulses pulses = encoder.pulses();
    GetParam().damage(pulses, encoder.blocks());

    const TapeAnalysis a = analyseTape(pulses);
    const std::vector<const TapeEntry*> files = ofKind(a, EntryKind::Program);
    ASSERT_EQ(2u, files.size());
    const TapeEntry& e = *files[0];
    EXPECT_EQ(GetParam().fileOk, e.fileOk());
    EXPECT_EQ(GetParam().copies, word(e.data.copies[0]) + "/" + word(e.data.copies[1]));
    EXPECT_EQ(GetParam().unreadable, e.data.unreadable);
    if (GetParam().fileOk) {
        EXPECT_EQ(first.data, e.data.payload);
    }
    // The damage stays with the first program.
    EXPECT_TRUE(files[1]->fileOk());
    EXPECT_EQ(second.data, files[1]->data.payload);
}

INSTANTIATE_TEST_SUITE_P(
    RomTapeDecoder, DamageTest,
    ::testing::Values(
        DamageCase{"FirstCopyBad",
                   [](Pulses& p, const auto& b) {
                       breakByte(p, b[2], 10);
                       breakByte(p, b[2], 11);
                   },
                   true, "damaged/ok", 0},
        DamageCase{"SecondCopyBad", [](Pulses& p, const auto& b) { breakByte(p, b[3], 399); }, true,
                   "ok/damaged", 0},
        DamageCase{"BothBadElsewhere",
                   [](Pulses& p, const auto& b) {
                       breakByte(p, b[2], 5);
                       breakByte(p, b[3], 6);
                       breakByte(p, b[3], 200);
                   },
                   true, "damaged/damaged", 0},
        DamageCase{"BothBadAtTheSameByte",
                   [](Pulses& p, const auto& b) {
                       breakByte(p, b[2], 42);
                       breakByte(p, b[3], 42);
                   },
                   false, "damaged/damaged", 1},
        DamageCase{"ParityKeptButChecksumWrong",
                   [](Pulses& p, const auto& b) {
                       // Two bits of one byte flipped: parity holds, the
                       // checksum does not.
                       for (std::size_t bit : {0u, 1u}) {
                           const std::size_t at = b[2].pulseOfByte(7) + 2 + 2 * bit;
                           std::swap(p[at], p[at + 1]);
                       }
                   },
                   true, "damaged/ok", 0},
        DamageCase{"NoiseOverTwoBytes",
                   [](Pulses& p, const auto& b) {
                       // Two whole bytes of the first copy become short
                       // spikes of the same total length.
                       const auto from =
                           p.begin() + static_cast<std::ptrdiff_t>(b[2].pulseOfByte(100));
                       const auto to = from + 40;
                       const std::uint32_t total = std::accumulate(from, to, 0u);
                       const auto at = p.erase(from, to);
                       p.insert(at, total / 128, 128);
                   },
                   true, "damaged/ok", 0},
        DamageCase{"Dropout",
                   [](Pulses& p, const auto& b) {
                       // The signal is lost for five bytes: one long pulse.
                       const auto from =
                           p.begin() + static_cast<std::ptrdiff_t>(b[2].pulseOfByte(100) + 3);
                       const auto to = from + 100;
                       const std::uint32_t total = std::accumulate(from, to, 0u);
                       *p.erase(from + 1, to) = total;
                   },
                   true, "damaged/ok", 0},
        DamageCase{"PulseLostAndAdded",
                   [](Pulses& p, const auto& b) {
                       // A lost pulse in the second copy and an extra one
                       // later: the bytes in between stay in their places.
                       p.erase(p.begin() + static_cast<std::ptrdiff_t>(b[3].pulseOfByte(50) + 5));
                       p.insert(p.begin() + static_cast<std::ptrdiff_t>(b[3].pulseOfByte(300) + 7),
                                S);
                       breakByte(p, b[2], 120);
                   },
                   true, "damaged/damaged", 0},
        DamageCase{"FirstMarkersOfBothCopiesDamaged",
                   [](Pulses& p, const auto& b) {
                       // The blocks are found from their countdown bytes.
                       p[b[2].first + 1] = S;
                       p[b[3].first] = M;
                   },
                   true, "ok/ok", 0},
        DamageCase{"ClickAfterALongShortPair",
                   [](Pulses& p, const auto& b) {
                       // Looks like an end marker, but no trailer follows:
                       // the first copy goes on and fills in the second's
                       // bad byte.
                       p[b[2].pulseOfByte(60) + 1] = S;
                       p[b[2].pulseOfByte(60) + 2] = 0x08 * 8;
                       breakByte(p, b[3], 300);
                   },
                   true, "damaged/damaged", 0},
        DamageCase{"FalseMarkerInsideADamagedByteAt10",
                   [](Pulses& p, const auto& b) {
                       // The byte places on either side of a false marker
                       // add up to one: later bytes keep their places.
                       p[b[2].pulseOfByte(80) + 1] = S;
                       p[b[2].pulseOfByte(80) + 10] = L;
                       breakByte(p, b[3], 200);
                   },
                   true, "damaged/damaged", 0},
        DamageCase{"FalseMarkerInsideADamagedByteAt12",
                   [](Pulses& p, const auto& b) {
                       p[b[2].pulseOfByte(80) + 1] = S;
                       p[b[2].pulseOfByte(80) + 12] = L;
                       p[b[2].pulseOfByte(80) + 13] = M;
                       breakByte(p, b[3], 200);
                   },
                   true, "damaged/damaged", 0},
        DamageCase{"FirstCopyMissing",
                   [](Pulses& p, const auto& b) {
                       for (std::size_t i = b[2].first; i < b[2].end; ++i) {
                           p[i] = 0x10 * 8;
                       }
                   },
                   true, "missing/ok", 0}),
    [](const auto& info) { return info.param.name; });

// Edge jitter moves the edges between pulses. Where it moves the edges at the
// ends of a bit pair, a pulse alone falls into the other class while the
// pair's difference keeps its sign: the start of every second bit pair moved
// 10 units puts a pulse of every 0 bit, and the byte marker's medium pulse,
// out of their classes (in every third byte of both data copies).
TEST(RomTapeDecoder, PairDifferenceReadsPulsesThatCrossAClassBoundary) {
    RomTapeEncoder encoder(kSmall);
    const TapeProgram p = programOf("STRAY", 0x0801, 300, 6);
    encoder.addProgram(p);
    Pulses pulses = encoder.pulses();
    constexpr std::uint32_t kShift = 10 * 8;
    const std::vector<BlockSpan>& blocks = encoder.blocks();
    for (const std::size_t copy : {2u, 3u}) {
        const BlockSpan& span = blocks[copy];
        for (std::size_t byte = 0; byte < p.data.size(); byte += 3) {
            for (std::size_t bit = 0; bit < 9; bit += 2) {
                const std::size_t first = span.pulseOfByte(byte) + 2 + 2 * bit;
                pulses[first - 1] -= kShift;
                pulses[first] += kShift;
            }
        }
    }
    const TapeAnalysis a = analyseTape(pulses);
    // The premise: single pulses are out of their classes.
    std::size_t strays = 0;
    for (const std::size_t copy : {2u, 3u}) {
        for (std::size_t i = blocks[copy].first; i < blocks[copy].end; ++i) {
            const std::uint32_t u = pulses[i] / 8;
            const std::uint32_t was = encoder.pulses()[i] / 8;
            auto inClass = [&](std::uint32_t x) {
                return x <= a.classes.shortMax ? 0 : x <= a.classes.mediumMax ? 1 : 2;
            };
            strays += inClass(u) != inClass(was) ? 1 : 0;
        }
    }
    EXPECT_GT(strays, 300u);
    ASSERT_EQ(1u, a.entries.size());
    const TapeEntry& e = a.entries[0];
    EXPECT_TRUE(e.fileOk());
    EXPECT_EQ(CopyState::Ok, e.data.copies[0]);
    EXPECT_EQ(CopyState::Ok, e.data.copies[1]);
    EXPECT_EQ(p.data, e.data.payload);
}

// The end-of-data marker is a long and a short pulse, then the trailer: with
// its inner edge moved, both pulses read as medium ones alone, but their sum
// and the short pulses after them still make it the end. A block without a
// header takes its length from there.
TEST(RomTapeDecoder, EndMarkerReadsByItsSumAndTheTrailer) {
    RomTapeEncoder encoder(kSmall);
    std::vector<std::uint8_t> block(150);
    std::iota(block.begin(), block.end(), std::uint8_t{40});
    encoder.addBlockPair(block, BlockKind::Data, 600);
    Pulses pulses = encoder.pulses();
    for (const BlockSpan& span : encoder.blocks()) {
        pulses[span.end - 2] -= 11 * 8;
        pulses[span.end - 1] += 11 * 8;
    }
    const TapeAnalysis a = analyseTape(pulses);
    ASSERT_EQ(1u, a.entries.size());
    const TapeEntry& e = a.entries[0];
    EXPECT_EQ(EntryKind::LoneBlock, e.kind);
    EXPECT_EQ(block.size(), e.data.expected);
    EXPECT_TRUE(e.data.ok());
    EXPECT_EQ(block, e.data.payload);
}

// A byte of a data block that reads wrongly but passes its parity: one bit
// reads inverted, just, and another right, but weaker, so the parity check
// flips the weak one. The byte reads with little confidence. Which bits
// depends on the byte, so that two such bytes do not cancel in the checksum.
void misreadByte(Pulses& p, const BlockSpan& span, std::size_t index, std::uint8_t value) {
    auto setPair = [&](unsigned bit, int units) {
        // units > 0: the second pulse the longer (a 0); the pair keeps its sum.
        const std::size_t at = span.pulseOfByte(index) + 2 + 2 * bit;
        p[at] = static_cast<std::uint32_t>((0x30 + 0x42 - units) / 2 * 8);
        p[at + 1] = static_cast<std::uint32_t>((0x30 + 0x42 + units) / 2 * 8);
    };
    const unsigned wrong = index % 8;
    const unsigned weak = (index + 3) % 8;
    setPair(wrong, (value >> wrong) & 1 ? 4 : -4);
    setPair(weak, (value >> weak) & 1 ? -2 : 2);
}

struct ConfidenceCase {
    const char* name;
    std::vector<std::size_t> first;   // bytes misread in the first copy
    std::vector<std::size_t> second;  // and in the second
};

void PrintTo(const ConfidenceCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfidenceMergeTest : public ::testing::TestWithParam<ConfidenceCase> {};

// Every byte reads with right parity in both copies, but each copy has some
// wrong: taking either copy first gives a block that fails its checksum;
// the more confident reading of each byte gives the program.
TEST_P(ConfidenceMergeTest, TakesTheSurerCopyByteByByte) {
    RomTapeEncoder encoder(kSmall);
    const TapeProgram p = programOf("SURE", 0x1000, 200, 8);
    encoder.addProgram(p);
    Pulses pulses = encoder.pulses();
    for (const std::size_t i : GetParam().first) {
        misreadByte(pulses, encoder.blocks()[2], i, p.data[i]);
    }
    for (const std::size_t i : GetParam().second) {
        misreadByte(pulses, encoder.blocks()[3], i, p.data[i]);
    }
    const TapeAnalysis a = analyseTape(pulses);
    ASSERT_EQ(1u, a.entries.size());
    const TapeEntry& e = a.entries[0];
    EXPECT_EQ(CopyState::Damaged, e.data.copies[0]);
    EXPECT_EQ(CopyState::Damaged, e.data.copies[1]);
    EXPECT_EQ(0u, e.data.unreadable);
    EXPECT_TRUE(e.fileOk());
    EXPECT_EQ(p.data, e.data.payload);
}

INSTANTIATE_TEST_SUITE_P(
    RomTapeDecoder, ConfidenceMergeTest,
    ::testing::Values(ConfidenceCase{"OneInTheFirstTwoInTheSecond", {17}, {40, 150}},
                      ConfidenceCase{"TwoInTheFirstOneInTheSecond", {3, 199}, {120}}),
    [](const auto& info) { return info.param.name; });

// The same byte fails its parity in both copies, a different bit read
// wrongly in each, and not so weakly that either copy alone could tell which:
// weighed together, the bits of the two copies give the byte.
TEST(RomTapeDecoder, BitsOfBothCopiesAreWeighedTogether) {
    RomTapeEncoder encoder(kSmall);
    const TapeProgram p = programOf("BOTH", 0x0801, 100, 4);
    encoder.addProgram(p);
    Pulses pulses = encoder.pulses();
    constexpr std::size_t kByte = 30;
    auto misread = [&](const BlockSpan& span, unsigned bit) {
        // The pair's difference 0.6 of the spacing the wrong way round.
        const std::size_t at = span.pulseOfByte(kByte) + 2 + 2 * bit;
        const int sign = (p.data[kByte] >> bit) & 1 ? 1 : -1;  // towards the other bit
        const int half = sign * (0x42 - 0x30) * 8 * 6 / 20;
        pulses[at] = static_cast<std::uint32_t>((0x30 + 0x42) * 4 - half);
        pulses[at + 1] = static_cast<std::uint32_t>((0x30 + 0x42) * 4 + half);
    };
    misread(encoder.blocks()[2], 2);
    misread(encoder.blocks()[3], 5);
    const TapeAnalysis a = analyseTape(pulses);
    ASSERT_EQ(1u, a.entries.size());
    const TapeEntry& e = a.entries[0];
    EXPECT_EQ(CopyState::Damaged, e.data.copies[0]);
    EXPECT_EQ(CopyState::Damaged, e.data.copies[1]);
    EXPECT_EQ(0u, e.data.unreadable);
    EXPECT_TRUE(e.fileOk());
    EXPECT_EQ(p.data, e.data.payload);
}

// Pulses as the edge detector measures them in a recording with gaussian
// edge jitter of `microseconds` rms (the tape channel's model).
Pulses jitteredRecording(const Pulses& tape, double microseconds, std::uint32_t seed) {
    ChannelOptions channel;
    channel.jitterMicroseconds = microseconds;
    channel.seed = seed;
    const std::vector<std::int32_t> samples = channelSamples(tape, channel);
    PulseDetector detector(EdgeOptions{});
    detector.feed(samples.data(), samples.size());
    detector.finish();
    return detector.takePulses();
}

// The same pulses as a TAP image holds them: whole units.
CompactPulses asTap(const Pulses& pulses) {
    CompactPulses tap;
    for (const std::uint32_t c : pulses) {
        const std::uint32_t units = std::max<std::uint32_t>(1, (c + 4) / 8);
        tap.append(units <= 255 ? units * 8 : c);
    }
    return tap;
}

TEST(RomTapeDecoder, EdgeJitterOfTwentyMicrosecondsReads) {
    RomTapeEncoder encoder(kSmall);
    const std::vector<TapeProgram> programs = {programOf("FIRST", 0x0801, 1500, 1),
                                               programOf("SECOND", 0xC000, 300, 2),
                                               programOf("THIRD", 0x2000, 1000, 3)};
    for (const TapeProgram& p : programs) {
        encoder.addProgram(p);
        encoder.addPause(1.0);
    }
    std::size_t bytes = 0;
    for (const BlockSpan& span : encoder.blocks()) {
        bytes += (span.end - span.first) / rom::kPulsesPerByte;
    }
    for (const std::uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        const Pulses pulses = jitteredRecording(encoder.pulses(), 20, seed);
        // The premise: pulses cross their class boundaries in so many bytes
        // that reading the classes alone loses bytes in both copies.
        EXPECT_LT(readableBytes(pulses), bytes * 95 / 100);
        for (const bool tap : {false, true}) {
            SCOPED_TRACE(tap ? "TAP" : "WAV");
            const TapeAnalysis a = tap ? analyseTape(asTap(pulses)) : analyseTape(pulses);
            const std::vector<const TapeEntry*> files = ofKind(a, EntryKind::Program);
            ASSERT_EQ(programs.size(), files.size());
            for (std::size_t i = 0; i < files.size(); ++i) {
                EXPECT_TRUE(files[i]->fileOk()) << i;
                EXPECT_EQ(programs[i].data, files[i]->data.payload) << i;
            }
            EXPECT_EQ(programs.size(), a.entries.size());
        }
    }
}

TEST(RomTapeDecoder, CutOffTapeLeavesTheFileShort) {
    RomTapeEncoder encoder(kSmall);
    const TapeProgram p = programOf("CUT", 0x0801, 400, 1);
    encoder.addProgram(p);
    Pulses pulses = encoder.pulses();
    // The tape ends after 150 bytes of the first data copy.
    pulses.resize(encoder.blocks()[2].pulseOfByte(150));
    const TapeAnalysis a = analyseTape(pulses);
    ASSERT_EQ(1u, a.entries.size());
    const TapeEntry& e = a.entries[0];
    EXPECT_FALSE(e.fileOk());
    EXPECT_TRUE(e.data.cutShort());
    EXPECT_EQ(CopyState::CutShort, e.data.copies[0]);
    EXPECT_EQ(CopyState::Missing, e.data.copies[1]);
    EXPECT_EQ(std::vector<std::uint8_t>(p.data.begin(), p.data.begin() + 150), e.data.payload);

    // Cut before any data block: the header stands alone.
    pulses.resize(encoder.blocks()[2].first - 100);
    const TapeAnalysis header = analyseTape(pulses);
    ASSERT_EQ(1u, header.entries.size());
    EXPECT_TRUE(header.entries[0].dataMissing);
    EXPECT_FALSE(header.entries[0].fileOk());
}

TEST(RomTapeDecoder, ReportsDataFilesEndOfTapeLoneBlocksAndForeignPulses) {
    RomTapeEncoder encoder(kSmall);
    std::array<std::uint8_t, 192> dataHeader{};
    dataHeader[0] = rom::kDataFileHeader;
    const C64Name name = c64Name("SCORES");
    std::copy(name.begin(), name.end(), dataHeader.begin() + 5);
    encoder.addBlockPair(dataHeader, BlockKind::Header, 600);
    std::array<std::uint8_t, 192> block{};
    block[0] = rom::kDataFileBlock;
    encoder.addBlockPair(block, BlockKind::Header, 300);
    encoder.addBlockPair(block, BlockKind::Header, 300);
    // A turbo stretch: pulses too short for the ROM format.
    encoder.addPulses(std::vector<std::uint32_t>(3000, 0x1A * 8));
    // A program whose header copies are both lost: its data stand alone.
    const TapeProgram lost = programOf("LOST", 0x0801, 100, 2);
    encoder.addProgram(lost);
    const std::size_t headerStart = encoder.blocks()[encoder.blocks().size() - 4].first;
    const std::size_t headerEnd = encoder.blocks()[encoder.blocks().size() - 3].end;
    std::array<std::uint8_t, 192> end{};
    end[0] = rom::kEndOfTape;
    encoder.addBlockPair(end, BlockKind::Header, 600);
    Pulses pulses = encoder.pulses();
    for (std::size_t i = headerStart; i < headerEnd; ++i) {
        pulses[i] = M;  // nothing but medium pulses: no leader, no bytes
    }

    const TapeAnalysis a = analyseTape(pulses);
    std::vector<EntryKind> kinds;
    for (const TapeEntry& e : a.entries) {
        kinds.push_back(e.kind);
    }
    EXPECT_EQ((std::vector<EntryKind>{EntryKind::DataFile, EntryKind::Unrecognised,
                                      EntryKind::Unrecognised, EntryKind::LoneBlock,
                                      EntryKind::EndOfTape}),
              kinds);
    ASSERT_EQ(5u, a.entries.size());
    EXPECT_EQ(name, a.entries[0].name);
    EXPECT_EQ(2u, a.entries[0].dataBlocks);
    EXPECT_TRUE(a.entries[0].fileOk());
    EXPECT_EQ(3000u, a.entries[1].pulseCount);
    EXPECT_EQ(headerEnd - headerStart, a.entries[2].pulseCount);
    EXPECT_EQ(100u, a.entries[3].data.expected);
    EXPECT_EQ(lost.data, a.entries[3].data.payload);
}

// Programs whose size or place the decoder must not take for anything else:
// one ending at the top of memory (end address 0), the whole memory, and one
// as long as a header whose first byte is a header's type byte ($01).
struct WholeProgramCase {
    const char* name;
    std::uint16_t start;
    std::size_t size;
    std::uint8_t seed;
    std::uint16_t end;
};

void PrintTo(const WholeProgramCase& c, std::ostream* os) {
    *os << c.name;
}

class WholeProgramTest : public ::testing::TestWithParam<WholeProgramCase> {};

TEST_P(WholeProgramTest, DecodesAsOneProgram) {
    const WholeProgramCase& c = GetParam();
    RomTapeEncoder encoder(kSmall);
    const TapeProgram p = programOf("WHOLE", c.start, c.size, c.seed);
    encoder.addProgram(p);
    const TapeAnalysis a = analyseTape(encoder.pulses());
    ASSERT_EQ(1u, a.entries.size());
    EXPECT_EQ(EntryKind::Program, a.entries[0].kind);
    EXPECT_EQ(c.end, a.entries[0].end);
    EXPECT_TRUE(a.entries[0].fileOk());
    EXPECT_EQ(p.data, a.entries[0].data.payload);
}

INSTANTIATE_TEST_SUITE_P(
    RomTapeDecoder, WholeProgramTest,
    ::testing::Values(WholeProgramCase{"ProgramEndingAtTheTopOfMemory", 0xFF00, 256, 4, 0x0000},
                      WholeProgramCase{"WholeMemoryProgramDecodes", 0x0000, 0x10000, 9, 0x0000},
                      WholeProgramCase{"HeaderSizedProgramStartingWith01", 0x0801, 192, 1, 0x08C1}),
    [](const auto& info) { return info.param.name; });

TEST(RomTapeDecoder, HeaderOneByteShortOrLongIsStillTheProgramsHeader) {
    // Both header copies lose their checksum byte, or read one byte more
    // (noise after it): the header is still read, and the data block after
    // it is its program's.
    for (const bool longer : {false, true}) {
        SCOPED_TRACE(longer);
        RomTapeEncoder encoder(kSmall);
        const TapeProgram p = programOf("SHORT", 0x0801, 300, 6);
        encoder.addProgram(p);
        Pulses pulses = encoder.pulses();
        for (const std::size_t copy : {1u, 0u}) {
            const auto at =
                pulses.begin() + static_cast<std::ptrdiff_t>(encoder.blocks()[copy].checksum);
            if (longer) {
                const Pulses byte(at, at + rom::kPulsesPerByte);
                pulses.insert(at + rom::kPulsesPerByte, byte.begin(), byte.end());
            } else {
                pulses.erase(at, at + rom::kPulsesPerByte);
            }
        }
        const TapeAnalysis a = analyseTape(pulses);
        ASSERT_EQ(1u, a.entries.size());
        const TapeEntry& e = a.entries[0];
        EXPECT_EQ(EntryKind::Program, e.kind);
        EXPECT_EQ(p.name, e.name);
        EXPECT_EQ(p.data, e.data.payload);
        EXPECT_TRUE(e.data.ok());
    }
}

TEST(RomTapeDecoder, LostDataBlockBeforeAnotherHeader) {
    // Both data copies of a program are lost; the next header block is not
    // taken for its data.
    for (const std::uint8_t type : {rom::kEndOfTape, rom::kDataFileHeader}) {
        SCOPED_TRACE(int{type});
        RomTapeEncoder encoder(kSmall);
        encoder.addProgram(programOf("LOST DATA", 0x0801, 300, 7));
        std::array<std::uint8_t, 192> next{};
        next[0] = type;
        encoder.addBlockPair(next, BlockKind::Header, 600);
        Pulses pulses = encoder.pulses();
        for (const std::size_t copy : {2u, 3u}) {
            for (std::size_t i = encoder.blocks()[copy].first; i < encoder.blocks()[copy].end;
                 ++i) {
                pulses[i] = 0x10 * 8;
            }
        }
        const TapeAnalysis a = analyseTape(pulses);
        const std::vector<const TapeEntry*> programs = ofKind(a, EntryKind::Program);
        ASSERT_EQ(1u, programs.size());
        EXPECT_TRUE(programs[0]->dataMissing);
        EXPECT_EQ(
            1u,
            ofKind(a, type == rom::kEndOfTape ? EntryKind::EndOfTape : EntryKind::DataFile).size());
    }
}

// Damaged stretches are counted in byte places by the time they take; a file
// of long pulses between byte markers must not make the decoder hold far more
// bytes than the tape has pulses, nor a block longer than 64 KB.
TEST(RomTapeDecoder, HostileLongPulsesStayBounded) {
    Pulses pulses(20, S);
    for (int round = 0; round < 40; ++round) {
        pulses.push_back(L);
        pulses.push_back(M);
        pulses.insert(pulses.end(), 1996, 600000);  // just under the gap limit
    }
    const TapeAnalysis a = analyseTape(pulses);
    std::size_t held = 0;
    for (const TapeEntry& e : a.entries) {
        held += e.data.payload.size();
        EXPECT_LE(e.data.payload.size(), 0x10000u + 1);
    }
    EXPECT_LE(held, pulses.size());
}

}  // namespace
}  // namespace c64::tape64

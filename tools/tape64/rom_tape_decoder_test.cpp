// SPDX-License-Identifier: GPL-2.0-or-later
#include "rom_tape_decoder.h"

#include "rom_tape_encoder.h"
#include "tape_samples.h"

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

TEST(RomTapeDecoder, ProgramEndingAtTheTopOfMemory) {
    RomTapeEncoder encoder(kSmall);
    const TapeProgram p = programOf("TOP", 0xFF00, 256, 4);
    encoder.addProgram(p);
    const TapeAnalysis a = analyseTape(encoder.pulses());
    ASSERT_EQ(1u, a.entries.size());
    EXPECT_EQ(0x0000, a.entries[0].end);
    EXPECT_TRUE(a.entries[0].fileOk());
    EXPECT_EQ(p.data, a.entries[0].data.payload);
}

TEST(RomTapeDecoder, WholeMemoryProgramDecodes) {
    RomTapeEncoder encoder(kSmall);
    const TapeProgram p = programOf("ALL", 0x0000, 0x10000, 9);
    encoder.addProgram(p);
    const TapeAnalysis a = analyseTape(encoder.pulses());
    ASSERT_EQ(1u, a.entries.size());
    EXPECT_TRUE(a.entries[0].fileOk());
    EXPECT_EQ(p.data, a.entries[0].data.payload);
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

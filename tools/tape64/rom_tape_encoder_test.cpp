// SPDX-License-Identifier: GPL-2.0-or-later
#include "rom_tape_encoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace c64::tape64 {
namespace {

// Checks the encoder by reading its pulses back with a small strict decoder. The pulse lengths are
// spelled out here in cycles (384, 528 and 688) instead of being taken from the format header, so
// a changed constant there makes the tests fail. byteAt decodes one byte and shortsBefore measures
// a leader, both at positions that the encoder reports in its block spans. The tests share one
// four-byte program and go from single bytes through whole block pairs to the header payload and
// raw pulses.
constexpr std::uint32_t S = 0x30 * 8;
constexpr std::uint32_t M = 0x42 * 8;
constexpr std::uint32_t L = 0x56 * 8;

// Reads the byte whose marker starts at `at`, from exact nominal pulses.
std::optional<std::uint8_t> byteAt(const Pulses& p, std::size_t at) {
    // The length test comes first, so a position too near the end gives nothing instead of reading
    // past the pulses.
    if (at + 20 > p.size() || p[at] != L || p[at + 1] != M) {
        return std::nullopt;
    }
    unsigned value = 0;
    unsigned ones = 0;
    for (unsigned bit = 0; bit < 9; ++bit) {
        // Bit n is the pair at offsets 2 + 2n and 3 + 2n; n = 8 is the parity bit, ending at
        // offset 19.
        const bool one = p[at + 2 + 2 * bit] == M && p[at + 3 + 2 * bit] == S;
        const bool zero = p[at + 2 + 2 * bit] == S && p[at + 3 + 2 * bit] == M;
        if (!one && !zero) {
            return std::nullopt;
        }
        // The parity bit counts towards the ones below but must stay out of the value.
        value |= (bit < 8 && one) ? 1u << bit : 0u;
        ones += one;
    }
    if (ones % 2 != 1) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

// Counts backwards from the pulse just before `at` and stops at the first other pulse or at the
// start of the stream.
std::size_t shortsBefore(const Pulses& p, std::size_t at) {
    std::size_t n = 0;
    while (n < at && p[at - 1 - n] == S) {
        ++n;
    }
    return n;
}

TapeProgram program() {
    TapeProgram p;
    p.name = c64Name("demo");
    p.type = rom::kAbsoluteProgram;
    p.start = 0xC000;
    // Holds both extremes, no ones and all ones; the XOR of the four bytes is 0x64 and the end
    // address 0xC004.
    p.data = {0x00, 0xFF, 0x89, 0x12};
    p.extra[0] = 0xAB;
    return p;
}

TEST(RomTapeEncoder, ByteIsMarkerEightBitsAndOddParity) {
    // Without leaders the first countdown byte starts at pulse 0, where the first comparison
    // expects it.
    RomTapeEncoder encoder(LeaderLengths{0, 0, 0, 0});
    TapeProgram p = program();
    encoder.addProgram(p);
    const Pulses& pulses = encoder.pulses();
    // The first countdown byte, 0x89 = 1000 1001, least significant bit
    // first; three ones, so the parity bit is 0.
    const Pulses expected = {L, M, M, S, S, M, S, M, M, S, S, M, S, M, S, M, M, S, S, M};
    EXPECT_EQ(expected, Pulses(pulses.begin(), pulses.begin() + 20));
    // 0x00: no ones, parity bit 1.
    const std::size_t zero = encoder.blocks()[2].payload;
    const Pulses expectedZero = {L, M, S, M, S, M, S, M, S, M, S, M, S, M, S, M, S, M, M, S};
    EXPECT_EQ(expectedZero, Pulses(pulses.begin() + static_cast<std::ptrdiff_t>(zero),
                                   pulses.begin() + static_cast<std::ptrdiff_t>(zero) + 20));
}

TEST(RomTapeEncoder, ProgramIsTwoBlockPairsWithLeadersCountdownsAndChecksums) {
    RomTapeEncoder encoder;
    const TapeProgram p = program();
    encoder.addProgram(p);
    const Pulses& pulses = encoder.pulses();
    const std::vector<BlockSpan>& blocks = encoder.blocks();
    ASSERT_EQ(4u, blocks.size());

    // For block 2 the run of shorts is 5376 + 1 + 78 = 5455: its own leader, the marker's short
    // pulse and the header's trailer. Blocks 1 and 3 have 79 + 1 = 80.
    const std::size_t leaders[4] = {27136, 79, 5376, 79};
    const BlockKind kinds[4] = {BlockKind::Header, BlockKind::Header, BlockKind::Data,
                                BlockKind::Data};
    const auto header = RomTapeEncoder::headerPayload(p);
    const std::vector<std::uint8_t> payloads[4] = {
        {header.begin(), header.end()}, {header.begin(), header.end()}, p.data, p.data};
    for (std::size_t b = 0; b < 4; ++b) {
        const BlockSpan& span = blocks[b];
        SCOPED_TRACE(b);
        EXPECT_EQ(kinds[b], span.kind);
        EXPECT_EQ(static_cast<int>(b % 2 + 1), span.copy);
        // After the first block, the end-of-data marker's short pulse comes
        // first; the leader before a data block follows the header's trailer.
        EXPECT_EQ(leaders[b] + (b == 0 ? 0 : 1) + (b == 2 ? 78 : 0),
                  shortsBefore(pulses, span.first));
        const std::uint8_t countdown = b % 2 == 0 ? 0x89 : 0x09;
        for (std::size_t i = 0; i < 9; ++i) {
            // An undecodable byte comes back as nothing, which equals no number, so bad pulses
            // fail here too.
            EXPECT_EQ(countdown - i, byteAt(pulses, span.first + 20 * i));
        }
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < payloads[b].size(); ++i) {
            EXPECT_EQ(payloads[b][i], byteAt(pulses, span.pulseOfByte(i))) << i;
            sum ^= payloads[b][i];
        }
        // One index past the last payload byte must land on the checksum, so nothing lies between
        // the two.
        EXPECT_EQ(span.pulseOfByte(payloads[b].size()), span.checksum);
        EXPECT_EQ(sum, byteAt(pulses, span.checksum));
        // End-of-data marker.
        EXPECT_EQ(L, pulses[span.checksum + 20]);
        EXPECT_EQ(S, pulses[span.checksum + 21]);
        EXPECT_EQ(span.checksum + 22, span.end);
    }
    // Only the trailer follows the last block; `end` already lies past the end-of-data marker.
    EXPECT_EQ(78u, pulses.size() - blocks[3].end);
}

TEST(RomTapeEncoder, HeaderHoldsTypeAddressesNameAndLoaderBytes) {
    TapeProgram p = program();
    const auto header = RomTapeEncoder::headerPayload(p);
    EXPECT_EQ(0x03, header[0]);
    EXPECT_EQ(0x00, header[1]);
    EXPECT_EQ(0xC0, header[2]);
    EXPECT_EQ(0x04, header[3]);  // end is one past the last byte
    EXPECT_EQ(0xC0, header[4]);
    const std::vector<std::uint8_t> name(header.begin() + 5, header.begin() + 21);
    EXPECT_EQ((std::vector<std::uint8_t>{'D', 'E', 'M', 'O', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                         ' ', ' ', ' ', ' '}),
              name);
    EXPECT_EQ(0xAB, header[21]);

    // A program ending at 0xFFFF has the end address 0x0000.
    p.start = 0xFFFC;
    // 0xFFFC + 4 is 0x10000, of which the two address bytes keep only zeros.
    const auto top = RomTapeEncoder::headerPayload(p);
    EXPECT_EQ(0x00, top[3]);
    EXPECT_EQ(0x00, top[4]);
}

TEST(RomTapeEncoder, PausesAndForeignPulsesGoInAsGiven) {
    RomTapeEncoder encoder(LeaderLengths{0, 0, 0, 0});
    // 20 seconds at 985248 cycles each are 19704960 cycles, too many for one entry, so two are
    // expected. The pulses after them are already in cycles and must not be scaled.
    encoder.addPause(20.0);
    encoder.addPulses(std::vector<std::uint32_t>{100, 200});
    EXPECT_EQ((Pulses{0xFFFFFF, 19704960 - 0xFFFFFF, 100, 200}), encoder.pulses());
}

}  // namespace
}  // namespace c64::tape64

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "petscii.h"
#include "rom_tape_format.h"
#include "tap_image.h"
#include "tap_pulses.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Writing files in the standard C64 ROM tape format as pulses: every block
// twice, with leaders, countdowns and checksums. Used by the sample generator,
// the tests and the benchmark.
namespace c64::tape64 {

// A program to put on tape.
struct TapeProgram {
    C64Name name{};
    std::uint8_t type = rom::kAbsoluteProgram;  // 1 relocatable or 3 absolute
    std::uint16_t start = rom::kBasicStart;
    std::vector<std::uint8_t> data;
    std::array<std::uint8_t, rom::kHeaderExtraSize> extra{};  // the header's loader bytes
};

// Leader lengths, shortened in tests that want small tapes.
struct LeaderLengths {
    std::size_t header = rom::kFirstHeaderLeader;
    std::size_t data = rom::kDataLeader;
    std::size_t repeat = rom::kRepeatLeader;
    std::size_t trailer = rom::kTrailer;
};

// Which block a stretch of pulses holds.
enum class BlockKind { Header, Data };

// Where one copy of a block lies in the pulse stream: `first` is its first
// countdown byte, `payload` its first payload byte, `checksum` its checksum
// byte, `end` one past its end-of-data marker (all pulse indices).
struct BlockSpan {
    std::size_t file = 0;  // index of the block pair, in the order added
    BlockKind kind = BlockKind::Header;
    int copy = 1;
    std::size_t first = 0;
    std::size_t payload = 0;
    std::size_t checksum = 0;
    std::size_t end = 0;
    std::size_t pulseOfByte(std::size_t payloadIndex) const {
        return payload + payloadIndex * rom::kPulsesPerByte;
    }
};

// Builds a tape: programs, other header blocks, pauses and foreign pulses, in
// the order added.
class RomTapeEncoder {
  public:
    explicit RomTapeEncoder(LeaderLengths leaders = {}) : leaders_(leaders) {}

    // A program: its header block pair, then its data block pair.
    void addProgram(const TapeProgram& program);
    // One block pair (both copies and the trailer) with the given payload,
    // after a leader of `leader` short pulses; for data files and end-of-tape
    // headers.
    void addBlockPair(std::span<const std::uint8_t> payload, BlockKind kind, std::size_t leader);
    // Silence: one long pulse.
    void addPause(double seconds);
    // Pulses of another format (a turbo loader, say), in cycles.
    void addPulses(std::span<const std::uint32_t> cycles);

    const Pulses& pulses() const { return pulses_; }
    const std::vector<BlockSpan>& blocks() const { return blocks_; }
    const LeaderLengths& leaders() const { return leaders_; }

    // The header block payload of a program.
    static std::array<std::uint8_t, rom::kHeaderSize> headerPayload(const TapeProgram& program);

  private:
    void pulse(std::uint32_t units) { pulses_.push_back(units * tap::kCyclesPerUnit); }
    void leader(std::size_t count);
    void byte(std::uint8_t value);
    void copy(std::span<const std::uint8_t> payload, std::uint8_t countdown, BlockKind kind,
              int copyNumber);

    LeaderLengths leaders_;
    Pulses pulses_;
    std::vector<BlockSpan> blocks_;
    std::size_t pairs_ = 0;
};

}  // namespace c64::tape64

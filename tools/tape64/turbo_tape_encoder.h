// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "rom_tape_encoder.h"
#include "tap_pulses.h"
#include "turbo_tape_format.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Writing programs as Turbo Tape files: a header block and a data block, each
// after its pilot and countdown. Used by the sample generator, the tests and
// the benchmark.
namespace c64::tape64 {

// The forms a Turbo Tape header takes on real tapes.
enum class TurboHeaderForm {
    Common,        // 192 bytes, the ID included
    WithChecksum,  // the 192 bytes and their exclusive or
    Short,         // only the fields: 22 bytes
};

struct TurboOptions {
    turbo::Timing timing = turbo::kTimings[1];
    TurboHeaderForm header = TurboHeaderForm::Common;
    std::size_t headerPilot = 1024;  // pilot bytes before a header
    std::size_t dataPilot = 256;     // and before a data block
    std::uint8_t countdownStart = turbo::kCountdownStart;
    std::size_t trailerBits = 64;  // 0 bits after each block
    double gapSeconds = 0.0;       // silence between header and data block
    // The header's ID; 0 takes it from the program's type (1 or 2).
    std::uint8_t headerId = 0;
    std::uint8_t timingByte = 0;  // the header byte that loaders ignore
};

// Where a file's blocks lie in the pulse stream (pulse indices).
struct TurboFileSpan {
    std::size_t headerPilot = 0;  // first pulse of the header's pilot
    std::size_t dataPilot = 0;
    std::size_t dataBytes = 0;  // first pulse of the first program byte
    std::size_t checksum = 0;   // first pulse of the data block's checksum
    std::size_t end = 0;        // one past the data block's trailer
};

class TurboTapeEncoder {
  public:
    explicit TurboTapeEncoder(TurboOptions options = {}) : o_(options) {}

    // A program: its header block, then its data block.
    void addProgram(const TapeProgram& program);
    // One block: pilot, countdown, then `bytes` (the ID first) and the trailer.
    void addBlock(std::span<const std::uint8_t> bytes, std::size_t pilot);
    void addPause(double seconds);

    const Pulses& pulses() const { return pulses_; }
    const std::vector<TurboFileSpan>& files() const { return files_; }
    TurboOptions& options() { return o_; }

    // The header block's bytes for a program, from the ID.
    std::vector<std::uint8_t> headerBytes(const TapeProgram& program) const;

  private:
    void bit(bool one) { pulses_.push_back(one ? o_.timing.oneCycles : o_.timing.zeroCycles); }
    void byte(std::uint8_t value);

    TurboOptions o_;
    Pulses pulses_;
    std::vector<TurboFileSpan> files_;
};

// A tape as people made them: the first program in the ROM format (the
// loader), the others as Turbo Tape files after it.
Pulses mixedTape(const std::vector<TapeProgram>& programs, const LeaderLengths& leaders,
                 const TurboOptions& turbo, double pause);

}  // namespace c64::tape64

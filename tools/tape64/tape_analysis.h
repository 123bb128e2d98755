// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "pulse_classes.h"
#include "rom_tape_decoder.h"
#include "tap_pulses.h"
#include "turbo_tape_decoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A tape as people recorded them: files in the standard ROM format and Turbo
// Tape files, in any order. The Turbo Tape blocks are found first; the ROM
// format's pulse classes come from the pulses outside them, so the turbo
// pulses cannot move them.
namespace c64::tape64 {

// One thing found, in tape order: a ROM entry or a Turbo Tape file.
struct FoundEntry {
    bool turbo = false;
    std::size_t index = 0;  // into rom.entries or turbo.files
    std::size_t firstPulse = 0;
};

struct MixedAnalysis {
    // The histogram of the whole tape, the ROM classes and the ROM entries;
    // its stretches of unrecognised pulses leave the Turbo Tape blocks out.
    TapeAnalysis rom;
    TurboAnalysis turbo;
    std::uint64_t turboPulses = 0;  // pulses in Turbo Tape blocks
    std::vector<FoundEntry> entries;
};

MixedAnalysis analyseMixedTape(const Pulses& pulses);
MixedAnalysis analyseMixedTape(const CompactPulses& pulses);
// The same with the Turbo Tape files of the pulses already decoded.
MixedAnalysis analyseMixedTape(const Pulses& pulses, TurboAnalysis turbo);

// How many bytes of either format a pulse stream holds: how well it reads,
// for choosing a recording's polarity; with its Turbo Tape files.
struct TapeReading {
    std::size_t bytes = 0;
    TurboAnalysis turbo;
};
TapeReading readTapeBytes(const Pulses& pulses);

}  // namespace c64::tape64

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "rom_tape_encoder.h"
#include "tape_channel.h"

#include <cstdint>
#include <functional>
#include <vector>

// Recordings past the readable range: edge jitter, noise, drop-outs, clicks
// and their mixes, harsher than the impairment table. The false-ok benchmark
// sweeps them (a tool may fail to read them, never call wrong bytes good);
// a test keeps one that once gave wrong bytes behind an "ok".
namespace c64::tape64::testing {

struct HarshCondition {
    const char* label;  // as the benchmark prints it
    std::function<void(ChannelOptions&)> apply;
};

// The conditions of the sweep; each is recorded with several seeds.
const std::vector<HarshCondition>& harshConditions();

// The tapes of the sweep, in the ROM format alone or as a ROM-format loader
// with Turbo Tape files; `tape` varies the programs' sizes, addresses and
// contents from one recording to the next.
std::vector<TapeProgram> harshPrograms(bool turbo, std::uint32_t tape);
Pulses harshTape(bool turbo, const std::vector<TapeProgram>& programs);

}  // namespace c64::tape64::testing

// SPDX-License-Identifier: GPL-2.0-or-later
#include "harsh_recordings.h"

#include "rom_tape_encoder.h"
#include "turbo_tape_encoder.h"

#include <string>

namespace c64::tape64::testing {

// Supplies the channel settings and the tapes for a sweep of hard recordings. Each row pairs a
// label with a function that overwrites a few ChannelOptions fields, so the fields it leaves alone
// keep the caller's values. harshPrograms works out sizes and contents by arithmetic on its
// arguments, with no random source, so equal arguments give equal programs. harshTape then turns
// such a list into pulses, in the order of the list.
const std::vector<HarshCondition>& harshConditions() {
    using O = ChannelOptions;
    static const std::vector<HarshCondition> rows = {
        {"jitter 20 us", [](O& o) { o.jitterMicroseconds = 20; }},
        {"jitter 22 us", [](O& o) { o.jitterMicroseconds = 22; }},
        {"jitter 25 us", [](O& o) { o.jitterMicroseconds = 25; }},
        {"jitter 28 us", [](O& o) { o.jitterMicroseconds = 28; }},
        {"jitter 31 us", [](O& o) { o.jitterMicroseconds = 31; }},
        {"jitter 35 us", [](O& o) { o.jitterMicroseconds = 35; }},
        {"jitter 40 us", [](O& o) { o.jitterMicroseconds = 40; }},
        {"SNR 8 dB", [](O& o) { o.snrDb = 8; }},
        {"SNR 6 dB", [](O& o) { o.snrDb = 6; }},
        {"SNR 5 dB", [](O& o) { o.snrDb = 5; }},
        {"SNR 4 dB", [](O& o) { o.snrDb = 4; }},
        {"SNR 3 dB", [](O& o) { o.snrDb = 3; }},
        {"100 drop-outs", [](O& o) { o.dropouts = 100; }},
        {"200 deep drop-outs",
         [](O& o) {
             o.dropouts = 200;
             o.dropoutDepth = 0.05;
         }},
        {"3000 clicks", [](O& o) { o.clicks = 3000; }},
        {"10000 clicks", [](O& o) { o.clicks = 10000; }},
        {"jitter 22 us, SNR 8 dB",
         [](O& o) {
             o.jitterMicroseconds = 22;
             o.snrDb = 8;
         }},
        {"jitter 25 us, 60 drop-outs",
         [](O& o) {
             o.jitterMicroseconds = 25;
             o.dropouts = 60;
         }},
        {"SNR 6 dB, 2000 clicks",
         [](O& o) {
             o.snrDb = 6;
             o.clicks = 2000;
         }},
        {"jitter 20 us, SNR 6 dB, drop-outs, clicks",
         [](O& o) {
             o.jitterMicroseconds = 20;
             o.snrDb = 6;
             // The label gives no counts for these two; both are lower than in the rows above.
             o.dropouts = 40;
             o.clicks = 1000;
         }},
        {"worn: head 3 kHz, jitter 18 us, SNR 8 dB, wow",
         [](O& o) {
             o.headHz = 3000;
             o.jitterMicroseconds = 18;
             o.snrDb = 8;
             o.wowDepth = 0.01;
             o.dropouts = 20;
         }},
    };
    return rows;
}

namespace {

TapeProgram program(const std::string& name, std::uint16_t start, std::size_t size,
                    std::uint32_t seed) {
    TapeProgram p;
    p.name = c64Name(name);
    // Every start other than rom::kBasicStart makes an absolute program.
    p.type = start == rom::kBasicStart ? rom::kRelocatableProgram : rom::kAbsoluteProgram;
    p.start = start;
    // Unsigned arithmetic wraps modulo 2^32. The + 1 keeps seed 0 from starting at zero: x = 1,
    // then 0x41C67EA6, so the first byte is 0xC6.
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the byte comes from bits
        // 16 to 23.
        p.data.push_back(static_cast<std::uint8_t>(x >> 16));
    }
    return p;
}

}  // namespace

std::vector<TapeProgram> harshPrograms(bool turbo, std::uint32_t tape) {
    const std::size_t vary = tape % 7;
    // Three programs take seed to seed + 2, hence the step of 3: tape 0 uses 0 to 2, tape 1 uses 3
    // to 5. The 1000 keeps turbo contents apart from ROM ones for tape numbers below 333.
    const std::uint32_t seed = tape * 3 + (turbo ? 1000 : 0);
    if (turbo) {
        return {program("LOADER", 0x0801, 300 + 50 * vary, seed),
                program("TURBO INTRO", 0x0801, 2000 + 300 * vary, seed + 1),
                program("TURBO GAME", 0x1000, 9000 + 1000 * vary, seed + 2)};
    }
    // With vary at most 6, THREE shrinks from 3000 to 1800 bytes, so the unsigned subtraction
    // can't wrap.
    return {program("ONE", 0x0801, 300 + 40 * vary, seed),
            program("TWO", 0xC000, 192 + 20 * vary, seed + 1),
            program("THREE", 0x2000, 3000 - 200 * vary, seed + 2)};
}

Pulses harshTape(bool turbo, const std::vector<TapeProgram>& programs) {
    // Leaders shorter than the ROM's first one keep the sweep quick.
    const LeaderLengths leaders = {5000, 1500, rom::kRepeatLeader, rom::kTrailer};
    if (turbo) {
        return mixedTape(programs, leaders, TurboOptions{}, 1.0);
    }
    RomTapeEncoder encoder(leaders);
    for (std::size_t i = 0; i < programs.size(); ++i) {
        // Pauses go between programs only: three programs get two.
        if (i > 0) {
            encoder.addPause(1.0);
        }
        encoder.addProgram(programs[i]);
    }
    return encoder.pulses();
}

}  // namespace c64::tape64::testing

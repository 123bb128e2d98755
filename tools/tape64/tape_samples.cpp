// SPDX-License-Identifier: GPL-2.0-or-later
#include "tape_samples.h"

#include <algorithm>

namespace c64::tape64 {

namespace {

// Makes TapeProgram records, either with fixed contents or from the bytes of a PRG file, for a
// tape encoder to take. basicProgram lays out BASIC lines as they stand in memory, and
// samplePrograms uses it for its BASIC sample.
constexpr std::uint8_t kTokenPrint = 0x99;
constexpr std::uint8_t kTokenGoto = 0x89;
constexpr std::uint16_t kMachineCodeStart = 0xC000;

std::vector<std::uint8_t> text(std::string_view s) {
    return {s.begin(), s.end()};
}

}  // namespace

std::vector<std::uint8_t> basicProgram(
    const std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>& lines) {
    std::vector<std::uint8_t> out;
    for (const auto& [number, tokens] : lines) {
        const std::size_t at = out.size();
        // The link is the address of the following line: 4 bytes for link and number, the tokens,
        // and the closing zero. The first line of HELLO has 28 token bytes, so its link is 0x0801
        // + 33 = 0x0822.
        const std::uint16_t next =
            static_cast<std::uint16_t>(rom::kBasicStart + at + 4 + tokens.size() + 1);
        out.push_back(static_cast<std::uint8_t>(next));
        out.push_back(static_cast<std::uint8_t>(next >> 8));
        out.push_back(static_cast<std::uint8_t>(number));
        out.push_back(static_cast<std::uint8_t>(number >> 8));
        out.insert(out.end(), tokens.begin(), tokens.end());
        out.push_back(0);
    }
    // A link of zero ends the program.
    out.push_back(0);
    out.push_back(0);
    return out;
}

std::vector<TapeProgram> samplePrograms() {
    TapeProgram hello;
    hello.name = c64Name("HELLO");
    hello.type = rom::kRelocatableProgram;
    hello.start = rom::kBasicStart;
    std::vector<std::uint8_t> print = {kTokenPrint, ' '};
    const std::vector<std::uint8_t> greeting = text("\"HELLO FROM A SAMPLE TAPE\"");
    print.insert(print.end(), greeting.begin(), greeting.end());
    std::vector<std::uint8_t> jump = {kTokenGoto, ' '};
    // The target of GOTO is stored as digit characters, not as a binary number.
    jump.push_back('1');
    jump.push_back('0');
    hello.data = basicProgram({{10, print}, {20, jump}});

    TapeProgram colours;
    colours.name = c64Name("COLOURS");
    colours.type = rom::kAbsoluteProgram;
    colours.start = kMachineCodeStart;
    // The branch offset 0xFA is -6, back over BNE, INX and STX. The loop ends when X wraps to 0,
    // after 256 writes.
    colours.data = {
        0xA2, 0x00,        // LDX #0
        0x8E, 0x20, 0xD0,  // STX $D020
        0xE8,              // INX
        0xD0, 0xFA,        // BNE back to STX
        0x60,              // RTS
    };
    return {hello, colours};
}

std::optional<TapeProgram> programFromPrg(std::span<const std::uint8_t> prg,
                                          std::string_view name) {
    // A file of just the two address bytes passes and gives a program without data.
    if (prg.size() < 2) {
        return std::nullopt;
    }
    TapeProgram p;
    p.name = c64Name(name);
    p.start = static_cast<std::uint16_t>(prg[0] | (prg[1] << 8));
    p.type = p.start == rom::kBasicStart ? rom::kRelocatableProgram : rom::kAbsoluteProgram;
    // Data that would run past 0xFFFF is cut off: a start of 0xC000 leaves room for 16384 bytes.
    const std::size_t room = 0x10000u - p.start;
    p.data.assign(prg.begin() + 2,
                  prg.begin() + 2 + static_cast<std::ptrdiff_t>(std::min(room, prg.size() - 2)));
    return p;
}

}  // namespace c64::tape64

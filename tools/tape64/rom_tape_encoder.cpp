// SPDX-License-Identifier: GPL-2.0-or-later
#include "rom_tape_encoder.h"

#include "tap_image.h"

#include <bit>
#include <cmath>

namespace c64::tape64 {

// Turns bytes into tape pulses by appending to pulses_, so the order of calls is the order on
// tape. byte writes one value as pulses, copy strings such bytes into one block copy and records
// its position in blocks_, and addBlockPair and addProgram put leaders around the copies. pairs_
// numbers the block pairs and moves on only once both copies are written. Pauses and foreign
// pulses join the same stream but leave no entry in blocks_.
void RomTapeEncoder::leader(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        pulse(rom::kShortUnits);
    }
}

// Marker, eight bits and parity come to 2 + 8 * 2 + 2 = 20 pulses for any value, which
// BlockSpan::pulseOfByte relies on.
void RomTapeEncoder::byte(std::uint8_t value) {
    pulse(rom::kLongUnits);
    pulse(rom::kMediumUnits);
    auto bit = [this](bool one) {
        pulse(one ? rom::kMediumUnits : rom::kShortUnits);
        pulse(one ? rom::kShortUnits : rom::kMediumUnits);
    };
    for (int i = 0; i < 8; ++i) {
        bit((value >> i) & 1);
    }
    // The parity bit makes the number of ones among the nine odd.
    bit((std::popcount(value) & 1) == 0);
}

void RomTapeEncoder::copy(std::span<const std::uint8_t> payload, std::uint8_t countdown,
                          BlockKind kind, int copyNumber) {
    BlockSpan span;
    // Callers raise pairs_ after the second copy, so both copies carry the same index.
    span.file = pairs_;
    span.kind = kind;
    span.copy = copyNumber;
    span.first = pulses_.size();
    for (std::size_t i = 0; i < rom::kCountdownSize; ++i) {
        byte(static_cast<std::uint8_t>(countdown - i));
    }
    span.payload = pulses_.size();
    // Covers the payload only, not the countdown: 00 FF 89 12 gives 0x64, an empty payload 0.
    std::uint8_t checksum = 0;
    for (const std::uint8_t b : payload) {
        byte(b);
        checksum ^= b;
    }
    span.checksum = pulses_.size();
    byte(checksum);
    // End-of-data marker.
    pulse(rom::kLongUnits);
    pulse(rom::kShortUnits);
    span.end = pulses_.size();
    blocks_.push_back(span);
}

void RomTapeEncoder::addBlockPair(std::span<const std::uint8_t> payload, BlockKind kind,
                                  std::size_t leaderPulses) {
    leader(leaderPulses);
    copy(payload, rom::kFirstCountdown, kind, 1);
    leader(leaders_.repeat);
    copy(payload, rom::kRepeatCountdown, kind, 2);
    leader(leaders_.trailer);
    ++pairs_;
}

std::array<std::uint8_t, rom::kHeaderSize> RomTapeEncoder::headerPayload(
    const TapeProgram& program) {
    std::array<std::uint8_t, rom::kHeaderSize> header{};
    // Wraps to 16 bits: 0xFFFC plus 4 bytes gives 0x0000.
    const std::uint16_t end = static_cast<std::uint16_t>(program.start + program.data.size());
    header[0] = program.type;
    header[1] = static_cast<std::uint8_t>(program.start);
    header[2] = static_cast<std::uint8_t>(program.start >> 8);
    header[3] = static_cast<std::uint8_t>(end);
    header[4] = static_cast<std::uint8_t>(end >> 8);
    for (std::size_t i = 0; i < kNameSize; ++i) {
        header[rom::kHeaderNameOffset + i] = program.name[i];
    }
    for (std::size_t i = 0; i < rom::kHeaderExtraSize; ++i) {
        header[rom::kHeaderExtraOffset + i] = program.extra[i];
    }
    return header;
}

void RomTapeEncoder::addProgram(const TapeProgram& program) {
    const auto header = headerPayload(program);
    addBlockPair(header, BlockKind::Header, leaders_.header);
    leader(leaders_.data);
    copy(program.data, rom::kFirstCountdown, BlockKind::Data, 1);
    leader(leaders_.repeat);
    copy(program.data, rom::kRepeatCountdown, BlockKind::Data, 2);
    leader(leaders_.trailer);
    ++pairs_;
}

void RomTapeEncoder::addPause(double seconds) {
    // A pause above 0xFFFFFF cycles, about 17 seconds, does not fit one entry; appendPulse splits
    // it.
    appendPulse(pulses_, static_cast<std::uint64_t>(std::llround(seconds * tap::kPalClock)));
}

void RomTapeEncoder::addPulses(std::span<const std::uint32_t> cycles) {
    for (const std::uint32_t c : cycles) {
        appendPulse(pulses_, c);
    }
}

}  // namespace c64::tape64

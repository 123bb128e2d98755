// SPDX-License-Identifier: GPL-2.0-or-later
#include "turbo_tape_encoder.h"

#include "petscii.h"
#include "tap_image.h"

#include <cmath>

namespace c64::tape64 {

// Writes eight pulses, one per bit with the top bit first, so $02 becomes six short, one long, one
// short. The index arithmetic in addProgram relies on these eight pulses per byte.
void TurboTapeEncoder::byte(std::uint8_t value) {
    for (int i = 7; i >= 0; --i) {
        bit(((value >> i) & 1) != 0);
    }
}

// Appends 8 * (pilot + countdownStart + bytes.size()) + trailerBits pulses. Checksums are the
// caller's job: they must already be in `bytes`.
void TurboTapeEncoder::addBlock(std::span<const std::uint8_t> bytes, std::size_t pilot) {
    for (std::size_t i = 0; i < pilot; ++i) {
        byte(turbo::kPilotByte);
    }
    for (std::uint8_t c = o_.countdownStart; c >= 1; --c) {
        byte(c);
    }
    for (const std::uint8_t b : bytes) {
        byte(b);
    }
    // Counted in bits, not bytes: a number that is not a multiple of 8 shifts the bit offset of a
    // block that follows without a pause.
    for (std::size_t i = 0; i < o_.trailerBits; ++i) {
        bit(false);
    }
}

std::vector<std::uint8_t> TurboTapeEncoder::headerBytes(const TapeProgram& program) const {
    const std::size_t size =
        o_.header == TurboHeaderForm::Short ? turbo::kHeaderFieldsSize : turbo::kHeaderSize;
    // The rest of a long header holds blanks, as a name does.
    std::vector<std::uint8_t> h(size, kPetsciiBlank);
    // Wraps at 16 bits: 256 bytes at $FF00 end at $0000.
    const std::uint16_t end = static_cast<std::uint16_t>(program.start + program.data.size());
    h[0] = o_.headerId != 0                           ? o_.headerId
           : program.type == rom::kRelocatableProgram ? turbo::kBasicId
                                                      : turbo::kAbsoluteId;
    h[turbo::kStartOffset] = static_cast<std::uint8_t>(program.start);
    h[turbo::kStartOffset + 1] = static_cast<std::uint8_t>(program.start >> 8);
    h[turbo::kEndOffset] = static_cast<std::uint8_t>(end);
    h[turbo::kEndOffset + 1] = static_cast<std::uint8_t>(end >> 8);
    h[turbo::kTimingOffset] = o_.timingByte;
    for (std::size_t i = 0; i < kNameSize; ++i) {
        h[turbo::kNameOffset + i] = program.name[i];
    }
    // The sum covers the ID as well, unlike the data block's sum in addProgram.
    if (o_.header == TurboHeaderForm::WithChecksum) {
        std::uint8_t sum = 0;
        for (const std::uint8_t b : h) {
            sum ^= b;
        }
        h.push_back(sum);
    }
    return h;
}

void TurboTapeEncoder::addProgram(const TapeProgram& program) {
    TurboFileSpan span;
    span.headerPilot = pulses_.size();
    addBlock(headerBytes(program), o_.headerPilot);
    if (o_.gapSeconds > 0) {
        addPause(o_.gapSeconds);
    }
    // Taken after the gap, so the pause lies before the data block's first pulse.
    span.dataPilot = pulses_.size();
    std::vector<std::uint8_t> data;
    data.reserve(program.data.size() + 2);
    data.push_back(turbo::kDataId);
    // Only program bytes enter the sum; the ID pushed above stays out.
    std::uint8_t sum = 0;
    for (const std::uint8_t b : program.data) {
        data.push_back(b);
        sum ^= b;
    }
    data.push_back(sum);
    const std::size_t countdown = o_.countdownStart;
    // Must mirror the layout addBlock writes; the 1 is the ID. With 20 pilot bytes and a countdown
    // from 9, the program starts 8 * 30 = 240 pulses after dataPilot.
    span.dataBytes = span.dataPilot + 8 * (o_.dataPilot + countdown + 1);
    span.checksum = span.dataBytes + 8 * program.data.size();
    addBlock(data, o_.dataPilot);
    span.end = pulses_.size();
    files_.push_back(span);
}

void TurboTapeEncoder::addPause(double seconds) {
    appendPulse(pulses_, static_cast<std::uint64_t>(std::llround(seconds * tap::kPalClock)));
}

// Turbo files collect in their own encoder and are appended once the loop ends, behind the ROM
// program. A pause precedes each of them, the first included.
Pulses mixedTape(const std::vector<TapeProgram>& programs, const LeaderLengths& leaders,
                 const TurboOptions& turbo, double pause) {
    RomTapeEncoder rom(leaders);
    TurboTapeEncoder fast(turbo);
    for (std::size_t i = 0; i < programs.size(); ++i) {
        if (i == 0) {
            rom.addProgram(programs[i]);
            continue;
        }
        fast.addPause(pause);
        fast.addProgram(programs[i]);
    }
    rom.addPulses(fast.pulses());
    return rom.pulses();
}

}  // namespace c64::tape64

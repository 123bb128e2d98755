// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target for tape64's input readers: any bytes go through the TAP
// parser or the WAV reader, as the file's signature says, and the pulses
// either gives go through the ROM and Turbo Tape decoders. A crash, a
// sanitizer report or a broken invariant (trap) is a finding.
#include "tap_pulses.h"
#include "tape_analysis.h"
#include "wav_pulses.h"
#include "wav_reader.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace c64::tape64;

// Pulses reach the decoder as the front ends' defaults give them; a version 0
// zero byte is the default 100 ms.
void decode(const Pulses& pulses) {
    const MixedAnalysis analysis = analyseMixedTape(pulses);
    if (analysis.rom.totalCycles != totalCycles(pulses)) {
        __builtin_trap();
    }
    // Turbo Tape blocks lie in the tape, in order, without overlapping.
    std::size_t end = 0;
    for (const auto& [first, last] : analysis.turbo.ranges) {
        if (first < end || last < first || last > pulses.size()) {
            __builtin_trap();
        }
        end = last;
    }
    for (const TurboFile& f : analysis.turbo.files) {
        if (f.data.size() > 0x10000 || f.endPulse > pulses.size()) {
            __builtin_trap();
        }
    }
}

void tapInput(const std::uint8_t* data, std::size_t size) {
    const TapReadResult tap = parseTap(std::vector<std::uint8_t>(data, data + size));
    if (!tap.image) {
        return;
    }
    const std::uint64_t zero = zeroByteCycles(100);
    std::vector<std::string> warnings;
    // The count that guards a conversion must match the conversion.
    if (toVersion1Data(*tap.image, zero, warnings).size() != version1Length(*tap.image, zero)) {
        __builtin_trap();
    }
    decode(pulsesOf(*tap.image, zero));
}

void wavInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const WavHeaderResult header = readWavHeader(in, size);
    if (!header.format) {
        return;
    }
    if (header.format->dataOffset + header.format->dataBytes > size) {
        __builtin_trap();
    }
    EdgeOptions edges;
    edges.sampleRate = header.format->sampleRate;
    edges.invert = (size & 1) != 0;  // both edge directions, chosen by the length
    WavSampleReader reader(in, *header.format);
    const RecordingPulses recording = readRecordingPulses(reader, edges);
    if (recording.readFailed) {
        __builtin_trap();  // the header promised only bytes that are there
    }
    if (version1Data(recording.pulses).size() != version1Length(recording.pulses)) {
        __builtin_trap();
    }
    decode(recording.pulses);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (hasTapSignature(bytes)) {
        tapInput(data, size);
    } else {
        wavInput(data, size);
    }
    return 0;
}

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
#include <optional>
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
    const TapHeaderResult tap = parseTapHeader(std::span<const std::uint8_t>(data, size), size);
    if (!tap.header) {
        return;
    }
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const std::uint64_t zero = zeroByteCycles(100);
    const std::optional<TapDataCount> count = countTapData(in, *tap.header, zero);
    if (!count) {
        __builtin_trap();  // the header promised only bytes that are there
    }
    // The count that guards a conversion must match the conversion.
    std::uint64_t converted = 0;
    const TapCopy copy = copyAsVersion1(in, *tap.header, zero, count->version1Length,
                                        [&converted](std::span<const std::uint8_t> piece) {
                                            converted += piece.size();
                                            return true;
                                        });
    if (copy != TapCopy::Copied || converted != count->version1Length) {
        __builtin_trap();
    }
    const std::optional<TapPulseRead> read = readTapPulses(in, *tap.header, zero);
    if (!read) {
        __builtin_trap();
    }
    std::uint64_t cycles = 0;
    for (std::size_t i = 0; i < read->pulses.size(); ++i) {
        cycles += read->pulses[i];
    }
    if (analyseTape(read->pulses).totalCycles != cycles) {
        __builtin_trap();
    }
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

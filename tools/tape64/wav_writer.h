// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tap_pulses.h"

#include <cstdint>
#include <vector>

// Rendering pulses as a WAV recording, the way a datasette signal would be
// sampled: each pulse starts with a falling edge and is low for its first half
// and high for its second; a long pulse (a pause) is a short dip followed by
// silence. Used by the sample generator, the tests and the benchmark.
namespace c64::tape64 {

// How a recording is made.
struct WavRenderOptions {
    std::uint32_t sampleRate = 44100;
    int bitsPerSample = 16;   // 8, 16, 24 or 32
    int channels = 1;         // channel 0 holds the signal, the others its inverse
    bool extensible = false;  // WAVE_FORMAT_EXTENSIBLE instead of plain PCM
    bool inverted = false;    // the whole signal upside down
    double speed = 1.0;       // the tape runs this much fast: lengths divided by it
    double amplitude = 0.7;   // of full scale
    double noise = 0.0;       // added random noise, peak, in 8-bit amplitude steps
    double smoothing = 0.0;   // 0 for sharp edges, up to 0.9 for a rounded signal
    double leadSeconds = 0.25;
    double trailSeconds = 0.25;
    std::uint32_t seed = 1;  // of the noise
};

// The whole WAV file for `pulses`.
std::vector<std::uint8_t> renderWav(const Pulses& pulses, const WavRenderOptions& options);

// A WAV file with the given 16-bit-scale samples for channel 0 (for tests of
// the reader): the header as the options say, then the samples.
std::vector<std::uint8_t> wavFile(const std::vector<std::int32_t>& samples,
                                  const WavRenderOptions& options);

}  // namespace c64::tape64

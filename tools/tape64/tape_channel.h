// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tap_pulses.h"

#include <cstdint>
#include <vector>

// A model of the way a tape reaches a WAV file: the magnetisation (a square
// wave of the pulses, with the tape's speed drift, edge jitter and drop-outs)
// read through a head that is a resonant low-pass, an AC-coupled line with
// clicks on it, mains hum, the sound card's anti-alias filter and converter
// (white noise over the whole band, level, clipping, 8 or 16 bits). The generator, the
// tests and the benchmark make their recordings with it.
namespace c64::tape64 {

// Everything that shapes a recording. The defaults give a plain recording of
// a good tape: a head with a 6 kHz corner, 20 Hz coupling, the sound card's
// own gentle filter, -6 dBFS, no noise.
struct ChannelOptions {
    std::uint32_t sampleRate = 44100;
    int bitsPerSample = 16;  // 8 or 16
    bool inverted = false;   // the whole signal upside down
    double peakDbfs = -6.0;  // level of the signal's peak; above 0 it clips
    // White noise over the whole band, relative to the signal's power; 0 or
    // less for none.
    double snrDb = 0.0;
    // Head and playback amplifier: a second-order low-pass (0 for none).
    double headHz = 6000.0;
    double headQ = 0.7071;
    double couplingHz = 20.0;  // AC coupling, a first-order high-pass (0 for none)
    // The sound card's anti-alias filter: a gentle fourth-order one at 0.45
    // of the rate, or a steep eighth-order one with 1 dB ripple that rings.
    bool steepAntiAlias = false;
    // Speed: constant factor, and wow and flutter as peak parts of it.
    double speed = 1.0;
    double wowDepth = 0.0;
    double wowHz = 0.5;
    double flutterDepth = 0.0;
    double flutterHz = 10.0;
    double duty = 0.5;              // part of each pulse spent low (its first part)
    double jitterMicroseconds = 0;  // RMS shift of each edge
    // Drop-outs: stretches of tape where the level falls to `dropoutDepth`,
    // 5 to 30 ms long with soft ends, spread over the recording.
    int dropouts = 0;
    double dropoutDepth = 0.2;
    // Clicks: short spikes of either sign, up to twice the signal's peak.
    int clicks = 0;
    // Mains hum at the sound card's input (a ground loop): a sine of
    // `humHz` with a third of it at its third harmonic, its peak as a part of
    // the signal's peak; 0 for none.
    double hum = 0.0;
    double humHz = 50.0;
    double leadSeconds = 0.5;
    double trailSeconds = 0.5;
    std::uint32_t seed = 1;
};

// The samples of channel 0 on the 16-bit scale (8-bit recordings are
// quantised to multiples of 256).
std::vector<std::int32_t> channelSamples(const Pulses& pulses, const ChannelOptions& options);

// The whole WAV file (mono).
std::vector<std::uint8_t> channelWav(const Pulses& pulses, const ChannelOptions& options);

// One pulse as the recording holds it: the time between the edges that
// start it and the next one, as the tape ran past the head (speed, wow,
// flutter, jitter), before head, coupling, noise and sound card.
struct RecordedPulse {
    double cycles;  // in recording time, at the PAL clock
    // The length the tape was written with (a long pulse of several
    // entries as one); 0 for the silence before the first edge and the
    // stretch after the last.
    std::uint64_t written;
};

// The true pulses of the recording channelSamples makes with the same
// options: the silence before the first edge, one per pulse written (a long
// pulse of several entries counts once), then the stretch after the last
// edge to the end of the recording.
std::vector<RecordedPulse> recordedPulses(const Pulses& pulses, const ChannelOptions& options);

// The same as TAP pulses (cycles rounded, long pulses split into entries).
Pulses recordedTapPulses(const std::vector<RecordedPulse>& recorded);

}  // namespace c64::tape64

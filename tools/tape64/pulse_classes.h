// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tap_pulses.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The pulse histogram of a tape and the short, medium and long pulse classes
// of the standard ROM format taken from it.
namespace c64::tape64 {

// How many pulses of each length a tape holds, in TAP units of 8 cycles.
struct Histogram {
    std::array<std::uint64_t, 256> units{};  // index 0 stays empty
    std::uint64_t longer = 0;                // more than 255 units
    std::uint64_t total = 0;
};

Histogram pulseHistogram(const Pulses& pulses);
Histogram pulseHistogram(const CompactPulses& pulses);

// Stretches of pulses as [first, end) indices, in tape order.
using PulseRanges = std::vector<std::pair<std::size_t, std::size_t>>;

// The histogram of the pulses outside `left out` (another format's blocks).
Histogram pulseHistogram(const Pulses& pulses, const PulseRanges& leftOut);
Histogram pulseHistogram(const CompactPulses& pulses, const PulseRanges& leftOut);

// The three pulse classes as ranges of TAP units (inclusive).
struct PulseClasses {
    std::uint32_t shortMin = 0x24;
    std::uint32_t shortMax = 0x36;
    std::uint32_t mediumMax = 0x49;
    std::uint32_t longMax = 0x64;
    bool fromHistogram = false;
    // The peaks found (units, with tenths), when taken from the histogram.
    double shortPeak = 0;
    double mediumPeak = 0;
    double longPeak = 0;
};

// The common fixed split: short 0x24-0x36, medium 0x37-0x49, long 0x4A-0x64.
PulseClasses fixedClasses();

// Boundaries halfway between the three peaks of the histogram, so recordings
// that run fast or slow decode; the fixed split when the histogram shows no
// three clear peaks in the proportions of the format (short : medium : long
// about 1 : 1.38 : 1.79; a turbo format's peaks beside the short one do not
// fit them).
PulseClasses classesFromHistogram(const Histogram& histogram);

// Every triple of clear peaks in the format's proportions, the one with the
// most pulses first; classesFromHistogram gives the first. Where another
// format's peaks make a second one, the caller may try which reads.
std::vector<PulseClasses> classCandidates(const Histogram& histogram);

}  // namespace c64::tape64

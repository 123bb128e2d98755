// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tap_pulses.h"
#include "tape_channel.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// How faithful a conversion is: the pulses it wrote against the ones the
// recording holds (tape_channel's recordedPulses), lined up by sequence
// alignment over the pulse lengths. A missed or an invented edge (two pulses
// merged into one, one split into two) counts once and does not shift the
// pulses after it out of line.
namespace c64::tape64::testing {

// Per pulse of the truth: the converted pulse that stands for it, or
// kUnmatched when it was merged with a neighbour or left out, and how many
// edges the conversion missed or invented there.
struct PulseAlignment {
    static constexpr std::size_t kUnmatched = static_cast<std::size_t>(-1);
    std::vector<std::size_t> match;
    std::vector<std::uint8_t> missed;
    std::vector<std::uint8_t> invented;
};

// Aligns two lists of pulse lengths in cycles (the truth and a conversion,
// each a long pulse as one entry). The alignment follows the two time lines
// in a band around the place where their edges meet in time, so it takes
// time and memory in proportion to the pulses.
PulseAlignment alignPulses(std::span<const double> truth, std::span<const double> converted);

// Pulses as lengths, the entries of a long pulse joined.
std::vector<double> pulseLengths(const Pulses& pulses);
std::vector<double> pulseLengths(const std::vector<RecordedPulse>& recorded);

// The figures of one class of pulses (those written with one length).
struct ClassFigures {
    std::uint64_t written = 0;  // cycles
    std::size_t count = 0;      // matched pulses within 64 cycles of their TAP value
    // Converted minus the truth's TAP value (8 x its rounded units), in
    // cycles: the bias a conversion adds beyond the TAP's own rounding.
    double meanError = 0;
};

// The fidelity of the pulses of the truth that `counted` selects.
struct Fidelity {
    std::size_t pulses = 0;
    double withinOne = 0;  // share of them within 1 TAP unit of the truth's TAP value
    double withinTwo = 0;
    double p99 = 0;  // of the absolute error against the truth in cycles, matched ones
    double missedPer10k = 0;
    double inventedPer10k = 0;
    std::vector<ClassFigures> classes;  // by written length, classes of at least 1 %
};

// Aligns a conversion (TAP pulses in cycles) with the truth and measures the
// pulses whose written length `counted` accepts (long pulses never count).
Fidelity measureFidelity(const std::vector<RecordedPulse>& truth, const Pulses& converted,
                         const std::function<bool(std::uint64_t written)>& counted);

}  // namespace c64::tape64::testing

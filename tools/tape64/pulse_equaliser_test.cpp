// SPDX-License-Identifier: GPL-2.0-or-later
#include "pulse_equaliser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace c64::tape64 {
namespace {

// Pulses of the ROM format's shape: a leader of short pulses, then bytes of
// random bits (a long-medium marker, then short-medium for 0, medium-short
// for 1), as class indices 0 short, 1 medium, 2 long.
std::vector<int> romShapedClasses() {
    std::mt19937 random(5);
    std::vector<int> classes(3000, 0);
    for (int byte = 0; byte < 3000; ++byte) {
        classes.push_back(2);
        classes.push_back(1);
        for (int bit = 0; bit < 9; ++bit) {
            const bool one = (random() & 1) != 0;
            classes.push_back(one ? 1 : 0);
            classes.push_back(one ? 0 : 1);
        }
    }
    return classes;
}

constexpr double kLength[3] = {384, 528, 688};

// Pulses whose edges lie at `edges` (cycles), rounded.
Pulses pulsesBetween(const std::vector<double>& edges) {
    Pulses pulses;
    for (std::size_t i = 1; i < edges.size(); ++i) {
        pulses.push_back(static_cast<std::uint32_t>(std::llround(edges[i] - edges[i - 1])));
    }
    return pulses;
}

TEST(PulseEqualiser, EdgesMovedByThePulsesBeforeThemGoBack) {
    // Each edge late or early by the classes of the two pulses before it,
    // as a ringing head moves it (up to 14 cycles: a short pulse after a
    // medium one comes out 20 cycles long).
    const double shift[3][3] = {{0, 9, 6}, {-11, -6, -8}, {3, 1, 2}};
    const std::vector<int> classes = romShapedClasses();
    std::vector<double> truth = {0}, measured = {0};
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const double end = truth.back() + kLength[classes[i]];
        truth.push_back(end);
        measured.push_back(end + (i > 0 ? shift[classes[i]][classes[i - 1]] : 0));
    }
    const Pulses expected = pulsesBetween(truth);
    Pulses pulses = pulsesBetween(measured);
    ASSERT_NE(expected, pulses);
    equalisePulses(pulses);
    ASSERT_EQ(expected.size(), pulses.size());
    std::size_t off = 0;
    for (std::size_t i = 2; i < pulses.size(); ++i) {
        off += std::abs(static_cast<double>(pulses[i]) - expected[i]) > 1 ? 1 : 0;
    }
    EXPECT_EQ(0u, off);
}

TEST(PulseEqualiser, JitterWithoutRingingIsLeftAlone) {
    // Every edge off by its own random amount (10 cycles on average): the
    // spread within a class does not follow the pulses before it.
    const std::vector<int> classes = romShapedClasses();
    std::mt19937 random(9);
    std::normal_distribution<double> jitter(0, 10);
    std::vector<double> edges = {0};
    double at = 0;
    for (const int c : classes) {
        at += kLength[c];
        edges.push_back(at + jitter(random));
    }
    const Pulses measured = pulsesBetween(edges);
    Pulses pulses = measured;
    equalisePulses(pulses);
    EXPECT_EQ(measured, pulses);
}

}  // namespace
}  // namespace c64::tape64

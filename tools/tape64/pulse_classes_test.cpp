// SPDX-License-Identifier: GPL-2.0-or-later
#include "pulse_classes.h"

#include "tape_files.h"
#include "turbo_tape_encoder.h"

#include <gtest/gtest.h>

namespace c64::tape64 {
namespace {

// Checks how pulses are counted into TAP units and how the class boundaries follow from those
// counts. Pulse sequences, handmade or encoded, become a histogram, from which the classes are
// taken. The results are compared with nominal peaks, the fixed split or a tape holding ROM pulses
// alone. The constant is a nominal short pulse in cycles: 48 units of 8, so 384.
constexpr std::uint32_t S = 0x30 * 8;

TEST(PulseClasses, HistogramCountsUnitsAndLongerPulses) {
    // The 3-cycle pulse is under half a unit but counts as unit 1, as index 0 stays empty. 2043
    // cycles are 255.375 units and round to 255; 2044 are 255.5, round to 256 and land in longer.
    const Histogram h = pulseHistogram({3, 384, 388, 2043, 2044, 0xFFFFFF});
    EXPECT_EQ(6u, h.total);
    EXPECT_EQ(1u, h.units[1]);
    EXPECT_EQ(1u, h.units[0x30]);
    EXPECT_EQ(1u, h.units[0x31]);  // 48.5 rounds up
    EXPECT_EQ(1u, h.units[0xFF]);
    EXPECT_EQ(2u, h.longer);
}

TEST(PulseClasses, PeaksAndBoundariesComeFromTheHistogram) {
    const Pulses tape = testing::encodeTape({testing::testProgram("A", 0x1000, 300, 1)}).pulses();
    const PulseClasses c = classesFromHistogram(pulseHistogram(tape));
    EXPECT_TRUE(c.fromHistogram);
    EXPECT_NEAR(0x30, c.shortPeak, 0.01);
    EXPECT_NEAR(0x42, c.mediumPeak, 0.01);
    EXPECT_NEAR(0x56, c.longPeak, 0.01);
    EXPECT_EQ(0x24u, c.shortMin);  // three quarters of the short peak
    EXPECT_EQ(0x39u, c.shortMax);  // halfway between the peaks
    EXPECT_EQ(0x4Cu, c.mediumMax);
    EXPECT_EQ(0x65u, c.longMax);  // the long peak and 17 per cent, rounded up

    // Only a leader: no three peaks, so the fixed split.
    const PulseClasses leader = classesFromHistogram(pulseHistogram(Pulses(5000, S)));
    EXPECT_FALSE(leader.fromHistogram);
    EXPECT_EQ(0x24u, leader.shortMin);
    EXPECT_EQ(0x36u, leader.shortMax);
    EXPECT_EQ(0x49u, leader.mediumMax);
    EXPECT_EQ(0x64u, leader.longMax);
}

TEST(PulseClasses, TurboTapePulsesDoNotMoveTheRomClasses) {
    // A ROM loader and three Turbo Tape files, as on most real tapes: the
    // turbo pulses far outnumber the ROM ones.
    const std::vector<TapeProgram> programs = {
        testing::testProgram("LOADER", 0x0801, 200, 1), testing::testProgram("A", 0x0801, 9000, 2),
        testing::testProgram("B", 0x2000, 12000, 3), testing::testProgram("C", 0x4000, 8000, 4)};
    const Pulses rom = testing::encodeTape({programs[0]}).pulses();
    const Pulses mixed = mixedTape(programs, {1500, 500, 79, 78}, {}, 1.0);
    const PulseClasses alone = classesFromHistogram(pulseHistogram(rom));
    // The second histogram leaves out everything from index rom.size() on, which relies on the ROM
    // loader coming first on the mixed tape.
    for (const PulseClasses& c :
         {classesFromHistogram(pulseHistogram(mixed)),
          classesFromHistogram(pulseHistogram(mixed, {{rom.size(), mixed.size()}}))}) {
        EXPECT_TRUE(c.fromHistogram);
        EXPECT_NEAR(alone.shortPeak, c.shortPeak, 0.01);
        EXPECT_NEAR(alone.mediumPeak, c.mediumPeak, 0.01);
        EXPECT_NEAR(alone.longPeak, c.longPeak, 0.01);
        EXPECT_EQ(alone.shortMax, c.shortMax);
        EXPECT_EQ(alone.mediumMax, c.mediumMax);
    }
}

TEST(PulseClasses, HistogramWithoutRanges) {
    const Pulses p = {8, 16, 24, 32, 40, 48, 56};
    // The ends are exclusive: units 2 and 3, then 5, then 7 drop out, leaving 1, 4 and 6. The last
    // range ends at 9, past the seven pulses, and must be harmless.
    const Histogram h = pulseHistogram(p, {{1, 3}, {4, 5}, {6, 9}});
    EXPECT_EQ(3u, h.total);
    EXPECT_EQ(1u, h.units[1]);
    EXPECT_EQ(0u, h.units[2]);
    EXPECT_EQ(1u, h.units[4]);
    EXPECT_EQ(1u, h.units[6]);
    EXPECT_EQ(0u, h.units[7]);
}

}  // namespace
}  // namespace c64::tape64

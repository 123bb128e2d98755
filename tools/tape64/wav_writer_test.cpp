// SPDX-License-Identifier: GPL-2.0-or-later
#include "wav_writer.h"

#include "wav_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace c64::tape64 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One sample per 8 cycles, so pulse lengths map to whole samples.
constexpr std::uint32_t kUnitRate = 985248 / 8;

std::vector<std::int32_t> samplesOf(const Bytes& file) {
    std::istringstream in(std::string(file.begin(), file.end()));
    const WavHeaderResult h = readWavHeader(in, file.size());
    EXPECT_TRUE(h.format) << h.error;
    std::vector<std::int32_t> all(h.format ? h.format->frames() : 0);
    if (h.format) {
        WavSampleReader reader(in, *h.format);
        EXPECT_EQ(all.size(), reader.read(all));
    }
    return all;
}

WavRenderOptions sharp() {
    WavRenderOptions o;
    o.sampleRate = kUnitRate;
    o.amplitude = 1.0;
    o.leadSeconds = 0;
    o.trailSeconds = 0;
    return o;
}

TEST(WavWriter, HeaderIsPlainPcm) {
    WavRenderOptions o;
    o.sampleRate = 44100;
    const Bytes file = wavFile({1, -1}, o);
    const Bytes expected = {'R',  'I',  'F', 'F', 40,   0,    0,    0, 'W', 'A', 'V',  'E',
                            'f',  'm',  't', ' ', 16,   0,    0,    0, 1,   0,   1,    0,
                            0x44, 0xAC, 0,   0,   0x88, 0x58, 0x01, 0, 2,   0,   16,   0,
                            'd',  'a',  't', 'a', 4,    0,    0,    0, 1,   0,   0xFF, 0xFF};
    EXPECT_EQ(expected, file);
}

TEST(WavWriter, PulseIsLowThenHighAndAPauseIsSilence) {
    // 10 units: 5 samples low, 5 high; then a pause of 400 units: a dip of
    // 24 samples (half a nominal short pulse) and silence; at the end one more
    // dip, the falling edge that ends the last pulse.
    const std::vector<std::int32_t> s = samplesOf(renderWav({80, 3200}, sharp()));
    ASSERT_EQ(434u, s.size());
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(-32767, s[i]) << i;
        EXPECT_EQ(32767, s[5 + i]) << i;
    }
    for (std::size_t i = 10; i < 434; ++i) {
        EXPECT_EQ((i < 34 || i >= 410) ? -32767 : 0, s[i]) << i;
    }
}

TEST(WavWriter, EdgesBetweenSamplesGiveValuesInBetween) {
    // 5 units: the edge to high falls in the middle of sample 2.
    const std::vector<std::int32_t> s = samplesOf(renderWav({40}, sharp()));
    ASSERT_EQ(29u, s.size());
    EXPECT_EQ((std::vector<std::int32_t>{-32767, -32767, 0, 32767, 32767, -32767}),
              std::vector<std::int32_t>(s.begin(), s.begin() + 6));
}

TEST(WavWriter, InversionSpeedAndLeadChangeTheSignal) {
    WavRenderOptions o = sharp();
    o.inverted = true;
    o.speed = 2.0;  // twice as fast: half the samples
    o.leadSeconds = 4.0 / kUnitRate;
    const std::vector<std::int32_t> s = samplesOf(renderWav({160}, o));
    std::vector<std::int32_t> expected = {0,     0,     0,      0,      32767,  32767,  32767,
                                          32767, 32767, -32767, -32767, -32767, -32767, -32767};
    expected.insert(expected.end(), 12, 32767);  // the final dip, upside down
    EXPECT_EQ(expected, s);
}

TEST(WavWriter, NoiseStaysWithinItsPeak) {
    WavRenderOptions o = sharp();
    o.amplitude = 0.5;
    o.noise = 4;  // 4 steps of 256
    const std::vector<std::int32_t> s = samplesOf(renderWav(Pulses(50, 160), o));
    bool changed = false;
    ASSERT_GE(s.size(), 1000u);
    for (std::size_t i = 0; i < 1000; ++i) {
        const double clean = (i % 20) < 10 ? -16383.5 : 16383.5;
        EXPECT_LE(std::abs(s[i] - clean), 4 * 256 + 1) << i;
        changed |= std::abs(s[i] - clean) > 1;
    }
    EXPECT_TRUE(changed);
}

}  // namespace
}  // namespace c64::tape64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "wav_pulses.h"

#include "tape_channel.h"
#include "wav_reader.h"
#include "wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

// One sample per 8 cycles: a pulse of N samples is N TAP units.
constexpr std::uint32_t kUnitRate = 985248 / 8;

Pulses detect(const std::vector<std::int32_t>& samples, EdgeOptions options) {
    PulseDetector detector(options);
    // Fed in two parts, so state carries across calls.
    const std::size_t half = samples.size() / 2;
    detector.feed(samples.data(), half);
    detector.feed(samples.data() + half, samples.size() - half);
    detector.finish();
    return detector.takePulses();
}

// A square wave: one low and one high sample that set the levels, then for
// each length that many samples low and as many high, then low again (the
// last falling edge).
std::vector<std::int32_t> square(const std::vector<int>& halves, std::int32_t low,
                                 std::int32_t high) {
    std::vector<std::int32_t> s = {low, high};
    for (const int h : halves) {
        s.insert(s.end(), static_cast<std::size_t>(h), low);
        s.insert(s.end(), static_cast<std::size_t>(h), high);
    }
    s.push_back(low);
    return s;
}

// Edge placement on sharp square waves: without the low-pass filter.
EdgeOptions unitOptions() {
    EdgeOptions o;
    o.sampleRate = kUnitRate;
    o.lowPassHz = 0;
    return o;
}

TEST(WavPulses, MeasuresBetweenFallingEdges) {
    EXPECT_EQ((Pulses{48 * 8, 66 * 8, 86 * 8}),
              detect(square({24, 33, 43}, -8000, 8000), unitOptions()));
}

TEST(WavPulses, InvertMeasuresBetweenRisingEdges) {
    // Upside down, the wave read between falling edges gives the second half
    // of one pulse and the first half of the next; inverted, the pulses.
    const std::vector<std::int32_t> s = square({24, 33, 43, 24}, 8000, -8000);
    EdgeOptions o = unitOptions();
    const Pulses wrong = detect(s, o);
    ASSERT_GE(wrong.size(), 3u);
    EXPECT_EQ((Pulses{57 * 8, 76 * 8, 67 * 8}), Pulses(wrong.end() - 3, wrong.end()));
    o.invert = true;
    EXPECT_EQ((Pulses{48 * 8, 66 * 8, 86 * 8, 48 * 8}), detect(s, o));
}

TEST(WavPulses, RipplesThatTurnBeforeTheMidpointAreNoEdge) {
    // A dip in a high half that reaches past the midpoint is an edge; one
    // that turns back before it is none, though it is more than a third of
    // the swing. -t: raises the smallest swing that counts, in 8-bit steps.
    auto wave = [](std::int32_t dip) {
        std::vector<std::int32_t> s = square({24, 24}, -8000, 8000);
        s[2 + 24 + 10] = 8000 - dip;
        return s;
    };
    EXPECT_EQ(3u, detect(wave(40 * 256), unitOptions()).size());
    EXPECT_EQ(2u, detect(wave(25 * 256), unitOptions()).size());
    EdgeOptions wide = unitOptions();
    wide.hysteresis = 41;
    EXPECT_EQ(2u, detect(wave(40 * 256), wide).size());
    wide.hysteresis = 39;
    EXPECT_EQ(3u, detect(wave(40 * 256), wide).size());
}

TEST(WavPulses, LeadingSilenceIsOneLongPulse) {
    std::vector<std::int32_t> s(1000, 0);
    const std::vector<std::int32_t> body = square({24, 24, 24}, -8000, 8000);
    s.insert(s.end(), body.begin() + 2, body.end());
    const Pulses p = detect(s, unitOptions());
    ASSERT_EQ(4u, p.size());
    EXPECT_NEAR(1000 * 8, p[0], 8);
    // Without a trough before it, the first edge is taken at the swing itself.
    EXPECT_NEAR(48 * 8, p[1], 4);
    EXPECT_EQ(48u * 8, p[2]);
    EXPECT_EQ(48u * 8, p[3]);
}

TEST(WavPulses, ShortStretchesAtTheEndsAreDroppedAndSpeedScales) {
    // 1.5 samples before the first edge and 20.5 after the last: cut-off
    // pulses, not pauses.
    std::vector<std::int32_t> s = square({24, 24}, -8000, 8000);
    s.insert(s.end(), 20, -8000);
    EXPECT_EQ((Pulses{48 * 8, 48 * 8}), detect(s, unitOptions()));
    EdgeOptions fast = unitOptions();
    fast.speed = 1.25;
    EXPECT_EQ((Pulses{60 * 8, 60 * 8}), detect(s, fast));
}

TEST(WavPulses, EdgeTimesAreInterpolatedBetweenSamples) {
    // The second falling edge goes through 4000 on its way down and passes
    // the middle (0) a third of the way to the next sample: edges at 1.5,
    // 50.33 and 97.5 samples.
    std::vector<std::int32_t> s = square({24, 24}, -8000, 8000);
    s[2 + 48] = 4000;
    EXPECT_EQ((Pulses{391, 377}), detect(s, unitOptions()));
}

struct RenderCase {
    const char* name;
    std::uint32_t rate;
    int bits;
    bool inverted;
    double speed;
    double noise;
    double smoothing;
};

void PrintTo(const RenderCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderRoundTripTest : public ::testing::TestWithParam<RenderCase> {};

// Pulses rendered as a recording and measured again come back within a
// fraction of a sample, whatever rate, depth, polarity, speed and noise.
TEST_P(RenderRoundTripTest, PulsesComeBackWithinASample) {
    const RenderCase& c = GetParam();
    Pulses original;
    for (int i = 0; i < 600; ++i) {
        original.push_back((i % 3 == 0 ? 0x30 : i % 3 == 1 ? 0x42 : 0x56) * 8);
    }
    WavRenderOptions o;
    o.sampleRate = c.rate;
    o.bitsPerSample = c.bits;
    o.inverted = c.inverted;
    o.speed = c.speed;
    o.noise = c.noise;
    o.smoothing = c.smoothing;
    const std::vector<std::uint8_t> file = renderWav(original, o);
    std::istringstream in(std::string(file.begin(), file.end()));
    const WavHeaderResult h = readWavHeader(in, file.size());
    ASSERT_TRUE(h.format) << h.error;
    WavSampleReader reader(in, *h.format);
    EdgeOptions e;
    e.sampleRate = c.rate;
    e.invert = c.inverted;
    e.speed = c.speed;
    const RecordingPulses got = readRecordingPulses(reader, e);
    const double cyclesPerSample = 985248.0 / c.rate * c.speed;
    // Leading and trailing silence are one long pulse each. The first pulse
    // follows silence, so its start is less exact.
    ASSERT_EQ(original.size() + 2, got.pulses.size());
    EXPECT_NEAR(original[0], got.pulses[1], cyclesPerSample);
    const double tolerance = cyclesPerSample * (c.noise > 0 || c.smoothing > 0 ? 1.0 : 0.25);
    for (std::size_t i = 1; i < original.size(); ++i) {
        ASSERT_NEAR(original[i], got.pulses[i + 1], tolerance) << "pulse " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    WavPulses, RenderRoundTripTest,
    ::testing::Values(RenderCase{"Rate44100Bits16", 44100, 16, false, 1.0, 0, 0},
                      RenderCase{"Rate22050Bits8", 22050, 8, false, 1.0, 0, 0},
                      RenderCase{"Rate48000Bits8Inverted", 48000, 8, true, 1.0, 0, 0},
                      RenderCase{"Rate44100Fast", 44100, 16, false, 1.04, 0, 0},
                      RenderCase{"Rate22050Slow", 22050, 16, true, 0.96, 0, 0},
                      RenderCase{"Rate48000Noise", 48000, 16, false, 1.0, 4, 0},
                      RenderCase{"Rate44100Rounded", 44100, 16, false, 1.0, 2, 0.5}),
    [](const auto& info) { return info.param.name; });

// Turbo Tape files follow a program in the ROM format on most tapes: one
// pulse per bit, a full period between falling edges, 0 about 200 cycles and
// 1 about 320 (less than the ROM's short pulse of 384). A pilot of $02
// bytes, the countdown $09 to $01, then data bytes, most significant bit
// first.
struct TurboTape {
    Pulses pulses;
    std::size_t turboFrom = 0;  // index of the first turbo pulse
};

TurboTape romThenTurbo(std::uint32_t zero, std::uint32_t one) {
    TurboTape t;
    // A ROM block's end: a leader of short pulses, then byte markers and
    // bits as pairs of short and medium pulses.
    std::uint32_t x = 1;
    auto random = [&x] {
        x = x * 1103515245u + 12345u;
        return x >> 16;
    };
    for (int i = 0; i < 2000; ++i) {
        t.pulses.push_back(0x30 * 8);
    }
    for (int i = 0; i < 300; ++i) {
        t.pulses.push_back(0x56 * 8);
        t.pulses.push_back(0x42 * 8);
        for (int b = 0; b < 9; ++b) {
            const bool bit = random() & 1;
            t.pulses.push_back((bit ? 0x42 : 0x30) * 8);
            t.pulses.push_back((bit ? 0x30 : 0x42) * 8);
        }
    }
    t.turboFrom = t.pulses.size();
    auto byte = [&](std::uint8_t v) {
        for (int b = 7; b >= 0; --b) {
            t.pulses.push_back((v >> b) & 1 ? one : zero);
        }
    };
    for (int i = 0; i < 256; ++i) {
        byte(0x02);
    }
    for (int i = 9; i >= 1; --i) {
        byte(static_cast<std::uint8_t>(i));
    }
    for (int i = 0; i < 1000; ++i) {
        byte(static_cast<std::uint8_t>(random()));
    }
    return t;
}

// A recording through the tape channel model.
struct TurboCase {
    const char* name;
    std::function<void(ChannelOptions&)> apply;
};

void PrintTo(const TurboCase& c, std::ostream* os) {
    *os << c.name;
}

class TurboPulsesTest : public ::testing::TestWithParam<TurboCase> {};

// Two sets of measured lengths that a threshold halfway between their means
// tells apart: the largest of the shorter class and the smallest of the
// longer one on either side of it.
struct Split {
    double shortMax = 0, longMin = 1e12, shortSum = 0, longSum = 0;
    std::size_t shorts = 0, longs = 0;
    void add(bool isLong, double v) {
        if (isLong) {
            longMin = std::min(longMin, v);
            longSum += v;
            ++longs;
        } else {
            shortMax = std::max(shortMax, v);
            shortSum += v;
            ++shorts;
        }
    }
    double threshold() const { return 0.5 * (shortSum / shorts + longSum / longs); }
    bool separable() const {
        return shorts > 0 && longs > 0 && shortMax < threshold() && threshold() < longMin;
    }
};

std::ostream& operator<<(std::ostream& os, const Split& s) {
    return os << "short up to " << s.shortMax << " (mean " << s.shortSum / s.shorts
              << "), long from " << s.longMin << " (mean " << s.longSum / s.longs << ")";
}

TEST_P(TurboPulsesTest, ZerosAndOnesStaySeparable) {
    const TurboCase& c = GetParam();
    constexpr std::uint32_t kZero = 200;
    constexpr std::uint32_t kOne = 320;
    const TurboTape tape = romThenTurbo(kZero, kOne);
    ChannelOptions channel;
    c.apply(channel);
    const std::vector<std::int32_t> samples = channelSamples(tape.pulses, channel);
    EdgeOptions e;
    e.sampleRate = channel.sampleRate;
    e.invert = channel.inverted;
    const Pulses got = detect(samples, e);
    // Noise and hum in the silence before the tape make pulses of their own:
    // the turbo stretch is found where its first pulses line up.
    const double speed = channel.speed;
    auto near = [&](std::size_t original, std::size_t detected) {
        return detected < got.size() && std::abs(got[detected] * speed - tape.pulses[original]) <
                                            0.2 * tape.pulses[original];
    };
    std::size_t best = 0;
    std::size_t bestOffset = 0;
    for (std::size_t offset = 0; offset < got.size(); ++offset) {
        std::size_t matched = 0;
        for (std::size_t k = 0; k < 400; ++k) {
            matched += near(tape.turboFrom + k, offset + k);
        }
        if (matched > best) {
            best = matched;
            bestOffset = offset;
        }
    }
    // Then every pulse of the stretch must be there, no more and no fewer,
    // each on its side of the threshold.
    const std::size_t turboEnd = tape.pulses.size();
    ASSERT_LE(bestOffset + turboEnd - tape.turboFrom, got.size());
    Split turbo;
    for (std::size_t k = tape.turboFrom; k < turboEnd; ++k) {
        turbo.add(tape.pulses[k] == kOne, got[bestOffset + k - tape.turboFrom]);
    }
    EXPECT_TRUE(turbo.separable()) << turbo;
    // The ROM pulses before it keep their three classes.
    ASSERT_GE(bestOffset, 1000u);
    Split shortMedium, mediumLong;
    for (std::size_t k = 1; k <= 1000; ++k) {
        const std::uint32_t original = tape.pulses[tape.turboFrom - k];
        const double measured = got[bestOffset - k];
        if (original != 0x56 * 8) {
            shortMedium.add(original == 0x42 * 8, measured);
        }
        if (original != 0x30 * 8) {
            mediumLong.add(original == 0x56 * 8, measured);
        }
    }
    EXPECT_TRUE(shortMedium.separable()) << shortMedium;
    EXPECT_TRUE(mediumLong.separable()) << mediumLong;
}

INSTANTIATE_TEST_SUITE_P(
    WavPulses, TurboPulsesTest,
    ::testing::Values(TurboCase{"Clean", [](ChannelOptions&) {}},
                      TurboCase{"Rate48000Bits8",
                                [](ChannelOptions& o) {
                                    o.sampleRate = 48000;
                                    o.bitsPerSample = 8;
                                }},
                      TurboCase{"Rate22050Bits8",
                                [](ChannelOptions& o) {
                                    o.sampleRate = 22050;
                                    o.bitsPerSample = 8;
                                }},
                      TurboCase{"Head4kHz", [](ChannelOptions& o) { o.headHz = 4000; }},
                      TurboCase{"Noise20dB", [](ChannelOptions& o) { o.snrDb = 20; }},
                      TurboCase{"Rate22050Bits8InvertedMinus20dBFS",
                                [](ChannelOptions& o) {
                                    o.sampleRate = 22050;
                                    o.bitsPerSample = 8;
                                    o.inverted = true;
                                    o.peakDbfs = -20;
                                }},
                      TurboCase{"Fast5PercentWow1Percent",
                                [](ChannelOptions& o) {
                                    o.speed = 1.05;
                                    o.wowDepth = 0.01;
                                }},
                      TurboCase{"Head5kHzQ15HumCoupling100Hz",
                                [](ChannelOptions& o) {
                                    o.headHz = 5000;
                                    o.headQ = 1.5;
                                    o.hum = 0.2;
                                    o.couplingHz = 100;
                                }},
                      TurboCase{"Rate22050Noise20dBHead4kHz",
                                [](ChannelOptions& o) {
                                    o.sampleRate = 22050;
                                    o.snrDb = 20;
                                    o.headHz = 4000;
                                }},
                      TurboCase{"Jitter10us", [](ChannelOptions& o) { o.jitterMicroseconds = 10; }},
                      TurboCase{"SlowWithWowAndFlutter",
                                [](ChannelOptions& o) {
                                    o.speed = 0.9;
                                    o.wowDepth = 0.02;
                                    o.flutterDepth = 0.005;
                                }}),
    [](const auto& info) { return info.param.name; });

// The pulses found in a recording kept in testdata, both directions, under
// several settings, as a digest. A change that moves any edge by a rounding
// step shows here; the digests were taken when edges moved to the baseline
// crossing on the unfiltered signal (the same pulse counts as before). The recording (22050 Hz, 16
// bits): a clean part (a ROM leader and bytes, a pause that decays to digital silence, Turbo Tape
// pulses of 200 and 320 cycles) and an impaired part (ROM pulses, noise at
// 20 dB, clicks, drop-outs, inverted, 5 % fast with wow, a 4 kHz resonant
// head, 100 Hz coupling, 50 Hz hum), both through the tape channel model.
std::uint64_t digest(const Pulses& pulses, std::uint64_t h) {
    for (const std::uint32_t p : pulses) {
        for (int shift = 0; shift < 32; shift += 8) {
            h = (h ^ ((p >> shift) & 0xFF)) * 0x100000001B3u;
        }
    }
    return h;
}

TEST(WavPulses, FixedRecordingGivesTheSamePulsesAsBefore) {
#if !(defined(__x86_64__) && defined(__GLIBC__))
    // The filter's coefficients come from the maths library, and other
    // targets may fuse multiply-adds: the last bits may differ there.
    GTEST_SKIP() << "digests taken on x86-64 with glibc";
#endif
    std::ifstream file(TAPE64_TESTDATA "/mixed_impaired_22050.wav", std::ios::binary);
    ASSERT_TRUE(file) << "testdata missing";
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    struct Case {
        const char* name;
        std::function<void(EdgeOptions&)> apply;
        std::size_t falling, rising;
        std::uint64_t digest;
    };
    const Case cases[] = {
        {"defaults", [](EdgeOptions&) {}, 4588, 4587, 0xF01533D5FEE84D93u},
        {"-t:12", [](EdgeOptions& o) { o.hysteresis = 12; }, 4585, 4584, 0x5CCE59EDAA0AC4BEu},
        {"-s:1.05", [](EdgeOptions& o) { o.speed = 1.05; }, 4588, 4587, 0xB4EF1DC330BA150Au},
        {"-f:44100", [](EdgeOptions& o) { o.sampleRate = 44100; }, 3870, 3870, 0x194D82220E8347D6u},
        {"unfiltered", [](EdgeOptions& o) { o.lowPassHz = 0; }, 4587, 4587, 0x54D422273AC80D23u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(bytes);
        const WavHeaderResult h = readWavHeader(in, bytes.size());
        ASSERT_TRUE(h.format) << h.error;
        WavSampleReader reader(in, *h.format);
        EdgeOptions e;
        e.sampleRate = h.format->sampleRate;
        c.apply(e);
        const RecordingPulses r = readRecordingPulses(reader, e);
        EXPECT_EQ(c.falling, r.pulses.size());
        EXPECT_EQ(c.rising, r.otherPulses.size());
        EXPECT_EQ(c.digest, digest(r.otherPulses, digest(r.pulses, 0xCBF29CE484222325u)));
    }
}

}  // namespace
}  // namespace c64::tape64

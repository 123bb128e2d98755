// SPDX-License-Identifier: GPL-2.0-or-later
// How faithful a WAV to TAP conversion is, pinned on small fixed recordings
// (ROM format, and a loader with Turbo Tape files) against the pulses they
// hold (tape_channel's truth): the share of pulses within 1 TAP unit and the
// bias of every pulse class. And the sequence alignment these figures rest
// on: a missed or an invented edge counts once, the pulses after it still
// line up.
#include "cli_run.h"
#include "pulse_alignment.h"
#include "tap_image.h"
#include "tape_channel.h"
#include "tape_files.h"
#include "test_files.h"
#include "turbo_tape_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

using testing::alignPulses;
using testing::PulseAlignment;

constexpr std::size_t kNone = PulseAlignment::kUnmatched;

TEST(PulseAlignment, AMissedOrInventedEdgeCountsOnceAndTheRestLinesUp) {
    // Truth: 400 500 400 300 600 300 400. The conversion merges 500 and 400
    // (an edge missed), splits 600 into 250 and 350 (an edge invented), and
    // is a few cycles off elsewhere.
    const std::vector<double> truth = {10000, 400, 500, 400, 300, 600, 300, 400};
    const std::vector<double> converted = {10004, 398, 905, 303, 250, 350, 296, 403};
    const PulseAlignment a = alignPulses(truth, converted);
    EXPECT_EQ((std::vector<std::size_t>{0, 1, 2, kNone, 3, kNone, 6, 7}), a.match);
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 1, 0, 0, 0, 0, 0}), a.missed);
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 0, 0, 1, 0, 0}), a.invented);
}

TEST(PulseAlignment, FollowsAConversionWhoseRoundingDriftsAndNoiseInAPause) {
    // A long tape whose converted pulses are all 3 cycles long (the time
    // lines drift apart by far more than a pulse), with a burst of noise
    // pulses inside a pause.
    std::vector<double> truth = {5000};
    std::vector<double> converted = {5000};
    for (int i = 0; i < 20000; ++i) {
        const double p = i % 3 == 0 ? 384 : 528;
        truth.push_back(p);
        converted.push_back(p + 3);
        if (i == 10000) {
            truth.push_back(900000);
            for (int k = 0; k < 50; ++k) {
                converted.push_back(18000);
            }
        }
    }
    const PulseAlignment a = alignPulses(truth, converted);
    std::size_t matched = 0, missed = 0, invented = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        matched += a.match[i] != kNone && converted[a.match[i]] - truth[i] == 3 ? 1 : 0;
        missed += a.missed[i];
        invented += a.invented[i];
    }
    EXPECT_EQ(truth.size() - 2, matched);  // all but the first (exact) and the pause
    EXPECT_EQ(0u, missed);
    EXPECT_EQ(49u, invented);
}

// A small tape: one program in the ROM format, or a loader and a Turbo Tape
// file, through the channel model as a clean deck and sound card make it
// (or with the changes given), converted by tape64 at its defaults.
struct FidelityCase {
    const char* name;
    bool turbo;
    std::function<void(ChannelOptions&)> apply;
    // Edges invented per 10,000 pulses at most: a resonant head's ringing
    // as the signal falls silent may make one.
    double invented = 0;
};

void PrintTo(const FidelityCase& c, std::ostream* os) {
    *os << c.name;
}

class FidelityTest : public ::testing::TestWithParam<FidelityCase> {};

TEST_P(FidelityTest, PulsesKeepTheirLengthsWithoutBias) {
    const FidelityCase& c = GetParam();
    const std::vector<TapeProgram> programs = {testing::testProgram("LOADER", 0x0801, 150, 5),
                                               testing::testProgram("GAME", 0x1000, 600, 6)};
    const LeaderLengths leaders = {2000, 800, 79, 78};
    const Pulses pulses = c.turbo ? mixedTape(programs, leaders, TurboOptions{}, 0.5)
                                  : testing::encodeTape(programs, leaders, 0.5).pulses();
    ChannelOptions o;
    c.apply(o);
    c64::testing::TempDir dir;
    c64::testing::writeFile(dir / "in.wav", channelWav(pulses, o));
    const testing::Outcome run =
        testing::runTool({"-i:" + (dir / "in.wav").string(), "-or:" + (dir / "out.tap").string()});
    ASSERT_EQ(ExitStatus::Done, run.code);
    const std::vector<std::uint8_t> file = c64::testing::readFile(dir / "out.tap");
    ASSERT_GT(file.size(), c64::tap::kHeaderSize);
    const Pulses converted = testing::wholeTapPulses(
        1, std::vector<std::uint8_t>(file.begin() + c64::tap::kHeaderSize, file.end()), 0);
    const std::vector<RecordedPulse> truth = recordedPulses(pulses, o);
    // Turbo Tape pulses are all shorter than the ROM format's short ones.
    const auto turbo = [](std::uint64_t w) { return w < 0x2C * 8; };
    const auto rom = [](std::uint64_t w) { return w >= 0x2C * 8; };
    for (const bool isTurbo : {false, true}) {
        if (isTurbo && !c.turbo) {
            continue;
        }
        SCOPED_TRACE(isTurbo ? "Turbo Tape pulses" : "ROM pulses");
        const testing::Fidelity f =
            testing::measureFidelity(truth, converted, isTurbo ? turbo : rom);
        ASSERT_GT(f.pulses, 1000u);
        EXPECT_GE(f.withinOne, 0.99);
        EXPECT_EQ(0.0, f.missedPer10k);
        EXPECT_LE(f.inventedPer10k, c.invented);
        ASSERT_EQ(isTurbo ? 2u : 3u, f.classes.size());
        for (const testing::ClassFigures& k : f.classes) {
            EXPECT_LE(std::abs(k.meanError), 2.0) << "pulses of " << k.written << " cycles";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, FidelityTest,
                         ::testing::Values(FidelityCase{"RomClean", false, [](ChannelOptions&) {}},
                                           FidelityCase{"RomRate22050Head4kHz", false,
                                                        [](ChannelOptions& o) {
                                                            o.sampleRate = 22050;
                                                            o.headHz = 4000;
                                                        }},
                                           // A resonant head rings on into the next
                                           // pulses: its edges move with what came before.
                                           FidelityCase{"RomResonantHead3kHz", false,
                                                        [](ChannelOptions& o) {
                                                            o.headHz = 3000;
                                                            o.headQ = 1.5;
                                                        },
                                                        0.5},
                                           FidelityCase{"TurboClean", true, [](ChannelOptions&) {}},
                                           FidelityCase{"TurboRate22050Bits8Inverted", true,
                                                        [](ChannelOptions& o) {
                                                            o.sampleRate = 22050;
                                                            o.bitsPerSample = 8;
                                                            o.inverted = true;
                                                        }},
                                           FidelityCase{"TurboHead4kHzCoupling100Hz", true,
                                                        [](ChannelOptions& o) {
                                                            o.headHz = 4000;
                                                            o.couplingHz = 100;
                                                        }},
                                           FidelityCase{"TurboResonantHead5kHzCoupling100Hz", true,
                                                        [](ChannelOptions& o) {
                                                            o.headHz = 5000;
                                                            o.headQ = 1.5;
                                                            o.couplingHz = 100;
                                                        }},
                                           FidelityCase{"TurboFastWithWow", true,
                                                        [](ChannelOptions& o) {
                                                            o.speed = 1.05;
                                                            o.wowDepth = 0.01;
                                                        }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace c64::tape64

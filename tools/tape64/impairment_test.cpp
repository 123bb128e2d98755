// SPDX-License-Identifier: GPL-2.0-or-later
// Recordings as a tape deck and a sound card make them, with one fault at a
// time and a few together, read by the built tape64 at its default settings
// (no -t:, -r or -s:, as the conversion page runs it); cbmconvert, an
// independent reader, must get the original programs out of the T64 file.
#include "tape64_testing.h"
#include "tape_channel.h"
#include "tape_files.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

using c64::testing::readFile;
using c64::testing::TempDir;
using c64::testing::writeFile;
using testing::imageOf;
using testing::runProgram;
using testing::testProgram;
using Bytes = std::vector<std::uint8_t>;

const std::filesystem::path kTape64 = TAPE64_BINARY;

// Three tapes of different programs: sizes, names, load addresses.
std::vector<TapeProgram> programSet(int which) {
    switch (which) {
        case 0:
            return {testProgram("LOADER", 0x0801, 600, 11),
                    testProgram("GAME DATA", 0x4000, 1500, 12)};
        case 1:
            return {testProgram("INTRO", 0x0801, 300, 21), testProgram("M", 0xC000, 64, 22),
                    testProgram("LEVEL 2", 0x2000, 1200, 23)};
        default:
            return {testProgram("HIGH SCORE TABLE", 0x0801, 2500, 31)};
    }
}

// Leaders shorter than the ROM's first one, so the table runs in seconds.
Pulses tapeOf(const std::vector<TapeProgram>& programs) {
    return testing::encodeTape(programs, {5000, 1500, rom::kRepeatLeader, rom::kTrailer}, 1.0)
        .pulses();
}

Bytes prg(const TapeProgram& p) {
    const ProgramImage image = imageOf(p);
    Bytes b = {static_cast<std::uint8_t>(image.load), static_cast<std::uint8_t>(image.load >> 8)};
    b.insert(b.end(), image.data.begin(), image.data.end());
    return b;
}

struct Impairment {
    const char* name;
    int programs;
    std::function<void(ChannelOptions&)> apply;
};

void PrintTo(const Impairment& i, std::ostream* os) {
    *os << i.name;
}

class ImpairmentTest : public ::testing::TestWithParam<Impairment> {};

TEST_P(ImpairmentTest, DefaultsReadTheOriginalPrograms) {
    const std::optional<std::filesystem::path> cbmconvert = testing::findInPath("cbmconvert");
    if (!cbmconvert) {
        GTEST_SKIP() << "cbmconvert is not installed";
    }
    const Impairment& row = GetParam();
    const std::vector<TapeProgram> programs = programSet(row.programs);
    ChannelOptions channel;
    row.apply(channel);
    TempDir dir;
    writeFile(dir / "in.wav", channelWav(tapeOf(programs), channel));
    const testing::ProcessResult r =
        runProgram(kTape64, {"-i:" + (dir / "in.wav").string(), "-ot:out.t64"}, dir.path());
    std::string log;
    for (const std::string& l : r.lines) {
        log += l + "\n";
    }
    ASSERT_EQ(0, r.exitCode) << log;

    TempDir out;
    const testing::ProcessResult c =
        runProgram(*cbmconvert, {"-N", "-t", (dir / "out.t64").string()}, out.path());
    ASSERT_EQ(0, c.exitCode);
    std::vector<Bytes> expected;
    for (const TapeProgram& p : programs) {
        expected.push_back(prg(p));
    }
    std::vector<Bytes> got;
    for (const std::string& name : out.fileNames()) {
        got.push_back(readFile(out / name));
    }
    // cbmconvert names its files after the C64 names, sorted.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_TRUE(expected == got) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, ImpairmentTest,
    ::testing::Values(
        Impairment{"NoiseOverTheWholeBand15dB", 0, [](ChannelOptions& o) { o.snrDb = 15; }},
        Impairment{"Quiet40dBBelowFullScale", 1,
                   [](ChannelOptions& o) {
                       o.peakDbfs = -40;
                       o.snrDb = 30;
                   }},
        Impairment{"ClippedAtFullScale", 2, [](ChannelOptions& o) { o.peakDbfs = 8; }},
        Impairment{"Rate16000Bits8", 0,
                   [](ChannelOptions& o) {
                       o.sampleRate = 16000;
                       o.bitsPerSample = 8;
                   }},
        Impairment{"Rate96000", 1, [](ChannelOptions& o) { o.sampleRate = 96000; }},
        Impairment{"Inverted", 2, [](ChannelOptions& o) { o.inverted = true; }},
        Impairment{"ResonantHead3kHzAndCoupling200Hz", 0,
                   [](ChannelOptions& o) {
                       o.headHz = 3000;
                       o.headQ = 1.5;
                       o.couplingHz = 200;
                   }},
        Impairment{"WideHeadAndRingingAntiAliasFilter", 1,
                   [](ChannelOptions& o) {
                       o.headHz = 8000;
                       o.headQ = 1.5;
                       o.steepAntiAlias = true;
                       o.sampleRate = 48000;
                   }},
        Impairment{"SlowWithWowAndFlutter", 2,
                   [](ChannelOptions& o) {
                       o.speed = 0.9;
                       o.wowDepth = 0.02;
                       o.flutterDepth = 0.005;
                   }},
        Impairment{"Fast", 0, [](ChannelOptions& o) { o.speed = 1.1; }},
        Impairment{"FortyDropOuts", 1, [](ChannelOptions& o) { o.dropouts = 40; }},
        Impairment{"FourHundredClicks", 2, [](ChannelOptions& o) { o.clicks = 400; }},
        Impairment{"Duty35AndJitter10us", 0,
                   [](ChannelOptions& o) {
                       o.duty = 0.35;
                       o.jitterMicroseconds = 10;
                   }},
        Impairment{"Duty65", 1, [](ChannelOptions& o) { o.duty = 0.65; }},
        Impairment{"Jitter20us", 2, [](ChannelOptions& o) { o.jitterMicroseconds = 20; }},
        Impairment{"WornTapeWithDropOuts", 2,
                   [](ChannelOptions& o) {
                       o.sampleRate = 22050;
                       o.headHz = 3000;
                       o.couplingHz = 50;
                       o.dropouts = 40;
                       o.wowDepth = 0.01;
                       o.flutterDepth = 0.003;
                       o.snrDb = 25;
                   }},
        Impairment{"CheapSoundCardRecordedLowAndInverted", 0,
                   [](ChannelOptions& o) {
                       o.sampleRate = 22050;
                       o.bitsPerSample = 8;
                       o.steepAntiAlias = true;
                       o.couplingHz = 100;
                       o.peakDbfs = -24;
                       o.inverted = true;
                       o.snrDb = 25;
                   }},
        Impairment{"EverythingAtOnce", 1,
                   [](ChannelOptions& o) {
                       o.sampleRate = 44100;
                       o.headHz = 4000;
                       o.headQ = 1.5;
                       o.couplingHz = 100;
                       o.snrDb = 22;
                       o.peakDbfs = -18;
                       o.inverted = true;
                       o.speed = 1.05;
                       o.wowDepth = 0.01;
                       o.flutterDepth = 0.003;
                       o.duty = 0.42;
                       o.jitterMicroseconds = 5;
                       o.dropouts = 10;
                       o.clicks = 100;
                       o.seed = 7;
                   }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace c64::tape64

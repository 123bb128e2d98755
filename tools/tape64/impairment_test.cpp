// SPDX-License-Identifier: GPL-2.0-or-later
// Recordings as a tape deck and a sound card make them, with one fault at a
// time and a few together (the table the benchmark counts over), read by the
// built tape64 at its default settings (no -t:, -r or -s:, as the conversion
// page runs it); cbmconvert, an independent reader, must get the original
// programs out of the T64 file. Some rows hold a ROM-format loader and Turbo
// Tape files.
#include "impairments.h"
#include "tape64_testing.h"
#include "tape_channel.h"
#include "tape_files.h"
#include "test_files.h"
#include "turbo_tape_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

using c64::testing::readFile;
using c64::testing::TempDir;
using c64::testing::writeFile;
using testing::prgOf;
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
const LeaderLengths kLeaders = {5000, 1500, rom::kRepeatLeader, rom::kTrailer};

// A loader and Turbo Tape files after it, in one of the documented timings
// and header forms.
std::vector<TapeProgram> turboSet() {
    return {testProgram("LOADER", 0x0801, 500, 41), testProgram("INTRO", 0x0801, 2000, 42),
            testProgram("GAME", 0x1000, 8000, 43), testProgram("HI", 0xC000, 100, 44)};
}

TurboOptions turboForm(std::size_t row) {
    TurboOptions o;
    o.timing = turbo::kTimings[row % turbo::kTimings.size()];
    o.header = std::array{TurboHeaderForm::Common, TurboHeaderForm::WithChecksum,
                          TurboHeaderForm::Short}[(row + row / 3) % 3];
    return o;
}

class ImpairmentTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ImpairmentTest, DefaultsReadTheOriginalPrograms) {
    const std::optional<std::filesystem::path> cbmconvert = testing::findInPath("cbmconvert");
    if (!cbmconvert) {
        GTEST_SKIP() << "cbmconvert is not installed";
    }
    const testing::Impairment& row = testing::impairments()[GetParam()];
    const std::vector<TapeProgram> programs =
        row.turbo ? turboSet() : programSet(static_cast<int>(GetParam() % 3));
    const Pulses pulses = row.turbo ? mixedTape(programs, kLeaders, turboForm(GetParam()), 1.0)
                                    : testing::encodeTape(programs, kLeaders, 1.0).pulses();
    ChannelOptions channel;
    row.apply(channel);
    TempDir dir;
    writeFile(dir / "in.wav", channelWav(pulses, channel));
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
        expected.push_back(prgOf(p));
    }
    std::vector<Bytes> got;
    for (const std::string& name : out.fileNames()) {
        got.push_back(readFile(out / name));
    }
    // cbmconvert names its files after the C64 names, in another order.
    EXPECT_TRUE(std::is_permutation(expected.begin(), expected.end(), got.begin(), got.end()))
        << log;
}

INSTANTIATE_TEST_SUITE_P(Recordings, ImpairmentTest,
                         ::testing::Range<std::size_t>(0, testing::impairments().size()),
                         [](const auto& info) { return testing::impairments()[info.param].name; });

}  // namespace
}  // namespace c64::tape64

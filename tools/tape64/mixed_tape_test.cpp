// SPDX-License-Identifier: GPL-2.0-or-later
// Tapes as they really are: a loader in the ROM format, then Turbo Tape
// files. Made by the built tapegen and read by the built tape64 (TAP and WAV),
// with cbmconvert as an independent reader of the T64 and P00 files; damage
// in a turbo block; the ROM program read as on a tape of its own.
#include "cli.h"
#include "cli_run.h"
#include "pulse_alignment.h"
#include "tape64_testing.h"
#include "tape_channel.h"
#include "tape_files.h"
#include "test_files.h"
#include "turbo_tape_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

using c64::testing::readFile;
using c64::testing::TempDir;
using c64::testing::writeFile;
using testing::hasLine;
using testing::imageOf;
using testing::Outcome;
using testing::prgOf;
using testing::readT64;
using testing::runProgram;
using testing::runTool;
using testing::testProgram;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

const std::filesystem::path kTape64 = TAPE64_BINARY;
const std::filesystem::path kTapegen = TAPEGEN_BINARY;

std::string joined(const Lines& lines) {
    std::string all;
    for (const std::string& l : lines) {
        all += l + "\n";
    }
    return all;
}

// What cbmconvert extracts from `args` into a fresh folder, sorted by name.
std::vector<Bytes> extracted(const std::filesystem::path& cbmconvert, const Lines& args) {
    TempDir out;
    EXPECT_EQ(0, runProgram(cbmconvert, args, out.path()).exitCode);
    std::vector<Bytes> files;
    for (const std::string& name : out.fileNames()) {
        files.push_back(readFile(out / name));
    }
    return files;
}

// A loader and three Turbo Tape files; the names sort in tape order, as
// cbmconvert names its files after them.
std::vector<TapeProgram> tapePrograms() {
    return {testProgram("A LOADER", 0x0801, 400, 1), testProgram("B INTRO", 0x0801, 3000, 2),
            testProgram("C GAME", 0x1000, 12000, 3), testProgram("D HISCORE", 0xC000, 256, 4)};
}

struct TapegenCase {
    const char* name;
    Lines options;
};

void PrintTo(const TapegenCase& c, std::ostream* os) {
    *os << c.name;
}

class MixedTapeTest : public ::testing::TestWithParam<TapegenCase> {};

// tapegen puts PRG files on tape, the first in the ROM format and the others
// as Turbo Tape files; tape64 at its defaults gives every program back.
TEST_P(MixedTapeTest, EveryProgramComesBackThroughT64AndP00) {
    const std::optional<std::filesystem::path> cbmconvert = testing::findInPath("cbmconvert");
    if (!cbmconvert) {
        GTEST_SKIP() << "cbmconvert is not installed";
    }
    TempDir dir;
    const std::vector<TapeProgram> programs = tapePrograms();
    Lines gen = {"-o:" + std::string(GetParam().name)};
    std::vector<Bytes> expected;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const std::string file = std::string(1, static_cast<char>('a' + i)) + ".prg";
        writeFile(dir / file, prgOf(programs[i]));
        gen.push_back((i == 0 ? "-p:" : "-tp:") + file);
        expected.push_back(prgOf(programs[i]));
    }
    gen.insert(gen.end(), GetParam().options.begin(), GetParam().options.end());
    testing::ProcessResult r = runProgram(kTapegen, gen, dir.path());
    ASSERT_EQ(0, r.exitCode) << joined(r.lines);

    std::filesystem::create_directory(dir / "p");
    const std::string input = "-i:" + std::string(GetParam().name);
    r = runProgram(kTape64, {input, "-ot:all.t64"}, dir.path());
    ASSERT_EQ(0, r.exitCode) << joined(r.lines);
    EXPECT_EQ("Summary: 4 files found, 4 saved, 0 damaged", r.lines.back()) << joined(r.lines);
    r = runProgram(kTape64, {input, "-n", "-op:p/x"}, dir.path());
    ASSERT_EQ(0, r.exitCode) << joined(r.lines);

    EXPECT_EQ(expected, extracted(*cbmconvert, {"-N", "-t", (dir / "all.t64").string()}));
    // cbmconvert knows P00 files only by a lower-case extension.
    Lines args = {"-N", "-p"};
    for (const std::string& name : TempDir::namesIn(dir / "p")) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::filesystem::copy_file(dir / "p" / name, dir / lower);
        args.push_back((dir / lower).string());
    }
    EXPECT_EQ(4u, args.size() - 2);
    EXPECT_EQ(expected, extracted(*cbmconvert, args));
}

INSTANTIATE_TEST_SUITE_P(
    Tapes, MixedTapeTest,
    ::testing::Values(TapegenCase{"timing1_header192.tap", {"-timing:1", "-header:192"}},
                      TapegenCase{"timing2_header193.tap", {"-timing:2", "-header:193"}},
                      TapegenCase{"timing3_header22.tap", {"-timing:3", "-header:22"}},
                      TapegenCase{"timing1_header22.tap", {"-timing:1", "-header:22"}},
                      TapegenCase{"timing3_header193.tap", {"-timing:3", "-header:193"}},
                      TapegenCase{"timing2_header192.tap", {"-timing:2", "-header:192"}},
                      TapegenCase{"plain.wav", {}},
                      TapegenCase{"timing1_22050_8bit_inverted.wav",
                                  {"-timing:1", "-rate:22050", "-bits:8", "-invert"}},
                      TapegenCase{
                          "timing3_header193_fast_noisy.wav",
                          {"-timing:3", "-header:193", "-speed:1.05", "-wow:1", "-snr:25"}}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

const std::string* lineStarting(const Outcome& o, const std::string& start) {
    for (const std::string& l : o.lines) {
        if (l.starts_with(start)) {
            return &l;
        }
    }
    return nullptr;
}

TEST(MixedTape, FlippedBitInATurboDataBlockIsDamagedAndSavedOnlyWithE) {
    TempDir dir;
    const std::vector<TapeProgram> programs = tapePrograms();
    RomTapeEncoder rom;
    rom.addProgram(programs[0]);
    TurboTapeEncoder turbo;
    for (std::size_t i = 1; i < programs.size(); ++i) {
        turbo.addPause(1.0);
        turbo.addProgram(programs[i]);
    }
    // One bit of the second Turbo Tape file's data, 0 for 1.
    Pulses fast = turbo.pulses();
    std::uint32_t& bit = fast[turbo.files()[1].dataBytes + 8 * 5000 + 6];
    bit = bit == turbo.options().timing.oneCycles ? turbo.options().timing.zeroCycles
                                                  : turbo.options().timing.oneCycles;
    rom.addPulses(fast);
    writeFile(dir / "in.tap", testing::tapOf(rom.pulses()));

    Outcome o = runTool({"-i:" + (dir / "in.tap").string(), "-ot:" + (dir / "good.t64").string()});
    const std::string* game = lineStarting(o, "File 3 at ");
    ASSERT_TRUE(game) << joined(o.lines);
    EXPECT_TRUE(game->ends_with(
        "Turbo Tape, absolute program \"C GAME\" $1000-$3EE0, 12000 bytes; header without "
        "checksum; data block: DAMAGED, checksum error"))
        << *game;
    EXPECT_TRUE(hasLine(o, "Not saved: \"C GAME\" is damaged (give -e to save damaged files)"));
    EXPECT_EQ("Summary: 4 files found, 3 saved, 1 damaged", o.lines.back());
    EXPECT_EQ((std::vector<ProgramImage>{imageOf(programs[0]), imageOf(programs[1]),
                                         imageOf(programs[3])}),
              readT64(readFile(dir / "good.t64")));

    o = runTool({"-i:" + (dir / "in.tap").string(), "-e", "-ot:" + (dir / "all.t64").string()});
    EXPECT_TRUE(hasLine(o, "Wrote \"" + (dir / "all.t64").string() +
                               "\": 4 programs; damaged, saved with -e: \"C GAME\""));
    const auto all = readT64(readFile(dir / "all.t64"));
    ASSERT_TRUE(all);
    ASSERT_EQ(4u, all->size());
    ProgramImage damaged = (*all)[2];
    ASSERT_EQ(programs[2].data.size(), damaged.data.size());
    EXPECT_NE(programs[2].data[5000], damaged.data[5000]);
    damaged.data[5000] = programs[2].data[5000];
    EXPECT_EQ(imageOf(programs[2]), damaged);
}

// The report lines of the ROM program, its class ranges and what it saves.
struct RomReading {
    std::string file;
    std::string ranges;
    std::optional<std::vector<ProgramImage>> saved;
};

RomReading romReading(const std::filesystem::path& input, const TempDir& dir) {
    const Outcome o = runTool({"-i:" + input.string(), "-y", "-ot:" + (dir / "rom.t64").string()});
    RomReading r;
    if (const std::string* f = lineStarting(o, "File 1 at ")) {
        r.file = *f;
    }
    if (const std::string* c = lineStarting(o, "Pulse classes")) {
        r.ranges = c->substr(c->find(": "));
    }
    r.saved = readT64(readFile(dir / "rom.t64"));
    if (r.saved && !r.saved->empty()) {
        r.saved->resize(1);
    }
    return r;
}

TEST(MixedTape, TapegenWritesTheTruePulsesBesideTheRecording) {
    // A turbo tape recorded 3 % slow with wow and jitter: the truth is the
    // pulses as the tape ran, and tape64's TAP of the WAV lines up with it.
    TempDir dir;
    const Lines gen = {"-o:in.wav",   "-truth:truth.tap", "-turbo",
                       "-speed:0.97", "-wow:1",           "-jitter:3"};
    testing::ProcessResult r = runProgram(kTapegen, gen, dir.path());
    ASSERT_EQ(0, r.exitCode) << joined(r.lines);
    EXPECT_TRUE(std::find(r.lines.begin(), r.lines.end(),
                          "Wrote \"truth.tap\" (TAP version 1, the recorded pulses)") !=
                r.lines.end())
        << joined(r.lines);
    r = runProgram(kTape64, {"-i:in.wav", "-or:out.tap"}, dir.path());
    ASSERT_EQ(0, r.exitCode) << joined(r.lines);
    auto pulsesOf = [&](const char* name) {
        const Bytes file = readFile(dir / name);
        EXPECT_GT(file.size(), c64::tap::kHeaderSize);
        return testing::pulseLengths(
            testing::wholeTapPulses(1, Bytes(file.begin() + c64::tap::kHeaderSize, file.end()), 0));
    };
    const std::vector<double> truth = pulsesOf("truth.tap");
    const std::vector<double> converted = pulsesOf("out.tap");
    ASSERT_GT(truth.size(), 10000u);
    const testing::PulseAlignment a = testing::alignPulses(truth, converted);
    std::size_t within = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        within += a.match[i] != testing::PulseAlignment::kUnmatched && a.missed[i] == 0 &&
                          a.invented[i] == 0 && std::abs(converted[a.match[i]] - truth[i]) <= 8
                      ? 1
                      : 0;
    }
    EXPECT_GE(static_cast<double>(within), 0.99 * static_cast<double>(truth.size()));

    // The truth goes with a recording only.
    r = runProgram(kTapegen, {"-o:in.tap", "-truth:t.tap"}, dir.path());
    EXPECT_EQ(2, r.exitCode);
    EXPECT_EQ("Error: -truth: goes with a WAV output", r.lines.front());
}

TEST(MixedTape, TheRomProgramReadsAsOnATapeOfItsOwn) {
    const std::vector<TapeProgram> programs = tapePrograms();
    const LeaderLengths leaders;  // the ROM's own
    RomTapeEncoder alone(leaders);
    alone.addProgram(programs[0]);
    const Pulses mixed = mixedTape(programs, leaders, {}, 2.0);
    TempDir dir;
    writeFile(dir / "alone.tap", testing::tapOf(alone.pulses()));
    writeFile(dir / "mixed.tap", testing::tapOf(mixed));
    ChannelOptions channel;
    channel.snrDb = 30;
    channel.headHz = 5000;
    writeFile(dir / "alone.wav", channelWav(alone.pulses(), channel));
    writeFile(dir / "mixed.wav", channelWav(mixed, channel));
    for (const char* kind : {".tap", ".wav"}) {
        const RomReading a = romReading(dir / ("alone" + std::string(kind)), dir);
        const RomReading m = romReading(dir / ("mixed" + std::string(kind)), dir);
        ASSERT_TRUE(a.saved) << kind;
        EXPECT_EQ(std::vector<ProgramImage>{imageOf(programs[0])}, *a.saved) << kind;
        EXPECT_EQ(a.file, m.file) << kind;
        if (std::string(kind) == ".tap") {
            EXPECT_EQ(a.ranges, m.ranges) << kind;
        } else {
            // The two recordings' noise differs (their levels are set over
            // different tapes): a boundary halfway between two exact peaks
            // may round either way, the peaks must not move.
            const auto peaks = [](const std::string& r) { return r.substr(r.find("(peaks")); };
            ASSERT_NE(std::string::npos, a.ranges.find("(peaks"));
            ASSERT_NE(std::string::npos, m.ranges.find("(peaks"));
            EXPECT_EQ(peaks(a.ranges), peaks(m.ranges)) << kind;
        }
        EXPECT_EQ(a.saved, m.saved) << kind;
    }
}

TEST(MixedTape, PolarityIsChosenByTurboTapeBytesToo) {
    // Only Turbo Tape files, upside down, with unequal halves of each pulse:
    // the ROM format reads in neither direction, so the choice must count
    // the Turbo Tape bytes.
    const std::vector<TapeProgram> programs = tapePrograms();
    TurboTapeEncoder turbo;
    turbo.addProgram(programs[1]);
    turbo.addPause(0.5);
    turbo.addProgram(programs[3]);
    ChannelOptions channel;
    channel.inverted = true;
    channel.duty = 0.35;
    TempDir dir;
    writeFile(dir / "in.wav", channelWav(turbo.pulses(), channel));
    const Outcome o =
        runTool({"-i:" + (dir / "in.wav").string(), "-ot:" + (dir / "t.t64").string()});
    // The choice counts the Turbo Tape bytes (about 3650 of them read in
    // either direction).
    const std::string* pulses = lineStarting(o, "Pulses: ");
    ASSERT_TRUE(pulses) << joined(o.lines);
    const std::size_t at = pulses->find("chosen automatically (");
    ASSERT_NE(std::string::npos, at) << *pulses;
    EXPECT_GT(std::stoul(pulses->substr(at + 22)), 3500u) << *pulses;
    EXPECT_EQ((std::vector<ProgramImage>{imageOf(programs[1]), imageOf(programs[3])}),
              readT64(readFile(dir / "t.t64")));
}

// A loader in the ROM format, then a second's pause.
RomTapeEncoder loaderThenPause(const TapeProgram& loader) {
    RomTapeEncoder rom({1500, 500, 79, 78});
    rom.addProgram(loader);
    rom.addPause(1.0);
    return rom;
}

// `count` pulses of another format, each of two lengths in a fixed
// pseudo-random order from `seed`: one in `oneIn` is `rare`, the others are
// `common`.
Pulses otherPulses(std::uint32_t seed, int count, std::uint32_t oneIn, std::uint32_t rare,
                   std::uint32_t common) {
    Pulses pulses;
    std::uint32_t x = seed;
    for (int i = 0; i < count; ++i) {
        x = x * 1103515245u + 12345u;
        pulses.push_back((x >> 16) % oneIn == 0 ? rare : common);
    }
    return pulses;
}

TEST(MixedTape, RomClassesAreTheOnesThatRead) {
    // Pulses of another format, a third shorter than the ROM's short ones and
    // far more of them: with the ROM's short and medium pulses they make
    // peaks in the format's proportions too.
    const std::vector<TapeProgram> programs = tapePrograms();
    RomTapeEncoder rom = loaderThenPause(programs[0]);
    rom.addPulses(otherPulses(5, 60000, 4, 0x18 * 8, 0x23 * 8));
    TempDir dir;
    writeFile(dir / "in.tap", testing::tapOf(rom.pulses()));
    const Outcome o =
        runTool({"-i:" + (dir / "in.tap").string(), "-ot:" + (dir / "r.t64").string()});
    const std::string* classes = lineStarting(o, "Pulse classes");
    ASSERT_TRUE(classes);
    EXPECT_NE(std::string::npos, classes->find("peaks near 0x30, 0x42, 0x56")) << *classes;
    EXPECT_EQ(std::vector<ProgramImage>{imageOf(programs[0])}, readT64(readFile(dir / "r.t64")));
}

TEST(MixedTape, OtherTurboPulsesStayUnrecognised) {
    // Between the loader and a Turbo Tape file, the pulses of another turbo
    // format (one pulse per bit, but no pilot of $02 bytes).
    const std::vector<TapeProgram> programs = tapePrograms();
    RomTapeEncoder rom = loaderThenPause(programs[0]);
    Pulses other = otherPulses(99, 4000, 2, 0x20 * 8, 0x3A * 8);
    rom.addPulses(other);
    TurboTapeEncoder turbo;
    turbo.addPause(1.0);
    turbo.addProgram(programs[1]);
    rom.addPulses(turbo.pulses());
    // And right after the Turbo Tape file, without a pause, more of them.
    other.resize(3000);
    for (std::uint32_t& pulse : other) {
        pulse = pulse == 0x20 * 8 ? 0x48 * 8 : 0x60 * 8;
    }
    rom.addPulses(other);
    TempDir dir;
    writeFile(dir / "in.tap", testing::tapOf(rom.pulses()));
    const Outcome o = runTool({"-i:" + (dir / "in.tap").string()});
    std::vector<std::string> unrecognised;
    for (const std::string& l : o.lines) {
        if (l.starts_with("Unrecognised pulses")) {
            unrecognised.push_back(l);
        }
    }
    ASSERT_EQ(2u, unrecognised.size()) << joined(o.lines);
    EXPECT_NE(std::string::npos, unrecognised[0].find(": 4000 pulses not in the standard format"))
        << unrecognised[0];
    EXPECT_NE(std::string::npos, unrecognised[1].find(": 3000 pulses not in the standard format"))
        << unrecognised[1];
    // In tape order: the second after the Turbo Tape file.
    const auto file = std::find_if(o.lines.begin(), o.lines.end(), [](const std::string& l) {
        return l.starts_with("File 2 at ");
    });
    const auto second = std::find(o.lines.begin(), o.lines.end(), unrecognised[1]);
    EXPECT_LT(file - o.lines.begin(), second - o.lines.begin());
    EXPECT_EQ("Summary: 2 files found, 0 saved, 0 damaged", o.lines.back());
}

}  // namespace
}  // namespace c64::tape64

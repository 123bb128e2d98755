// SPDX-License-Identifier: GPL-2.0-or-later
// What tape64 may call ok: never wrong bytes behind an "ok". Two copies that
// leave two readings which both pass the checksum, a harsh recording that
// once came back ok with wrong bytes, and Turbo Tape blocks without a
// trailer whose checksum loses its last pulse to the pause after it.
#include "cli_run.h"
#include "harsh_recordings.h"
#include "rom_tape_encoder.h"
#include "tape_channel.h"
#include "tape_files.h"
#include "test_files.h"
#include "turbo_tape_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

using c64::testing::readFile;
using c64::testing::TempDir;
using c64::testing::writeFile;
using testing::imageOf;
using testing::Outcome;
using testing::readT64;
using testing::runTool;
using testing::testProgram;

std::string log(const Outcome& o) {
    std::string text;
    for (const std::string& l : o.lines) {
        text += l + "\n";
    }
    return text;
}

// The report line that starts with `start`, or "".
std::string lineStarting(const Outcome& o, const std::string& start) {
    for (const std::string& l : o.lines) {
        if (l.rfind(start, 0) == 0) {
            return l;
        }
    }
    return {};
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Swaps the two pulses of the given bit pairs of a payload byte: each bit
// reads inverted, as clearly as the others read right.
void swapPairs(Pulses& p, const BlockSpan& span, std::size_t index,
               std::initializer_list<unsigned> bits) {
    for (const unsigned bit : bits) {
        const std::size_t at = span.pulseOfByte(index) + 2 + 2 * bit;
        std::swap(p[at], p[at + 1]);
    }
}

// Each data copy misread at one byte, with a parity that matches the misread
// value (two bit pairs inverted: only the checksum can see it), the first at
// byte 10 and the second at byte 20, by the same two bits: "the first copy
// with byte 10 of the second" and "the first copy with byte 20 of the
// second" both pass the checksum, and only one is the recording. When the
// second copy's misread also inverts its parity bit, that byte fails its
// parity there and the readings leave one combination: the recording.
TEST(FalseOk, TwoCopiesMisreadAtDifferentBytes) {
    const TapeProgram program = testProgram("TWO COPIES", 0x0801, 300, 9);
    for (const bool secondFailsParity : {false, true}) {
        SCOPED_TRACE(secondFailsParity ? "second copy's misread fails its parity" : "ambiguous");
        RomTapeEncoder encoder({1500, 500, rom::kRepeatLeader, rom::kTrailer});
        encoder.addProgram(program);
        Pulses pulses = encoder.pulses();
        const std::vector<BlockSpan>& blocks = encoder.blocks();
        swapPairs(pulses, blocks[2], 10, {0, 1});
        if (secondFailsParity) {
            swapPairs(pulses, blocks[3], 20, {0, 1, 8});
        } else {
            swapPairs(pulses, blocks[3], 20, {0, 1});
        }
        TempDir dir;
        writeFile(dir / "two.tap", testing::tapOf(pulses));
        for (const bool saveDamaged : {false, true}) {
            // The analysis alone, or saving with -e.
            std::vector<std::string> args = {"-i:" + (dir / "two.tap").string(), "-y"};
            if (saveDamaged || secondFailsParity) {
                args.push_back("-ot:" + (dir / "out.t64").string());
            }
            if (saveDamaged) {
                args.push_back("-e");
            }
            std::filesystem::remove(dir / "out.t64");
            const Outcome o = runTool(args);
            const std::string file = lineStarting(o, "File 1 at");
            const auto saved = std::filesystem::exists(dir / "out.t64")
                                   ? readT64(readFile(dir / "out.t64"))
                                   : std::nullopt;
            if (secondFailsParity) {
                EXPECT_EQ(ExitStatus::Done, o.code) << log(o);
                EXPECT_TRUE(endsWith(file,
                                     "data copies damaged, damaged: ok, 1 byte chosen to make "
                                     "the checksum match"))
                    << file;
                ASSERT_TRUE(saved) << log(o);
                ASSERT_EQ(1u, saved->size());
                EXPECT_EQ(imageOf(program), (*saved)[0]);
                continue;
            }
            EXPECT_EQ(ExitStatus::Damaged, o.code) << log(o);
            EXPECT_TRUE(endsWith(file, "data copies damaged, damaged: DAMAGED, 2 bytes uncertain"))
                << file;
            if (saveDamaged) {
                ASSERT_TRUE(saved) << log(o);
                EXPECT_EQ(1u, saved->size());
                EXPECT_NE(std::string::npos,
                          lineStarting(o, "Wrote").find("damaged, saved with -e"))
                    << log(o);
            }
        }
        // Without -e the damaged program is not saved.
        if (!secondFailsParity) {
            const Outcome o = runTool(
                {"-i:" + (dir / "two.tap").string(), "-y", "-ot:" + (dir / "none.t64").string()});
            EXPECT_TRUE(testing::hasLine(
                o, "Not saved: \"TWO COPIES\" is damaged (give -e to save damaged files)"))
                << log(o);
            EXPECT_FALSE(std::filesystem::exists(dir / "none.t64"));
        }
    }
}

// Sets a payload byte's bit pair to a margin of `units` TAP units between
// its pulses, keeping their sum: positive reads as 0, negative as 1.
void setPair(Pulses& p, const BlockSpan& span, std::size_t index, unsigned bit, int units) {
    const std::size_t at = span.pulseOfByte(index) + 2 + 2 * bit;
    p[at] = static_cast<std::uint32_t>((0x30 + 0x42 - units) * 4);
    p[at + 1] = static_cast<std::uint32_t>((0x30 + 0x42 + units) * 4);
}

// `program` on a short ROM tape, its pulses then damaged by `damage` (given
// the tape's block spans).
Pulses damagedRecording(const TapeProgram& program,
                        const std::function<void(Pulses&, const std::vector<BlockSpan>&)>& damage) {
    RomTapeEncoder encoder({1500, 500, rom::kRepeatLeader, rom::kTrailer});
    encoder.addProgram(program);
    Pulses pulses = encoder.pulses();
    damage(pulses, encoder.blocks());
    return pulses;
}

// The ok line counts the bytes put right and says how; bytes that a copy
// read cleanly where the other read nothing come from the other copy.
TEST(FalseOk, OkLineCountsTheRepairs) {
    const TapeProgram program = testProgram("REPAIRS", 0x0801, 200, 7);
    auto bitOf = [&](std::size_t index, unsigned bit) { return (program.data[index] >> bit) & 1; };
    const struct {
        const char* name;
        std::function<void(Pulses&, const std::vector<BlockSpan>&)> damage;
        const char* verdict;
    } cases[] = {
        {"ByteFromTheOtherCopy",
         [&](Pulses& p, const auto& b) {
             swapPairs(p, b[2], 5, {0});
             swapPairs(p, b[3], 6, {0});
             swapPairs(p, b[3], 150, {0});
         },
         "data copies damaged, damaged: ok, 1 byte from the other copy"},
        {"OtherCopysBytePutRightByParity",
         [&](Pulses& p, const auto& b) {
             // The other copy read the byte only with a weak bit taken as wrong.
             swapPairs(p, b[2], 5, {0});
             setPair(p, b[3], 5, 3, bitOf(5, 3) ? 3 : -3);
             swapPairs(p, b[3], 6, {0});
             swapPairs(p, b[3], 150, {0});
         },
         "data copies damaged, damaged: ok, 1 byte put right by parity"},
        {"WeakBitPutRightByParity",
         [&](Pulses& p, const auto& b) {
             // The second copy lost; one bit of the first read wrongly, weakly.
             for (std::size_t i = b[3].first; i < b[3].end; ++i) {
                 p[i] = 0x10 * 8;
             }
             setPair(p, b[2], 40, 3, bitOf(40, 3) ? 3 : -3);
         },
         "data copies ok, missing: ok, 1 byte put right by parity"},
        {"BitsOfBothCopiesWeighed",
         [&](Pulses& p, const auto& b) {
             // One bit wrong in each copy, too clearly for either alone.
             setPair(p, b[2], 30, 2, bitOf(30, 2) ? 11 : -11);
             setPair(p, b[3], 30, 5, bitOf(30, 5) ? 11 : -11);
         },
         "data copies damaged, damaged: ok, 1 byte from both copies' bits weighed together"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir / "in.tap", testing::tapOf(damagedRecording(program, c.damage)));
        const Outcome o =
            runTool({"-i:" + (dir / "in.tap").string(), "-ot:" + (dir / "out.t64").string()});
        EXPECT_EQ(ExitStatus::Done, o.code) << log(o);
        const std::string file = lineStarting(o, "File 1 at");
        EXPECT_TRUE(endsWith(file, c.verdict)) << file;
        const auto saved = readT64(readFile(dir / "out.t64"));
        ASSERT_TRUE(saved);
        ASSERT_EQ(1u, saved->size());
        EXPECT_EQ(imageOf(program), (*saved)[0]);
    }
}

// Where a byte's likeliest reading fails the checksum, the checksum may
// choose another only when that is about as likely: a reading given up for
// one of clearly lower margins is an error the readings do not show. And
// where it chose, a byte that rests on one copy's read alone could hide a
// gross error: with the other copy lost, the block is not ok.
TEST(FalseOk, ChecksumChoosesOnlyBetweenReadingsAboutAsLikely) {
    const TapeProgram program = testProgram("CHOSEN", 0x0801, 200, 11);
    auto bitOf = [&](std::size_t index, unsigned bit) { return (program.data[index] >> bit) & 1; };
    // Bit 3 of a byte read wrongly by `w` units and bit 5 rightly by `r`
    // units, in one copy: the copy fails its parity there, and reading either
    // bit the other way puts it right.
    auto weakPair = [&](Pulses& p, const BlockSpan& span, int w, int r, std::size_t index = 40) {
        setPair(p, span, index, 3, bitOf(index, 3) ? w : -w);
        setPair(p, span, index, 5, bitOf(index, 5) ? -r : r);
    };
    auto lose = [](Pulses& p, const BlockSpan& span) {
        for (std::size_t i = span.first; i < span.end; ++i) {
            p[i] = 0x10 * 8;
        }
    };
    const struct {
        const char* name;
        std::function<void(Pulses&, const std::vector<BlockSpan>&)> damage;
        const char* verdict;  // nullptr: damaged
    } cases[] = {
        {"AboutAsLikely",
         [&](Pulses& p, const auto& b) {
             weakPair(p, b[2], 2, 1);
             weakPair(p, b[3], 2, 1);
         },
         "data copies damaged, damaged: ok, 1 byte chosen to make the checksum match"},
        {"ClearlyLessLikely",
         [&](Pulses& p, const auto& b) {
             weakPair(p, b[2], 4, 1);
             weakPair(p, b[3], 4, 1);
         },
         nullptr},
        // A copy's drop-out over some bytes leaves the other copy's reads of
        // them alone: short, they do not matter; long, a gross error among
        // them is as likely as not to have been matched.
        {"ShortDropOutInOneCopy",
         [&](Pulses& p, const auto& b) {
             weakPair(p, b[2], 2, 1);
             weakPair(p, b[3], 2, 1);
             for (std::size_t i = 100; i < 110; ++i) {
                 swapPairs(p, b[3], i, {0});
             }
         },
         "data copies damaged, damaged: ok, 1 byte chosen to make the checksum match"},
        {"LongDropOutInOneCopy",
         [&](Pulses& p, const auto& b) {
             weakPair(p, b[2], 2, 1);
             weakPair(p, b[3], 2, 1);
             for (std::size_t i = 100; i < 180; ++i) {
                 swapPairs(p, b[3], i, {0});
             }
         },
         nullptr},
        {"LeadOfLessThanABit",
         // Two such bytes, each likelier right: both read the other way pass
         // the checksum too, and cost less than a clear bit more.
         [&](Pulses& p, const auto& b) {
             for (const std::size_t index : {40, 60}) {
                 weakPair(p, b[2], 1, 2, index);
                 weakPair(p, b[3], 1, 2, index);
             }
         },
         nullptr},
        {"OtherCopyLost",
         [&](Pulses& p, const auto& b) {
             weakPair(p, b[2], 3, 2);
             lose(p, b[3]);
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir / "in.tap", testing::tapOf(damagedRecording(program, c.damage)));
        // Saved when ok; the analysis alone when damaged.
        std::vector<std::string> args = {"-i:" + (dir / "in.tap").string()};
        if (c.verdict) {
            args.push_back("-ot:" + (dir / "out.t64").string());
        }
        const Outcome o = runTool(args);
        const std::string file = lineStarting(o, "File 1 at");
        if (c.verdict) {
            EXPECT_EQ(ExitStatus::Done, o.code) << log(o);
            EXPECT_TRUE(endsWith(file, c.verdict)) << file;
            const auto saved = readT64(readFile(dir / "out.t64"));
            ASSERT_TRUE(saved);
            ASSERT_EQ(1u, saved->size());
            EXPECT_EQ(imageOf(program), (*saved)[0]);
        } else {
            EXPECT_EQ(ExitStatus::Damaged, o.code) << log(o);
            EXPECT_NE(std::string::npos, file.find(": DAMAGED")) << file;
        }
    }
}

// A recording past the readable range (edge jitter of 22 us and noise at
// 8 dB, from the false-ok sweep) whose second program once came back "ok,
// merged from both copies" with wrong bytes. Whatever reads now must be the
// recording, and what does not is reported damaged.
TEST(FalseOk, HarshRecordingGivesNoWrongBytes) {
    constexpr std::uint32_t kTape = 82;
    const std::vector<TapeProgram> programs = testing::harshPrograms(false, kTape);
    ChannelOptions channel;
    channel.jitterMicroseconds = 22;
    channel.snrDb = 8;
    channel.seed = 2;
    TempDir dir;
    writeFile(dir / "harsh.wav", channelWav(testing::harshTape(false, programs), channel));
    const Outcome o =
        runTool({"-i:" + (dir / "harsh.wav").string(), "-ot:" + (dir / "out.t64").string()});
    const auto saved = std::filesystem::exists(dir / "out.t64")
                           ? readT64(readFile(dir / "out.t64"))
                           : std::optional<std::vector<ProgramImage>>(std::vector<ProgramImage>{});
    ASSERT_TRUE(saved);
    for (const ProgramImage& got : *saved) {
        const auto want = std::find_if(programs.begin(), programs.end(),
                                       [&](const TapeProgram& p) { return p.name == got.name; });
        ASSERT_NE(programs.end(), want) << log(o);
        EXPECT_EQ(imageOf(*want), got) << log(o);
    }
    // Each program not saved is reported damaged.
    std::size_t damaged = 0;
    for (const std::string& l : o.lines) {
        damaged += l.rfind("Not saved: ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(programs.size(), saved->size() + damaged) << log(o);
    EXPECT_EQ(damaged > 0 ? ExitStatus::Damaged : ExitStatus::Done, o.code) << log(o);
}

// A Turbo Tape file whose saver wrote no trailer, recorded through the tape
// channel: the last pulse of the data block's checksum is lost to the pause
// after it, or runs on into the pause; with every program byte read, the
// checksum's other seven bits vouch for the data. A header with a checksum
// before a pause ends so too, and a block with a one-byte trailer loses only
// a trailer bit.
struct TrailerCase {
    const char* name;
    std::size_t trailerBits;
    bool headerPause;  // a pause between header and data block
    // What happens to the last pulse of the data block (and of the header
    // before a pause): 0 left, 1 lost, 2 made too long for a bit, 3 made a
    // clear 1 bit, 4 it and the two before it made 1 bits.
    int lastPulse;
    const char* dataVerdict;
    const char* headerVerdict;
    bool tap = false;         // the pulses as a TAP image, not recorded
    std::uint32_t seed = 52;  // of the program's bytes
};

void PrintTo(const TrailerCase& c, std::ostream* os) {
    *os << c.name;
}

class TrailerlessTurboTest : public ::testing::TestWithParam<TrailerCase> {};

TEST_P(TrailerlessTurboTest, ReadsWithoutATrailer) {
    const TrailerCase& c = GetParam();
    const TapeProgram loader = testProgram("LOADER", 0x0801, 200, 51);
    const TapeProgram game = testProgram("NO TRAILER", 0x1000, 9000, c.seed);
    TurboOptions options;
    options.trailerBits = c.trailerBits;
    options.header = TurboHeaderForm::WithChecksum;
    options.gapSeconds = c.headerPause ? 1.0 : 0.0;
    RomTapeEncoder rom({1500, 500, rom::kRepeatLeader, rom::kTrailer});
    rom.addProgram(loader);
    TurboTapeEncoder fast(options);
    fast.addPause(1.0);
    fast.addProgram(game);
    Pulses turbo = fast.pulses();
    const TurboFileSpan& span = fast.files()[0];
    // The last pulse of the data block, and of the header when a pause
    // follows it (the pause is one pulse).
    std::vector<std::size_t> last = {span.end - 1};
    if (c.headerPause) {
        last.push_back(span.dataPilot - 2);
    }
    for (const std::size_t at : last) {
        if (c.lastPulse == 1) {
            turbo.erase(turbo.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (c.lastPulse == 2) {
            turbo[at] = 3 * options.timing.oneCycles;
        } else if (c.lastPulse == 3) {
            turbo[at] = options.timing.oneCycles;
        } else if (c.lastPulse == 4) {
            std::fill_n(turbo.begin() + static_cast<std::ptrdiff_t>(at - 2), 3,
                        options.timing.oneCycles);
        }
    }
    rom.addPulses(turbo);
    TempDir dir;
    const std::filesystem::path input = dir / (c.tap ? "turbo.tap" : "turbo.wav");
    writeFile(input, c.tap ? testing::tapOf(rom.pulses()) : channelWav(rom.pulses(), {}));
    const Outcome o = runTool({"-i:" + input.string(), "-ot:" + (dir / "out.t64").string()});
    const std::string line = lineStarting(o, "File 2 at");
    EXPECT_NE(std::string::npos, line.find(c.headerVerdict)) << line;
    EXPECT_TRUE(endsWith(line, c.dataVerdict)) << line;
    ASSERT_EQ(ExitStatus::Done, o.code) << log(o);
    const auto saved = readT64(readFile(dir / "out.t64"));
    ASSERT_TRUE(saved);
    ASSERT_EQ(2u, saved->size());
    EXPECT_EQ(imageOf(game), (*saved)[1]);
}

INSTANTIATE_TEST_SUITE_P(
    FalseOk, TrailerlessTurboTest,
    ::testing::Values(
        TrailerCase{"NoTrailer", 0, false, 0, "; data block: ok", "; header checksum ok"},
        TrailerCase{"NoTrailerLastPulseLost", 0, false, 1,
                    "; data block: ok, the checksum's last bit implied", "; header checksum ok"},
        TrailerCase{"NoTrailerLastPulseRunsIntoThePause", 0, false, 2,
                    "; data block: ok, the checksum's last bit implied", "; header checksum ok"},
        TrailerCase{"HeaderBeforeAPauseLastPulseLost", 0, true, 1,
                    "; data block: ok, the checksum's last bit implied",
                    "; header checksum ok, its last bit implied"},
        TrailerCase{"OneByteTrailerLastPulseLost", 8, true, 1, "; data block: ok",
                    "; header checksum ok;"},
        // One edge direction alone: a lost pulse leaves seven bits, one that
        // runs on reads as a 1. Seed 53 gives a checksum whose seven bits
        // differ from its low seven.
        TrailerCase{"TapLastPulseLost", 0, false, 1,
                    "; data block: ok, the checksum's last bit implied", "; header checksum ok",
                    true, 53},
        // A trailer whose last bits the end of the recording garbles.
        TrailerCase{"TapTrailerEndsInNoise", 16, false, 4, "; data block: ok",
                    "; header checksum ok", true},
        TrailerCase{"TapLastPulseReadsAsOne", 0, false, 3,
                    "; data block: ok, the checksum's last bit implied", "; header checksum ok",
                    true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace c64::tape64

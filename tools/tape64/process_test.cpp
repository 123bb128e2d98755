// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the built tape64 with exactly the argument lists the front ends start
// it with, and cbmconvert as an independent reader of what it writes.
#include "tap_pulses.h"
#include "tape64_testing.h"
#include "tape_files.h"
#include "tape_samples.h"
#include "test_files.h"
#include "wav_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace c64::tape64 {
namespace {

using c64::testing::readFile;
using c64::testing::TapBytes;
using c64::testing::TempDir;
using c64::testing::writeFile;
using testing::encodeTape;
using testing::imageOf;
using testing::prgOf;
using testing::ProcessResult;
using testing::readP00;
using testing::readT64;
using testing::runProgram;
using testing::tapOf;
using testing::testProgram;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

const std::filesystem::path kTape64 = TAPE64_BINARY;
const std::filesystem::path kTapegen = TAPEGEN_BINARY;

TEST(Process, VelmoraConversionCommand) {
    TempDir dir;
    writeFile(dir / "in.tap", TapBytes({0x30, 0x00, 0x42}).version(0).bytes());
    writeFile(dir / "out.tap", {'o', 'l', 'd'});  // -y replaces it
    const ProcessResult r = runProgram(
        kTape64,
        {"-i:" + (dir / "in.tap").string(), "-v0:100", "-y", "-or:" + (dir / "out.tap").string()},
        dir.path());
    EXPECT_EQ(0, r.exitCode);
    const Bytes expected = {'C', '6', '4', '-', 'T', 'A', 'P', 'E',  '-',  'R',  'A',  'W',  1,
                            0,   0,   0,   6,   0,   0,   0,   0x30, 0x00, 0xDD, 0x80, 0x01, 0x42};
    EXPECT_EQ(expected, readFile(dir / "out.tap"));
    EXPECT_EQ("Wrote \"" + (dir / "out.tap").string() + "\": TAP version 1, 6 bytes of pulse data",
              r.lines.back());
    EXPECT_EQ((Lines{"in.tap", "out.tap"}), dir.fileNames());
}

TEST(Process, DrunvikConversionOfAVersion0Entry) {
    // Drunvik gives no -y and names the output T followed by "1"; the file
    // it waits for is T followed by "1.tap".
    TempDir dir;
    const Bytes data = {0x30, 0x42, 0x00, 0x56, 0x00};
    writeFile(dir / "old.tap", TapBytes(data).version(0).bytes());
    const std::string t = (dir / "old.tap").string();
    const ProcessResult r = runProgram(kTape64, {"-i:" + t, "-or:" + t + "1"}, dir.path());
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ((Lines{"old.tap", "old.tap1.tap"}), dir.fileNames());
    const Bytes converted = readFile(dir / "old.tap1.tap");
    ASSERT_EQ(20u + 11u, converted.size());
    EXPECT_EQ(1, converted[12]);
    EXPECT_EQ(11, converted[16]);
    EXPECT_EQ((Bytes{0x30, 0x42, 0x00, 0xDD, 0x80, 0x01, 0x56, 0x00, 0xDD, 0x80, 0x01}),
              Bytes(converted.begin() + 20, converted.end()));

    // Run again, the converted file is there: left alone, status 1.
    const ProcessResult again = runProgram(kTape64, {"-i:" + t, "-or:" + t + "1"}, dir.path());
    EXPECT_EQ(1, again.exitCode);
    EXPECT_EQ((Lines{"Error: \"" + t + "1.tap\" already exists; give -y to overwrite it"}),
              again.lines);
    EXPECT_EQ(converted, readFile(dir / "old.tap1.tap"));
}

TEST(Process, VelmoraAnalysisCommands) {
    TempDir dir;
    const std::vector<TapeProgram> programs = samplePrograms();
    const Pulses pulses = encodeTape(programs).pulses();
    writeFile(dir / "game.tap", tapOf(pulses));

    // Every setting at its default.
    ProcessResult r =
        runProgram(kTape64, {"-i:" + (dir / "game.tap").string(), "-y", "-s:1.0"}, dir.path());
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ("Summary: 2 files found, 0 saved, 0 damaged", r.lines.back());

    // T64.
    r = runProgram(kTape64,
                   {"-i:" + (dir / "game.tap").string(), "-y", "-ot:" + (dir / "all.t64").string()},
                   dir.path());
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ((std::vector<ProgramImage>{imageOf(programs[0]), imageOf(programs[1])}),
              readT64(readFile(dir / "all.t64")));

    // Everything on, from an inverted 22050 Hz recording; the folder is given
    // with a separator at its end, as a root folder would be ("//").
    WavRenderOptions w;
    w.sampleRate = 22050;
    w.inverted = true;
    w.bitsPerSample = 8;
    writeFile(dir / "in.wav", renderWav(pulses, w));
    std::filesystem::create_directory(dir / "out");
    r = runProgram(kTape64,
                   {"-i:" + (dir / "in.wav").string(), "-y", "-r", "-s:1.0", "-f:22050", "-t:20",
                    "-n", "-e", "-op:" + (dir / "out").string() + "//demo"},
                   dir.path());
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ((Lines{"demo01_hello.p00", "demo02_colours.p00"}), TempDir::namesIn(dir / "out"));
    EXPECT_EQ(imageOf(programs[0]), readP00(readFile(dir / "out" / "demo01_hello.p00")));
    EXPECT_EQ(imageOf(programs[1]), readP00(readFile(dir / "out" / "demo02_colours.p00")));
    EXPECT_EQ("Summary: 2 files found, 2 saved, 0 damaged", r.lines.back());
}

TEST(Process, ExitStatusesAndNoKeyboardWait) {
    TempDir dir;
    EXPECT_EQ(2, runProgram(kTape64, {"-z"}, dir.path()).exitCode);
    EXPECT_EQ(1, runProgram(kTape64, {"-i:missing.wav", "-or:x"}, dir.path()).exitCode);
    // Standard input is empty; an existing output is refused, not asked about.
    writeFile(dir / "in.tap", TapBytes({0x30}).version(0).bytes());
    writeFile(dir / "x.tap", {1});
    EXPECT_EQ(1, runProgram(kTape64, {"-i:in.tap", "-or:x"}, dir.path()).exitCode);
    EXPECT_EQ(Bytes{1}, readFile(dir / "x.tap"));
}

bool isDiagnostic(const std::string& line) {
    return line.starts_with("Error: ") || line.starts_with("Warning: ");
}

// The report on standard output, warnings and errors on standard error; read
// merged, as the front ends read them, each line comes where it was printed.
// An analysis that finds a damaged file ends with 3, its conversion with 0.
TEST(Process, ReportOnStandardOutputDiagnosticsOnStandardError) {
    TempDir dir;
    RomTapeEncoder encoder =
        encodeTape({testProgram("GOOD", 0x0801, 100, 1), testProgram("BAD", 0xC000, 100, 2)});
    Pulses pulses = encoder.pulses();
    for (const std::size_t block : {6u, 7u}) {
        const std::size_t at = encoder.blocks()[block].pulseOfByte(5);
        std::swap(pulses[at + 2], pulses[at + 3]);
    }
    writeFile(dir / "in.tap", TapBytes(version1Data(pulses)).declaredLength(1).bytes());
    const Lines analysis = {"-i:in.tap", "-ot:all.t64"};

    const ProcessResult split =
        runProgram(kTape64, analysis, dir.path(), testing::Streams::Separate);
    EXPECT_EQ(3, split.exitCode);
    EXPECT_EQ("Summary: 2 files found, 1 saved, 1 damaged", split.lines.back());
    EXPECT_TRUE(std::none_of(split.lines.begin(), split.lines.end(), isDiagnostic));
    const std::string lengthWarning = "Warning: the header gives a data length of 1 bytes, but " +
                                      std::to_string(version1Data(pulses).size()) +
                                      " follow it; all of them are used";
    EXPECT_EQ(Lines{lengthWarning}, split.errorLines);

    std::filesystem::remove(dir / "all.t64");
    const ProcessResult merged = runProgram(kTape64, analysis, dir.path());
    EXPECT_EQ(3, merged.exitCode);
    ASSERT_EQ(split.lines.size() + 1, merged.lines.size());
    EXPECT_TRUE(merged.lines[0].starts_with("Input \"in.tap\": TAP version 1")) << merged.lines[0];
    EXPECT_EQ(lengthWarning, merged.lines[1]);
    Lines withoutWarning = merged.lines;
    withoutWarning.erase(withoutWarning.begin() + 1);
    EXPECT_EQ(split.lines, withoutWarning);

    // An error between report lines: an existing P00 file, just before the
    // summary.
    writeFile(dir / "good.p00", {1});
    const ProcessResult refused = runProgram(kTape64, {"-i:in.tap", "-op:./"}, dir.path());
    EXPECT_EQ(1, refused.exitCode);
    ASSERT_GE(refused.lines.size(), 2u);
    EXPECT_EQ("Error: \"./good.p00\" already exists; give -y to overwrite; no P00 file written",
              refused.lines[refused.lines.size() - 2]);
    EXPECT_EQ("Summary: 2 files found, 0 saved, 1 damaged", refused.lines.back());

    const ProcessResult converted =
        runProgram(kTape64, {"-i:in.tap", "-or:out"}, dir.path(), testing::Streams::Separate);
    EXPECT_EQ(0, converted.exitCode);
    EXPECT_EQ(Lines{lengthWarning}, converted.errorLines);

    const ProcessResult usage = runProgram(kTape64, {"-z"}, dir.path(), testing::Streams::Separate);
    EXPECT_EQ(2, usage.exitCode);
    EXPECT_TRUE(usage.lines.empty());
    ASSERT_FALSE(usage.errorLines.empty());
    EXPECT_EQ("Error: unknown option \"-z\"", usage.errorLines[0]);
    const ProcessResult help = runProgram(kTape64, {"-h"}, dir.path(), testing::Streams::Separate);
    EXPECT_EQ(0, help.exitCode);
    EXPECT_EQ(Lines(usage.errorLines.begin() + 1, usage.errorLines.end()), help.lines);
    EXPECT_TRUE(help.errorLines.empty());
}

TEST(Process, TapegenReportsOnStandardOutputErrorsOnStandardError) {
    TempDir dir;
    struct Case {
        Lines args;
        int status;
        bool report;  // a line on standard output
    };
    for (const Case& c : {Case{{"-o:a.tap"}, 0, true}, Case{{"-o:a.tap"}, 1, false},
                          Case{{"-o:b.tap", "-p:missing.prg"}, 1, false},
                          Case{{"-o:b.tap", "-rate:1"}, 2, false}}) {
        SCOPED_TRACE(c.args.back());
        const ProcessResult r =
            runProgram(kTapegen, c.args, dir.path(), testing::Streams::Separate);
        EXPECT_EQ(c.status, r.exitCode);
        EXPECT_EQ(c.report ? 1u : 0u, r.lines.size());
        EXPECT_EQ(c.report, r.errorLines.empty());
        if (!r.errorLines.empty()) {
            EXPECT_TRUE(r.errorLines[0].starts_with("Error: ")) << r.errorLines[0];
        }
        if (c.status == 2) {
            EXPECT_EQ("Usage: tapegen -o:OUTPUT [-p:PROGRAM.prg]... [options]", r.errorLines.at(1));
        }
    }
}

// Starts `arguments` (the program first) in `folder`, its input and output
// on /dev/null; the process id, or 0.
pid_t start(const Lines& arguments, const std::filesystem::path& folder) {
    std::vector<std::string> strings = arguments;
    std::vector<char*> argv;
    for (std::string& a : strings) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    }
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : 0;
}

// The names in `folder` that start with `prefix`.
Lines namesStartingWith(const TempDir& folder, const std::string& prefix) {
    Lines found;
    for (const std::string& name : folder.fileNames()) {
        if (name.starts_with(prefix)) {
            found.push_back(name);
        }
    }
    return found;
}

// Whether the process `pid` has ended (gone, or a zombie not yet reaped).
bool exitedOrZombie(pid_t pid) {
    std::ifstream stat(std::filesystem::path("/proc") / std::to_string(pid) / "stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    // "pid (name) state ...": the name may hold blanks and parentheses.
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// With -y over an existing file, the finished file gets a temporary name and
// is then renamed over the target. A SIGKILL between the two (the rename held
// back by strace) leaves the complete file under its temporary name beside
// the old target. A run meanwhile keeps it (its writer lives); the first run
// after the writer's death that writes the same target removes it.
TEST(Process, KillBeforeTheRenameLeavesAFileForTheNextRunToRemove) {
    const std::optional<std::filesystem::path> strace = testing::findInPath("strace");
    if (!strace) {
        GTEST_SKIP() << "strace is not installed";
    }
    TempDir dir;
    writeFile(dir / "in.tap", tapOf(encodeTape(samplePrograms()).pulses()));
    writeFile(dir / "out.tap", {'o', 'l', 'd'});
    const Lines convert = {"-i:in.tap", "-y", "-or:out"};
    Lines traced = {strace->string(),
                    "-qq",
                    "-o",
                    "/dev/null",
                    "-e",
                    "trace=rename,renameat,renameat2",
                    "-e",
                    "inject=rename,renameat,renameat2:delay_enter=100000000",
                    kTape64.string()};
    traced.insert(traced.end(), convert.begin(), convert.end());
    const pid_t tracer = start(traced, dir.path());
    ASSERT_NE(0, tracer);
    const std::string pattern = "out.tap.tape64-";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ended = false;
    while (namesStartingWith(dir, pattern).empty() && !ended &&
           std::chrono::steady_clock::now() < deadline) {
        ended = waitpid(tracer, nullptr, WNOHANG) == tracer;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ended && namesStartingWith(dir, pattern).empty()) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    // The traced tape64 is the tracer's only child.
    pid_t writer = 0;
    std::ifstream(std::filesystem::path("/proc") / std::to_string(tracer) / "task" /
                  std::to_string(tracer) / "children") >>
        writer;
    const Lines leftover = namesStartingWith(dir, pattern);
    if (writer <= 0 || leftover.size() != 1) {
        kill(tracer, SIGKILL);
        waitpid(tracer, nullptr, 0);
        FAIL() << "no writer held before its rename: " << leftover.size() << " temporary files";
    }

    const ProcessResult meanwhile = runProgram(kTape64, convert, dir.path());
    EXPECT_EQ(0, meanwhile.exitCode);
    EXPECT_EQ(leftover, namesStartingWith(dir, pattern));

    // The killed writer stops once more on its way out until the tracer lets
    // it go, which the tracer's end does; the rename stays undone.
    kill(writer, SIGKILL);
    kill(tracer, SIGKILL);
    waitpid(tracer, nullptr, 0);
    while (!exitedOrZombie(writer) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(exitedOrZombie(writer));
    EXPECT_EQ((Lines{"in.tap", "out.tap", leftover[0]}), dir.fileNames());

    const ProcessResult after = runProgram(kTape64, convert, dir.path());
    EXPECT_EQ(0, after.exitCode);
    EXPECT_EQ((Lines{"in.tap", "out.tap"}), dir.fileNames());
    EXPECT_EQ(readFile(dir / "in.tap"), readFile(dir / "out.tap"));
}

// A flush to disk that fails (fsync made to fail by strace, as a failing
// disk makes it) fails the write: the target, old or not there yet, stays as
// it was, and no temporary file is left.
TEST(Process, FailedFlushLeavesTheTargetAsItWas) {
    const std::optional<std::filesystem::path> strace = testing::findInPath("strace");
    if (!strace) {
        GTEST_SKIP() << "strace is not installed";
    }
    const Lines quiet = {"-qq", "-o", "/dev/null"};
    Lines probe = quiet;
    probe.insert(probe.end(), {kTape64.string(), "-h"});
    if (runProgram(*strace, probe, ".").exitCode != 0) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing);
        TempDir dir;
        writeFile(dir / "in.tap", tapOf(encodeTape(samplePrograms()).pulses()));
        if (existing) {
            writeFile(dir / "out.tap", {'o', 'l', 'd'});
        }
        Lines traced = quiet;
        traced.insert(traced.end(),
                      {"-e", "trace=fsync,fdatasync", "-e", "inject=fsync,fdatasync:error=EIO",
                       kTape64.string(), "-i:in.tap", "-y", "-or:out"});
        const ProcessResult r = runProgram(*strace, traced, dir.path());
        EXPECT_EQ(1, r.exitCode);
        Lines all = r.lines;
        all.insert(all.end(), r.errorLines.begin(), r.errorLines.end());
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const std::string& l) {
            return l.find("Input/output error") != std::string::npos;
        })) << (all.empty() ? std::string() : all.back());
        if (existing) {
            EXPECT_EQ(Bytes({'o', 'l', 'd'}), readFile(dir / "out.tap"));
            EXPECT_EQ((Lines{"in.tap", "out.tap"}), dir.fileNames());
        } else {
            EXPECT_EQ(Lines{"in.tap"}, dir.fileNames());
        }
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAPE64_CLANG_ASAN 1
#endif
#endif
#ifndef TAPE64_CLANG_ASAN
#define TAPE64_CLANG_ASAN 0
#endif

// A version 0 image of 2^28 zero bytes (a sparse file: next to nothing on
// disk) stands, with 60-second zero bytes, for 4 GiB of version 1 records. The
// tool counts before it converts: it refuses within a 1 GiB address space
// instead of running out of memory there.
TEST(Process, OverlongConversionIsRefusedBeforeItIsMade) {
#if defined(__SANITIZE_ADDRESS__) || TAPE64_CLANG_ASAN
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
#else
    const std::optional<std::filesystem::path> prlimit = testing::findInPath("prlimit");
    if (!prlimit) {
        GTEST_SKIP() << "prlimit is not installed";
    }
    TempDir dir;
    const std::uint64_t zeros = std::uint64_t{1} << 28;
    writeFile(dir / "in.tap", TapBytes().version(0).bytes());
    std::error_code code;
    std::filesystem::resize_file(dir / "in.tap", 20 + zeros, code);
    if (code) {
        GTEST_SKIP() << "the file system refuses a sparse file: " << code.message();
    }
    const ProcessResult r = runProgram(
        *prlimit, {"--as=1073741824", kTape64.string(), "-i:in.tap", "-v0:60000", "-or:out"},
        dir.path());
    EXPECT_EQ(1, r.exitCode);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(
        "Error: the pulse data would take 4294967296 bytes, more than the 4294967275 a TAP image "
        "can hold; nothing written",
        r.lines.back());
    EXPECT_EQ((Lines{"in.tap"}), dir.fileNames());
#endif
}

// What cbmconvert extracts into a folder as native (PRG) files.
std::vector<Bytes> extracted(const std::filesystem::path& cbmconvert, const Lines& args,
                             const TempDir& where) {
    const ProcessResult r = runProgram(cbmconvert, args, where.path());
    EXPECT_EQ(0, r.exitCode);
    std::vector<Bytes> files;
    for (const std::string& name : where.fileNames()) {
        files.push_back(readFile(where / name));
    }
    return files;
}

TEST(Process, CbmconvertReadsOurT64AndP00Files) {
    const std::optional<std::filesystem::path> cbmconvert = testing::findInPath("cbmconvert");
    if (!cbmconvert) {
        GTEST_SKIP() << "cbmconvert is not installed";
    }
    TempDir dir;
    const std::vector<TapeProgram> programs = {testProgram("ALPHA", 0x0801, 500, 1),
                                               testProgram("BETA", 0xC000, 64, 2),
                                               testProgram("GAMMA", 0x2000, 1000, 3)};
    writeFile(dir / "in.tap", tapOf(encodeTape(programs).pulses()));
    std::filesystem::create_directory(dir / "p");
    ASSERT_EQ(0, runProgram(kTape64, {"-i:in.tap", "-ot:all.t64"}, dir.path()).exitCode);
    ASSERT_EQ(0, runProgram(kTape64, {"-i:in.tap", "-n", "-op:p/x"}, dir.path()).exitCode);
    const std::vector<Bytes> expected = {prgOf(programs[0]), prgOf(programs[1]),
                                         prgOf(programs[2])};

    // cbmconvert names the files after the C64 names: sorted, alpha, beta, gamma.
    TempDir fromT64;
    EXPECT_EQ(expected, extracted(*cbmconvert, {"-N", "-t", (dir / "all.t64").string()}, fromT64));
    EXPECT_EQ((Lines{"alpha.prg", "beta.prg", "gamma.prg"}), fromT64.fileNames());

    // It knows P00 files only by a lower-case extension: it reads them as
    // written, also those of a name used twice (".p01").
    TempDir fromP00;
    Lines args = {"-N", "-p"};
    const Lines written = TempDir::namesIn(dir / "p");
    EXPECT_EQ((Lines{"x01_alpha.p00", "x02_beta.p00", "x03_gamma.p00"}), written);
    for (const std::string& name : written) {
        args.push_back((dir / "p" / name).string());
    }
    EXPECT_EQ(expected, extracted(*cbmconvert, args, fromP00));

    TempDir twice;
    writeFile(twice / "in.tap",
              tapOf(encodeTape({programs[0], testProgram("ALPHA", 0x1000, 100, 4)}).pulses()));
    ASSERT_EQ(0, runProgram(kTape64, {"-i:in.tap", "-op:./"}, twice.path()).exitCode);
    EXPECT_EQ((Lines{"alpha.p00", "alpha.p01", "in.tap"}), twice.fileNames());
    TempDir fromTwice;
    const std::vector<Bytes> both =
        extracted(*cbmconvert, {"-N", "-p", (twice / "alpha.p01").string()}, fromTwice);
    EXPECT_EQ(std::vector<Bytes>{prgOf(testProgram("ALPHA", 0x1000, 100, 4))}, both);
}

TEST(Process, SampleTapeFromTheGenerator) {
    // The newcomer's road: a sample recording, then its programs.
    TempDir dir;
    ProcessResult r = runProgram(kTapegen, {"-o:sample.wav"}, dir.path());
    ASSERT_EQ(0, r.exitCode);
    r = runProgram(kTapegen, {"-o:sample.tap"}, dir.path());
    ASSERT_EQ(0, r.exitCode);
    for (const char* input : {"-i:sample.wav", "-i:sample.tap"}) {
        r = runProgram(kTape64, {input, "-y", "-ot:sample.t64"}, dir.path());
        EXPECT_EQ(0, r.exitCode);
        const std::vector<TapeProgram> samples = samplePrograms();
        EXPECT_EQ((std::vector<ProgramImage>{imageOf(samples[0]), imageOf(samples[1])}),
                  readT64(readFile(dir / "sample.t64")))
            << input;
    }
}

}  // namespace
}  // namespace c64::tape64

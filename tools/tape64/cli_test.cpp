// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli.h"

#include "options.h"

#include "cli_run.h"
#include "file_size_limit.h"
#include "tap_pulses.h"
#include "tape64_testing.h"
#include "tape_files.h"
#include "test_files.h"
#include "wav_writer.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#endif

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

#ifndef _WIN32
using c64::testing::FileSizeLimit;
#endif
using c64::testing::readFile;
using c64::testing::TapBytes;
using c64::testing::TempDir;
using c64::testing::writeFile;
using testing::encodeTape;
using testing::hasLine;
using testing::imageOf;
using testing::Outcome;
using testing::readP00;
using testing::readT64;
using testing::runTool;
using testing::tapOf;
using testing::testProgram;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// The option text carries its own colon, so arg("-or:", p) gives one argument such as
// -or:/tmp/x/out. The path goes through string(), the same conversion the tests use to build the
// expected messages, so the two spellings agree.
std::string arg(const std::string& option, const std::filesystem::path& path) {
    return option + path.string();
}

// Works on its own copy, so the caller's bytes stay whole. The size is meant to be smaller than
// the input; a larger one would append zero bytes instead of cutting.
Bytes cut(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}

// Drops the first `offset` bytes, for example the 20 of a TAP header so that just the pulse data
// are compared. The offset must not exceed the size, because the iterator would then lie past the
// end.
Bytes after(Bytes b, std::size_t offset) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(offset), b.end());
}

// ---- The command line.

struct UsageCase {
    // Becomes the last part of the test's name through the generator at the end of the
    // instantiation. GoogleTest wants such names unique within the suite and made of letters,
    // digits and underscores.
    const char* name;
    Lines args;
    // The message without its "Error: " prefix, which the test puts in front.
    std::string error;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
// failure instead of a dump of the struct's bytes. It has to stay in the namespace of the type.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture is empty; it exists to tie the parameter type to the tests, and each row is read
// with GetParam().
class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, OneLineThenTheUsageAndStatus2) {
    const Outcome o = runTool(GetParam().args);
    EXPECT_EQ(ExitStatus::Usage, o.code);
    // An assertion that stops the test, because the next checks index the first two lines.
    ASSERT_GE(o.lines.size(), 2u);
    EXPECT_EQ("Error: " + GetParam().error, o.lines[0]);
    EXPECT_EQ("Usage: tape64 -i:INPUT [options]", o.lines[1]);
    // The error line plus the complete usage text and nothing else. A warning or a second error in
    // the output would make the count wrong.
    EXPECT_EQ(usageLines().size() + 1, o.lines.size());
}

// No row needs a file to exist: the arguments alone decide the outcome, so names like "a" can stay
// made up. The numeric rows sit just outside the accepted range where they can, such as 0 and 256
// for -t:, which takes 1 to 255. The two conflict rows give the options in both orders, so the
// message must not depend on which comes first.
INSTANTIATE_TEST_SUITE_P(
    Cli, UsageErrorTest,
    ::testing::Values(
        UsageCase{"Nothing", {}, "no input given (-i:path)"},
        UsageCase{"NoInput", {"-y", "-or:x"}, "no input given (-i:path)"},
        UsageCase{"Unknown", {"-i:a", "-x"}, "unknown option \"-x\""},
        UsageCase{"UnknownWithValue", {"-i:a", "-q:5"}, "unknown option \"-q:5\""},
        UsageCase{"NoDash",
                  {"-i:a", "b.tap"},
                  "unexpected argument \"b.tap\"; every option starts with a dash"},
        UsageCase{"MissingValue", {"-i:a", "-or"}, "option -or: needs a value"},
        UsageCase{"EmptyValue", {"-i:"}, "option -i: needs a value"},
        UsageCase{"SecondInput", {"-i:a", "-i:b"}, "a second input is given (\"-i:b\")"},
        UsageCase{"TwiceOutput", {"-i:a", "-ot:x", "-ot:y"}, "option -ot: is given twice"},
        UsageCase{"FlagWithValue", {"-i:a", "-y:1"}, "option -y takes no value"},
        UsageCase{"BadZero",
                  {"-i:a", "-v0:abc"},
                  "option -v0: needs a whole number of milliseconds from 1 to 60000, not \"abc\""},
        UsageCase{"ZeroZero",
                  {"-i:a", "-v0:0"},
                  "option -v0: needs a whole number of milliseconds from 1 to 60000, not \"0\""},
        UsageCase{
            "CommaSpeed",
            {"-i:a", "-s:1,2"},
            "option -s: needs a speed factor such as 1.0 (above 0, at most 100), not \"1,2\""},
        UsageCase{
            "NoSpeed",
            {"-i:a", "-s:0.0"},
            "option -s: needs a speed factor such as 1.0 (above 0, at most 100), not \"0.0\""},
        UsageCase{"BadRate",
                  {"-i:a", "-f:-5"},
                  "option -f: needs a sample rate in Hz from 1 to 10000000, not \"-5\""},
        UsageCase{"BadVolume",
                  {"-i:a", "-t:256"},
                  "option -t: needs a volume difference from 1 to 255, not \"256\""},
        UsageCase{"NoVolume",
                  {"-i:a", "-t:0"},
                  "option -t: needs a volume difference from 1 to 255, not \"0\""},
        UsageCase{"ConvertAndExtract",
                  {"-i:a", "-or:b", "-ot:c"},
                  "-or: converts and -ot:/-op: analyse; give one or the other"},
        UsageCase{"ConvertAndExtractPrograms",
                  {"-i:a", "-op:c", "-or:b"},
                  "-or: converts and -ot:/-op: analyse; give one or the other"}),
    [](const auto& info) { return info.param.name; });

// The same usage text as after an error, but without an error line in front and with status 0,
// since here it was asked for.
TEST(Cli, HelpPrintsTheUsageAndSucceeds) {
    const Outcome o = runTool({"-h"});
    EXPECT_EQ(ExitStatus::Done, o.code);
    EXPECT_EQ(usageLines(), o.lines);
}

// ---- Conversion.

TEST(Cli, Version0BecomesVersion1WithTheZeroLength) {
    // In version 0 data a zero byte stands for a pause of unknown length; version 1 follows the
    // zero with three bytes of cycles, lowest first. So 30 42 00 56 becomes 30 42 00 DD 80 01 56,
    // and the data grow from 4 to 7 bytes, which is also the length in the new header.
    TempDir dir;
    writeFile(dir / "old.tap", TapBytes({0x30, 0x42, 0x00, 0x56}).version(0).bytes());
    const Outcome o = runTool({arg("-i:", dir / "old.tap"), arg("-or:", dir / "old.tap1")});
    EXPECT_EQ(ExitStatus::Done, o.code);
    // 100 ms = 98525 cycles = 0x0180DD.
    const Bytes expected = {'C', '6', '4',  '-',  'T',  'A',  'P',  'E',  '-',
                            'R', 'A', 'W',  1,    0,    0,    0,    7,    0,
                            0,   0,   0x30, 0x42, 0x00, 0xDD, 0x80, 0x01, 0x56};
    // The name given was "old.tap1". Its extension is not ".tap", so ".tap" is added to it rather
    // than put in its place.
    EXPECT_EQ(expected, readFile(dir / "old.tap1.tap"));
    EXPECT_EQ(
        (Lines{"Input \"" + (dir / "old.tap").string() + "\": TAP version 0, 4 bytes of pulse data",
               "Version 0 to 1: 1 zero byte becomes a pause of 100 ms (98525 cycles)",
               "Wrote \"" + (dir / "old.tap1.tap").string() +
                   "\": TAP version 1, 7 bytes of pulse data"}),
        o.lines);

    // 250 ms = 246312 cycles = 0x03C228.
    EXPECT_EQ(ExitStatus::Done,
              runTool({arg("-i:", dir / "old.tap"), "-v0:250", "-y", arg("-or:", dir / "old.tap1")})
                  .code);
    // The second run needs -y because it writes to the file the first one left. The header is
    // skipped here; the pause bytes 28 C2 03 are 0x03C228 with the lowest byte first.
    EXPECT_EQ((Bytes{0x30, 0x42, 0x00, 0x28, 0xC2, 0x03, 0x56}),
              after(readFile(dir / "old.tap1.tap"), 20));
    // The exact folder listing also shows that replacing the output leaves no temporary file
    // behind.
    EXPECT_EQ((std::vector<std::string>{"old.tap", "old.tap1.tap"}), dir.fileNames());
}

TEST(Cli, Version1IsCopiedWithACorrectHeader) {
    TempDir dir;
    // The 8 data bytes are the pulse 30, the long pulse 00 10 27 00 (0x002710 = 10000 cycles), the
    // pulse 42, and 00 05, which starts a long pulse but lacks two of its three length bytes.
    writeFile(dir / "in.tap", TapBytes({0x30, 0x00, 0x10, 0x27, 0x00, 0x42, 0x00, 0x05})
                                  .declaredLength(99)  // wrong
                                  .video(1)            // NTSC: kept
                                  .bytes());
    const Outcome o = runTool({arg("-i:", dir / "in.tap"), arg("-or:", dir / "out")});
    EXPECT_EQ(ExitStatus::Done, o.code);
    // Six of the eight bytes remain once the unfinished record is dropped. The comparison covers
    // the complete file, so the length field and the video byte of the header are checked too.
    EXPECT_EQ(TapBytes({0x30, 0x00, 0x10, 0x27, 0x00, 0x42}).video(1).bytes(),
              readFile(dir / "out.tap"));
    EXPECT_TRUE(hasLine(o,
                        "Warning: the header gives a data length of 99 bytes, but 8 follow it; "
                        "all of them are used"));
    EXPECT_TRUE(hasLine(o,
                        "Warning: the data end inside a long-pulse record; its 2 bytes are "
                        "left out"));
}

// Bytes that a file opened in text mode would change on Windows (CR LF, a
// lone CR, Ctrl+Z) pass through the reader and the writer as they are.
TEST(Cli, LineEndAndEndOfFileBytesPassUnchanged) {
    TempDir dir;
    // None of these bytes is zero, so each is a complete short pulse and nothing can be taken for
    // the start of a long-pulse record.
    const Bytes data = {0x0D, 0x0A, 0x1A, 0x0A, 0x0D, 0x30, 0x0D, 0x0A, 0x1A};
    writeFile(dir / "in.tap", TapBytes(data).bytes());
    const Outcome o = runTool({arg("-i:", dir / "in.tap"), arg("-or:", dir / "out")});
    EXPECT_EQ(ExitStatus::Done, o.code);
    EXPECT_EQ(TapBytes(data).bytes(), readFile(dir / "out.tap"));
}

TEST(Cli, NamingRuleInARealRun) {
    TempDir dir;
    writeFile(dir / "in.tap", TapBytes({0x30}).bytes());
    // The first two rows lead to the same file, which is why the run below gives -y. "Other.TAP"
    // shows that the extension is recognised whatever its case and that the user's spelling is
    // kept.
    for (const auto& [given, written] :
         std::vector<std::pair<std::string, std::string>>{{"game", "game.tap"},
                                                          {"game.tap", "game.tap"},
                                                          {"Other.TAP", "Other.TAP"},
                                                          {"game.tap1", "game.tap1.tap"}}) {
        EXPECT_EQ(ExitStatus::Done,
                  runTool({arg("-i:", dir / "in.tap"), "-y", arg("-or:", dir / given)}).code);
        EXPECT_TRUE(std::filesystem::exists(dir / written)) << written;
    }
    // The expected names stand in byte order, so the capital O comes before the small g. Four
    // conversions leave three outputs beside the input.
    EXPECT_EQ((Lines{"Other.TAP", "game.tap", "game.tap1.tap", "in.tap"}), dir.fileNames());
}

#ifndef _WIN32
// A write that fails while TAP data are copied is reported as the output's
// failure, with the system's reason, never as a read error of the input; the
// target stays as it was. Version 0 data with many zero bytes grow while they
// are copied, version 1 data are copied as they are.
TEST(Cli, FullDiskDuringTapConversionNamesTheOutput) {
    TempDir dir;
    // One pulse byte and 2999 zero bytes. Each zero grows to four bytes, so the full output would
    // be 20 + 1 + 2999 * 4 = 12017 bytes, well past the larger limit below.
    Bytes zeros(3000, 0x00);
    zeros[0] = 0x30;
    writeFile(dir / "v0.tap", TapBytes(zeros).version(0).bytes());  // 9000+ bytes out
    writeFile(dir / "v1.tap", TapBytes(Bytes(50000, 0x30)).bytes());
    const Bytes old = {'o', 'l', 'd'};
    const std::string target = (dir / "out.tap").string();
    // A write beyond the process's file size limit fails with EFBIG, which stands in for a full
    // disk. The reason is taken from strerror so that the expected text follows the C library's
    // wording.
    const std::string expected = "Error: cannot write \"" + target + "\": " + std::strerror(EFBIG);
    for (const char* input : {"v0.tap", "v1.tap"}) {
        // The limit falls inside the header, then inside the data.
        for (const rlim_t limit : {10, 4000}) {
            for (const bool replacing : {false, true}) {
                SCOPED_TRACE(::testing::Message() << input << ", limit " << limit << ", "
                                                  << (replacing ? "replacing" : "new"));
                // Each round starts from a known state. Otherwise the file put there by a
                // replacing round would still be in place for the next round, which expects a new
                // output.
                std::filesystem::remove(dir / "out.tap");
                if (replacing) {
                    writeFile(dir / "out.tap", old);
                }
                Outcome o;
                {
                    // The limit holds for this inner block, just around the run. It has to be gone
                    // before the next round, where the test writes its own files again; the
                    // outcome is declared outside so that it outlives the block.
                    const FileSizeLimit full(limit);
                    o = runTool({arg("-i:", dir / input), "-y", arg("-or:", dir / "out")});
                }
                EXPECT_EQ(ExitStatus::Failed, o.code);
                ASSERT_FALSE(o.lines.empty());
                // The output's failure must be the last line; earlier lines, such as the one
                // describing the input, may come before it.
                EXPECT_EQ(expected, o.lines.back());
                if (replacing) {
                    // The three old bytes must survive a failure in the header as well as one in
                    // the data, so the target may not be truncated before the new content is
                    // complete. The listing then rules out a leftover partial file.
                    EXPECT_EQ(old, readFile(dir / "out.tap"));
                    EXPECT_EQ((Lines{"out.tap", "v0.tap", "v1.tap"}), dir.fileNames());
                } else {
                    EXPECT_EQ((Lines{"v0.tap", "v1.tap"}), dir.fileNames());
                }
            }
        }
    }
}
#endif

// How a row puts its input in place.
using MakeInput = std::function<void(const std::filesystem::path&)>;

// The returned function holds its own copy of the bytes. It has to, since the rows are built when
// the suite is instantiated and their functions are called much later, inside the tests.
MakeInput fileWith(Bytes bytes) {
    return [bytes](const std::filesystem::path& path) { writeFile(path, bytes); };
}

// Leaves the path empty, so that the row tests an input that does not exist.
void noFile(const std::filesystem::path&) {}

void aFolder(const std::filesystem::path& path) {
    std::filesystem::create_directory(path);
}

#ifndef _WIN32  // named pipes and devices in the file system are POSIX
// A named pipe without a writer makes a plain open for reading block. An assertion in a helper
// like this one returns from the helper alone; the test that called it goes on.
void aPipe(const std::filesystem::path& path) {
    ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
}

// The pipe gets a fixed name beside the link, so the input path itself is the link. The tool has
// to judge what the link leads to, not the link.
void aLinkToAPipe(const std::filesystem::path& path) {
    aPipe(path.parent_path() / "pipe");
    std::filesystem::create_symlink(path.parent_path() / "pipe", path);
}

void aLinkToADevice(const std::filesystem::path& path) {
    std::filesystem::create_symlink("/dev/null", path);
}
#endif

struct BadInputCase {
    const char* name;
    MakeInput make;
    std::string error;  // after "Error: " and the quoted path
};

void PrintTo(const BadInputCase& c, std::ostream* os) {
    *os << c.name;
}

// Bytes 20 and 21 of a canonical WAV file hold the format tag, lowest byte first: 1 means PCM and
// 3 IEEE floating point. Just the low byte is set, so the tag must be below 256.
Bytes wavWithFormat(unsigned tag) {
    WavRenderOptions o;
    Bytes f = wavFile({0, 0}, o);
    f[20] = static_cast<std::uint8_t>(tag);
    return f;
}

class BadInputTest : public ::testing::TestWithParam<BadInputCase> {};

// Runs the tool on a thread of its own. A run that still waits after a
// generous while fails the test; writers that close at once on the named
// pipe at `pipe` then let it end.
Outcome runUnlessItWaits(const Lines& args, const std::filesystem::path& pipe) {
    // The task may refer to `args` without a copy, because this function does not return before
    // the task has ended: get() below waits for it. For the same reason a stuck run cannot simply
    // be abandoned; even the future's destructor would wait.
    std::future<Outcome> running =
        std::async(std::launch::async, [&args] { return runTool(args); });
    if (running.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        // Records the failure without leaving the function, so that the blocked run can still be
        // released below.
        ADD_FAILURE() << "the run waits on " << pipe;
#ifndef _WIN32
        // Repeated until the run ends, because one run may open the pipe more than once and each
        // open would block anew.
        while (running.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout) {
            // With O_NONBLOCK, opening a pipe for writing fails at once when nobody has it open
            // for reading, so this thread cannot get stuck too. When a reader is waiting, the open
            // succeeds and the close that follows gives the reader an end of file.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
            }
        }
#endif
    }
    return running.get();
}

// For conversion and analysis alike: one error line, status 1, nothing
// written.
TEST_P(BadInputTest, OneErrorLineAndNoOutput) {
    const BadInputCase& c = GetParam();
    TempDir dir;
    const std::filesystem::path input = dir / "input";
    c.make(input);
    // Taken after the input is in place, so the listing includes the input and, in the link rows,
    // the pipe beside it. The runs must add nothing to it.
    const Lines before = dir.fileNames();
    const std::string expected = "Error: " + c.error;
    const std::string path = "\"" + input.string() + "\"";
    // One command line for each kind of output: a TAP conversion, a T64 file and P00 files. Each
    // must find the bad input before it creates anything.
    for (const Lines& args : {Lines{arg("-i:", input), arg("-or:", dir / "out")},
                              Lines{arg("-i:", input), arg("-ot:", dir / "out.t64")},
                              Lines{arg("-i:", input), "-y", arg("-op:", dir / "p")}}) {
        const Outcome o = runUnlessItWaits(args, input);
        EXPECT_EQ(ExitStatus::Failed, o.code);
        ASSERT_EQ(1u, o.lines.size());
        std::string line = o.lines[0];
        const std::size_t at = line.find(path);
        ASSERT_NE(std::string::npos, at) << line;
        // The temporary path differs from run to run, so it is cut out, quotes included, before
        // comparing. That is why some expected texts have a space before the colon: "cannot open
        // "path": No such file" becomes "cannot open : No such file".
        line.erase(at, path.size());
        EXPECT_EQ(expected, line);
        EXPECT_EQ(before, dir.fileNames());
    }
}

// The header rows stop at telling places: 16 of the 20 bytes of a TAP header, and 30 bytes of a
// WAV file, which is 10 bytes into the 16-byte content of its format chunk that starts at byte 20.
// An empty file counts as an unknown kind of input, not as one that cannot be read.
INSTANTIATE_TEST_SUITE_P(
    Cli, BadInputTest,
    ::testing::Values(
        BadInputCase{"Version2", fileWith(TapBytes({0x30}).version(2).bytes()),
                     ": TAP version 2 (half-wave pulses, for other machines) is not supported; "
                     "versions 0 and 1 are"},
        BadInputCase{"Version3", fileWith(TapBytes({0x30}).version(3).bytes()),
                     ": TAP version 3 is not supported; versions 0 and 1 are"},
        BadInputCase{"Version5", fileWith(TapBytes({0x30}).version(5).bytes()),
                     ": TAP version 5 is not supported; versions 0 and 1 are"},
        BadInputCase{"CutTapHeader", fileWith(TapBytes().cutTo(16).bytes()),
                     ": the TAP header is cut short (16 of 20 bytes)"},
        BadInputCase{"FloatWav", fileWith(wavWithFormat(3)),
                     ": the WAV recording holds IEEE floating point samples; only PCM samples (8, "
                     "16, 24 or 32 bits) are supported"},
        BadInputCase{"CutWavHeader", fileWith(cut(wavWithFormat(1), 30)),
                     ": the WAV format chunk is cut short"},
        BadInputCase{"NotATape", fileWith({'h', 'e', 'l', 'l', 'o'}),
                     " is neither a TAP image nor a WAV recording"},
        BadInputCase{"Empty", fileWith({}), " is neither a TAP image nor a WAV recording"},
        BadInputCase{"Missing", noFile, "cannot open : No such file or directory"},
        BadInputCase{"Folder", aFolder, "cannot read : it is a folder"}),
    [](const auto& info) { return info.param.name; });

#ifndef _WIN32
// A second instantiation of the same test under a prefix of its own, as GoogleTest needs distinct
// prefixes. The link rows expect the message of the link's target.
INSTANTIATE_TEST_SUITE_P(
    CliNotAFile, BadInputTest,
    ::testing::Values(
        BadInputCase{"NamedPipe", aPipe, "cannot read : it is a named pipe, not a file"},
        BadInputCase{"LinkToANamedPipe", aLinkToAPipe,
                     "cannot read : it is a named pipe, not a file"},
        BadInputCase{"LinkToADevice", aLinkToADevice, "cannot read : it is a device, not a file"}),
    [](const auto& info) { return info.param.name; });
#endif

TEST(Cli, ExistingOutputsAreLeftAloneWithoutY) {
    TempDir dir;
    writeFile(dir / "in.tap", tapOf(encodeTape({testProgram("ONE", 0x0801, 50, 1)}).pulses()));
    std::filesystem::create_directory(dir / "p");
    const Bytes old = {'o', 'l', 'd'};
    writeFile(dir / "out.tap", old);
    writeFile(dir / "out.t64", old);
    writeFile(dir / "p" / "one.p00", old);
    // The common tail of two of the messages, starting with the quote that closes the path. The
    // P00 message is worded differently and is spelled out below.
    const std::string exists = "\" already exists; give -y to overwrite it";

    Outcome o = runTool({arg("-i:", dir / "in.tap"), arg("-or:", dir / "out")});
    EXPECT_EQ(ExitStatus::Failed, o.code);
    EXPECT_EQ((Lines{"Error: \"" + (dir / "out.tap").string() + exists}), o.lines);
    o = runTool({arg("-i:", dir / "in.tap"), arg("-ot:", dir / "out.t64")});
    EXPECT_EQ(ExitStatus::Failed, o.code);
    EXPECT_EQ((Lines{"Error: \"" + (dir / "out.t64").string() + exists}), o.lines);
    // Joining with an empty name leaves a separator at the end of the path, so the argument names
    // the folder and the files get no prefix.
    o = runTool({arg("-i:", dir / "in.tap"), arg("-op:", dir / "p" / "")});
    EXPECT_EQ(ExitStatus::Failed, o.code);
    // P00 names come from the programs on the tape, so this clash shows after the analysis and the
    // report still ends with its summary. The T64 and TAP targets are known from the command line,
    // and there the error is the sole line.
    EXPECT_EQ("Error: \"" + (dir / "p" / "one.p00").string() +
                  "\" already exists; give -y to overwrite; no P00 file written",
              o.lines.at(o.lines.size() - 2));
    EXPECT_EQ("Summary: 1 file found, 0 saved, 0 damaged", o.lines.back());
    for (const auto& f : {dir / "out.tap", dir / "out.t64", dir / "p" / "one.p00"}) {
        EXPECT_EQ(old, readFile(f)) << f;
    }
    EXPECT_EQ((Lines{"in.tap", "out.t64", "out.tap", "p"}), dir.fileNames());

    EXPECT_EQ(ExitStatus::Done,
              runTool({arg("-i:", dir / "in.tap"), "-y", arg("-or:", dir / "out")}).code);
    EXPECT_EQ(ExitStatus::Done,
              runTool({arg("-i:", dir / "in.tap"), "-y", arg("-op:", dir / "p" / "")}).code);
    // The same commands with -y now replace the files, which shows that the refusals above were
    // due to the missing option alone.
    EXPECT_NE(old, readFile(dir / "out.tap"));
    EXPECT_NE(old, readFile(dir / "p" / "one.p00"));
}

// ---- Analysis and extraction.

std::vector<TapeProgram> threePrograms() {
    // The programs differ in name, load address and length, so a mix-up of any two would show. For
    // the last one the address after its final byte is 0xFF00 + 256 = 0x10000, which no longer
    // fits in 16 bits.
    return {testProgram("FIRST GAME", 0x0801, 700, 1), testProgram("LOADER", 0xC000, 120, 2),
            testProgram("TOP", 0xFF00, 256, 3)};  // ends at 0xFFFF
}

TEST(Cli, ProgramsComeBackFromTapIntoT64AndP00) {
    TempDir dir;
    const std::vector<TapeProgram> programs = threePrograms();
    writeFile(dir / "in.tap", tapOf(encodeTape(programs).pulses()));
    std::filesystem::create_directory(dir / "p");

    Outcome o = runTool({arg("-i:", dir / "in.tap"), "-y", "-s:1.0", arg("-ot:", dir / "all.t64")});
    EXPECT_EQ(ExitStatus::Done, o.code);
    EXPECT_EQ("Summary: 3 files found, 3 saved, 0 damaged", o.lines.back());
    const auto t64 = readT64(readFile(dir / "all.t64"));
    // Reading the T64 back can fail, so the result is checked before it is dereferenced, and the
    // count before the entries are indexed.
    ASSERT_TRUE(t64);
    ASSERT_EQ(3u, t64->size());
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(imageOf(programs[i]), (*t64)[i]);
    }

    // "tape" is not an existing folder but the start of each file name. With -n the number follows
    // it, then the program's name in small letters with the space turned into an underscore:
    // tape01_first_game.p00.
    o = runTool({arg("-i:", dir / "in.tap"), "-n", arg("-op:", dir / "p" / "tape")});
    EXPECT_EQ(ExitStatus::Done, o.code);
    EXPECT_EQ((Lines{"tape01_first_game.p00", "tape02_loader.p00", "tape03_top.p00"}),
              TempDir::namesIn(dir / "p"));
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string name = std::vector<std::string>{"tape01_first_game.p00",
                                                          "tape02_loader.p00", "tape03_top.p00"}[i];
        // A P00 file that cannot be read back gives an empty result, which compares unequal to the
        // image, so this needs no check beforehand.
        EXPECT_EQ(imageOf(programs[i]), readP00(readFile(dir / "p" / name))) << name;
        EXPECT_TRUE(hasLine(o, "Wrote \"" + (dir / "p" / name).string() + "\""));
    }
}

TEST(Cli, SameNamesTakeTheNextP00Extension) {
    TempDir dir;
    writeFile(dir / "in.tap", tapOf(encodeTape({testProgram("PART", 0x1000, 10, 1),
                                                testProgram("PART", 0x2000, 10, 2),
                                                testProgram("PART", 0x3000, 10, 3)})
                                        .pulses()));
    // The files are written next to the input, without a prefix and without numbers, so three
    // programs called PART compete for one name.
    EXPECT_EQ(ExitStatus::Done, runTool({arg("-i:", dir / "in.tap"), arg("-op:", dir / "")}).code);
    EXPECT_EQ((Lines{"in.tap", "part.p00", "part.p01", "part.p02"}), dir.fileNames());
    // The load address tells the programs apart: extensions are handed out in tape order, so .p02
    // must hold the third one, at 0x3000.
    EXPECT_EQ(0x3000, readP00(readFile(dir / "part.p02"))->load);
}

// After ".p99" a name has no extension left: the run stops before writing any
// P00 file. Numbered files never share a name.
TEST(Cli, P00ExtensionsEndAtP99) {
    TempDir dir;
    std::vector<TapeProgram> programs;
    // One program more than there are extensions: .p00 to .p99 make 100 names, and the program
    // with i = 100 is the first without one.
    for (std::uint8_t i = 0; i < 101; ++i) {
        programs.push_back(testProgram("PART", 0x1000, 2, i));
    }
    writeFile(dir / "in.tap", tapOf(encodeTape(programs).pulses()));
    std::filesystem::create_directory(dir / "p");
    const Outcome o = runTool({arg("-i:", dir / "in.tap"), arg("-op:", dir / "p/")});
    EXPECT_EQ(ExitStatus::Failed, o.code);
    EXPECT_TRUE(hasLine(o,
                        "Error: more than 100 programs are named \"PART\" (the P00 extensions end "
                        "at \".p99\"); give -n to number the files; no P00 file written"));
    EXPECT_EQ("Summary: 101 files found, 0 saved, 0 damaged", o.lines.back());
    // The 100 programs that could have been named are not written either, so the names must be
    // settled for the whole tape before the first file is created.
    EXPECT_TRUE(TempDir::namesIn(dir / "p").empty());

    // With -n the number is part of the name itself, so the same 101 programs now get 101
    // different names and each keeps its first extension.
    EXPECT_EQ(ExitStatus::Done,
              runTool({arg("-i:", dir / "in.tap"), "-n", arg("-op:", dir / "p/")}).code);
    EXPECT_EQ(101u, TempDir::namesIn(dir / "p").size());
}

TEST(Cli, DamagedFilesAreSavedOnlyWithE) {
    TempDir dir;
    const std::vector<TapeProgram> programs = threePrograms();
    RomTapeEncoder encoder = encodeTape(programs);
    Pulses pulses = encoder.pulses();
    // The encoder writes four blocks for each program: two copies of its header, then two copies
    // of its data. Blocks 2 and 3 are therefore the first program's data, and 6 and 7 the
    // second's.
    const auto& b = encoder.blocks();
    auto breakByte = [&pulses](const BlockSpan& span, std::size_t index) {
        // In the ROM tape format a byte starts with a marker of two pulses, then come its bits as
        // pairs of unequal pulses. Swapping the pulses at +2 and +3 turns the first bit into its
        // opposite, which the byte's parity bit exposes, while the number of pulses stays the
        // same.
        std::swap(pulses[span.pulseOfByte(index) + 2], pulses[span.pulseOfByte(index) + 3]);
    };
    breakByte(b[2], 10);  // first program: one copy bad, recovered
    breakByte(b[6], 5);   // second program: both copies bad at byte 5
    breakByte(b[7], 5);
    writeFile(dir / "in.tap", tapOf(pulses));

    Outcome o = runTool({arg("-i:", dir / "in.tap"), arg("-ot:", dir / "good.t64")});
    // One program is lost, so the status is Damaged although the other two are saved. The first
    // program does not count: its broken byte is good in the second copy.
    EXPECT_EQ(ExitStatus::Damaged, o.code);
    EXPECT_TRUE(hasLine(o, "Not saved: \"LOADER\" is damaged (give -e to save damaged files)"));
    EXPECT_EQ("Summary: 3 files found, 2 saved, 1 damaged", o.lines.back());
    auto t64 = readT64(readFile(dir / "good.t64"));
    ASSERT_TRUE(t64);
    EXPECT_EQ((std::vector<ProgramImage>{imageOf(programs[0]), imageOf(programs[2])}), *t64);

    o = runTool({arg("-i:", dir / "in.tap"), "-e", arg("-ot:", dir / "all.t64")});
    EXPECT_EQ(ExitStatus::Damaged, o.code);
    EXPECT_TRUE(hasLine(o, "Wrote \"" + (dir / "all.t64").string() +
                               "\": 3 programs; damaged, saved with -e: \"LOADER\""));
    // Saved and damaged are counted independently: with -e the second program is in both numbers,
    // so they add up to more than the 3 files found.
    EXPECT_EQ("Summary: 3 files found, 3 saved, 1 damaged", o.lines.back());
    t64 = readT64(readFile(dir / "all.t64"));
    ASSERT_TRUE(t64);
    ASSERT_EQ(3u, t64->size());
    // The damaged program keeps its length; only byte 5 is in doubt.
    ProgramImage damaged = (*t64)[1];
    ASSERT_EQ(programs[1].data.size(), damaged.data.size());
    // Puts the true value into the one byte that no copy could supply, so that the comparison
    // after it covers name, address and the other 119 bytes.
    damaged.data[5] = programs[1].data[5];
    EXPECT_EQ(imageOf(programs[1]), damaged);

    o = runTool({arg("-i:", dir / "in.tap"), "-e", "-n", arg("-op:", dir / "d")});
    // The number 02 is the program's place on the tape. The line itself marks the file as damaged,
    // since the file name gives no hint of it.
    EXPECT_TRUE(
        hasLine(o, "Wrote \"" + (dir / "d02_loader.p00").string() + "\" (damaged, saved with -e)"));
}

// ---- Exit status and output streams.

RomTapeEncoder twoPrograms() {
    // Small programs keep the status tests quick. The block numbers used below rest on this order:
    // blocks 4 to 7 belong to the second program, the last two being its data.
    return encodeTape({testProgram("ONE", 0x0801, 300, 1), testProgram("TWO", 0xC000, 200, 2)});
}

// A clean tape of two programs as version 1 data.
Bytes cleanTapeData() {
    // Pulse data without a header, so that each caller can wrap them with the length field it
    // wants to test.
    return version1Data(twoPrograms().pulses());
}

// The same tape with the second program's data block broken in both copies.
Bytes damagedTapeData() {
    const RomTapeEncoder encoder = twoPrograms();
    Pulses pulses = encoder.pulses();
    for (const std::size_t block : {6u, 7u}) {
        // Byte 5 is hit in both copies, so neither can repair the other. Breaking a different byte
        // in each copy would leave a good value for both.
        const std::size_t at = encoder.blocks()[block].pulseOfByte(5);
        std::swap(pulses[at + 2], pulses[at + 3]);
    }
    return version1Data(pulses);
}

// The same tape ending in the first copy of the second program's data.
Bytes cutTapeData() {
    const RomTapeEncoder encoder = twoPrograms();
    const Pulses& pulses = encoder.pulses();
    // The cut is at byte 100 of 200 in the first data copy and the second copy is gone, so half of
    // the program cannot be recovered. The first program, in blocks 0 to 3, is untouched.
    const std::size_t end = encoder.blocks()[6].pulseOfByte(100);
    return version1Data(Pulses(pulses.begin(), pulses.begin() + static_cast<std::ptrdiff_t>(end)));
}

Bytes wavCutBy(std::size_t bytes) {
    Bytes wav = renderWav(
        encodeTape({testProgram("ONE", 0x0801, 300, 1), testProgram("TWO", 0xC000, 200, 2)})
            .pulses(),
        WavRenderOptions{});
    // The header still declares the full length, so the file is shorter than it claims. The cut
    // must stay within the silence at the end; a longer one would damage the program itself and
    // test something else. Zero leaves the recording whole.
    wav.resize(wav.size() - bytes);  // of the trailing silence
    return wav;
}

struct StatusCase {
    const char* name;
    Bytes input;
    Lines options;  // beside -i:; "-op:" writes into the test's folder
    // The status expected from the analysis. The conversion has no field, as it must succeed for
    // each row.
    ExitStatus analysis;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class AnalysisStatusTest : public ::testing::TestWithParam<StatusCase> {};

// An analysis that runs to its end exits with 3 when a file on the tape is
// damaged or the input is cut short, whether or not files are saved; a
// conversion of the same input exits with 0.
TEST_P(AnalysisStatusTest, DamageAndCutShortInputGiveStatus3) {
    const StatusCase& c = GetParam();
    TempDir dir;
    // TAP images and WAV recordings are both stored under the plain name "in", so the tool has to
    // tell them apart by their content.
    writeFile(dir / "in", c.input);
    Lines args = {arg("-i:", dir / "in")};
    for (const std::string& option : c.options) {
        // The rows are built before the test's folder exists, so the bare "-op:" is a placeholder
        // that gets its path here.
        args.push_back(option == "-op:" ? arg("-op:", dir / "") : option);
    }
    EXPECT_EQ(c.analysis, runTool(args).code);
    EXPECT_EQ(ExitStatus::Done, runTool({arg("-i:", dir / "in"), arg("-or:", dir / "out")}).code);
}

// The two length rows show which way a wrong length field matters. Declaring too little loses
// nothing, since the surplus bytes are read as well, and the status stays Done; declaring 100
// bytes too many means that the input ends early, and the status is Damaged.
INSTANTIATE_TEST_SUITE_P(
    Cli, AnalysisStatusTest,
    ::testing::Values(
        StatusCase{"Clean", TapBytes(cleanTapeData()).bytes(), {}, ExitStatus::Done},
        StatusCase{"CleanSaved", TapBytes(cleanTapeData()).bytes(), {"-op:"}, ExitStatus::Done},
        StatusCase{"LengthFieldTooSmall",
                   TapBytes(cleanTapeData()).declaredLength(0).bytes(),
                   {},
                   ExitStatus::Done},
        StatusCase{"DamagedFile", TapBytes(damagedTapeData()).bytes(), {}, ExitStatus::Damaged},
        StatusCase{"DamagedFileSaved",
                   TapBytes(damagedTapeData()).bytes(),
                   {"-e", "-op:"},
                   ExitStatus::Damaged},
        StatusCase{"DamagedFileNotSaved",
                   TapBytes(damagedTapeData()).bytes(),
                   {"-op:"},
                   ExitStatus::Damaged},
        StatusCase{
            "TapeEndsInsideAProgram", TapBytes(cutTapeData()).bytes(), {}, ExitStatus::Damaged},
        StatusCase{"FileShorterThanItsLengthField",
                   TapBytes(cleanTapeData())
                       .declaredLength(static_cast<std::uint32_t>(cleanTapeData().size() + 100))
                       .bytes(),
                   {},
                   ExitStatus::Damaged},
        StatusCase{"LastRecordCutOff",
                   [] {
                       Bytes data = cleanTapeData();
                       // A zero byte announces three length bytes, but just one follows. Both
                       // programs before it are intact, so the status comes from the cut input
                       // alone.
                       data.insert(data.end(), {0x00, 0x10});
                       return TapBytes(data).bytes();
                   }(),
                   {},
                   ExitStatus::Damaged},
        StatusCase{"WavDataChunkCutShort", wavCutBy(2000), {}, ExitStatus::Damaged},
        StatusCase{"WavWhole", wavCutBy(0), {}, ExitStatus::Done}),
    [](const auto& info) { return info.param.name; });

// An output problem outranks damage: status 1.
TEST(Cli, OutputFailureOfADamagedTapeGivesStatus1) {
    TempDir dir;
    writeFile(dir / "in.tap", TapBytes(damagedTapeData()).bytes());
    // The target exists and -y is not given, so saving is refused. The tape alone would give
    // status 3, and the refusal must turn that into 1.
    writeFile(dir / "x.t64", {1});
    EXPECT_EQ(ExitStatus::Failed,
              runTool({arg("-i:", dir / "in.tap"), arg("-ot:", dir / "x.t64")}).code);
}

struct Streamed {
    // Starts as Failed, so a result that was never filled in cannot pass for success.
    ExitStatus code = ExitStatus::Failed;
    Lines report;
    Lines diagnostics;
    // The lines of both sinks in the order of arrival, to be compared with what the single-sink
    // run collects.
    Lines merged;
};

// Calls the form of run with two sinks. The sinks refer to the local result, which is fine as long
// as run does not keep them after it returns. Each line is copied into a string, since a
// string_view does not own its text.
Streamed runStreamed(const Lines& args) {
    Streamed s;
    s.code = run(
        args,
        [&s](std::string_view l) {
            s.report.emplace_back(l);
            s.merged.emplace_back(l);
        },
        [&s](std::string_view l) {
            s.diagnostics.emplace_back(l);
            s.merged.emplace_back(l);
        });
    return s;
}

// The report goes to one sink, warnings and errors to the other; merged, the
// lines are those of the single sink, in the same order.
TEST(Cli, ReportAndDiagnosticsGoToTheirOwnSinks) {
    TempDir dir;
    // The declared length of 7 is far too small, so each run on this input gives a warning. That
    // keeps the diagnostics filled even for the conversion, which otherwise succeeds without a
    // word on that sink.
    writeFile(dir / "in.tap", TapBytes(damagedTapeData()).declaredLength(7).bytes());
    writeFile(dir / "x.t64", {1});
    // Each command line is run twice, first with two sinks and then with one, and must meet the
    // same situation both times. Hence -y for the conversion, whose output exists the second time,
    // while the T64 target is refused in both runs.
    const Lines runs[] = {
        {arg("-i:", dir / "in.tap")},                                // a warning
        {arg("-i:", dir / "in.tap"), arg("-ot:", dir / "x.t64")},    // an error
        {arg("-i:", dir / "in.tap"), "-y", arg("-or:", dir / "c")},  // conversion
        {arg("-i:", dir / "missing.tap")},
    };
    for (const Lines& args : runs) {
        SCOPED_TRACE(args.back());
        const Streamed s = runStreamed(args);
        const Outcome single = runTool(args);
        EXPECT_EQ(single.code, s.code);
        EXPECT_EQ(single.lines, s.merged);
        for (const std::string& l : s.diagnostics) {
            // Together with the check on the report, this fixes the prefixes as the sign of where
            // a line belongs: a front end that merges the streams can still separate them.
            EXPECT_TRUE(l.starts_with("Error: ") || l.starts_with("Warning: ")) << l;
        }
        for (const std::string& l : s.report) {
            EXPECT_FALSE(l.starts_with("Error: ") || l.starts_with("Warning: ")) << l;
        }
        EXPECT_FALSE(s.diagnostics.empty());
    }
    // The usage after a usage error goes with the error; asked for, it is the
    // report.
    Streamed s = runStreamed({"-z"});
    EXPECT_EQ(ExitStatus::Usage, s.code);
    EXPECT_TRUE(s.report.empty());
    EXPECT_EQ(usageLines().size() + 1, s.diagnostics.size());
    s = runStreamed({"-h"});
    EXPECT_EQ(usageLines(), s.report);
    EXPECT_TRUE(s.diagnostics.empty());
}

TEST(Cli, P00FolderMustExist) {
    TempDir dir;
    writeFile(dir / "in.tap", TapBytes({0x30}).bytes());
    // "demo" would be the start of the file names, so the folder that has to exist is its parent.
    // The error is the sole line, which means the folder is checked before anything about the
    // input is reported.
    const Outcome o = runTool({arg("-i:", dir / "in.tap"), arg("-op:", dir / "nowhere" / "demo")});
    EXPECT_EQ(ExitStatus::Failed, o.code);
    EXPECT_EQ(
        (Lines{"Error: the P00 folder \"" + (dir / "nowhere").string() + "\" does not exist"}),
        o.lines);
}

TEST(Cli, RecordingOptionsOnATapImageAreNoted) {
    TempDir dir;
    writeFile(dir / "in.tap", TapBytes({0x30}).bytes());
    const std::string note =
        "Note: -r, -s:, -f: and -t: apply to WAV recordings; this TAP image is read as it is";
    // The analysis page always gives -s:1.0: no note for that.
    EXPECT_FALSE(hasLine(runTool({arg("-i:", dir / "in.tap"), "-y", "-s:1.0"}), note));
    EXPECT_TRUE(hasLine(runTool({arg("-i:", dir / "in.tap"), "-y", "-r"}), note));
}

TEST(Cli, NothingToSaveWritesNothing) {
    TempDir dir;
    // 3000 equal pulses look like a leader that no data follow: a valid tape without a program on
    // it.
    writeFile(dir / "in.tap", TapBytes(Bytes(3000, 0x30)).bytes());
    const Outcome o = runTool({arg("-i:", dir / "in.tap"), arg("-ot:", dir / "x.t64")});
    // Asked to save, the tool treats an empty result as a failure and creates no T64 file, not
    // even one without entries.
    EXPECT_EQ(ExitStatus::Failed, o.code);
    EXPECT_EQ("Error: no programs found; nothing written", o.lines.at(o.lines.size() - 2));
    EXPECT_EQ("Summary: 0 files found, 0 saved, 0 damaged", o.lines.back());
    EXPECT_EQ(Lines{"in.tap"}, dir.fileNames());
    // Plain analysis of the same tape is no failure.
    EXPECT_EQ(ExitStatus::Done, runTool({arg("-i:", dir / "in.tap")}).code);
}

// ---- Through recordings.

struct RecordingCase {
    const char* name;
    std::uint32_t rate;
    int bits;
    bool inverted;
    // A factor on the recording's speed: 1.05 plays the tape 5 percent too fast, which shortens
    // the pulses.
    double speed;
    double noise;
    std::vector<std::string> options;  // what the user would give
};

void PrintTo(const RecordingCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordingTest : public ::testing::TestWithParam<RecordingCase> {};

// Program -> pulses -> WAV -> tape64 -> T64 gives the programs back, and so
// does WAV -> tape64 -> TAP -> tape64 -> T64.
TEST_P(RecordingTest, ProgramsComeBack) {
    const RecordingCase& c = GetParam();
    TempDir dir;
    const std::vector<TapeProgram> programs = {testProgram("BASIC", 0x0801, 300, 4),
                                               testProgram("CODE", 0x4000, 200, 5)};
    WavRenderOptions w;
    w.sampleRate = c.rate;
    w.bitsPerSample = c.bits;
    w.inverted = c.inverted;
    w.speed = c.speed;
    w.noise = c.noise;
    w.seed = 7;
    writeFile(dir / "in.wav", renderWav(encodeTape(programs).pulses(), w));

    Lines args = {arg("-i:", dir / "in.wav"), "-y", arg("-ot:", dir / "direct.t64")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Outcome o = runTool(args);
    EXPECT_EQ(ExitStatus::Done, o.code);
    EXPECT_EQ("Summary: 2 files found, 2 saved, 0 damaged", o.lines.back());
    const std::vector<ProgramImage> expected = {imageOf(programs[0]), imageOf(programs[1])};
    // The result of readT64 may be empty; it then differs from the expected list and the check
    // fails without being dereferenced.
    EXPECT_EQ(expected, readT64(readFile(dir / "direct.t64")));

    args = {arg("-i:", dir / "in.wav"), "-y", arg("-or:", dir / "converted")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(ExitStatus::Done, runTool(args).code);
    // The recording options are not given again. Polarity and speed were already applied when the
    // TAP image was made, so its pulse lengths must read correctly as they are.
    o = runTool({arg("-i:", dir / "converted.tap"), arg("-ot:", dir / "via.t64")});
    EXPECT_EQ(ExitStatus::Done, o.code);
    EXPECT_EQ(expected, readT64(readFile(dir / "via.t64")));
}

// Deviations of 5 percent either way are read without help, while 0.8 comes with a matching
// -s:0.8. In the last row a noise of 12 can swing by 24 steps, so -t:40 lies above the noise and
// still below the signal.
INSTANTIATE_TEST_SUITE_P(
    Cli, RecordingTest,
    ::testing::Values(RecordingCase{"Rate44100Bits16", 44100, 16, false, 1.0, 0, {}},
                      RecordingCase{"Rate22050Bits8", 22050, 8, false, 1.0, 0, {}},
                      RecordingCase{"Rate48000Bits16Inverted", 48000, 16, true, 1.0, 0, {"-r"}},
                      RecordingCase{"Rate22050Bits8InvertedNoisy", 22050, 8, true, 1.0, 3, {"-r"}},
                      RecordingCase{"Rate44100Fast", 44100, 16, false, 1.05, 2, {}},
                      RecordingCase{"Rate48000Bits8Slow", 48000, 8, false, 0.95, 2, {}},
                      RecordingCase{"SpeedCorrected", 44100, 16, false, 0.8, 0, {"-s:0.8"}},
                      RecordingCase{
                          "VeryNoisyWithWideVolume", 44100, 16, false, 1.0, 12, {"-t:40"}}),
    [](const auto& info) { return info.param.name; });

TEST(Cli, ARateTooLowForTurboTapeIsSaidInOneLine) {
    // At 11025 Hz a Turbo Tape 0 bit spans 2.3 samples; at 16000 Hz 3.4,
    // enough to read.
    TempDir dir;
    const std::vector<TapeProgram> programs = {testProgram("LOW", 0x0801, 100, 8)};
    const std::string line =
        "Sample rate 11025 Hz: too low for Turbo Tape (a 0 bit is 2.3 samples)";
    // The figures follow from a 0 bit of about 210 microseconds: times 11025 that is 2.3 samples,
    // times 16000 it is 3.4. The conversion succeeds at both rates; the low one just adds a line.
    for (const std::uint32_t rate : {11025u, 16000u}) {
        WavRenderOptions w;
        w.sampleRate = rate;
        writeFile(dir / "in.wav", renderWav(encodeTape(programs).pulses(), w));
        const Outcome o = runTool({arg("-i:", dir / "in.wav"), "-y", arg("-or:", dir / "out")});
        EXPECT_EQ(ExitStatus::Done, o.code);
        EXPECT_EQ(rate == 11025, hasLine(o, line)) << rate;
        // Searches for a part of the text as well, so that a message with other numbers at 16000
        // Hz would not slip past the exact comparison above.
        EXPECT_EQ(rate == 11025, std::any_of(o.lines.begin(), o.lines.end(),
                                             [](const auto& l) {
                                                 return l.find("too low for Turbo Tape") !=
                                                        std::string::npos;
                                             }))
            << rate;
    }
}

TEST(Cli, VolumeDifferenceAndSampleRateOptionsMatter) {
    TempDir dir;
    const std::vector<TapeProgram> programs = {testProgram("NOISY", 0x0801, 200, 6)};
    WavRenderOptions w;
    w.noise = 12;  // swings of up to 24 steps in the noise alone
    writeFile(dir / "noisy.wav", renderWav(encodeTape(programs).pulses(), w));
    // Detection follows the signal's own swing; -t: sets the smallest swing
    // that counts, here more than the signal has.
    Outcome o = runTool({arg("-i:", dir / "noisy.wav"), "-t:1"});
    EXPECT_EQ("Summary: 1 file found, 0 saved, 0 damaged", o.lines.back());
    // No swing of the signal reaches 200 steps, so no pulse is detected and the program vanishes,
    // though the recording is the same as before.
    o = runTool({arg("-i:", dir / "noisy.wav"), "-t:200"});
    EXPECT_EQ("Summary: 0 files found, 0 saved, 0 damaged", o.lines.back());

    // Recorded at 48000 Hz but labelled 44100: -f: sets it right.
    w = WavRenderOptions{};
    w.sampleRate = 48000;
    Bytes wav = renderWav(encodeTape(programs).pulses(), w);
    // The sample rate field starts at byte 24, lowest byte first. Both 48000 (0xBB80) and 44100
    // fit in 16 bits, so its two upper bytes are zero either way and need no change.
    wav[24] = 0x44;  // 44100 = 0xAC44
    wav[25] = 0xAC;
    writeFile(dir / "label.wav", wav);
    // A leader pulse is 0x30 = 48 units of 8 cycles. Taking 48000 samples per second for 44100
    // stretches time by 48000 / 44100 = 1.088, and 48 * 1.088 = 52.2, which is 0x34.
    for (const auto& [rate, units] :
         std::vector<std::pair<std::string, int>>{{"-f:48000", 0x30}, {"-f:44100", 0x34}}) {
        EXPECT_EQ(
            ExitStatus::Done,
            runTool({arg("-i:", dir / "label.wav"), "-y", rate, arg("-or:", dir / "out")}).code);
        const Bytes out = readFile(dir / "out.tap");
        ASSERT_GT(out.size(), 1000u);
        // After the long pulse of the leading silence: the leader.
        EXPECT_NEAR(units, out[20 + 4 + 500], 1) << rate;
    }
}

// The report lists 20 stretches of unrecognised pulses, then counts the rest.
TEST(Cli, UnrecognisedStretchesBeyondTwentyAreCounted) {
    // Pulses far too short for either format, each stretch ended by a pause.
    Pulses pulses;
    for (int i = 0; i < 21; ++i) {
        // 100 pulses of 12 * 8 = 96 cycles form one stretch. The pause of 100000 cycles after them
        // keeps neighbouring stretches from being joined into one.
        pulses.insert(pulses.end(), 100, 0x0C * 8);
        pulses.push_back(100000);
    }
    TempDir dir;
    writeFile(dir / "other.tap", tapOf(pulses));
    const Outcome o = runTool({arg("-i:", dir / "other.tap")});
    // With 21 stretches, 20 get a line of their own and the last is summed up. Its pulse count of
    // 100 shows that the closing pause is not counted as part of the stretch.
    EXPECT_EQ(20, std::count_if(o.lines.begin(), o.lines.end(), [](const std::string& l) {
                  return l.starts_with("Unrecognised pulses");
              }));
    EXPECT_TRUE(hasLine(o, "... and 1 more stretches of unrecognised pulses (100 pulses)"));
}

// Where neither edge direction reads a byte, the falling edges are kept.
TEST(Cli, PolarityTieKeepsTheFallingEdges) {
    TempDir dir;
    // A leader alone holds no byte, so reading it by falling or by rising edges scores 0 both
    // ways, and the choice rests on the rule for ties.
    writeFile(dir / "leader.wav", renderWav(Pulses(20000, 0x30 * 8), WavRenderOptions{}));
    const Outcome o = runTool({arg("-i:", dir / "leader.wav")});
    const auto line = std::find_if(o.lines.begin(), o.lines.end(),
                                   [](const std::string& l) { return l.starts_with("Pulses: "); });
    // Stops the test if the line is missing, because the iterator is dereferenced next.
    ASSERT_NE(o.lines.end(), line);
    EXPECT_NE(std::string::npos,
              line->find(", between falling edges, chosen automatically (0 bytes read that way, "
                         "0 the other)"))
        << *line;
}

}  // namespace
}  // namespace c64::tape64

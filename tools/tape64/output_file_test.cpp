// SPDX-License-Identifier: GPL-2.0-or-later
#include "output_file.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

namespace c64::tape64 {
namespace {

using c64::testing::readFile;
using c64::testing::TempDir;
using c64::testing::writeFile;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

// Every behaviour holds for the best temporary file and for the named one
// that is used where the system has nothing better.
class OutputFile : public ::testing::TestWithParam<TemporaryFile> {
  protected:
    WriteResult write(const std::filesystem::path& target, const Bytes& bytes, bool overwrite) {
        return writeFileSafely(target, bytes, overwrite, GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(Temporary, OutputFile,
                         ::testing::Values(TemporaryFile::Best, TemporaryFile::Named),
                         [](const auto& info) {
                             return info.param == TemporaryFile::Best ? "Best" : "Named";
                         });

TEST_P(OutputFile, WritesAndLeavesNoTemporaryFile) {
    TempDir dir;
    const Bytes data = {0x0D, 0x0A, 0x1A, 0x0A, 0x0D};  // changed by a text-mode file on Windows
    EXPECT_EQ(WriteOutcome::Written, write(dir / "out.tap", data, false).outcome);
    EXPECT_EQ(data, readFile(dir / "out.tap"));
    EXPECT_EQ(Names{"out.tap"}, dir.fileNames());
    EXPECT_EQ(WriteOutcome::Written, write(dir / "empty", {}, false).outcome);
    EXPECT_TRUE(readFile(dir / "empty").empty());
}

TEST_P(OutputFile, ExistingTargetIsReplacedOnlyWhenAllowed) {
    TempDir dir;
    writeFile(dir / "out.tap", {9, 9});
    EXPECT_EQ(WriteOutcome::Exists, write(dir / "out.tap", Bytes{1}, false).outcome);
    EXPECT_EQ(Bytes({9, 9}), readFile(dir / "out.tap"));
    EXPECT_EQ(WriteOutcome::Written, write(dir / "out.tap", Bytes{1}, true).outcome);
    EXPECT_EQ(Bytes({1}), readFile(dir / "out.tap"));
    EXPECT_EQ(Names{"out.tap"}, dir.fileNames());
}

TEST_P(OutputFile, FailuresLeaveNothingBehind) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    const WriteResult toFolder = write(dir / "folder", Bytes{1}, true);
    EXPECT_EQ(WriteOutcome::Failed, toFolder.outcome);
    EXPECT_EQ("it is a folder", toFolder.message);
    const WriteResult noFolder = write(dir / "missing" / "x.tap", Bytes{1}, true);
    EXPECT_EQ(WriteOutcome::Failed, noFolder.outcome);
    EXPECT_EQ("the folder does not exist", noFolder.message);
    EXPECT_EQ(Names{"folder"}, dir.fileNames());
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
}

#ifdef _WIN32

// Windows refuses to replace a read-only file, as its own tools do; the
// message is the plain ASCII one, and the temporary file is gone.
TEST_P(OutputFile, ReadOnlyTargetIsRefusedAndNothingIsLeft) {
    TempDir dir;
    writeFile(dir / "out.t64", {9});
    std::filesystem::permissions(dir / "out.t64", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const WriteResult result = write(dir / "out.t64", Bytes{1}, true);
    EXPECT_EQ(WriteOutcome::Failed, result.outcome);
    EXPECT_EQ("Permission denied", result.message);
    EXPECT_EQ(Bytes{9}, readFile(dir / "out.t64"));
    EXPECT_EQ(Names{"out.t64"}, dir.fileNames());
    std::filesystem::permissions(dir / "out.t64", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

// A target that another program holds open cannot be replaced on Windows:
// the write fails, and its temporary file is gone.
TEST_P(OutputFile, TargetInUseIsNotReplacedAndNothingIsLeft) {
    TempDir dir;
    writeFile(dir / "out.t64", {9});
    std::ifstream reader(dir / "out.t64", std::ios::binary);
    ASSERT_TRUE(reader.is_open());
    const WriteResult result = write(dir / "out.t64", Bytes{1}, true);
    EXPECT_EQ(WriteOutcome::Failed, result.outcome);
    EXPECT_TRUE(result.message == "Permission denied" ||
                result.message == "the file is in use by another program")
        << result.message;
    EXPECT_EQ(Bytes{9}, readFile(dir / "out.t64"));
    EXPECT_EQ(Names{"out.t64"}, dir.fileNames());
}

#else

mode_t modeOf(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(0, ::stat(path.c_str(), &st));
    return st.st_mode & 07777;
}

// A replaced file keeps its permissions, less set-user-ID and set-group-ID
// (the new bytes are no longer the program that was trusted with them); a new
// one gets the usual ones.
TEST_P(OutputFile, ReplacedFileKeepsItsMode) {
    TempDir dir;
    for (const auto& [mode, kept] : std::vector<std::pair<mode_t, mode_t> >{{0600, 0600},
                                                                            {0755, 0755},
                                                                            {0640, 0640},
                                                                            {0444, 0444},
                                                                            {04755, 0755},
                                                                            {02750, 0750}}) {
        SCOPED_TRACE(mode);
        writeFile(dir / "out.tap", {9});
        ASSERT_EQ(0, ::chmod((dir / "out.tap").c_str(), mode));
        ASSERT_EQ(mode, modeOf(dir / "out.tap"));
        EXPECT_EQ(WriteOutcome::Written, write(dir / "out.tap", Bytes{1, 2}, true).outcome);
        EXPECT_EQ(Bytes({1, 2}), readFile(dir / "out.tap"));
        EXPECT_EQ(kept, modeOf(dir / "out.tap"));
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(WriteOutcome::Written, write(dir / "new.tap", Bytes{1}, false).outcome);
    EXPECT_EQ(0666 & ~mask, modeOf(dir / "new.tap"));
    EXPECT_EQ(Names({"new.tap", "out.tap"}), dir.fileNames());
}

// A write that fails half way (here: the file size limit) says why and
// leaves neither the target nor a temporary file.
TEST_P(OutputFile, WriteFailingMidwayLeavesNothing) {
    TempDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1 << 16, 1 << 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        const WriteResult r = write(dir / "out.tap", Bytes(1 << 20, 7), false);
        _exit(r.outcome == WriteOutcome::Failed && r.message == "File too large" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(Names{}, dir.fileNames());
}

// A temporary file left beside the target by a run that died is removed by
// the next write of that target; files of a live writer (holding its lock),
// of other targets and of other name patterns stay.
TEST_P(OutputFile, NextWriteRemovesOnlyLeftoversOfDeadRuns) {
    TempDir dir;
    writeFile(dir / "out.tap", {9});
    const Names dead = {"out.tap.tape64-0123abcd.tmp", "out.tap.tape64-ffffffff.tmp"};
    const Names others = {"out.tap.tape64-0123ABCD.tmp",   // not our digits
                          "out.tap.tape64-0123abc.tmp",    // seven digits
                          "out.tap.tape64-0123abcd.tmp~",  // another suffix
                          "out.tap.tape64-0123abcd.tm",
                          "xout.tap.tape64-0123abcd.tmp",  // another target's
                          "ut.tap.tape64-0123abcd.tmp",
                          "out.tap1.tape64-0123abcd.tmp",
                          "out.tap.tape64-0123abcd.tmp.tape64-0123abcd.tmp",
                          "out.tap.tape64-live0000.tmp"};
    for (const auto& names : {dead, others}) {
        for (const std::string& name : names) {
            writeFile(dir / name, {1, 2, 3});
        }
    }
    // A live writer's file, a folder and a link of the pattern.
    const std::filesystem::path live = dir / "out.tap.tape64-1e1e1e1e.tmp";
    writeFile(live, {4});
    const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, ::flock(held, LOCK_EX | LOCK_NB));
    std::filesystem::create_directory(dir / "out.tap.tape64-d0d0d0d0.tmp");
    std::filesystem::create_symlink(dir / "out.tap1.tape64-0123abcd.tmp",
                                    dir / "out.tap.tape64-5a5a5a5a.tmp");

    EXPECT_EQ(WriteOutcome::Written, write(dir / "out.tap", Bytes{7}, true).outcome);
    ::close(held);
    Names expected = others;
    expected.insert(expected.end(), {"out.tap", "out.tap.tape64-1e1e1e1e.tmp",
                                     "out.tap.tape64-d0d0d0d0.tmp", "out.tap.tape64-5a5a5a5a.tmp"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, dir.fileNames());
    EXPECT_EQ(Bytes{7}, readFile(dir / "out.tap"));
    EXPECT_EQ(Bytes({1, 2, 3}), readFile(dir / "out.tap1.tape64-0123abcd.tmp"));

    // Its writer gone, the file goes with the next write, also of a new file.
    EXPECT_EQ(WriteOutcome::Exists, write(dir / "out.tap", Bytes{8}, false).outcome);
    EXPECT_TRUE(std::filesystem::exists(live));
    std::filesystem::remove(dir / "out.tap");
    EXPECT_EQ(WriteOutcome::Written, write(dir / "out.tap", Bytes{8}, false).outcome);
    EXPECT_FALSE(std::filesystem::exists(live));
}

// A writer killed (SIGKILL) while its named temporary file exists leaves it;
// a write of the same target meanwhile keeps it, one after the writer's death
// removes it.
TEST(OutputFileLeftover, NamedFileOfAKilledWriterGoesWithTheNextWrite) {
    TempDir dir;
    writeFile(dir / "out.tap", {9});
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        writeFileInPieces(
            dir / "out.tap",
            [&](const PieceWriter& write) {
                write(Bytes(1000, 0x30));
                const char byte = 1;
                [[maybe_unused]] const auto n = ::write(ready[1], &byte, 1);
                for (;;) {
                    ::pause();  // until killed
                }
                return true;
            },
            true, TemporaryFile::Named);
        _exit(1);
    }
    ::close(ready[1]);
    char byte = 0;
    const ssize_t got = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    ASSERT_EQ(1, got) << "the child never wrote";
    const Names whileWriting = dir.fileNames();
    ASSERT_EQ(2u, whileWriting.size());
    const std::string temporary = whileWriting[1];
    EXPECT_TRUE(temporary.starts_with("out.tap.tape64-")) << temporary;

    EXPECT_EQ(WriteOutcome::Written,
              writeFileSafely(dir / "out.tap", Bytes{1}, true, TemporaryFile::Named).outcome);
    EXPECT_EQ(whileWriting, dir.fileNames());
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(whileWriting, dir.fileNames());
    EXPECT_EQ(Bytes(1000, 0x30), readFile(dir / temporary));

    EXPECT_EQ(WriteOutcome::Written,
              writeFileSafely(dir / "out.tap", Bytes{2}, true, TemporaryFile::Named).outcome);
    EXPECT_EQ(Names{"out.tap"}, dir.fileNames());
    EXPECT_EQ(Bytes{2}, readFile(dir / "out.tap"));
}

#ifdef __linux__

// Whether `pid` has a file open in `folder` (the output being written).
bool writesInto(pid_t pid, const std::filesystem::path& folder) {
    std::error_code error;
    const std::string prefix = folder.string() + "/";
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::filesystem::path link = std::filesystem::read_symlink(fd.path(), error);
        if (!error && link.string().starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

struct KillCase {
    const char* name;
    TemporaryFile temporary;
    int signal;
    bool replacing;  // an existing target is being replaced
};

class KilledWhileWriting : public ::testing::TestWithParam<KillCase> {};

// A process ended while it writes a large output leaves the folder as it
// was: no partial target, no temporary file, a replaced target untouched.
// SIGKILL cannot be caught, so only the unnamed file survives it.
TEST_P(KilledWhileWriting, LeavesTheFolderAsItWas) {
    const KillCase c = GetParam();
    TempDir dir;
    const Bytes old = {9, 9, 9};
    if (c.replacing) {
        writeFile(dir / "big.tap", old);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const Bytes big(std::size_t{256} << 20, 0x30);
        writeFileSafely(dir / "big.tap", big, c.replacing, c.temporary);
        _exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool writing = false;
    while (!(writing = writesInto(child, dir.path())) &&
           std::chrono::steady_clock::now() < deadline && waitpid(child, nullptr, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(writing) << "the child never started writing";
    kill(child, c.signal);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child finished before the signal came";
    EXPECT_EQ(c.signal, WTERMSIG(status));
    if (c.replacing) {
        EXPECT_EQ(Names{"big.tap"}, dir.fileNames());
        EXPECT_EQ(old, readFile(dir / "big.tap"));
    } else {
        EXPECT_EQ(Names{}, dir.fileNames());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, KilledWhileWriting,
    ::testing::Values(KillCase{"UnnamedKill", TemporaryFile::Best, SIGKILL, false},
                      KillCase{"UnnamedKillReplacing", TemporaryFile::Best, SIGKILL, true},
                      KillCase{"UnnamedTermReplacing", TemporaryFile::Best, SIGTERM, true},
                      KillCase{"NamedTerm", TemporaryFile::Named, SIGTERM, false},
                      KillCase{"NamedTermReplacing", TemporaryFile::Named, SIGTERM, true},
                      KillCase{"NamedInt", TemporaryFile::Named, SIGINT, false}),
    [](const auto& info) { return std::string(info.param.name); });

#endif  // __linux__

#endif  // _WIN32

}  // namespace
}  // namespace c64::tape64

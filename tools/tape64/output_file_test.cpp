#include "output_file.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <vector>

namespace c64::tape64 {
namespace {

using c64::testing::readFile;
using c64::testing::TempDir;
using c64::testing::writeFile;
using Bytes = std::vector<std::uint8_t>;

TEST(OutputFile, WritesAndLeavesNoTemporaryFile) {
    TempDir dir;
    const Bytes data = {1, 2, 3};
    EXPECT_EQ(WriteOutcome::Written, writeFileSafely(dir / "out.tap", data, false).outcome);
    EXPECT_EQ(data, readFile(dir / "out.tap"));
    EXPECT_EQ(std::vector<std::string>{"out.tap"}, dir.fileNames());
    EXPECT_EQ(WriteOutcome::Written, writeFileSafely(dir / "empty", {}, false).outcome);
    EXPECT_TRUE(readFile(dir / "empty").empty());
}

TEST(OutputFile, ExistingTargetIsReplacedOnlyWhenAllowed) {
    TempDir dir;
    writeFile(dir / "out.tap", {9, 9});
    EXPECT_EQ(WriteOutcome::Exists, writeFileSafely(dir / "out.tap", Bytes{1}, false).outcome);
    EXPECT_EQ(Bytes({9, 9}), readFile(dir / "out.tap"));
    EXPECT_EQ(WriteOutcome::Written, writeFileSafely(dir / "out.tap", Bytes{1}, true).outcome);
    EXPECT_EQ(Bytes({1}), readFile(dir / "out.tap"));
    EXPECT_EQ(std::vector<std::string>{"out.tap"}, dir.fileNames());
}

TEST(OutputFile, FailuresLeaveNothingBehind) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    const WriteResult toFolder = writeFileSafely(dir / "folder", Bytes{1}, true);
    EXPECT_EQ(WriteOutcome::Failed, toFolder.outcome);
    EXPECT_EQ("it is a folder", toFolder.message);
    const WriteResult noFolder = writeFileSafely(dir / "missing" / "x.tap", Bytes{1}, true);
    EXPECT_EQ(WriteOutcome::Failed, noFolder.outcome);
    EXPECT_EQ("the folder does not exist", noFolder.message);
    EXPECT_EQ(std::vector<std::string>{"folder"}, dir.fileNames());
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
}

}  // namespace
}  // namespace c64::tape64

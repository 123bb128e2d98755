// SPDX-License-Identifier: GPL-2.0-or-later
#include "path_text.h"

#include "output_file.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

using c64::testing::readFile;
using c64::testing::TempDir;

// Names in UTF-8 beyond any one ANSI code page: Polish, Greek, Japanese and a
// character outside the basic plane (a surrogate pair on Windows).
const std::vector<std::string> kNames = {
    "plain.tap",
    "\xC5\xBB\xC3\xB3\xC5\x82w.wav",         // Żółw.wav
    "\xCE\xB1\xCE\xB2\xCE\xB3 x.t64",        // αβγ x.t64
    "\xE3\x83\x86\xE3\x83\xBC\xE3\x83\x97",  // テープ
    "\xF0\x9F\x93\xBC.tap",                  // a cassette sign
};

// A file written under the path made from the text is listed by the system
// under the same text, and reads back.
TEST(PathText, NamesReachTheFileSystemUnchanged) {
    TempDir dir;
    for (const std::string& name : kNames) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = dir.path() / pathFromText(name);
        EXPECT_EQ(pathText(path.filename()), name);
        ASSERT_EQ(WriteOutcome::Written, writeFileSafely(path, {{1, 2}}, false).outcome);
        EXPECT_EQ((std::vector<std::uint8_t>{1, 2}), readFile(path));
    }
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        listed.push_back(pathText(entry.path().filename()));
    }
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected = kNames;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, listed);
}

TEST(PathText, FolderPartsAreKept) {
    const std::filesystem::path path = pathFromText("\xC5\xBB\xC3\xB3\xC5\x82w/sub/a.tap");
    EXPECT_EQ(pathText(path.filename()), "a.tap");
    EXPECT_EQ(pathText(path.parent_path().parent_path()), "\xC5\xBB\xC3\xB3\xC5\x82w");
    EXPECT_EQ(pathText(path.stem()), "a");
    EXPECT_TRUE(pathFromText("").empty());
    EXPECT_EQ(pathText({}), "");
}

}  // namespace
}  // namespace c64::tape64

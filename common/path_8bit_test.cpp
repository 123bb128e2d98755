// SPDX-License-Identifier: GPL-2.0-or-later
#include "path_8bit.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace c64 {
namespace {

namespace polish = testing::polish;

// The names are read as the system names them: the same path as the one made
// from the UTF-8 text by the standard library's own UTF-8 reading.
TEST(Path8Bit, PolishNamesNameTheFilesOfThoseNames) {
    for (const std::string& name : {std::string(polish::kRecording), std::string(polish::kTape),
                                    std::string(polish::kModule), std::string(polish::kFolder)}) {
        SCOPED_TRACE(name);
        const std::u8string utf8(name.begin(), name.end());
        EXPECT_EQ(pathFrom8Bit(name), std::filesystem::path(utf8));
        EXPECT_EQ(pathTo8Bit(pathFrom8Bit(name)), name);
    }
    EXPECT_EQ(pathFrom8Bit(""), std::filesystem::path());
    EXPECT_EQ(pathTo8Bit(std::filesystem::path()), "");
}

TEST(Path8Bit, PolishFileMadeByItsTextIsFoundInItsFolder) {
    testing::TempDir dir;
    const std::filesystem::path folder = dir.folder(polish::kFolder);
    const std::string file = pathTo8Bit(folder) + "/" + polish::kTape;
    std::ofstream(pathFrom8Bit(file)) << "C64";
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / std::u8string(u8"Żółw.tap")));
    EXPECT_EQ(testing::TempDir::namesIn(folder), std::vector<std::string>{polish::kTape});
}

}  // namespace
}  // namespace c64

// SPDX-License-Identifier: GPL-2.0-or-later
// The link job against our real tape64: a version 0 entry is converted by the
// tool itself and its converted data end up in the linked image.
#include "link_job.h"

#include "local_8bit.h"
#include "path_8bit.h"
#include "playlist.h"
#include "test_files.h"
#include "tool_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

namespace c64::drunvik {
namespace {

using testing::Bytes;
using testing::readFile;
using testing::TapBytes;
using testing::TempDir;

struct QuietProgress : LinkProgress {
    void begin() override {}
    void setMaximum(std::uint64_t) override {}
    void advance(std::uint64_t) override {}
    void refresh() override {}
    void end() override {}
};

QString qPath(const std::filesystem::path& path) {
    return fromLocal8Bit(pathTo8Bit(path));
}

Bytes joined(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Pulses 0x30 0x42, an overlong pulse (zero byte), 0x56 in a version 0 image,
// and what tape64 makes of them: 100 ms for the zero byte, round(100 *
// 985.248) = 98525 = 0x0180DD cycles.
const Bytes kV0Data = {0x30, 0x42, 0x00, 0x56};
const Bytes kV1Data = {0x30, 0x42, 0x00, 0xDD, 0x80, 0x01, 0x56};
const Bytes kOneSecond = {0x00, 0xA0, 0x08, 0x0F};

class LinkJobWithTape64 : public ::testing::Test {
  protected:
    LinkJobWithTape64() {
        const std::filesystem::path tool =
            dir / platformToolFileName(QStringLiteral("tape64.exe")).toStdString();
        std::filesystem::copy_file(TAPE64_PATH, tool);
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    }
    LinkResult link(StringListItems& items) { return link(items, output); }
    LinkResult link(StringListItems& items, const std::filesystem::path& to) {
        QuietProgress progress;
        LinkJob job(items, progress, qPath(dir.path()) + QStringLiteral("/"));
        return job.run(qPath(to));
    }

    TempDir dir;
    const std::filesystem::path output = dir / "linked.tap";
};

TEST_F(LinkJobWithTape64, Version0EntryIsConvertedByTheRealTool) {
    const auto source = dir.file("old game.tap", TapBytes(kV0Data).version(0).bytes());
    StringListItems items({qPath(source), QStringLiteral(":  1s break")});
    const LinkResult result = link(items);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();

    const auto converted = dir / "old game.tap1.tap";
    EXPECT_EQ(items.item(0), qPath(converted));
    EXPECT_EQ(readFile(converted), TapBytes(kV1Data).bytes());
    EXPECT_EQ(readFile(output), TapBytes(joined(kV1Data, kOneSecond)).bytes());
}

TEST_F(LinkJobWithTape64, CopyLeftByAnEarlierLinkIsConvertedAgain) {
    // The source was linked before, then changed; tape64 never overwrites a
    // file it was not told to, so the old copy must not be what is linked.
    const Bytes stale = {0x11, 0x22, 0x33};
    dir.file("game.tap1.tap", TapBytes(stale).bytes());
    const auto source = dir.file("game.tap", TapBytes(kV0Data).version(0).bytes());
    StringListItems items({qPath(source)});
    const LinkResult result = link(items);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(readFile(dir / "game.tap1.tap"), TapBytes(kV1Data).bytes());
    EXPECT_EQ(readFile(output), TapBytes(kV1Data).bytes());
    EXPECT_EQ(dir.fileNames(),
              (std::vector<std::string>{
                  "game.tap", "game.tap1.tap", "linked.tap",
                  platformToolFileName(QStringLiteral("tape64.exe")).toStdString()}));
}

// A Polish user's tapes on the desktop: the version test, the conversion, the
// move of the converted copy and the reads all find the files by their names.
TEST_F(LinkJobWithTape64, PolishNamesInAPolishFolder) {
    const auto folder = dir.folder(testing::polish::kFolder);
    const auto source =
        dir.file(std::string(testing::polish::kFolder) + "/" + testing::polish::kTape,
                 TapBytes(kV0Data).version(0).bytes());
    const Bytes ready = {0x2F, 0x41};
    const auto v1 = dir.file(std::string(testing::polish::kFolder) + "/Łódź gotowa.tap",
                             TapBytes(ready).bytes());
    const auto linked = dir / (std::string(testing::polish::kFolder) + "/Połączone.tap");
    StringListItems items({qPath(source), QStringLiteral(":  1s break"), qPath(v1)});
    const LinkResult result = link(items, linked);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();

    const auto converted = dir / (std::string(testing::polish::kFolder) + "/Żółw.tap1.tap");
    EXPECT_EQ(items.item(0), qPath(converted));
    EXPECT_EQ(readFile(converted), TapBytes(kV1Data).bytes());
    EXPECT_EQ(readFile(linked), TapBytes(joined(joined(kV1Data, kOneSecond), ready)).bytes());
    EXPECT_EQ(TempDir::namesIn(folder),
              (std::vector<std::string>{"Połączone.tap", "Łódź gotowa.tap", "Żółw.tap",
                                        "Żółw.tap1.tap"}));
}

}  // namespace
}  // namespace c64::drunvik

// SPDX-License-Identifier: GPL-2.0-or-later
#include "tap_image.h"

#include "test_files.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace c64::tap {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A fresh folder per test for the files the version test reads.
class TapFiles : public ::testing::Test {
  protected:
    // `size` bytes of an image whose byte 12 is `version` (when it has one).
    fs::path image(const std::string& name, std::size_t size, std::uint8_t version) const {
        const Bytes data(size > kHeaderSize ? size - kHeaderSize : 0, 0x30);
        return dir_.file(name, c64::testing::TapBytes(data).version(version).cutTo(size).bytes());
    }

    c64::testing::TempDir dir_;
};

TEST_F(TapFiles, FilesWithoutAVersionByteGiveNone) {
    EXPECT_FALSE(readVersionByte(dir_ / "missing.tap").has_value());
    EXPECT_FALSE(readVersionByte(image("empty.tap", 0, 0)).has_value());
    EXPECT_FALSE(readVersionByte(image("twelve.tap", 12, 0)).has_value());
    EXPECT_FALSE(readVersionByte(dir_.path()).has_value());  // a folder cannot be read either
}

#ifndef _WIN32  // named pipes in the file system are POSIX
TEST_F(TapFiles, NamedPipeIsNotOpened) {
    const fs::path pipe = dir_ / "pipe.tap";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    auto answer = std::async(std::launch::async, [&] { return readVersionByte(pipe); });
    if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Opening the pipe blocks until a writer comes: come and go as one,
        // so the reader returns and reads nothing, then fail.
        ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
        answer.wait();
        FAIL() << "reading the version byte of a named pipe blocked";
    }
    EXPECT_FALSE(answer.get().has_value());

    // A symbolic link to an image is read through.
    const fs::path link = dir_ / "link.tap";
    fs::create_symlink(image("v0.tap", 20, 0), link);
    EXPECT_EQ(readVersionByte(link), 0);
}
#endif

TEST_F(TapFiles, VersionByteIsTheByteAtOffset12) {
    EXPECT_EQ(readVersionByte(image("v1.tap", 13, 1)), 1);
    EXPECT_EQ(readVersionByte(image("v1long.tap", 5000, 1)), 1);
    for (const int version : {0, 2, 0x30, 0xFF}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(readVersionByte(image("v.tap", 20, static_cast<std::uint8_t>(version))), version);
    }
}

TEST(TapHeader, EmptyImageHeaderIsSignatureVersion1AndZeros) {
    const auto h = header(0);
    const Bytes expected = {'C', '6', '4',  '-',  'T',  'A',  'P',  'E',  '-',  'R',
                            'A', 'W', 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(h.begin(), h.end()), expected);
}

TEST(TapHeader, DataLengthIsLittleEndianAndParsesBack) {
    const auto h = header(0x12345678);
    EXPECT_EQ(Bytes(h.begin() + 16, h.end()), (Bytes{0x78, 0x56, 0x34, 0x12}));
    const auto info = parseHeader(h, 1000);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->version, 1);
    EXPECT_EQ(info->declaredLength, 0x12345678u);
    EXPECT_EQ(info->dataSize, 980u);  // what the file holds, not the field
    EXPECT_FALSE(parseHeader(std::span(h).first(kHeaderSize - 1), 1000).has_value());
    EXPECT_FALSE(parseHeader(h, kHeaderSize - 1).has_value());
}

TEST(TapHeader, MachineAndVideoBytesSitAt13And14) {
    const auto h = header(3, 0, 1, 2);
    EXPECT_EQ(Bytes(h.begin() + 12, h.begin() + 16), (Bytes{0x00, 0x01, 0x02, 0x00}));
    const auto info = parseHeader(h, kHeaderSize);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->version, 0);
    EXPECT_EQ(info->machine, 1);
    EXPECT_EQ(info->video, 2);
    EXPECT_EQ(info->declaredLength, 3u);
    EXPECT_EQ(info->dataSize, 0u);
}

TEST(TapUnits, RoundToTheNearestEightCyclesHalvesUp) {
    EXPECT_EQ(unitsOf(3), 0u);
    EXPECT_EQ(unitsOf(4), 1u);
    EXPECT_EQ(unitsOf(387), 0x30u);
    EXPECT_EQ(unitsOf(388), 0x31u);
    // 2043 cycles still fit a data byte; 2044 need a long-pulse record.
    EXPECT_EQ(unitsOf(kLongPulseCycles - 1), kMaxByteUnits);
    EXPECT_EQ(unitsOf(kLongPulseCycles), kMaxByteUnits + 1);
    EXPECT_EQ(kLongPulseCycles, 2044u);
}

TEST(LongPulseRecords, SplitAtTheLargestCount) {
    EXPECT_TRUE(longPulseRecords(0).empty());
    EXPECT_EQ(longPulseRecords(0xFFFFFF), (Bytes{0x00, 0xFF, 0xFF, 0xFF}));
    // 16777216 cycles do not fit one record: a full one and one of 1 cycle.
    EXPECT_EQ(longPulseRecords(0x1000000), (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00}));
}

TEST(TapOutputName, GetsTapUnlessItEndsSo) {
    EXPECT_EQ("game.tap", tapOutputName("game"));
    EXPECT_EQ("game.tap", tapOutputName("game.tap"));
    EXPECT_EQ("GAME.TaP", tapOutputName("GAME.TaP"));
    EXPECT_EQ("game.tap1.tap", tapOutputName("game.tap1"));
    EXPECT_EQ("/x/old.tap1.tap", tapOutputName("/x/old.tap1"));
    EXPECT_EQ("game.wav.tap", tapOutputName("game.wav"));
    EXPECT_EQ(".tap", tapOutputName(".tap"));
}

TEST(DataSection, IsEverythingAfterTheHeader) {
    EXPECT_EQ(dataSectionSize(0), 0u);
    EXPECT_EQ(dataSectionSize(19), 0u);
    EXPECT_EQ(dataSectionSize(20), 0u);
    EXPECT_EQ(dataSectionSize(21), 1u);
    EXPECT_EQ(dataSectionSize(1000), 980u);
    EXPECT_EQ(dataSectionSize(0x100000014ull), 0x100000000ull);
}

}  // namespace
}  // namespace c64::tap

// SPDX-License-Identifier: GPL-2.0-or-later
#include "tap_pulses.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using c64::testing::TapBytes;

struct RefusedCase {
    const char* name;
    Bytes file;
    std::string error;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class TapRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TapRefusedTest, GivesTheReason) {
    const TapReadResult result = parseTap(GetParam().file);
    EXPECT_FALSE(result.image);
    EXPECT_EQ(GetParam().error, result.error);
}

INSTANTIATE_TEST_SUITE_P(
    TapPulses, TapRefusedTest,
    ::testing::Values(RefusedCase{"NoSignature", Bytes(40, 0x30),
                                  "not a C64 TAP image (no \"C64-TAPE-RAW\" signature)"},
                      RefusedCase{"CutHeader", TapBytes().cutTo(15).bytes(),
                                  "the TAP header is cut short (15 of 20 bytes)"},
                      RefusedCase{
                          "Version2", TapBytes({0x30}).version(2).bytes(),
                          "TAP version 2 (half-wave pulses, for other machines) is not supported; "
                          "versions 0 and 1 are"},
                      RefusedCase{"Version7", TapBytes({0x30}).version(7).bytes(),
                                  "TAP version 7 is not supported; versions 0 and 1 are"}),
    [](const auto& info) { return info.param.name; });

TEST(TapPulses, ReadsHeaderAndWarnsAboutAWrongLength) {
    Bytes file = TapBytes({0x30, 0x42}).declaredLength(5).bytes();
    file[13] = 1;  // another machine
    file[14] = 1;  // NTSC
    const TapReadResult result = parseTap(file);
    ASSERT_TRUE(result.image);
    EXPECT_EQ(1, result.image->version);
    EXPECT_EQ(1, result.image->machine);
    EXPECT_EQ(1, result.image->video);
    EXPECT_EQ((Bytes{0x30, 0x42}), result.image->data);
    ASSERT_EQ(1u, result.warnings.size());
    EXPECT_EQ("the header gives a data length of 5 bytes, but 2 follow it; all of them are used",
              result.warnings[0]);
    EXPECT_TRUE(parseTap(TapBytes({0x30}).version(0).bytes()).warnings.empty());
}

TEST(TapPulses, ZeroByteCyclesRoundTheMilliseconds) {
    EXPECT_EQ(98525u, zeroByteCycles(100));  // 98524.8
    EXPECT_EQ(9852u, zeroByteCycles(10));    // 9852.48
    EXPECT_EQ(985248u, zeroByteCycles(1000));
    EXPECT_EQ(985u, zeroByteCycles(1));
}

TEST(TapPulses, Version0ZeroBytesBecomeLongPulses) {
    TapImage image;
    image.version = 0;
    image.data = {0x30, 0x00, 0x42, 0x00};
    std::vector<std::string> warnings;
    // 98525 cycles = 0x0180DD.
    EXPECT_EQ((Bytes{0x30, 0x00, 0xDD, 0x80, 0x01, 0x42, 0x00, 0xDD, 0x80, 0x01}),
              toVersion1Data(image, zeroByteCycles(100), warnings));
    // 20 s do not fit one record: 16777215 + 2927745 (0x2CAC81) cycles.
    EXPECT_EQ((Bytes{0x30, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x81, 0xAC, 0x2C, 0x42, 0x00, 0xFF, 0xFF,
                     0xFF, 0x00, 0x81, 0xAC, 0x2C}),
              toVersion1Data(image, zeroByteCycles(20000), warnings));
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ((Pulses{0x180, 98525, 0x210, 98525}), pulsesOf(image, 98525));
}

TEST(TapPulses, Version1IsCopiedWithoutACutOffRecord) {
    TapImage image;
    image.version = 1;
    image.data = {0x30, 0x00, 0x10, 0x00, 0x00, 0x42};
    std::vector<std::string> warnings;
    EXPECT_EQ(image.data, toVersion1Data(image, 1, warnings));
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ((Pulses{0x180, 0x10, 0x210}), pulsesOf(image, 1));

    image.data = {0x30, 0x42, 0x00, 0x10};
    EXPECT_EQ((Bytes{0x30, 0x42}), toVersion1Data(image, 1, warnings));
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ("the data end inside a long-pulse record; its 2 bytes are left out", warnings[0]);
    EXPECT_EQ((Pulses{0x180, 0x210}), pulsesOf(image, 1));
}

TEST(TapPulses, PulsesAreWrittenAsRoundedUnitsOrLongRecords) {
    Pulses pulses;
    appendPulse(pulses, 3);                  // at least one unit
    appendPulse(pulses, 388);                // 48.5 units round up
    appendPulse(pulses, 2043);               // 255.375: still one byte
    appendPulse(pulses, 2044);               // 255.5 rounds to 256: a record of the exact cycles
    appendPulse(pulses, 0xFFFFFF + 100ull);  // two entries, both written as records
    appendPulse(pulses, 0);                  // nothing
    EXPECT_EQ((Pulses{3, 388, 2043, 2044, 0xFFFFFF, 100}), pulses);
    EXPECT_EQ((Bytes{0x01, 0x31, 0xFF, 0x00, 0xFC, 0x07, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x64,
                     0x00, 0x00}),
              version1Data(pulses));
    EXPECT_EQ(3u + 388 + 2043 + 2044 + 0xFFFFFF + 100, totalCycles(pulses));
}

// The counts that let a conversion be refused before it is made agree with
// the data the conversion makes.
TEST(TapPulses, Version1LengthIsCountedExactly) {
    std::vector<std::string> warnings;
    const Bytes v0 = {0x30, 0x00, 0x42, 0x00, 0x00, 0x56};
    for (const int ms : {1, 100, 17028, 17029, 60000}) {  // one record up to 17028 ms
        TapImage image;
        image.version = 0;
        image.data = v0;
        const std::uint64_t zero = zeroByteCycles(ms);
        EXPECT_EQ(toVersion1Data(image, zero, warnings).size(), version1Length(image, zero)) << ms;
    }
    for (const Bytes& data : {Bytes{0x30, 0x00, 0x10, 0x00, 0x00, 0x42}, Bytes{0x30, 0x00, 0x10},
                              Bytes{0x00, 0xFF, 0xFF, 0xFF, 0x00}, Bytes{}}) {
        TapImage image;
        image.version = 1;
        image.data = data;
        EXPECT_EQ(toVersion1Data(image, 1, warnings).size(), version1Length(image, 1));
    }
    Pulses pulses;
    for (const std::uint64_t cycles :
         {3ull, 2043ull, 2044ull, 0xFFFFFFull, 0xFFFFFFull + 1, 3 * 0xFFFFFFull + 5, 80ull}) {
        appendPulse(pulses, cycles);
    }
    EXPECT_EQ(version1Data(pulses).size(), version1Length(pulses));
    EXPECT_EQ(0u, version1Length(Pulses{}));
}

TEST(TapPulses, FileHasAVersion1HeaderWithTheDataLength) {
    // Spelt out byte by byte, independently of the header code.
    const Bytes data = {0x30, 0x42, 0x56};
    Bytes file = {'C', '6', '4', '-', 'T', 'A', 'P', 'E', '-',  'R',  'A', 'W',
                  1,   0,   0,   0,   3,   0,   0,   0,   0x30, 0x42, 0x56};
    EXPECT_EQ(file, tapFile(data));
    file[14] = 1;  // NTSC
    EXPECT_EQ(file, tapFile(data, 0, 1));
}

}  // namespace
}  // namespace c64::tape64

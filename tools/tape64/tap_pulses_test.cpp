// SPDX-License-Identifier: GPL-2.0-or-later
#include "tap_pulses.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using c64::testing::TapBytes;

// A TAP file as the tool reads it: the stream and what its header says.
struct TapStream {
    // The stream gets its own copy of the whole file, header included, so the functions that take
    // it must find the data behind the header themselves. The helpers below dereference
    // read.header unchecked, so the file passed in must have a header that parses.
    explicit TapStream(const Bytes& file)
        : in(std::string(file.begin(), file.end())), read(parseTapHeader(file, file.size())) {}
    std::istringstream in;
    TapHeaderResult read;
};

// The version 1 form of the stream's data, counted, then copied in pieces.
Bytes convertedData(TapStream& s, std::uint64_t zeroCycles) {
    // Counting and copying use the same stream one after the other, and some tests convert the
    // same TapStream twice. This works because a call does not depend on where the previous one
    // left the read position.
    const std::optional<TapDataCount> count = countTapData(s.in, *s.read.header, zeroCycles);
    EXPECT_TRUE(count);
    Bytes out;
    EXPECT_EQ(TapCopy::Copied, copyAsVersion1(s.in, *s.read.header, zeroCycles,
                                              count->version1Length, [&out](auto piece) {
                                                  out.insert(out.end(), piece.begin(), piece.end());
                                                  return true;
                                              }));
    // The count was made before any byte was written, so this ties the predicted length to what
    // the copy really handed over.
    EXPECT_EQ(count->version1Length, out.size());
    return out;
}

// The stream's pulses as a plain stream of entries.
Pulses pulsesIn(TapStream& s, std::uint64_t zeroCycles) {
    const std::optional<TapPulseRead> read = readTapPulses(s.in, *s.read.header, zeroCycles);
    EXPECT_TRUE(read);
    Pulses pulses;
    // EXPECT_TRUE does not stop the function, so the loop tests read again; after a failed read
    // the result is an empty list.
    for (std::size_t i = 0; read && i < read->pulses.size(); ++i) {
        pulses.push_back(read->pulses[i]);
    }
    return pulses;
}

struct RefusedCase {
    const char* name;
    Bytes file;
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case
// instead of dumping the bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class TapRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TapRefusedTest, GivesTheReason) {
    // The real size is passed, so the refusal comes from the bytes themselves. NoSignature has 40
    // bytes, more than a 20-byte header, and so fails on its content; CutHeader keeps 15, enough
    // for the 12-byte signature but not for the rest.
    const TapHeaderResult result = parseTapHeader(GetParam().file, GetParam().file.size());
    EXPECT_FALSE(result.header);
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
    TapStream s(file);
    ASSERT_TRUE(s.read.header);
    EXPECT_EQ(1, s.read.header->version);
    EXPECT_EQ(1, s.read.header->machine);
    EXPECT_EQ(1, s.read.header->video);
    EXPECT_EQ(5u, s.read.header->declaredLength);
    // The data size comes from the file: 22 bytes less the 20 of the header. The declared 5 is
    // kept beside it and leads to a warning, not a refusal.
    EXPECT_EQ(2u, s.read.header->dataSize);
    EXPECT_TRUE(isCutShort(*s.read.header));
    EXPECT_EQ((Bytes{0x30, 0x42}), convertedData(s, 1));
    ASSERT_EQ(1u, s.read.warnings.size());
    EXPECT_EQ("the header gives a data length of 5 bytes, but 2 follow it; all of them are used",
              s.read.warnings[0]);
    // 21 is the 20-byte header plus one data byte, so the declared length and the real one agree.
    const TapHeaderResult exact = parseTapHeader(TapBytes({0x30}).version(0).bytes(), 21);
    EXPECT_TRUE(exact.warnings.empty());
    EXPECT_FALSE(isCutShort(*exact.header));
}

// A millisecond is 985.248 cycles at the PAL clock of 985248 Hz, and the product is rounded to the
// nearest whole cycle, up or down.
TEST(TapPulses, ZeroByteCyclesRoundTheMilliseconds) {
    EXPECT_EQ(98525u, zeroByteCycles(100));  // 98524.8
    EXPECT_EQ(9852u, zeroByteCycles(10));    // 9852.48
    EXPECT_EQ(985248u, zeroByteCycles(1000));
    EXPECT_EQ(985u, zeroByteCycles(1));
}

TEST(TapPulses, Version0ZeroBytesBecomeLongPulses) {
    TapStream s(TapBytes({0x30, 0x00, 0x42, 0x00}).version(0).bytes());
    // 98525 cycles = 0x0180DD.
    EXPECT_EQ((Bytes{0x30, 0x00, 0xDD, 0x80, 0x01, 0x42, 0x00, 0xDD, 0x80, 0x01}),
              convertedData(s, zeroByteCycles(100)));
    // 20 s do not fit one record: 16777215 + 2927745 (0x2CAC81) cycles.
    EXPECT_EQ((Bytes{0x30, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x81, 0xAC, 0x2C, 0x42, 0x00, 0xFF, 0xFF,
                     0xFF, 0x00, 0x81, 0xAC, 0x2C}),
              convertedData(s, zeroByteCycles(20000)));
    EXPECT_EQ(2u, countTapData(s.in, *s.read.header, 1)->zeroBytes);
    // A nonzero byte counts units of 8 cycles: 0x30 gives 0x180 and 0x42 gives 0x210. A zero byte
    // takes the cycles passed in, and above 0xFFFFFF it becomes two entries, as in the 20 s case
    // below.
    EXPECT_EQ((Pulses{0x180, 98525, 0x210, 98525}), pulsesIn(s, 98525));
    EXPECT_EQ((Pulses{0x180, 0xFFFFFF, 2927745, 0x210, 0xFFFFFF, 2927745}),
              pulsesIn(s, zeroByteCycles(20000)));
}

TEST(TapPulses, Version1IsCopiedWithoutACutOffRecord) {
    // The zero at index 1 opens a four-byte record whose length is little-endian, here 16 cycles.
    // The two zeros inside it are part of that length and open no record of their own.
    TapStream whole(TapBytes({0x30, 0x00, 0x10, 0x00, 0x00, 0x42}).bytes());
    EXPECT_EQ((Bytes{0x30, 0x00, 0x10, 0x00, 0x00, 0x42}), convertedData(whole, 1));
    EXPECT_EQ(0u, countTapData(whole.in, *whole.read.header, 1)->cutOff);
    EXPECT_EQ((Pulses{0x180, 0x10, 0x210}), pulsesIn(whole, 1));

    // The last record has 2 of its 4 bytes. Both are left out of the data and the pulses, and both
    // are reported in cutOff.
    TapStream cut(TapBytes({0x30, 0x42, 0x00, 0x10}).bytes());
    EXPECT_EQ((Bytes{0x30, 0x42}), convertedData(cut, 1));
    EXPECT_EQ(2u, countTapData(cut.in, *cut.read.header, 1)->cutOff);
    EXPECT_EQ((Pulses{0x180, 0x210}), pulsesIn(cut, 1));
    EXPECT_EQ(2u, readTapPulses(cut.in, *cut.read.header, 1)->cutOff);
}

// A file that gives fewer bytes than its size said (it shrank), or more
// version 0 data than were counted (it grew), is a read failure; a write
// that fails stops the copy as a write failure.
TEST(TapPulses, ReadAndWriteFailuresAreToldApart) {
    TapStream s(TapBytes({0x30, 0x00, 0x42}).version(0).bytes());
    const tap::Header header = *s.read.header;
    tap::Header longer = header;
    // The header now promises 4 data bytes while the stream holds 3, as when a file shrinks after
    // its size was taken.
    longer.dataSize += 1;
    const auto keep = [](std::span<const std::uint8_t>) { return true; };
    EXPECT_FALSE(countTapData(s.in, longer, 1));
    EXPECT_FALSE(readTapPulses(s.in, longer, 1));
    EXPECT_EQ(TapCopy::ReadFailed, copyAsVersion1(s.in, longer, 1, 6, keep));
    // With zero bytes written as records the data make 1 + 4 + 1 = 6 bytes, so a counted length of
    // 5 stands for a file that grew.
    EXPECT_EQ(TapCopy::ReadFailed, copyAsVersion1(s.in, header, 1, 5, keep));
    EXPECT_EQ(
        TapCopy::WriteFailed,
        copyAsVersion1(s.in, header, 1, 6, [](std::span<const std::uint8_t>) { return false; }));
    // The same stream still copies in full after the failures above, so a failed call must not
    // leave it unusable for the next.
    EXPECT_EQ(TapCopy::Copied, copyAsVersion1(s.in, header, 1, 6, keep));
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
    // The final 100 cycles would fit in one byte as 12.5 units, but as the rest of a split pulse
    // they are written as a record, which keeps the long pulse exact. 2044 is 0x07FC, stored low
    // byte first.
    EXPECT_EQ((Bytes{0x01, 0x31, 0xFF, 0x00, 0xFC, 0x07, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x64,
                     0x00, 0x00}),
              version1Data(pulses));
    // The total adds the exact cycles of the entries, not the rounded units that are written.
    EXPECT_EQ(3u + 388 + 2043 + 2044 + 0xFFFFFF + 100, totalCycles(pulses));
}

// The counts that let a conversion be refused before it is made agree with
// the data the conversion makes (convertedData checks that).
TEST(TapPulses, Version1LengthIsCountedExactly) {
    TapStream v0(TapBytes({0x30, 0x00, 0x42, 0x00, 0x00, 0x56}).version(0).bytes());
    // One record up to 17028 ms; 60 s are 59114880 cycles, four records.
    for (const auto& [ms, records] : std::vector<std::pair<int, std::size_t>>{
             {1, 1}, {100, 1}, {17028, 1}, {17029, 2}, {60000, 4}}) {
        // Three plain bytes stay one byte each, and three zero bytes take 4 bytes per record: 15
        // bytes at 1 ms, 51 at 60 s. The step from one record to two lies where the cycles pass
        // 16777215: 17028 ms are 16776803, 17029 ms are 16777788.
        EXPECT_EQ(3u + 3 * records * 4, convertedData(v0, zeroByteCycles(ms)).size()) << ms;
    }
    for (const Bytes& data : {Bytes{0x30, 0x00, 0x10, 0x00, 0x00, 0x42}, Bytes{0x30, 0x00, 0x10},
                              Bytes{0x00, 0xFF, 0xFF, 0xFF, 0x00}, Bytes{}}) {
        TapStream v1(TapBytes(data).bytes());
        const Bytes converted = convertedData(v1, 1);
        // Version 1 data are not rewritten, so the result is the start of the input, shorter only
        // by a cut-off record: 0x30 0x00 0x10 leaves 0x30.
        EXPECT_EQ(Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(converted.size())),
                  converted);
    }
    // The values lie on both sides of each limit: one byte up to 2043 cycles, one record up to
    // 0xFFFFFF, then several. 3 * 0xFFFFFF + 5 makes four entries, hence 16 bytes.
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
    // After the 12 signature bytes come the version at offset 12, the machine at 13 and the video
    // standard at 14. The data length is little-endian at 16 to 19, and the data start at 20.
    Bytes file = {'C', '6', '4', '-', 'T', 'A', 'P', 'E', '-',  'R',  'A', 'W',
                  1,   0,   0,   0,   3,   0,   0,   0,   0x30, 0x42, 0x56};
    EXPECT_EQ(file, tapFile(data));
    file[14] = 1;  // NTSC
    EXPECT_EQ(file, tapFile(data, 0, 1));
}

}  // namespace
}  // namespace c64::tape64

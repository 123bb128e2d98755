// SPDX-License-Identifier: GPL-2.0-or-later
#include "wav_reader.h"

#include "options.h"
#include "wav_writer.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low byte first, as RIFF numbers are. The casts drop everything above 16 bits, so
// 0xFFFE becomes FE FF.
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The low half goes first, which together with put16's order makes all four bytes little-endian.
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// The declared size is separate from the body, so a test can claim more bytes than it supplies.
// The id must have at least four characters, since exactly four are copied.
void chunk(Bytes& b, const char* id, const Bytes& body, std::uint32_t declared) {
    b.insert(b.end(), id, id + 4);
    put32(b, declared);
    b.insert(b.end(), body.begin(), body.end());
    // RIFF chunks start at even offsets. The pad byte depends on the real body length and is not
    // counted in the size field: a body of 3 bytes declares 3 and takes up 4.
    if (body.size() & 1) {
        b.push_back(0);
    }
}
void chunk(Bytes& b, const char* id, const Bytes& body) {
    chunk(b, id, body, static_cast<std::uint32_t>(body.size()));
}
// Builds the 16 bytes of a plain format chunk. Byte rate and block size follow from the other
// values, rounded down: one channel of 12 bits gets a block size of 12 / 8 = 1, and 4 bits get 0.
// The byte rate is computed modulo 2^32, so it wraps for the very largest rates.
Bytes fmtBody(unsigned tag, unsigned channels, std::uint32_t rate, unsigned bits) {
    Bytes f;
    put16(f, tag);
    put16(f, channels);
    put32(f, rate);
    put32(f, rate * channels * bits / 8);
    put16(f, channels * bits / 8);
    put16(f, bits);
    return f;
}
// Extends the plain 16 bytes to 40: a 2-byte extension length, then the 22 bytes it announces
// (valid bits, channel mask and a 16-byte sub-format). The outer tag is 0xFFFE for every
// sub-format, so the reader has to look at the first two bytes of the sub-format to learn how
// samples are stored.
Bytes extensibleBody(unsigned subFormat, unsigned bits) {
    Bytes f = fmtBody(0xFFFE, 1, 44100, bits);
    put16(f, 22);
    put16(f, bits);
    put32(f, 4);
    put16(f, subFormat);
    const Bytes tail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    f.insert(f.end(), tail.begin(), tail.end());
    return f;
}
// The size field counts WAVE and the chunks but not its own 8 bytes, hence the 4; with no chunks
// at all it is 4. It describes what is passed in here, so bytes appended or cut off afterwards
// leave it unchanged.
Bytes riff(const Bytes& chunks) {
    Bytes b = {'R', 'I', 'F', 'F'};
    put32(b, static_cast<std::uint32_t>(chunks.size() + 4));
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

// The reader is told the real number of bytes, whatever the size fields inside the file claim.
// That is how the tests present files that are cut short.
WavHeaderResult header(const Bytes& file) {
    std::istringstream in(std::string(file.begin(), file.end()));
    return readWavHeader(in, file.size());
}

// Header and samples are read from the same stream with no seek between them. As readWavHeader
// leaves the position unspecified, WavSampleReader has to find dataOffset by itself.
std::vector<std::int32_t> samplesOf(const Bytes& file) {
    std::istringstream in(std::string(file.begin(), file.end()));
    const WavHeaderResult h = readWavHeader(in, file.size());
    EXPECT_TRUE(h.format) << h.error;
    // EXPECT_TRUE records the failure but lets the function go on, so this return is what keeps an
    // empty format from being dereferenced. ASSERT_TRUE cannot be used in a function that returns
    // a value.
    if (!h.format) {
        return {};
    }
    WavSampleReader reader(in, *h.format);
    std::vector<std::int32_t> all;
    // Seven does not divide the eight samples of WavDepthTest, so those arrive as a block of 7 and
    // a block of 1, and only the first `got` entries of a block count.
    std::vector<std::int32_t> block(7);  // small blocks: reads continue across them
    while (const std::size_t got = reader.read(block)) {
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    }
    // read gives 0 both at the end and after an error; only this check tells a complete recording
    // from a broken-off one.
    EXPECT_FALSE(reader.failed());
    return all;
}

struct DepthCase {
    int bits;
    int channels;
    bool extensible;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
// DepthCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.bits << " bits, " << c.channels << " channels" << (c.extensible ? ", extensible" : "");
}

class WavDepthTest : public ::testing::TestWithParam<DepthCase> {};

// Every depth and layout gives the first channel's samples on the 16-bit
// scale (8-bit ones in steps of 256); the writer puts the inverse in the other
// channels, so reading the wrong channel would show.
TEST_P(WavDepthTest, ReadsTheFirstChannelOnThe16BitScale) {
    WavRenderOptions o;
    o.bitsPerSample = GetParam().bits;
    o.channels = GetParam().channels;
    o.extensible = GetParam().extensible;
    o.sampleRate = 22050;
    // All values are multiples of 256, so even 8-bit files hold them exactly and one list serves
    // every depth. 32512 is 127 * 256, the highest 8-bit step, and -32768 is the lowest.
    const std::vector<std::int32_t> written = {0, 256, -256, 32512, -32768, 1280, -12800, 7680};
    const Bytes file = wavFile(written, o);
    const WavHeaderResult h = header(file);
    ASSERT_TRUE(h.format) << h.error;
    EXPECT_EQ(GetParam().channels, h.format->channels);
    EXPECT_EQ(22050u, h.format->sampleRate);
    EXPECT_EQ(GetParam().bits, h.format->bitsPerSample);
    EXPECT_EQ(GetParam().extensible, h.format->extensible);
    EXPECT_EQ(written.size(), h.format->frames());
    EXPECT_EQ(written, samplesOf(file));
}

INSTANTIATE_TEST_SUITE_P(WavReader, WavDepthTest,
                         ::testing::Values(DepthCase{8, 1, false}, DepthCase{16, 1, false},
                                           DepthCase{24, 1, false}, DepthCase{32, 1, false},
                                           DepthCase{16, 2, false}, DepthCase{8, 2, true},
                                           DepthCase{24, 1, true}, DepthCase{32, 3, true}),
                         [](const auto& info) {
                             // Test names must be unique and made of letters and digits, so the
                             // extensible flag is part of the name: the last case becomes
                             // 32bit3chExtensible.
                             return std::to_string(info.param.bits) + "bit" +
                                    std::to_string(info.param.channels) + "ch" +
                                    (info.param.extensible ? "Extensible" : "");
                         });

// The odd LIST chunk also checks that its pad byte is stepped over: a reader that advanced by the
// declared 3 bytes would look for the format chunk one byte too early.
TEST(WavReader, SkipsUnknownChunksWhereverTheyAre) {
    Bytes samples;
    put16(samples, 1000);
    // The mask keeps the low 16 bits of the two's complement, so -1000 is stored as 0xFC18 and
    // must come back with its sign.
    put16(samples, static_cast<unsigned>(-1000) & 0xFFFF);
    Bytes chunks;
    chunk(chunks, "LIST", {'a', 'b', 'c'});  // odd size: padded
    chunk(chunks, "fmt ", fmtBody(1, 1, 8000, 16));
    chunk(chunks, "fact", {1, 2, 3, 4});
    chunk(chunks, "data", samples);
    chunk(chunks, "junk", {9, 9});
    EXPECT_EQ((std::vector<std::int32_t>{1000, -1000}), samplesOf(riff(chunks)));

    // The data chunk may come before the format chunk.
    Bytes reversed;
    // Here the frame size is still unknown when the data chunk is met, so its place has to be
    // remembered until the format chunk has been read.
    chunk(reversed, "data", samples);
    chunk(reversed, "fmt ", fmtBody(1, 1, 8000, 16));
    EXPECT_EQ((std::vector<std::int32_t>{1000, -1000}), samplesOf(riff(reversed)));
}

TEST(WavReader, UsesWhatIsThereOfACutOffDataChunk) {
    Bytes chunks;
    chunk(chunks, "fmt ", fmtBody(1, 2, 8000, 16));
    Bytes samples(10, 0);  // two whole frames of four bytes and half a frame
    chunk(chunks, "data", samples, 4000);
    // The RIFF size matches the file here; only the data chunk's field claims too much. A frame is
    // 2 channels * 2 bytes = 4 bytes, so 10 bytes give 2 frames. The warning names the 10 bytes
    // present, not the 8 in whole frames.
    const WavHeaderResult h = header(riff(chunks));
    ASSERT_TRUE(h.format) << h.error;
    EXPECT_EQ(2u, h.format->frames());
    ASSERT_EQ(1u, h.warnings.size());
    EXPECT_EQ("the WAV data chunk is cut short: 10 of 4000 bytes are present; those are used",
              h.warnings[0]);
}

// A temporary file of `size` bytes: `head` at the start, `tail` at the end,
// zero bytes between them left as a hole, so that recordings over 4 GiB cost
// next to nothing on disk. `error` says why the file system would not.
class SparseFile {
  public:
    // A constructor cannot return a failure, so the reason goes into `error`, which the caller
    // must look at before using the file.
    SparseFile(const Bytes& head, std::uint64_t size, const Bytes& tail) {
#ifdef _WIN32
        (void)head, (void)size, (void)tail;
        error = "sparse files are made with POSIX calls";
#else
        // mkstemp writes the final name over the X characters, so it needs a string it may change.
        std::string name = (std::filesystem::temp_directory_path() / "tape64-wav-XXXXXX").string();
        const int fd = mkstemp(name.data());
        if (fd < 0) {
            error = "cannot create a temporary file";
            return;
        }
        // Set only once the file exists, so the destructor never removes something this object did
        // not create.
        path_ = name;
        struct stat st {};
        // The order matters: the file is stretched to its full size after the head is written,
        // which leaves the hole, and then the tail is put at its end. The first step that fails
        // stops the chain. An empty tail writes 0 bytes, which equals its size and counts as
        // success.
        const bool written =
            pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
            ftruncate(fd, static_cast<off_t>(size)) == 0 &&
            pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())) ==
                static_cast<ssize_t>(tail.size()) &&
            fstat(fd, &st) == 0;
        close(fd);
        if (!written) {
            error = "the file system refuses a sparse file of " + std::to_string(size) + " bytes";
        } else if (static_cast<std::uint64_t>(st.st_blocks) * 512 > (std::uint64_t{64} << 20)) {
            error = "the file system does not keep files sparse";
        }
#endif
    }
    ~SparseFile() {
        if (!path_.empty()) {
            std::filesystem::remove(path_);
        }
    }
    const std::string& path() const {
        return path_;
    }
    // Empty when the file is ready for use.
    std::string error;

  private:
    std::string path_;
};

struct OverlongCase {
    const char* name;
    std::uint64_t samples;  // bytes of samples in the file
    std::uint32_t sizeField;
    Bytes after;  // what follows the samples (and their pad byte)
    // What the reader should report: whole 2-byte frames only, so an odd count comes out one
    // lower, as 1001 does in ChunksAfterTheData.
    std::uint64_t dataBytes;
    std::string warning;  // empty: none
};

void PrintTo(const OverlongCase& c, std::ostream* os) {
    *os << c.name;
}

class WavOverlongTest : public ::testing::TestWithParam<OverlongCase> {};

// Recorders that write more than 4 GiB of samples keep the data chunk's size
// modulo 2^32. When that chunk is the last one, the file's length gives the
// true size; otherwise the reader says what it leaves out.
TEST_P(WavOverlongTest, DataChunkSizeAgainstTheFileLength) {
    const OverlongCase& c = GetParam();
    Bytes head;
    chunk(head, "fmt ", fmtBody(1, 1, 44100, 16));
    // The data chunk's header is written by hand because chunk() would need all the samples in
    // memory.
    head.insert(head.end(), {'d', 'a', 't', 'a'});
    put32(head, c.sizeField);
    // Wrapped before any sample is added, so the RIFF size is 4 + 24 + 8 = 36 in every case and
    // says nothing about the real length.
    head = riff(head);
    head.push_back(0x12);  // a first sample
    head.push_back(0x34);
    Bytes tail = c.after;
    // Inserts one zero when the sample count is odd and none when it is even.
    tail.insert(tail.begin(), c.samples & 1, 0);  // the pad byte
    // The head already holds the first two sample bytes, which c.samples counts too, so they are
    // taken off once. WrappedOnce gives 44 + 4294968296 + 0 = 4294968340 bytes.
    const std::uint64_t size = head.size() - 2 + c.samples + tail.size();
    const SparseFile file(head, size, tail);
    // A file system without sparse files says nothing about the reader, so the case is skipped
    // rather than failed.
    if (!file.error.empty()) {
        GTEST_SKIP() << file.error;
    }
    std::ifstream in(file.path(), std::ios::binary);
    const WavHeaderResult h = readWavHeader(in, size);
    ASSERT_TRUE(h.format) << h.error;
    EXPECT_EQ(head.size() - 2, h.format->dataOffset);
    EXPECT_EQ(c.dataBytes, h.format->dataBytes);
    EXPECT_EQ(c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning},
              h.warnings);
}

constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;

// Takes 12 bytes, 8 of header and 4 of body. This is why WrappedWithAChunkAfter reports 4294967308
// surplus bytes, which is 4294967296 + 12.
Bytes listChunk() {
    Bytes b;
    chunk(b, "LIST", {'I', 'N', 'F', 'O'});
    return b;
}

// The size is taken as wrapped only if the shortfall is a whole multiple of 4 GiB.
// SizeHeldAtTheLargestValue is short by 4294968296 - 4294967295 = 1001 bytes, so the field is
// believed; one byte counts as padding and the warning names the other 1000. The last case ends in
// a one-byte chunk without its pad byte, which must not cause a warning.
INSTANTIATE_TEST_SUITE_P(
    WavReader, WavOverlongTest,
    ::testing::Values(
        OverlongCase{"WrappedOnce",
                     k4GiB + 1000,
                     1000,
                     {},
                     k4GiB + 1000,
                     "the WAV data chunk gives its size as 1000 bytes, but 4294968296 follow it "
                     "to the end of the file (a size over 4 GiB kept modulo 4 GiB); all of them "
                     "are used"},
        OverlongCase{"WrappedTwice",
                     2 * k4GiB + 6,
                     6,
                     {},
                     2 * k4GiB + 6,
                     "the WAV data chunk gives its size as 6 bytes, but 8589934598 follow it to "
                     "the end of the file (a size over 4 GiB kept modulo 4 GiB); all of them are "
                     "used"},
        // An odd size ends in a pad byte, which is no sample; whole frames count.
        OverlongCase{"WrappedOddWithPad",
                     k4GiB + 1001,
                     1001,
                     {},
                     k4GiB + 1000,
                     "the WAV data chunk gives its size as 1001 bytes, but 4294968297 follow it "
                     "to the end of the file (a size over 4 GiB kept modulo 4 GiB); all of them "
                     "are used"},
        OverlongCase{"WrappedWithAChunkAfter", k4GiB + 1000, 1000, listChunk(), 1000,
                     "the WAV file holds 4294967308 bytes more than its header says; only the "
                     "1000 bytes of its data chunk are used"},
        OverlongCase{"SizeHeldAtTheLargestValue",
                     k4GiB + 1000,
                     0xFFFFFFFF,
                     {},
                     0xFFFFFFFE,
                     "the WAV file holds 1000 bytes more than its header says; only the "
                     "4294967295 bytes of its data chunk are used"},
        OverlongCase{"BytesThatAreNoChunk",
                     1000,
                     1000,
                     {'T', 'A', 'G'},
                     1000,
                     "the WAV file holds 3 bytes more than its header says; only the 1000 bytes "
                     "of its data chunk are used"},
        OverlongCase{"ChunksAfterTheData", 1001, 1001, listChunk(), 1000, ""},
        OverlongCase{
            "ChunkAfterWithoutItsPad", 1000, 1000, {'j', 'u', 'n', 'k', 1, 0, 0, 0, 7}, 1000, ""}),
    [](const auto& info) { return info.param.name; });

struct RefusedCase {
    const char* name;
    Bytes file;
    std::string error;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

// The data chunk is intact, so a refusal can only come from the format chunk under test.
Bytes withFmt(const Bytes& fmt) {
    Bytes chunks;
    chunk(chunks, "fmt ", fmt);
    chunk(chunks, "data", {0, 0, 0, 0});
    return riff(chunks);
}

// Size fields inside the bytes stay as they were. Cutting a whole file therefore leaves a chunk
// that claims more than is there, while cutting a format body before withFmt gives a complete
// chunk that is merely too small.
Bytes cut(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}
// The block size is at offset 12, after the tag (2), channels (2), rate (4) and byte rate (4).
Bytes withBlockAlign(Bytes fmt, unsigned align) {
    fmt[12] = static_cast<std::uint8_t>(align);
    fmt[13] = static_cast<std::uint8_t>(align >> 8);
    return fmt;
}

class WavRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(WavRefusedTest, GivesTheReason) {
    const WavHeaderResult h = header(GetParam().file);
    EXPECT_FALSE(h.format);
    EXPECT_EQ(GetParam().error, h.error);
}

// A std::string rather than a literal, because the cases join it to literals with +, which two
// literals do not allow.
const std::string kOnlyPcm = " samples; only PCM samples (8, 16, 24 or 32 bits) are supported";

// Some cases break several rules at once and so fix the order of the checks. Adpcm and Mp3 also
// have an unsupported depth and a block size of 0, yet the format must be named; NoChannels has a
// block size of 0 too, yet the channels must be. FormatCut keeps 10 of the 16 format bytes, and
// NoData ends right after the sixteenth.
INSTANTIATE_TEST_SUITE_P(
    WavReader, WavRefusedTest,
    ::testing::Values(
        RefusedCase{"NotRiff", Bytes(64, 'x'), "not a WAV recording (no RIFF/WAVE header)"},
        RefusedCase{"Adpcm", withFmt(fmtBody(2, 1, 44100, 4)),
                    "the WAV recording holds Microsoft ADPCM" + kOnlyPcm},
        RefusedCase{"Float", withFmt(fmtBody(3, 1, 44100, 32)),
                    "the WAV recording holds IEEE floating point" + kOnlyPcm},
        RefusedCase{"Mp3", withFmt(fmtBody(0x55, 2, 44100, 0)),
                    "the WAV recording holds MPEG layer 3" + kOnlyPcm},
        RefusedCase{"OddTag", withFmt(fmtBody(0x1234, 1, 44100, 16)),
                    "the WAV recording holds format 0x1234" + kOnlyPcm},
        RefusedCase{"ExtensibleFloat", withFmt(extensibleBody(3, 32)),
                    "the WAV recording holds IEEE floating point" + kOnlyPcm},
        RefusedCase{"ExtensibleCut", withFmt(cut(extensibleBody(1, 16), 30)),
                    "the WAV format chunk is cut short (extensible format)"},
        RefusedCase{"TwelveBits", withFmt(fmtBody(1, 1, 44100, 12)),
                    "the WAV recording has 12-bit samples; 8, 16, 24 and 32 bits are supported"},
        RefusedCase{"NoChannels", withFmt(fmtBody(1, 0, 44100, 16)),
                    "the WAV format chunk gives no channels"},
        RefusedCase{"BlockAlignZero", withFmt(withBlockAlign(fmtBody(1, 1, 44100, 16), 0)),
                    "the WAV format chunk is inconsistent (block size 0 for 1 channel of 16 bits)"},
        RefusedCase{"OnlyRiffHeader", riff({}), "the WAV header is cut short: no format chunk"},
        RefusedCase{"FormatCut", cut(withFmt(fmtBody(1, 1, 44100, 16)), 12 + 8 + 10),
                    "the WAV format chunk is cut short"},
        RefusedCase{"NoData", cut(withFmt(fmtBody(1, 1, 44100, 16)), 12 + 8 + 16),
                    "the WAV header is cut short: no data chunk"}),
    [](const auto& info) { return info.param.name; });

// The header's rate sizes and times the work on the samples, so it is held
// to the rates -f: accepts: an empty file that claims 4294967295 Hz is
// refused at once instead of filling memory.
TEST(WavReader, SampleRatesAreThoseMinusFAccepts) {
    struct Case {
        std::uint32_t rate;
        bool accepted;
    };
    // Both limits are tested from both sides: 0 and 1, 10000000 and 10000001.
    const Case cases[] = {{0, false},          {1, true},           {8000, true},
                          {44100, true},       {10000000, true},    {10000001, false},
                          {1000000000, false}, {4294967295u, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const WavHeaderResult h = header(withFmt(fmtBody(1, 1, c.rate, 8)));
        // The same rate goes through the option parser, so the test fails if the limits of the
        // header and of -f: ever drift apart.
        const std::vector<std::string> args = {"-i:x.wav", "-f:" + std::to_string(c.rate)};
        EXPECT_EQ(c.accepted, parseArguments(args).options.has_value());
        if (c.accepted) {
            ASSERT_TRUE(h.format) << h.error;
            EXPECT_EQ(c.rate, h.format->sampleRate);
        } else {
            EXPECT_FALSE(h.format);
            EXPECT_EQ("the WAV format chunk gives a sample rate of " + std::to_string(c.rate) +
                          " Hz; rates from 1 to 10000000 Hz are supported",
                      h.error);
        }
    }
}

}  // namespace
}  // namespace c64::tape64

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Reading RIFF/WAVE recordings with PCM samples: 8-bit unsigned, 16-, 24- and
// 32-bit signed, any number of channels (only the first is used), plain or
// WAVE_FORMAT_EXTENSIBLE. Unknown chunks are skipped; compressed formats and
// cut-off headers are refused.
namespace c64::tape64 {

// The sample rates a recording is read at, in Hz (its header's, or -f:).
// Everything sized or timed by the rate stays bounded by the highest.
constexpr std::uint32_t kMinSampleRate = 1;
constexpr std::uint32_t kMaxSampleRate = 10000000;

// Where the samples of a recording are and how they are stored.
struct WavFormat {
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t blockAlign = 0;  // bytes per frame (one sample of every channel)
    bool extensible = false;
    std::uint64_t dataOffset = 0;  // of the first sample in the file
    std::uint64_t dataBytes = 0;   // whole frames present in the file
    std::uint64_t frames() const { return blockAlign ? dataBytes / blockAlign : 0; }
};

// The outcome of reading a header: the format, or the reason the file cannot
// be used; warnings about tolerated damage (a data chunk cut short, bytes
// after the chunks that the header does not account for). A data chunk that is
// the last chunk and whose size field is short of the file's end by whole
// multiples of 4 GiB was written over 4 GiB: its samples run to the end.
struct WavHeaderResult {
    std::optional<WavFormat> format;
    std::string error;
    std::vector<std::string> warnings;
    bool cutShort = false;  // the file ends before the data chunk's declared end
};

// Whether `bytes` (the first 12 bytes of a file, or more) start a RIFF/WAVE file.
bool hasWavSignature(std::span<const std::uint8_t> bytes);

// Reads the chunk structure of a file of `fileSize` bytes from the start of
// `in` until the format and the data chunk are known. Leaves the stream's
// position unspecified.
WavHeaderResult readWavHeader(std::istream& in, std::uint64_t fileSize);

// The samples of the first channel, in order, as signed values on the 16-bit
// scale (8-bit samples are shifted up, wider ones down), read in blocks.
class WavSampleReader {
  public:
    WavSampleReader(std::istream& in, const WavFormat& format);

    // Fills `out` with the next samples; gives how many, 0 at the end or after
    // a read error.
    std::size_t read(std::span<std::int32_t> out);

    // Whether the file could not be read to the end of its data.
    bool failed() const { return failed_; }

  private:
    std::istream& in_;
    WavFormat format_;
    std::uint64_t framesLeft_ = 0;
    std::vector<std::uint8_t> buffer_;
    bool failed_ = false;
};

}  // namespace c64::tape64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "wav_reader.h"

#include "little_endian.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace c64::tape64 {

namespace {

// Reads the header of a RIFF/WAVE stream and turns its PCM data into signed samples on a 16-bit
// scale. readWavHeader walks the chunks through readAt until it has both a format and a data
// chunk, in either order, then checks the format and settles how many data bytes count; a failure
// leaves an error text and no format. WavSampleReader takes that format with the same stream,
// seeks to the data once and then reads straight on. Nothing else may move the stream between its
// reads.
constexpr std::size_t kRiffHeaderSize = 12;
constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::size_t kFmtMinSize = 16;
constexpr std::size_t kFmtExtensibleSize = 40;
constexpr std::size_t kSubFormatOffset = 24;
constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// Bytes 2 to 15 of every standard sub-format GUID (KSDATAFORMAT_SUBTYPE_*).
constexpr std::array<std::uint8_t, 14> kGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// Caps one read call, and so the buffer, at 65536 frames however large the caller's span is.
constexpr std::size_t kFramesPerRead = 1 << 16;
// Chunk sizes are 32-bit; a recorder that writes more keeps the size modulo this.
constexpr std::uint64_t kSizeFieldRange = std::uint64_t{1} << 32;

using le::read16;
using le::read32;

// An earlier short read leaves the stream in a failed state in which seeking does nothing, so the
// state is cleared first. A failed seek makes the read deliver 0 bytes, so one check of the count
// covers both. On false, `out` may already be partly overwritten.
bool readAt(std::istream& in, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

std::string hex4(std::uint16_t v) {
    static const char* digits = "0123456789ABCDEF";
    std::string s = "0x";
    // Highest four bits first, with leading zeros kept: 0x0161 gives the digits 0, 1, 6, 1.
    for (int shift = 12; shift >= 0; shift -= 4) {
        s += digits[(v >> shift) & 0xF];
    }
    return s;
}

std::string formatName(std::uint16_t tag) {
    switch (tag) {
        case 0x0002:
            return "Microsoft ADPCM";
        case 0x0003:
            return "IEEE floating point";
        case 0x0006:
            return "A-law";
        case 0x0007:
            return "mu-law";
        case 0x0011:
            return "IMA ADPCM";
        case 0x0031:
            return "GSM 6.10";
        case 0x0055:
            return "MPEG layer 3";
        default:
            return "format " + hex4(tag);
    }
}

// Whether the bytes from `offset` to the end of the file are whole chunks with
// printable identifiers (a missing pad byte at the very end is tolerated).
bool chunksReachEnd(std::istream& in, std::uint64_t offset, std::uint64_t fileSize) {
    // Each pass moves on by at least the 8 header bytes, so the walk ends even on chunks of size
    // 0.
    while (offset + kChunkHeaderSize <= fileSize) {
        std::array<std::uint8_t, kChunkHeaderSize> chunk{};
        if (!readAt(in, offset, chunk.data(), kChunkHeaderSize)) {
            return false;
        }
        for (std::size_t i = 0; i < 4; ++i) {
            if (chunk[i] < 0x20 || chunk[i] > 0x7E) {
                return false;
            }
        }
        const std::uint64_t size = read32(chunk.data() + 4);
        const std::uint64_t end = offset + kChunkHeaderSize + size;
        // Tested before the pad byte is added: an odd-sized last chunk without its pad would
        // otherwise step one byte past the end and count as a mismatch.
        if (end == fileSize) {
            return true;
        }
        offset = end + (size & 1);
    }
    // False when 1 to 7 stray bytes remain or when the last chunk claims more than the file holds.
    return offset == fileSize;
}

std::string notPcm(std::uint16_t tag) {
    return "the WAV recording holds " + formatName(tag) +
           " samples; only PCM samples (8, 16, 24 or 32 bits) are supported";
}

}  // namespace

bool hasWavSignature(std::span<const std::uint8_t> bytes) {
    // The length test comes first so that both comparisons stay inside the span. Bytes 4 to 7, the
    // RIFF size, are not looked at, so a wrong size there does not reject a file.
    return bytes.size() >= kRiffHeaderSize && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

WavHeaderResult readWavHeader(std::istream& in, std::uint64_t fileSize) {
    WavHeaderResult result;
    // Holds the 12 bytes of the RIFF header first and is reused for the body of the format chunk.
    std::array<std::uint8_t, kFmtExtensibleSize> fmt{};
    if (fileSize < kRiffHeaderSize || !readAt(in, 0, fmt.data(), kRiffHeaderSize) ||
        !hasWavSignature(std::span(fmt.data(), kRiffHeaderSize))) {
        result.error = "not a WAV recording (no RIFF/WAVE header)";
        return result;
    }
    bool haveFormat = false;
    std::optional<std::uint64_t> dataOffset;
    std::uint64_t dataDeclared = 0;
    WavFormat format;
    std::uint16_t tag = 0;
    std::uint64_t offset = kRiffHeaderSize;
    // Stops as soon as both chunks are known, so what follows them is not visited here. If a chunk
    // kind occurs twice before that, the first one counts and the later one is skipped like an
    // unknown chunk.
    while (!(haveFormat && dataOffset)) {
        std::array<std::uint8_t, kChunkHeaderSize> chunk{};
        if (offset + kChunkHeaderSize > fileSize ||
            !readAt(in, offset, chunk.data(), kChunkHeaderSize)) {
            result.error = haveFormat ? "the WAV header is cut short: no data chunk"
                                      : "the WAV header is cut short: no format chunk";
            return result;
        }
        const std::uint64_t size = read32(chunk.data() + 4);
        const std::uint64_t body = offset + kChunkHeaderSize;
        if (std::memcmp(chunk.data(), "fmt ", 4) == 0 && !haveFormat) {
            // Guarantees that at least 16 bytes get read below, which covers each field up to
            // bitsPerSample.
            if (size < kFmtMinSize || body + kFmtMinSize > fileSize) {
                result.error = "the WAV format chunk is cut short";
                return result;
            }
            const std::size_t toRead = static_cast<std::size_t>(
                std::min<std::uint64_t>({size, kFmtExtensibleSize, fileSize - body}));
            if (!readAt(in, body, fmt.data(), toRead)) {
                result.error = "the WAV format chunk cannot be read";
                return result;
            }
            tag = read16(fmt.data());
            format.channels = read16(fmt.data() + 2);
            format.sampleRate = read32(fmt.data() + 4);
            format.blockAlign = read16(fmt.data() + 12);
            format.bitsPerSample = read16(fmt.data() + 14);
            if (tag == kFormatExtensible) {
                // The sub-format GUID fills bytes 24 to 39, so anything shorter than 40 bytes
                // cannot hold it whole.
                if (toRead < kFmtExtensibleSize) {
                    result.error = "the WAV format chunk is cut short (extensible format)";
                    return result;
                }
                const std::uint8_t* guid = fmt.data() + kSubFormatOffset;
                // The first two bytes of the GUID carry the real format tag, in the same numbering
                // as the plain tag; the error therefore names this one.
                const std::uint16_t sub = read16(guid);
                if (std::memcmp(guid + 2, kGuidTail.data(), kGuidTail.size()) != 0) {
                    result.error =
                        "the WAV recording uses an unknown sub-format; only PCM samples "
                        "are supported";
                    return result;
                }
                if (sub != kFormatPcm) {
                    result.error = notPcm(sub);
                    return result;
                }
                format.extensible = true;
            } else if (tag != kFormatPcm) {
                result.error = notPcm(tag);
                return result;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk.data(), "data", 4) == 0 && !dataOffset) {
            dataOffset = body;
            dataDeclared = size;
        }
        // A chunk with its body at 20 and size 5 puts the next header at 26. The sum is 64-bit, so
        // a size near 4 GiB does not wrap but lands past the end of the file, where the next pass
        // reports the error.
        offset = body + size + (size & 1);  // chunks are padded to an even size
    }

    const unsigned bits = format.bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        result.error = "the WAV recording has " + std::to_string(bits) +
                       "-bit samples; 8, 16, 24 and 32 bits are supported";
        return result;
    }
    if (format.channels == 0) {
        result.error = "the WAV format chunk gives no channels";
        return result;
    }
    // With the two checks above, this makes blockAlign at least 1, which the remainder and
    // divisions by it rely on. Two channels of 16 bits must give 4.
    if (format.blockAlign != format.channels * (bits / 8)) {
        result.error = "the WAV format chunk is inconsistent (block size " +
                       std::to_string(format.blockAlign) + " for " +
                       std::to_string(format.channels) +
                       (format.channels == 1 ? " channel of " : " channels of ") +
                       std::to_string(bits) + " bits)";
        return result;
    }
    if (format.sampleRate < kMinSampleRate || format.sampleRate > kMaxSampleRate) {
        result.error = "the WAV format chunk gives a sample rate of " +
                       std::to_string(format.sampleRate) + " Hz; rates from " +
                       std::to_string(kMinSampleRate) + " to " + std::to_string(kMaxSampleRate) +
                       " Hz are supported";
        return result;
    }
    format.dataOffset = *dataOffset;
    std::uint64_t present = fileSize > *dataOffset ? fileSize - *dataOffset : 0;
    // For an odd-sized chunk at the very end without a pad byte this is fileSize + 1, so such a
    // file takes the last branch and gets no warning.
    const std::uint64_t declaredEnd = *dataOffset + dataDeclared + (dataDeclared & 1);
    // Only a warning: the format is still returned, and the samples that are there can be read.
    if (dataDeclared > present) {
        result.cutShort = true;
        result.warnings.push_back("the WAV data chunk is cut short: " + std::to_string(present) +
                                  " of " + std::to_string(dataDeclared) +
                                  " bytes are present; those are used");
    } else if (declaredEnd < fileSize && !chunksReachEnd(in, declaredEnd, fileSize)) {
        // More follows than the chunks account for. A data chunk over 4 GiB
        // written last, with its size kept modulo 2^32, leaves whole multiples
        // of 4 GiB (and perhaps the pad byte) over: then the samples run to
        // the end of the file.
        const std::uint64_t excess = present - dataDeclared;
        // Real data of 2^32 + 1001 bytes plus a pad byte is declared as 1001. The excess is then
        // 2^32 + 1, the remainder 1, and only the pad byte is taken off.
        const std::uint64_t pad = excess % kSizeFieldRange;
        if (excess >= kSizeFieldRange && (pad == 0 || (pad == 1 && (dataDeclared & 1)))) {
            present -= pad;
            result.warnings.push_back(
                "the WAV data chunk gives its size as " + std::to_string(dataDeclared) +
                " bytes, but " + std::to_string(present) +
                " follow it to the end of the file (a size over 4 GiB kept modulo 4 GiB); all "
                "of them are used");
        } else {
            result.warnings.push_back(
                "the WAV file holds " + std::to_string(fileSize - declaredEnd) +
                " bytes more than its header says; only the " + std::to_string(dataDeclared) +
                " bytes of its data chunk are used");
            present = dataDeclared;
        }
    } else {
        present = dataDeclared;
    }
    // Drops an incomplete last frame: 1003 bytes in blocks of 4 become 1000.
    format.dataBytes = present - present % format.blockAlign;
    result.format = format;
    return result;
}

WavSampleReader::WavSampleReader(std::istream& in, const WavFormat& format)
    : in_(in), format_(format), framesLeft_(format.frames()) {
    // Reading the header may have left the stream at its end or failed, and the seek would then
    // not work. If the seek itself fails, no frames are left and read returns 0 from the first
    // call on.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(format.dataOffset));
    if (!in_) {
        failed_ = true;
        framesLeft_ = 0;
    }
}

// Writes one value per frame, from the first channel, and returns the number of frames. A call may
// fill less than `out`, so callers repeat until it returns 0.
std::size_t WavSampleReader::read(std::span<std::int32_t> out) {
    const std::size_t frames = static_cast<std::size_t>(
        std::min<std::uint64_t>({framesLeft_, out.size(), kFramesPerRead}));
    // Also taken for an empty `out`; this is not marked as a failure.
    if (frames == 0) {
        return 0;
    }
    const std::size_t stride = format_.blockAlign;
    buffer_.resize(frames * stride);
    in_.read(reinterpret_cast<char*>(buffer_.data()), static_cast<std::streamsize>(buffer_.size()));
    // The division discards a frame that was only partly read. The whole frames before it are
    // still converted and returned, and the next call gives 0.
    const std::size_t got = static_cast<std::size_t>(in_.gcount()) / stride;
    if (got < frames) {
        failed_ = true;
        framesLeft_ = 0;
    } else {
        framesLeft_ -= frames;
    }
    const std::uint8_t* p = buffer_.data();
    std::int32_t* o = out.data();
    switch (format_.bitsPerSample) {
        case 8:
            for (std::size_t i = 0; i < got; ++i, p += stride) {
                // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
                // becomes 32512.
                o[i] = (static_cast<std::int32_t>(p[0]) - 128) * 256;
            }
            break;
        case 16:
            // With 16-bit samples a stride of 2 can only mean one channel, as the header check
            // ties blockAlign to the channel count.
            if (stride == 2) {
                // Mono: a plain run of samples the compiler can widen in bulk.
                for (std::size_t i = 0; i < got; ++i) {
                    o[i] = static_cast<std::int16_t>(
                        static_cast<std::uint16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
                }
                break;
            }
            for (std::size_t i = 0; i < got; ++i, p += stride) {
                o[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
            }
            break;
        case 24:
            for (std::size_t i = 0; i < got; ++i, p += stride) {
                // Keeps the upper 16 of 24 bits; the signed top byte supplies the sign. Bytes 56
                // 34 F2 (hex) give -14 * 256 + 52 = -3532.
                o[i] = static_cast<std::int8_t>(p[2]) * 256 + p[1];
            }
            break;
        default:
            for (std::size_t i = 0; i < got; ++i, p += stride) {
                // 32-bit samples: the two low bytes are dropped and the upper half is read as a
                // signed 16-bit value.
                o[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[2] | (p[3] << 8)));
            }
            break;
    }
    return got;
}

}  // namespace c64::tape64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "tap_pulses.h"

#include "tap_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>

namespace c64::tape64 {

namespace {

// The bytes appendVersion1Pulse writes for `cycles`.
std::uint64_t version1PulseBytes(std::uint64_t cycles) {
    // A pulse of zero cycles still counts one byte, since appendVersion1Pulse raises it to one
    // unit.
    return tap::unitsOf(cycles) > tap::kMaxByteUnits ? recordBytes(cycles) : 1;
}

}  // namespace

// Division rounding up: 0xFFFFFF cycles need one record of 4 bytes, 0x1000000 need two, and 0 need
// none.
std::uint64_t recordBytes(std::uint64_t cycles) {
    return (cycles + tap::kMaxRecordCycles - 1) / tap::kMaxRecordCycles * tap::kRecordSize;
}

// Valid only for an entry whose byte in units_ is 0, which both callers check first. The stored
// count per block keeps the scan below 64 entries, so random access stays cheap on long tapes.
std::uint32_t CompactPulses::other(std::size_t i) const {
    // The entries aside before block i / kBlock, then those in it before i.
    const std::size_t block = i / kBlock;
    // For i = 130 this is the count before entry 128, and the loop adds the zeros at 128 and 129.
    std::uint64_t index = othersBefore_[block];
    for (std::size_t k = block * kBlock; k < i; ++k) {
        index += units_[k] == 0 ? 1 : 0;
    }
    return others_[static_cast<std::size_t>(index)];
}

// Bytes other than zero mean the same in both versions and pass unchanged. The result is added to
// `out`, so a caller reusing the vector has to clear it.
void appendVersion1Of0(std::span<const std::uint8_t> piece,
                       std::span<const std::uint8_t> zeroRecords, std::vector<std::uint8_t>& out) {
    for (const std::uint8_t b : piece) {
        if (b != 0) {
            out.push_back(b);
        } else {
            out.insert(out.end(), zeroRecords.begin(), zeroRecords.end());
        }
    }
}

bool hasTapSignature(std::span<const std::uint8_t> bytes) {
    // The size test has to come first, as memcmp would otherwise read past a short input.
    return bytes.size() >= tap::kSignatureSize &&
           std::memcmp(bytes.data(), tap::kSignature.data(), tap::kSignatureSize) == 0;
}

// Each refusal returns before `header` is set, so a result holds either a header or an error. The
// signature is tested first, so a short file of another kind is reported as not being a TAP image.
TapHeaderResult parseTapHeader(std::span<const std::uint8_t> headerBytes, std::uint64_t fileSize) {
    TapHeaderResult result;
    if (!hasTapSignature(headerBytes)) {
        result.error = "not a C64 TAP image (no \"C64-TAPE-RAW\" signature)";
        return result;
    }
    const std::optional<tap::Header> header = tap::parseHeader(headerBytes, fileSize);
    if (!header) {
        result.error = "the TAP header is cut short (" + std::to_string(fileSize) + " of " +
                       std::to_string(tap::kHeaderSize) + " bytes)";
        return result;
    }
    if (header->version == 2) {
        result.error =
            "TAP version 2 (half-wave pulses, for other machines) is not supported; "
            "versions 0 and 1 are";
        return result;
    }
    if (header->version > 2) {
        result.error = "TAP version " + std::to_string(header->version) +
                       " is not supported; versions 0 and 1 are";
        return result;
    }
    if (header->dataSize != header->declaredLength) {
        result.warnings.push_back(
            "the header gives a data length of " + std::to_string(header->declaredLength) +
            " bytes, but " + std::to_string(header->dataSize) + " follow it; all of them are used");
    }
    result.header = header;
    return result;
}

// Rounds to whole cycles: 1 ms gives 985, 1000 ms give 985248.
std::uint64_t zeroByteCycles(int milliseconds) {
    return static_cast<std::uint64_t>(
        std::llround(static_cast<double>(milliseconds) * tap::kPalClock / 1000.0));
}

// The buffer is reused, so the span given to `piece` is valid only during that call. An empty data
// section succeeds without calling `piece`.
bool readTapPieces(std::istream& in, const tap::Header& header, const TapPiece& piece) {
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(header.dataSize, kTapPieceSize)));
    // Callers may pass over the same stream twice; a failure state left from an earlier read would
    // make the seek fail.
    in.clear();
    in.seekg(static_cast<std::streamoff>(tap::kHeaderSize));
    for (std::uint64_t left = header.dataSize; left > 0;) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(wanted));
        // A short read stops before `piece` is called, so a partly filled buffer is never handed
        // on.
        if (static_cast<std::size_t>(in.gcount()) != wanted ||
            !piece(std::span<const std::uint8_t>(buffer.data(), wanted))) {
            return false;
        }
        left -= wanted;
    }
    return true;
}

std::optional<TapDataCount> countTapData(std::istream& in, const tap::Header& header,
                                         std::uint64_t zeroCycles) {
    TapDataCount count;
    TapDataParser parser(header.version, zeroCycles);
    const bool read = readTapPieces(in, header, [&](std::span<const std::uint8_t> piece) {
        if (header.version == 0) {
            count.zeroBytes +=
                static_cast<std::uint64_t>(std::count(piece.begin(), piece.end(), 0));
        } else {
            // The pulses are dropped; the parser runs only to learn whether a record is left
            // unfinished at the end.
            parser.feed(piece, [](std::uint64_t) {});
        }
        return true;
    });
    if (!read) {
        return std::nullopt;
    }
    // Stays 0 for version 0, whose pieces never reach the parser.
    count.cutOff = parser.cutOff();
    // For version 0, 100 bytes with 3 zeros and one record per zero give 97 + 3 * 4 = 109. For
    // version 1 only an unfinished record is taken off.
    count.version1Length = header.version == 0 ? header.dataSize - count.zeroBytes +
                                                     count.zeroBytes * recordBytes(zeroCycles)
                                               : header.dataSize - count.cutOff;
    return count;
}

TapCopy copyAsVersion1(std::istream& in, const tap::Header& header, std::uint64_t zeroCycles,
                       std::uint64_t length, const TapPiece& write) {
    const std::vector<std::uint8_t> zeroRecords = tap::longPulseRecords(zeroCycles);
    std::vector<std::uint8_t> converted;
    std::uint64_t left = length;
    // readTapPieces returns false both for a failed read and for a stopped callback; this flag
    // tells the two apart afterwards.
    bool writeFailed = false;
    const bool copied = readTapPieces(in, header, [&](std::span<const std::uint8_t> piece) {
        if (header.version == 0) {
            // Holds one piece at a time; without this the earlier pieces would be written again.
            converted.clear();
            appendVersion1Of0(piece, zeroRecords, converted);
            piece = converted;
        }
        // A record cut off at the end is not copied; version 0 data longer
        // than counted mean the file changed meanwhile.
        const auto take = std::min<std::uint64_t>(left, piece.size());
        if (take < piece.size() && header.version == 0) {
            return false;
        }
        left -= take;
        // When an unfinished record straddles two pieces, `take` is 0 for the last one and `write`
        // gets an empty span.
        writeFailed = !write(piece.first(static_cast<std::size_t>(take)));
        return !writeFailed;
    });
    if (writeFailed) {
        return TapCopy::WriteFailed;
    }
    // Bytes still left mean that the section gave less than was counted, which is a read failure
    // even if each read succeeded.
    return copied && left == 0 ? TapCopy::Copied : TapCopy::ReadFailed;
}

std::optional<TapPulseRead> readTapPulses(std::istream& in, const tap::Header& header,
                                          std::uint64_t zeroCycles) {
    // Room for every pulse at once: a version 1 image holds at most one per
    // byte, a version 0 one as many as its zero bytes are split into.
    std::uint64_t room = header.dataSize;
    // The number of entries one zero byte becomes once split at 0xFFFFFF cycles.
    const std::uint64_t zeroParts = recordBytes(zeroCycles) / tap::kRecordSize;
    // The extra pass over the file is needed only when a zero byte takes several entries. The test
    // also keeps zeroParts - 1 below from wrapping when zeroCycles is 0.
    if (header.version == 0 && zeroParts > 1) {
        const std::optional<TapDataCount> count = countTapData(in, header, zeroCycles);
        if (!count) {
            return std::nullopt;
        }
        // Each zero byte is already in dataSize once: 10 bytes with 2 zeros of 3 parts need 10 + 2
        // * 2 = 14.
        room += count->zeroBytes * (zeroParts - 1);
    }
    TapPulseRead read;
    read.pulses.reserve(static_cast<std::size_t>(room));
    TapDataParser parser(header.version, zeroCycles);
    CompactPulses& pulses = read.pulses;
    if (!readTapPieces(in, header, [&](std::span<const std::uint8_t> piece) {
            // Zero bytes and records go through append, which splits long ones; runs of one-byte
            // pulses are copied whole, already in the form that CompactPulses stores.
            parser.feed(
                piece, [&pulses](std::uint64_t cycles) { pulses.append(cycles); },
                [&pulses](std::span<const std::uint8_t> units) { pulses.appendUnits(units); });
            return true;
        })) {
        return std::nullopt;
    }
    read.cutOff = parser.cutOff();
    return read;
}

void appendPulse(Pulses& pulses, std::uint64_t cycles) {
    tap::splitLongPulse(cycles, [&pulses](std::uint32_t part) { pulses.push_back(part); });
}

void appendVersion1Pulse(std::vector<std::uint8_t>& data, std::uint64_t cycles) {
    const std::uint64_t units = tap::unitsOf(cycles);
    // 2040 cycles are 255 units and fit one byte; 2048 are 256 units and need a record, which
    // keeps the exact cycles.
    if (units > tap::kMaxByteUnits) {
        const std::vector<std::uint8_t> records = tap::longPulseRecords(cycles);
        data.insert(data.end(), records.begin(), records.end());
    } else {
        // At least 1, because a zero byte would start a long-pulse record and swallow the next
        // three bytes.
        data.push_back(static_cast<std::uint8_t>(std::max<std::uint64_t>(units, 1)));
    }
}

std::vector<std::uint8_t> version1Data(const Pulses& pulses) {
    std::vector<std::uint8_t> data;
    // The extra sixteenth is room for some records; the vector still grows if there are more.
    data.reserve(pulses.size() + pulses.size() / 16);
    bool continuation = false;
    for (const std::uint32_t cycles : pulses) {
        if (continuation) {
            // The rest of a pulse longer than one record: always a record.
            const std::vector<std::uint8_t> records = tap::longPulseRecords(cycles);
            data.insert(data.end(), records.begin(), records.end());
        } else {
            appendVersion1Pulse(data, cycles);
        }
        // A full entry marks the next one as its continuation. 0xFFFFFF followed by 800 thus
        // becomes two records, 8 bytes, where a byte of 100 units would read back as a separate
        // pulse.
        continuation = cycles == tap::kMaxRecordCycles;
    }
    return data;
}

// Has to follow the same continuation rule as version1Data, or the length would no longer match
// the data.
std::uint64_t version1Length(const Pulses& pulses) {
    std::uint64_t length = 0;
    bool continuation = false;
    for (const std::uint32_t cycles : pulses) {
        length += continuation ? recordBytes(cycles) : version1PulseBytes(cycles);
        continuation = cycles == tap::kMaxRecordCycles;
    }
    return length;
}

std::vector<std::uint8_t> tapFile(std::span<const std::uint8_t> data, std::uint8_t machine,
                                  std::uint8_t video) {
    // The length field has 32 bits, so `data` must not be longer than kMaxVersion1Length.
    const auto header = tap::header(static_cast<std::uint32_t>(data.size()), 1, machine, video);
    std::vector<std::uint8_t> file(header.size() + data.size());
    std::copy(header.begin(), header.end(), file.begin());
    std::copy(data.begin(), data.end(), file.begin() + static_cast<std::ptrdiff_t>(header.size()));
    return file;
}

std::uint64_t totalCycles(const Pulses& pulses) {
    // 32 bits would overflow after about 72 minutes of tape at the PAL clock.
    std::uint64_t sum = 0;
    for (const std::uint32_t p : pulses) {
        sum += p;
    }
    return sum;
}

}  // namespace c64::tape64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "tap_pulses.h"

#include "tap_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace c64::tape64 {

namespace {

// The length of the version 1 data that forms whole pulses: a record cut off
// at the end is not part of it.
std::size_t wholeVersion1Length(const std::vector<std::uint8_t>& data) {
    std::size_t i = 0;
    while (i < data.size()) {
        if (data[i] != 0) {
            ++i;
        } else if (data.size() - i >= tap::kRecordSize) {
            i += tap::kRecordSize;
        } else {
            return i;
        }
    }
    return i;
}

// The bytes appendVersion1Pulse writes for `cycles`.
std::uint64_t version1PulseBytes(std::uint64_t cycles) {
    return tap::unitsOf(cycles) > tap::kMaxByteUnits ? recordBytes(cycles) : 1;
}

}  // namespace

std::uint64_t recordBytes(std::uint64_t cycles) {
    return (cycles + tap::kMaxRecordCycles - 1) / tap::kMaxRecordCycles * tap::kRecordSize;
}

std::uint32_t CompactPulses::other(std::size_t i) const {
    // The entries aside before block i / kBlock, then those in it before i.
    const std::size_t block = i / kBlock;
    std::uint64_t index = othersBefore_[block];
    for (std::size_t k = block * kBlock; k < i; ++k) {
        index += units_[k] == 0 ? 1 : 0;
    }
    return others_[static_cast<std::size_t>(index)];
}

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
    return bytes.size() >= tap::kSignatureSize &&
           std::memcmp(bytes.data(), tap::kSignature.data(), tap::kSignatureSize) == 0;
}

TapLayoutResult parseTapLayout(std::span<const std::uint8_t> headerBytes, std::uint64_t fileSize) {
    TapLayoutResult result;
    if (!hasTapSignature(headerBytes)) {
        result.error = "not a C64 TAP image (no \"C64-TAPE-RAW\" signature)";
        return result;
    }
    const std::size_t available =
        static_cast<std::size_t>(std::min<std::uint64_t>(headerBytes.size(), fileSize));
    const std::optional<tap::HeaderInfo> header = tap::parseHeader(headerBytes.data(), available);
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
    TapLayout layout;
    layout.version = header->version;
    layout.machine = header->machine;
    layout.video = header->video;
    layout.declaredLength = header->dataLength;
    layout.dataSize = fileSize - tap::kHeaderSize;
    if (layout.dataSize != layout.declaredLength) {
        result.warnings.push_back(
            "the header gives a data length of " + std::to_string(layout.declaredLength) +
            " bytes, but " + std::to_string(layout.dataSize) + " follow it; all of them are used");
    }
    result.layout = layout;
    return result;
}

TapReadResult parseTap(std::vector<std::uint8_t> fileBytes) {
    TapReadResult result;
    TapLayoutResult read = parseTapLayout(fileBytes, fileBytes.size());
    result.error = std::move(read.error);
    result.warnings = std::move(read.warnings);
    if (!read.layout) {
        return result;
    }
    TapImage image;
    image.version = read.layout->version;
    image.machine = read.layout->machine;
    image.video = read.layout->video;
    image.declaredLength = read.layout->declaredLength;
    fileBytes.erase(fileBytes.begin(), fileBytes.begin() + tap::kHeaderSize);
    image.data = std::move(fileBytes);
    result.image = std::move(image);
    return result;
}

std::uint64_t zeroByteCycles(int milliseconds) {
    return static_cast<std::uint64_t>(
        std::llround(static_cast<double>(milliseconds) * tap::kPalClock / 1000.0));
}

std::vector<std::uint8_t> toVersion1Data(const TapImage& image, std::uint64_t zeroCycles,
                                         std::vector<std::string>& warnings) {
    if (image.version == 1) {
        const std::size_t whole = wholeVersion1Length(image.data);
        if (whole < image.data.size()) {
            warnings.push_back("the data end inside a long-pulse record; its " +
                               std::to_string(image.data.size() - whole) + " bytes are left out");
        }
        return {image.data.begin(), image.data.begin() + static_cast<std::ptrdiff_t>(whole)};
    }
    const std::vector<std::uint8_t> zero = tap::longPulseRecords(zeroCycles);
    const std::size_t zeros =
        static_cast<std::size_t>(std::count(image.data.begin(), image.data.end(), 0));
    std::vector<std::uint8_t> out;
    out.reserve(image.data.size() + zeros * (zero.size() - 1));
    appendVersion1Of0(image.data, zero, out);
    return out;
}

std::uint64_t version1Length(const TapImage& image, std::uint64_t zeroCycles) {
    if (image.version == 1) {
        return wholeVersion1Length(image.data);
    }
    const auto zeros = static_cast<std::uint64_t>(
        std::count(image.data.begin(), image.data.end(), std::uint8_t{0}));
    return image.data.size() - zeros + zeros * recordBytes(zeroCycles);
}

Pulses pulsesOf(const TapImage& image, std::uint64_t zeroCycles) {
    Pulses pulses;
    pulses.reserve(image.data.size());
    TapDataParser(image.version, zeroCycles).feed(image.data, [&pulses](std::uint64_t cycles) {
        appendPulse(pulses, cycles);
    });
    return pulses;
}

void appendPulse(Pulses& pulses, std::uint64_t cycles) {
    tap::splitLongPulse(cycles, [&pulses](std::uint32_t part) { pulses.push_back(part); });
}

void appendVersion1Pulse(std::vector<std::uint8_t>& data, std::uint64_t cycles) {
    const std::uint64_t units = tap::unitsOf(cycles);
    if (units > tap::kMaxByteUnits) {
        const std::vector<std::uint8_t> records = tap::longPulseRecords(cycles);
        data.insert(data.end(), records.begin(), records.end());
    } else {
        data.push_back(static_cast<std::uint8_t>(std::max<std::uint64_t>(units, 1)));
    }
}

std::vector<std::uint8_t> version1Data(const Pulses& pulses) {
    std::vector<std::uint8_t> data;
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
        continuation = cycles == tap::kMaxRecordCycles;
    }
    return data;
}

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
    const auto header = tap::header(static_cast<std::uint32_t>(data.size()), 1, machine, video);
    std::vector<std::uint8_t> file(header.size() + data.size());
    std::copy(header.begin(), header.end(), file.begin());
    std::copy(data.begin(), data.end(), file.begin() + static_cast<std::ptrdiff_t>(header.size()));
    return file;
}

std::uint64_t totalCycles(const Pulses& pulses) {
    std::uint64_t sum = 0;
    for (const std::uint32_t p : pulses) {
        sum += p;
    }
    return sum;
}

}  // namespace c64::tape64

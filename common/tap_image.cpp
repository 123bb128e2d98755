// SPDX-License-Identifier: GPL-2.0-or-later
#include "tap_image.h"

#include <fstream>
#include <system_error>

namespace c64::tap {

std::optional<std::uint8_t> readVersionByte(const std::filesystem::path& path) {
    // Only regular files are opened: opening a named pipe waits for a writer,
    // and a device may never end.
    std::error_code error;
    // The overload with an error code reports a missing file as false instead of throwing. It
    // follows symbolic links, so a link to an image passes.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    in.seekg(static_cast<std::streamoff>(kVersionOffset));
    char byte = 0;
    // This read is what detects a short file: a 12-byte file ends at offset 11, so there is no
    // byte to get.
    if (!in.get(byte)) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(byte);
}

std::array<std::uint8_t, kHeaderSize> header(std::uint32_t dataLength, std::uint8_t version,
                                             std::uint8_t machine, std::uint8_t video) {
    // The braces zero the array, which is what gives byte 15 its value, since nothing below writes
    // it.
    std::array<std::uint8_t, kHeaderSize> h{};
    for (std::size_t i = 0; i < kSignatureSize; ++i) {
        h[i] = static_cast<std::uint8_t>(kSignature[i]);
    }
    h[kVersionOffset] = version;
    h[kMachineOffset] = machine;
    h[kVideoOffset] = video;
    for (std::size_t i = 0; i < 4; ++i) {
        h[kDataLengthOffset + i] = static_cast<std::uint8_t>(dataLength >> (8 * i));
    }
    return h;
}

std::vector<std::uint8_t> longPulseRecords(std::uint64_t cycles) {
    std::vector<std::uint8_t> out;
    // No part exceeds 0xFFFFFF, so the three bytes hold the whole count. 0x1000000 cycles give 00
    // FF FF FF, then 00 01 00 00.
    splitLongPulse(cycles, [&out](std::uint32_t count) {
        out.push_back(0x00);
        out.push_back(static_cast<std::uint8_t>(count));
        out.push_back(static_cast<std::uint8_t>(count >> 8));
        out.push_back(static_cast<std::uint8_t>(count >> 16));
    });
    return out;
}

std::uint64_t dataSectionSize(std::uint64_t fileSize) {
    // The comparison comes first because the subtraction is unsigned: 19 - 20 would wrap to a huge
    // size.
    return fileSize > kHeaderSize ? fileSize - kHeaderSize : 0;
}

std::optional<Header> parseHeader(std::span<const std::uint8_t> bytes, std::uint64_t fileSize) {
    // The span's length guards the indexing below; the file size is checked separately because the
    // caller may pass just the first bytes.
    if (bytes.size() < kHeaderSize || fileSize < kHeaderSize) {
        return std::nullopt;
    }
    Header header;
    header.version = bytes[kVersionOffset];
    header.machine = bytes[kMachineOffset];
    header.video = bytes[kVideoOffset];
    for (std::size_t i = 0; i < 4; ++i) {
        // The cast comes before the shift so that a top byte of 0x80 or more is not shifted into
        // the sign bit of an int.
        header.declaredLength |= static_cast<std::uint32_t>(bytes[kDataLengthOffset + i])
                                 << (8 * i);
    }
    header.dataSize = dataSectionSize(fileSize);
    return header;
}

std::string tapOutputName(std::string_view path) {
    auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    const std::string_view suffix = ".tap";
    // Testing the length first keeps the index below from wrapping for paths shorter than four
    // characters.
    bool ends = path.size() >= suffix.size();
    for (std::size_t i = 0; ends && i < suffix.size(); ++i) {
        ends = lower(path[path.size() - suffix.size() + i]) == suffix[i];
    }
    return ends ? std::string(path) : std::string(path) + ".tap";
}

}  // namespace c64::tap

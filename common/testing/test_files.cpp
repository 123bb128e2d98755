// SPDX-License-Identifier: GPL-2.0-or-later
#include "test_files.h"

#include "path_8bit.h"
#include "tap_image.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace c64::testing {

// Builds TAP images in memory and keeps test files in throwaway folders. The TapBytes setters only
// store a value and return the same object, so calls chain in whatever order; nothing is assembled
// until bytes() puts the header before the data and applies the cut. A TempDir owns its folder
// from constructor to destructor, so paths taken from it are of use only while it lives.
TapBytes& TapBytes::version(std::uint8_t value) {
    version_ = value;
    return *this;
}

TapBytes& TapBytes::machine(std::uint8_t value) {
    machine_ = value;
    return *this;
}

TapBytes& TapBytes::video(std::uint8_t value) {
    video_ = value;
    return *this;
}

TapBytes& TapBytes::declaredLength(std::uint32_t value) {
    declaredLength_ = value;
    return *this;
}

TapBytes& TapBytes::cutTo(std::size_t size) {
    size_ = size;
    return *this;
}

Bytes TapBytes::bytes() const {
    const auto header =
        tap::header(declaredLength_.value_or(static_cast<std::uint32_t>(data_.size())), version_,
                    machine_, video_);
    Bytes file(header.size() + data_.size());
    std::copy(header.begin(), header.end(), file.begin());
    std::copy(data_.begin(), data_.end(),
              file.begin() + static_cast<std::ptrdiff_t>(header.size()));
    if (size_) {
        // The cut counts from the start of the file, header included, and min() keeps a larger
        // size from padding it with zeros: of 25 bytes, a cut to 10 leaves 10 and a cut to 100
        // leaves 25.
        file.resize(std::min(file.size(), *size_));
    }
    return file;
}

std::string TapBytes::text() const {
    const Bytes b = bytes();
    return std::string(b.begin(), b.end());
}

TempDir::TempDir() {
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate =
            std::filesystem::temp_directory_path() / ("c64-test-" + std::to_string(seed()));
        // False means the folder already exists, so another name is drawn and the destructor never
        // removes a folder made by someone else.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempDir::~TempDir() {
    // The overload with an error code does not throw, as an exception leaving a destructor would
    // end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::operator/(const std::string& name) const {
    return path_ / pathFrom8Bit(name);
}

std::filesystem::path TempDir::folder(const std::string& relative) const {
    const std::filesystem::path path = *this / relative;
    std::filesystem::create_directories(path);
    return path;
}

std::filesystem::path TempDir::file(const std::string& name, const Bytes& bytes) const {
    const std::filesystem::path path = *this / name;
    writeFile(path, bytes);
    return path;
}

std::vector<std::string> TempDir::namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(pathTo8Bit(entry.path().filename()));
    }
    // A directory iterator gives its entries in no set order; sorting lets tests compare whole
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    // Binary mode keeps Windows from writing a 0x0A byte as two bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace c64::testing

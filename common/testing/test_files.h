// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Standard-library test helpers for files: TAP image bytes, a temporary
// folder, and whole-file reads and writes.
namespace c64::testing {

using Bytes = std::vector<std::uint8_t>;

// The bytes of a TAP image: the header as the TAP module lays it out, then the
// data. By default a C64 PAL version 1 image whose length field matches the
// data; the setters make the headers real files get wrong or vary.
class TapBytes {
  public:
    explicit TapBytes(Bytes data = {}) : data_(std::move(data)) {}

    TapBytes& version(std::uint8_t value);
    TapBytes& machine(std::uint8_t value);
    TapBytes& video(std::uint8_t value);
    // A data length field that disagrees with the data.
    TapBytes& declaredLength(std::uint32_t value);
    // Only the first `size` bytes of the file, as a file cut off early.
    TapBytes& cutTo(std::size_t size);

    Bytes bytes() const;
    // The same bytes as characters, for tests that hold files as text.
    std::string text() const;

  private:
    Bytes data_;
    std::uint8_t version_ = 1;
    std::uint8_t machine_ = 0;
    std::uint8_t video_ = 0;
    std::optional<std::uint32_t> declaredLength_;
    std::optional<std::size_t> size_;
};

// A fresh folder that is removed with everything in it when the object ends.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // `name` is 8-bit text, as the windows hand names to the logic.
    std::filesystem::path operator/(const std::string& name) const;
    // Writes `bytes` to the file `name` in the folder and gives its path.
    std::filesystem::path file(const std::string& name, const Bytes& bytes) const;
    // The names of the files in the folder, sorted.
    std::vector<std::string> fileNames() const { return namesIn(path_); }
    static std::vector<std::string> namesIn(const std::filesystem::path& folder);
    // Makes the folders of `relative` (8-bit text) inside this one and gives
    // the innermost.
    std::filesystem::path folder(const std::string& relative) const;

  private:
    std::filesystem::path path_;
};

// Names as a Polish user's files have them, for the places that take file
// names: letters beyond ASCII (and beyond code page 1252), a blank. UTF-8,
// the programs' 8-bit text on Linux and, through their manifest, on Windows.
namespace polish {
// A desktop folder under a user folder, as Windows names them in Polish.
inline constexpr char kFolder[] = "Użytkownik/Pulpit/Kasety Żółw";
inline constexpr char kRecording[] = "Żółw.wav";
inline constexpr char kTape[] = "Żółw.tap";
inline constexpr char kModule[] = "Moduł.bin";
}  // namespace polish

// The whole file; empty when it cannot be read.
Bytes readFile(const std::filesystem::path& path);
// Replaces the file with `bytes`.
void writeFile(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace c64::testing

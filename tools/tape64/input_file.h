// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>

// Opening tape64's input. Only a regular file is read: a named pipe, a device
// or a folder would block the tool or never end, so it is refused before it is
// opened, and checked again once open (the path may name something else by
// then). Opening never waits.
namespace c64::tape64 {

// A regular file open for reading, with its size; or why it is not read.
struct InputFile {
    std::unique_ptr<std::istream> stream;  // seekable
    std::uint64_t size = 0;
    std::string error;  // names the file, as "cannot open \"path\": reason"
};

InputFile openInputFile(const std::filesystem::path& path);

}  // namespace c64::tape64

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// File names held as the programs' 8-bit text (what the windows hand to the
// logic), as paths. Standard library only.
namespace c64 {

// The path named by `text`. On Windows the text is in the process's code page
// (UTF-8 under the programs' manifest) and the system widens it; the standard
// library's own narrow conversion there takes each byte for one character, so
// a name with any letter beyond ASCII would name another file. Elsewhere the
// bytes are the name.
std::filesystem::path pathFrom8Bit(std::string_view text);

// The 8-bit text of `path`, as pathFrom8Bit reads it.
std::string pathTo8Bit(const std::filesystem::path& path);

}  // namespace c64

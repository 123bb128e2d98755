// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// File names as text. tape64 and tapegen take their arguments and print their
// messages as UTF-8 on Windows (the programs' code page there), as bytes
// elsewhere. The standard library's own conversion of a narrow string to a
// Windows path goes through the C runtime's locale, which cannot be UTF-8
// with MinGW's runtime; these two convert directly.
namespace c64::tape64 {

// The path named by `text`.
std::filesystem::path pathFromText(std::string_view text);

// The text of `path`, as pathFromText reads it.
std::string pathText(const std::filesystem::path& path);

#ifdef _WIN32
// Windows' wide text (a command-line argument) as UTF-8.
std::string textFromWide(std::wstring_view wide);
#endif

}  // namespace c64::tape64

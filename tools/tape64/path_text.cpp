// SPDX-License-Identifier: GPL-2.0-or-later
#include "path_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace c64::tape64 {

#ifdef _WIN32

// Invalid UTF-8 and lone surrogates become replacement characters: a name
// that cannot be converted still gives a path (that names no file) or text.
std::filesystem::path pathFromText(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return std::filesystem::path(std::move(wide));
}

std::string pathText(const std::filesystem::path& path) {
    return textFromWide(path.native());
}

std::string textFromWide(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

#else

std::filesystem::path pathFromText(std::string_view text) {
    return std::filesystem::path(text);
}

std::string pathText(const std::filesystem::path& path) {
    return path.native();
}

#endif

}  // namespace c64::tape64

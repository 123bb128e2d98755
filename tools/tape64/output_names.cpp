// SPDX-License-Identifier: GPL-2.0-or-later
#include "output_names.h"

namespace c64::tape64 {

P00Target splitP00Target(std::string_view value) {
#ifdef _WIN32
    std::size_t at = value.find_last_of("/\\");
    // "D:\demo" is in the root folder of D:, "D:demo" in D:'s current folder.
    const bool drive =
        value.size() >= 2 && value[1] == ':' &&
        ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'));
    if (drive && (at == std::string_view::npos || at == 2)) {
        const std::size_t end = at == std::string_view::npos ? 2 : 3;
        return {std::string(value.substr(0, end)), std::string(value.substr(end))};
    }
#else
    std::size_t at = value.rfind('/');
    if (at == std::string_view::npos) {
        at = value.rfind('\\');
    }
#endif
    if (at == std::string_view::npos) {
        return {".", std::string(value)};
    }
    std::string folder(value.substr(0, at));
    if (folder.empty()) {
        folder.assign(1, value.front());  // the root folder
    }
    return {folder, std::string(value.substr(at + 1))};
}

}  // namespace c64::tape64

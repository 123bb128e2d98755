// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace c64::ostrelle {

// The option control a row of the output type table puts in use.
enum class TypeOption {
    None,
    LoadAddress,
    CartridgeName,
};

// One row of the output type table: what the drop-down list shows, the code
// cartconv takes after -t, the extension appended to the output file name, the
// entry of the save dialog's filter chosen for it (1 PRG, 2 CRT, 3 BIN) and the
// option it enables. All texts are 8-bit and used exactly as written.
struct OutputTypeRow {
    std::string_view label;
    std::string_view code;
    std::string_view extension;
    int saveFilterIndex;
    TypeOption option;
};

inline constexpr std::size_t kOutputTypeCount = 28;

// Every row, in the order of the drop-down list (index 0 to 27).
std::span<const OutputTypeRow, kOutputTypeCount> outputTypes();

// The row of a type index, or nullptr when the index selects no row (any value
// outside 0 to 27, such as -1 for free text typed into the list's box).
const OutputTypeRow* outputTypeRow(int index);

}  // namespace c64::ostrelle

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "petscii.h"

#include <cstdint>
#include <vector>

namespace c64::tape64 {

// A program as the containers store it: its C64 name, where it loads, and its
// bytes without the load address.
struct ProgramImage {
    C64Name name{};
    std::uint16_t load = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const ProgramImage&) const = default;
};

}  // namespace c64::tape64

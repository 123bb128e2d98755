// SPDX-License-Identifier: GPL-2.0-or-later
// tape64: converts C64 tape recordings and TAP images to TAP version 1, and
// extracts the programs on them into T64 or P00 files.
#include "cli.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto status = c64::tape64::run(arguments, [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
    return static_cast<int>(status);
}

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string_view>

// The part of tape64's command line that the front ends rely on, defined once
// for tape64's own option parser and for the programs that compose its
// command lines (Velmora, Drunvik).
namespace c64::tape64_contract {

// The tool's file name as the tool folder holds it.
inline constexpr std::string_view kToolFile = "tape64.exe";
// Every command line the programs compose starts with the bare program name
// and the input option; the input path follows at once.
inline constexpr std::string_view kCommandPrefix = "tape64 -i:";
// The option that names a converted TAP version 1 image (".tap" appended).
inline constexpr std::string_view kTapOutputOption = "-or:";

// The speed factors -s: accepts.
inline constexpr double kLowestSpeed = 0.01;
inline constexpr double kHighestSpeed = 100.0;

}  // namespace c64::tape64_contract

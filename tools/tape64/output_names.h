// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <string_view>

// Where tape64's outputs go: the folder and name prefix of -op:. The file -or:
// writes is named by tap::tapOutputName, the rule the linker shares.
namespace c64::tape64 {

// Where -op: puts the P00 files.
struct P00Target {
    std::string folder;
    std::string prefix;
};

// Splits an -op: value at its last "/" (the folder may be "/" itself, so a
// root folder's "//prefix" works); a value without "/" is split at its last
// backslash, and one with neither is a prefix in the current folder. On
// Windows either separator counts, and a drive keeps its meaning ("D:\x" is
// in the root folder of D:, "D:x" in D:'s current folder).
P00Target splitP00Target(std::string_view value);

}  // namespace c64::tape64

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Running a program for the tape64 tests, with an argument list (never
// through a shell). Temporary folders and files come from test_files.h.
namespace c64::tape64::testing {

// What a finished program left: its exit status (-1 when it did not end
// normally) and its standard output and error, merged, split into lines.
struct ProcessResult {
    int exitCode = -1;
    std::vector<std::string> lines;
};

// Runs `program` with `arguments` in `workingFolder`, standard input empty.
ProcessResult runProgram(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingFolder);

// The full path of a program found in PATH, if any.
std::optional<std::filesystem::path> findInPath(const std::string& name);

}  // namespace c64::tape64::testing

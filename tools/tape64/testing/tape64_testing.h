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

// How a program's standard output and error are captured: merged into one
// stream (as the front ends read them), or each on its own.
enum class Streams { Merged, Separate };

// What a finished program left: its exit status (-1 when it did not end
// normally) and its output split into lines: standard output and error
// merged in `lines`, or with Streams::Separate standard output in `lines` and
// standard error in `errorLines`.
struct ProcessResult {
    int exitCode = -1;
    std::vector<std::string> lines;
    std::vector<std::string> errorLines;
};

// Runs `program` with `arguments` in `workingFolder`, standard input empty.
ProcessResult runProgram(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingFolder,
                         Streams streams = Streams::Merged);

// The full path of a program found in PATH, if any.
std::optional<std::filesystem::path> findInPath(const std::string& name);

}  // namespace c64::tape64::testing

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "cli.h"

#include <string>
#include <vector>

// Running tape64's command line in this process for the tests, with the lines
// it reports collected.
namespace c64::tape64::testing {

struct Outcome {
    ExitStatus code = ExitStatus::Failed;
    std::vector<std::string> lines;
};

// Runs the command line `args` (without the program's name).
Outcome runTool(const std::vector<std::string>& args);

// Whether the run reported exactly `line`.
bool hasLine(const Outcome& o, const std::string& line);

}  // namespace c64::tape64::testing

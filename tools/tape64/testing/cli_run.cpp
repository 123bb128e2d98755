// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli_run.h"

#include <algorithm>
#include <string_view>

namespace c64::tape64::testing {

// Runs the tool inside the calling process and copies each reported line into the outcome, which
// hasLine then searches for an exact match.
Outcome runTool(const std::vector<std::string>& args) {
    Outcome o;
    o.code = run(args, [&o](std::string_view line) { o.lines.emplace_back(line); });
    return o;
}

bool hasLine(const Outcome& o, const std::string& line) {
    return std::find(o.lines.begin(), o.lines.end(), line) != o.lines.end();
}

}  // namespace c64::tape64::testing

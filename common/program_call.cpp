// SPDX-License-Identifier: GPL-2.0-or-later
#include "program_call.h"

#include "tool_dir.h"

namespace c64 {

ProgramCall programCall(const QString& toolDirectory, const Command& command) {
    const std::vector<std::string> args = command.arguments();
    ProgramCall call;
    // A line of blanks names no program at all.
    if (args.empty()) {
        return call;
    }
    call.program = resolveProgram(toolDirectory, args.front());
    if (!call.found()) {
        return call;
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        call.arguments << QString::fromLocal8Bit(args[i]);
    }
    return call;
}

}  // namespace c64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "tape_map_command.h"

#include <string_view>
#include <vector>

namespace c64::velmora {

namespace {

// Whether an argument changes how tape64 reads the input.
bool readsInput(std::string_view argument) {
    for (const std::string_view option : {"-i:", "-s:", "-f:", "-t:"}) {
        if (argument.starts_with(option)) {
            return true;
        }
    }
    return argument == "-r";
}

}  // namespace

std::optional<Command> tapeMapCommand(const Command& analysis, const std::string& svgPath) {
    const std::vector<std::string> arguments = analysis.arguments();
    if (arguments.empty()) {
        return std::nullopt;
    }
    Command command;
    command.text(arguments.front());
    bool input = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (readsInput(arguments[i])) {
            input = input || arguments[i].starts_with("-i:");
            // Each argument whole, as one quoted piece after a blank.
            command.text(" ").quoted(arguments[i]);
        }
    }
    if (!input) {
        return std::nullopt;
    }
    command.text(" -y -map:").quoted(svgPath);
    return command;
}

}  // namespace c64::velmora

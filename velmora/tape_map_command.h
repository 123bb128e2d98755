// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "command.h"

#include <optional>
#include <string>

// The tape map of an analysis: a second, silent tape64 run over the same
// input with the same reading options, writing only the map.
namespace c64::velmora {

// From an analysis command (as composed for the analysis page): the program
// and the options that change how the input reads (-i:, -r, -s:, -f:, -t:),
// then -y and -map:`svgPath`; what the analysis saved (-ot:, -op:, -n, -e)
// is left out. Nothing when the command holds no input.
std::optional<Command> tapeMapCommand(const Command& analysis, const std::string& svgPath);

}  // namespace c64::velmora

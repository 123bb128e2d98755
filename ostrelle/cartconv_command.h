// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "cartconv_types.h"
#include "command.h"

#include <string>
#include <string_view>

namespace c64::ostrelle {

// The tool's file name as the tool folder holds it, its name on a command
// line, and the start of every conversion line (the type code follows at once).
inline constexpr std::string_view kToolFile = "cartconv.exe";
inline constexpr std::string_view kProgramName = "cartconv";
inline constexpr std::string_view kCommandPrefix = "cartconv -t ";

// Everything one cartconv run is composed from, as the window fills it in.
// An option is on only when its check box is both enabled and checked; the
// window switches an option with empty text off, and never puts both options
// in use at once.
struct ConversionRequest {
    int typeIndex = -1;  // row of the output type table; any other value selects none
    bool loadAddressOn = false;
    std::string loadAddress;  // as typed; the tool reads the number
    bool cartridgeNameOn = false;
    std::string cartridgeName;
    std::string inputPath;
    std::string outputPath;       // as chosen, with or without an extension
    std::string outputExtension;  // always appended to outputPath
    ToolTypeCodes toolCodes;      // what the installed tool knows; empty: the table's codes
};

// Composes the cartconv command line:
//   cartconv -t CODE [-l ADDRESS][-n "NAME"] -i "INPUT" -o "OUTPUT+EXTENSION"
// with two blanks between the code and -i when no option is on (three after
// -t when no row is selected). Nothing is trimmed or checked. The load address
// is plain text, so it splits at blanks like any unquoted text; the name and
// both paths are one argument each, whatever they hold. CODE is the row's
// code as the installed tool knows it (see ToolTypeCodes). An option whose text
// is empty is left out, so the tool never sees a bare -l or -n.
Command composeCommand(const ConversionRequest& request);

}  // namespace c64::ostrelle

// SPDX-License-Identifier: GPL-2.0-or-later
#include "cartconv_command.h"

#include "output_types.h"

namespace c64::ostrelle {

// Builds the command from left to right: the type code and load address go in as plain text, the
// cartridge name and both paths as quoted arguments.
Command composeCommand(const ConversionRequest& request) {
    Command command;
    command.text(kCommandPrefix);
    if (const OutputTypeRow* row = outputTypeRow(request.typeIndex)) {
        command.text(request.toolCodes.codeFor(*row));
    }
    // Each option brings no blank at its end, as " -i " starts with its own.
    command.text(" ");
    if (request.loadAddressOn && !request.loadAddress.empty()) {
        command.text("-l ").text(request.loadAddress);
    }
    if (request.cartridgeNameOn && !request.cartridgeName.empty()) {
        command.text("-n ").quoted(request.cartridgeName);
    }
    command.text(" -i ").quoted(request.inputPath);
    command.text(" -o ").quoted(request.outputPath + request.outputExtension);
    return command;
}

}  // namespace c64::ostrelle

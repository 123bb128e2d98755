// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "command.h"

namespace c64 {

class ConsoleRunner;

// The tool-run loop: gives the runner the command, clears `done`, starts the
// runner and handles window events until the termination handler has set
// `done`. Returns when the run has ended, so every line of the run has been
// handled before the caller writes its closing lines. Waiting blocks in the
// event loop instead of polling. Everything runs on the window thread, so
// `done` is a plain flag.
void runToolAndWait(ConsoleRunner& runner, const Command& command, bool& done);

}  // namespace c64

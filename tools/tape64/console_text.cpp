// SPDX-License-Identifier: GPL-2.0-or-later
#include "console_text.h"

#include "path_text.h"

#include <windows.h>

namespace c64::tape64 {

// Converts the wide arguments after argv[0] to UTF-8, and holds the console's output code page at
// UTF-8 for an object's lifetime.
std::vector<std::string> utf8Arguments(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(textFromWide(argv[i]));
    }
    return arguments;
}

Utf8Console::Utf8Console() : previous_(GetConsoleOutputCP()) {
    if (previous_ != 0) {  // 0: no console
        SetConsoleOutputCP(CP_UTF8);
    }
}

Utf8Console::~Utf8Console() {
    // Zero means the constructor changed nothing, so there is nothing to restore.
    if (previous_ != 0) {
        SetConsoleOutputCP(previous_);
    }
}

}  // namespace c64::tape64

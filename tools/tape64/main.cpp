// SPDX-License-Identifier: GPL-2.0-or-later
// tape64: converts C64 tape recordings and TAP images to TAP version 1, and
// extracts the programs on them into T64 or P00 files.
#include "cli.h"
#ifdef _WIN32
#include "console_text.h"
#endif

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Writes one whole line and flushes it, so that a reader merging standard
// output and standard error gets the lines in the order they were written.
void writeLine(std::FILE* stream, std::string_view text) {
    std::string line(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

int runWith(const std::vector<std::string>& arguments) {
    const auto status = c64::tape64::run(
        arguments, [](std::string_view text) { writeLine(stdout, text); },
        [](std::string_view text) { writeLine(stderr, text); });
    return static_cast<int>(status);
}

}  // namespace

#ifdef _WIN32
// The arguments as Windows gives them, wide, so that any file name arrives.
int wmain(int argc, wchar_t** argv) {
    const c64::tape64::Utf8Console console;
    return runWith(c64::tape64::utf8Arguments(argc, argv));
}
#else
int main(int argc, char** argv) {
    return runWith(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
#endif

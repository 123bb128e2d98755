// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The tape64 command line as options, and its usage text.
namespace c64::tape64 {

// Everything a command line asks for.
struct Options {
    std::string input;                        // -i:
    bool overwrite = false;                   // -y
    std::optional<std::string> tapOutput;     // -or:, as given
    int zeroMilliseconds = 100;               // -v0:
    bool invert = false;                      // -r
    double speed = 1.0;                       // -s:
    std::optional<std::uint32_t> sampleRate;  // -f:
    int hysteresis = 0;                       // -t:, 0 when not given (automatic)
    std::optional<std::string> t64Output;     // -ot:
    std::optional<std::string> p00Output;     // -op:, folder + separator + prefix
    std::optional<std::string> mapOutput;     // -map:, the tape map (SVG)
    std::optional<std::string> jsonOutput;    // -json:, the analysis's facts
    bool numbered = false;                    // -n
    bool saveDamaged = false;                 // -e
    bool help = false;                        // -h
    bool version = false;                     // --version
};

// The options, or what is wrong with the command line.
struct ParsedArguments {
    std::optional<Options> options;
    std::string error;
};

// Reads the arguments after the program name. Every option is one argument:
// a dash, a name and, for some, a colon and a value.
ParsedArguments parseArguments(std::span<const std::string> arguments);

// The short usage text, line by line (from doc/tape64.txt, which also gives
// the manual page).
std::vector<std::string> usageLines();

// What --version prints: the name and the suite's version.
std::string versionLine();

// A path or value as the messages show it: in double quotes.
std::string inQuotes(std::string_view text);

}  // namespace c64::tape64

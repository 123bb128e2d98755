#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The tape64 command line: options, the naming rules for outputs, and one run
// of the tool with its messages going to a line sink.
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
    int hysteresis = 10;                      // -t:
    std::optional<std::string> t64Output;     // -ot:
    std::optional<std::string> p00Output;     // -op:, folder + separator + prefix
    bool numbered = false;                    // -n
    bool saveDamaged = false;                 // -e
    bool help = false;                        // -h
};

// The options, or what is wrong with the command line.
struct ParsedArguments {
    std::optional<Options> options;
    std::string error;
};

// Reads the arguments after the program name. Every option is one argument:
// a dash, a name and, for some, a colon and a value.
ParsedArguments parseArguments(std::span<const std::string> arguments);

// The file that -or: writes: the path with ".tap" appended unless it already
// ends in ".tap" (any case).
std::string tapOutputName(std::string_view path);

// Where -op: puts the P00 files.
struct P00Target {
    std::string folder;
    std::string prefix;
};

// Splits an -op: value at its last "/" (the folder may be "/" itself, so a
// root folder's "//prefix" works); a value without "/" is split at its last
// backslash, and one with neither is a prefix in the current folder. On
// Windows either separator counts.
P00Target splitP00Target(std::string_view value);

// The short usage text, line by line.
std::vector<std::string> usageLines();

// Receives each message line (without its line end) as soon as it is known.
using LineSink = std::function<void(std::string_view)>;

// Exit statuses.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;  // an input or output problem
constexpr int kExitUsage = 2;

// One run of the tool with the arguments after the program name.
int run(std::span<const std::string> arguments, const LineSink& out);

}  // namespace c64::tape64

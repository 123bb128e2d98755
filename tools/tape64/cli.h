// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

// One run of tape64 with its messages going to line sinks: reading the
// input, then converting it to TAP or analysing it and saving its programs.
namespace c64::tape64 {

// Receives each message line (without its line end) as soon as it is known.
using LineSink = std::function<void(std::string_view)>;

// How a run ends; the values are the process's exit status.
enum class ExitStatus {
    Done = 0,
    Failed = 1,  // an input or output problem
    Usage = 2,   // the command line is wrong
    // An analysis ran to its end, but a file on the tape was damaged or the
    // input was cut short (never for a conversion).
    Damaged = 3,
};

// One run of the tool with the arguments after the program name: the report
// goes to `report`, warnings and errors (and the usage text after a usage
// error) to `diagnostics`, each line as soon as it is known.
ExitStatus run(std::span<const std::string> arguments, const LineSink& report,
               const LineSink& diagnostics);

// The same with every line going to `out`, in the order given: what a front
// end that merges the two sees.
ExitStatus run(std::span<const std::string> arguments, const LineSink& out);

}  // namespace c64::tape64

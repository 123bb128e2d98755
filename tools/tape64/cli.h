// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

// One run of tape64 with its messages going to a line sink: reading the
// input, then converting it to TAP or analysing it and saving its programs.
namespace c64::tape64 {

// Receives each message line (without its line end) as soon as it is known.
using LineSink = std::function<void(std::string_view)>;

// How a run ends; the values are the process's exit status.
enum class ExitStatus {
    Done = 0,
    Failed = 1,  // an input or output problem
    Usage = 2,   // the command line is wrong
};

// One run of the tool with the arguments after the program name.
ExitStatus run(std::span<const std::string> arguments, const LineSink& out);

}  // namespace c64::tape64

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "command.h"

#include <string>
#include <string_view>

namespace c64::quarnel {

// The machine the crunched program runs on; values are the button indexes of
// the "Machine" group.
enum class Machine { C64 = 0, C128 = 1, VIC20 = 2, C16Plus4 = 3, StandAlone = 4 };

// The decompressor the tool attaches; values are the button indexes of the
// "Decompressor:" group. Medium is the tool's own default and has no switch.
enum class Decompressor { Basic = 0, Fast = 1, Short = 2, Medium = 3 };

// The longest match length; values are the button indexes of the
// "-m option (max len)" group.
enum class MaxLength { M5 = 0, M6 = 1, M7 = 2 };

// The cruncher's options as the window's option controls hold them, one field
// per option. Texts are 8-bit, as the window encodes them.
struct CruncherOptions {
    Machine machine = Machine::C64;
    bool avoidVideoMatrix = false;   // VIC20 only
    bool defaultLoadAddress = true;  // when false, `loadAddress` gives it
    std::string loadAddress = "0x258";
    bool defaultExecutionAddress = true;  // when false, `executionAddress` gives it
    std::string executionAddress;
    bool disableFastMode = false;  // the 2 MHz / 2X mode (C128 and C16/+4 only)
    Decompressor decompressor = Decompressor::Short;
    bool deltaMatching = false;
    MaxLength maxLength = MaxLength::M5;
    bool pOptionWanted = false;  // when true, `pOption` gives its value
    std::string pOption;
};

// The tool's file name, as the tool folder holds it and as every command line
// composed for it starts.
inline constexpr std::string_view kToolFile = "pucrunch.exe";

// Composes the cruncher's command line from the options and the two paths.
// Switches that do not apply to the chosen machine are left out; edit texts
// follow their switch directly, as typed, so blanks in them split arguments;
// each path is one argument between double quotes. Never fails and never
// gives an empty command. Values outside the enumerations add no piece.
Command composeCommand(const CruncherOptions& options, std::string_view inputPath,
                       std::string_view outputPath);

}  // namespace c64::quarnel

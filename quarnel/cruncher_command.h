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
// per control, named after it. Texts are 8-bit, as the window encodes them.
struct CruncherOptions {
    Machine RadioGroup1 = Machine::C64;
    bool CheckBox2 = false;  // avoid the video matrix (VIC20 only)
    bool CheckBox3 = true;   // default load address; when false Edit1 gives it
    std::string Edit1 = "0x258";
    bool CheckBox4 = true;  // default execution address; when false Edit2 gives it
    std::string Edit2;
    bool CheckBox5 = false;  // disable the 2 MHz / 2X mode (C128 and C16/+4 only)
    Decompressor RadioGroup2 = Decompressor::Short;
    bool CheckBox6 = false;  // delta matching
    MaxLength RadioGroup3 = MaxLength::M5;
    bool CheckBox7 = false;  // the P option; when true Edit3 gives its value
    std::string Edit3;
};

// The tool's file name as the command line names it.
inline constexpr std::string_view kCruncherTool = "pucrunch.exe";

// Composes the cruncher's command line from the options and the two paths.
// Switches that do not apply to the chosen machine are left out; edit texts
// follow their switch directly, as typed, so blanks in them split arguments;
// each path is one argument between double quotes. Never fails and never
// gives an empty command. Values outside the enumerations add no piece.
Command composeCommand(const CruncherOptions& options, std::string_view inputPath,
                       std::string_view outputPath);

}  // namespace c64::quarnel

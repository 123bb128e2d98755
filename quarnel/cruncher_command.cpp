// SPDX-License-Identifier: GPL-2.0-or-later
#include "cruncher_command.h"

namespace c64::quarnel {

namespace {

// Turns the option values into one command line, which composeCommand builds from left to right
// while three helpers map an enumeration value to its switch text. The decompressor and length
// texts carry their own leading blank, so an empty one leaves no gap in the line. The machine text
// has none because composeCommand already puts a blank after the tool name.
std::string_view machineSwitch(Machine machine) {
    switch (machine) {
        case Machine::C64:
            return "-c64";
        case Machine::C128:
            return "-c128";
        case Machine::VIC20:
            return "-c20";
        case Machine::C16Plus4:
            return "-c16";
        case Machine::StandAlone:
            return "-c0";
    }
    // Reached for a value outside the enumeration; the empty text adds nothing.
    return {};
}

std::string_view decompressorSwitch(Decompressor decompressor) {
    switch (decompressor) {
        case Decompressor::Basic:
            return " -fbasic";
        case Decompressor::Fast:
            return " -ffast";
        case Decompressor::Short:
            return " -fshort";
        case Decompressor::Medium:
            return {};
    }
    return {};
}

std::string_view maxLengthSwitch(MaxLength length) {
    switch (length) {
        case MaxLength::M5:
            return " -m5";
        case MaxLength::M6:
            return " -m6";
        case MaxLength::M7:
            return " -m7";
    }
    return {};
}

}  // namespace

Command composeCommand(const CruncherOptions& o, std::string_view inputPath,
                       std::string_view outputPath) {
    Command command;
    command.text(kToolFile).text(" ");
    command.text(machineSwitch(o.machine));
    // The flag can be set while another machine is chosen, so the machine is tested too.
    if (o.avoidVideoMatrix && o.machine == Machine::VIC20) {
        command.text(" -a");
    }
    // Edit texts are unquoted text: a blank inside one starts a new argument.
    if (!o.defaultLoadAddress && !o.loadAddress.empty()) {
        // An empty text drops the switch, so no bare -l is left; 0x258 gives -l0x258.
        command.text(" -l").text(o.loadAddress);
    }
    if (!o.defaultExecutionAddress && !o.executionAddress.empty()) {
        command.text(" -x").text(o.executionAddress);
    }
    if (o.disableFastMode && (o.machine == Machine::C128 || o.machine == Machine::C16Plus4)) {
        command.text(" +f");
    }
    command.text(decompressorSwitch(o.decompressor));
    if (o.deltaMatching) {
        command.text(" -fdelta");
    }
    command.text(maxLengthSwitch(o.maxLength));
    if (o.pOptionWanted && !o.pOption.empty()) {
        command.text(" -p").text(o.pOption);
    }
    // The paths follow all switches, input before output.
    command.text(" ").quoted(inputPath).text(" ").quoted(outputPath);
    return command;
}

}  // namespace c64::quarnel

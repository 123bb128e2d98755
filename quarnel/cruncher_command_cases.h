// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "cruncher_command.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Window settings and the cruncher command each one gives, as text and as the
// argument list the tool receives (the runner's tests show that a command's
// argument list reaches the tool as it is).
namespace c64::quarnel {

// Lists option settings together with the command line and the argument list expected from them. A
// case's function changes a default set of options, and composeCase passes the result to
// composeCommand with the case's two paths. The helpers paths() and args() add the path part to
// the expected values, so a case spells out just its switches. These two strings must stay above
// kCases, whose initialization reads them through those helpers and through the defaults of
// CommandCase.
inline const std::string kIn = "/home/user/my games/game.prg";
inline const std::string kOut = "/home/user/out.prg";

// One case, filled by position in the order of the fields. The two paths stand last because they
// have defaults, so a case that uses the usual paths can leave them out.
struct CommandCase {
    const char* name;
    std::function<void(CruncherOptions&)> set;
    std::string line;
    std::vector<std::string> arguments;  // program name excluded
    std::string in = kIn;
    std::string out = kOut;
};

// Prints a case as its name, which keeps output short where a case is streamed.
inline std::ostream& operator<<(std::ostream& os, const CommandCase& c) {
    return os << c.name;
}

// The quoted paths as the line shows them, and the two path arguments.
inline std::string paths(const std::string& in = kIn, const std::string& out = kOut) {
    // The text starts with a blank so that it can follow the last switch directly. Quotes inside a
    // path are not escaped, which matches the line the last case expects.
    return " \"" + in + "\" \"" + out + "\"";
}
// Takes the list by value and appends the default paths, input first. A case with its own paths
// cannot use it and must write out its whole argument list.
inline std::vector<std::string> args(std::vector<std::string> switches) {
    switches.push_back(kIn);
    switches.push_back(kOut);
    return switches;
}

// Most cases change one or two options from the defaults, which give -c64 -fshort -m5. The
// expected switches must stand in the order composeCommand adds them: machine, -a, -l, -x, +f,
// decompressor, -fdelta, length, -p.
inline const std::vector<CommandCase> kCases = {
    {"Defaults", [](CruncherOptions&) {}, "pucrunch.exe -c64 -fshort -m5" + paths(),
     args({"-c64", "-fshort", "-m5"})},
    {"MediumAddsNoDecompressor", [](CruncherOptions& o) { o.decompressor = Decompressor::Medium; },
     "pucrunch.exe -c64 -m5" + paths(), args({"-c64", "-m5"})},
    {"Basic", [](CruncherOptions& o) { o.decompressor = Decompressor::Basic; },
     "pucrunch.exe -c64 -fbasic -m5" + paths(), args({"-c64", "-fbasic", "-m5"})},
    {"Fast", [](CruncherOptions& o) { o.decompressor = Decompressor::Fast; },
     "pucrunch.exe -c64 -ffast -m5" + paths(), args({"-c64", "-ffast", "-m5"})},
    {"Vic20WithAvoidVideoMatrix",
     [](CruncherOptions& o) {
         // The one machine for which -a is added; the next cases set the same flag for the other
         // machines and expect no -a.
         o.machine = Machine::VIC20;
         o.avoidVideoMatrix = true;
     },
     "pucrunch.exe -c20 -a -fshort -m5" + paths(), args({"-c20", "-a", "-fshort", "-m5"})},
    {"Vic20WithoutAvoidVideoMatrix", [](CruncherOptions& o) { o.machine = Machine::VIC20; },
     "pucrunch.exe -c20 -fshort -m5" + paths(), args({"-c20", "-fshort", "-m5"})},
    {"AvoidVideoMatrixIgnoredForC64", [](CruncherOptions& o) { o.avoidVideoMatrix = true; },
     "pucrunch.exe -c64 -fshort -m5" + paths(), args({"-c64", "-fshort", "-m5"})},
    {"AvoidVideoMatrixIgnoredForC128",
     [](CruncherOptions& o) {
         o.machine = Machine::C128;
         o.avoidVideoMatrix = true;
     },
     "pucrunch.exe -c128 -fshort -m5" + paths(), args({"-c128", "-fshort", "-m5"})},
    {"AvoidVideoMatrixIgnoredForC16",
     [](CruncherOptions& o) {
         o.machine = Machine::C16Plus4;
         o.avoidVideoMatrix = true;
     },
     "pucrunch.exe -c16 -fshort -m5" + paths(), args({"-c16", "-fshort", "-m5"})},
    {"AvoidVideoMatrixIgnoredForStandAlone",
     [](CruncherOptions& o) {
         o.machine = Machine::StandAlone;
         o.avoidVideoMatrix = true;
     },
     "pucrunch.exe -c0 -fshort -m5" + paths(), args({"-c0", "-fshort", "-m5"})},
    {"FastModeOffForC128",
     [](CruncherOptions& o) {
         // C128 and C16Plus4 accept +f, which comes before the decompressor switch.
         o.machine = Machine::C128;
         o.disableFastMode = true;
     },
     "pucrunch.exe -c128 +f -fshort -m5" + paths(), args({"-c128", "+f", "-fshort", "-m5"})},
    {"FastModeOffForC16",
     [](CruncherOptions& o) {
         o.machine = Machine::C16Plus4;
         o.disableFastMode = true;
     },
     "pucrunch.exe -c16 +f -fshort -m5" + paths(), args({"-c16", "+f", "-fshort", "-m5"})},
    {"FastModeOffIgnoredForC64", [](CruncherOptions& o) { o.disableFastMode = true; },
     "pucrunch.exe -c64 -fshort -m5" + paths(), args({"-c64", "-fshort", "-m5"})},
    {"FastModeOffIgnoredForVic20",
     [](CruncherOptions& o) {
         // The flag is set but the machine test in composeCommand fails, so no +f appears.
         o.machine = Machine::VIC20;
         o.disableFastMode = true;
     },
     "pucrunch.exe -c20 -fshort -m5" + paths(), args({"-c20", "-fshort", "-m5"})},
    {"FastModeOffIgnoredForStandAlone",
     [](CruncherOptions& o) {
         o.machine = Machine::StandAlone;
         o.disableFastMode = true;
     },
     "pucrunch.exe -c0 -fshort -m5" + paths(), args({"-c0", "-fshort", "-m5"})},
    {"DefaultLoadText", [](CruncherOptions& o) { o.defaultLoadAddress = false; },
     "pucrunch.exe -c64 -l0x258 -fshort -m5" + paths(),
     args({"-c64", "-l0x258", "-fshort", "-m5"})},
    {"EditTextsIgnoredWhileTheirBoxSaysDefault",
     [](CruncherOptions& o) {
         // The three flags keep their defaults, so none of these texts reaches the line.
         o.loadAddress = "0x801";
         o.executionAddress = "0x80d";
         o.pOption = "2";
     },
     "pucrunch.exe -c64 -fshort -m5" + paths(), args({"-c64", "-fshort", "-m5"})},
    {"EmptyEdits",
     [](CruncherOptions& o) {
         o.defaultLoadAddress = false;
         // The load address must be cleared because it starts as 0x258, while the other two texts
         // are empty from the start. With all three flags switched over, the empty texts still add
         // no -l, -x or -p.
         o.loadAddress.clear();
         o.defaultExecutionAddress = false;
         o.pOptionWanted = true;
     },
     "pucrunch.exe -c64 -fshort -m5" + paths(), args({"-c64", "-fshort", "-m5"})},
    {"ExecutionAddress",
     [](CruncherOptions& o) {
         o.defaultExecutionAddress = false;
         // The dollar sign passes through unchanged, since the text is copied without being read
         // as a number.
         o.executionAddress = "$080d";
     },
     "pucrunch.exe -c64 -x$080d -fshort -m5" + paths(),
     args({"-c64", "-x$080d", "-fshort", "-m5"})},
    {"DeltaAndLongerMatches",
     [](CruncherOptions& o) {
         // Shows that -fdelta goes between the decompressor and the length switch.
         o.deltaMatching = true;
         o.maxLength = MaxLength::M6;
     },
     "pucrunch.exe -c64 -fshort -fdelta -m6" + paths(),
     args({"-c64", "-fshort", "-fdelta", "-m6"})},
    {"POption",
     [](CruncherOptions& o) {
         o.pOptionWanted = true;
         o.pOption = "3";
     },
     "pucrunch.exe -c64 -fshort -m5 -p3" + paths(), args({"-c64", "-fshort", "-m5", "-p3"})},
    // Edit texts go in as typed: blanks inside (or before) split arguments.
    {"EditTextWithBlanksSplitsArguments",
     [](CruncherOptions& o) {
         o.defaultLoadAddress = false;
         // The leading blank separates the address from its switch: -l followed by this text gives
         // the three arguments -l, 0x801 and -fdelta. That -fdelta comes from the text, as
         // deltaMatching stays false.
         o.loadAddress = " 0x801 -fdelta";
     },
     "pucrunch.exe -c64 -l 0x801 -fdelta -fshort -m5" + paths(),
     args({"-c64", "-l", "0x801", "-fdelta", "-fshort", "-m5"})},
    {"FullC128",
     [](CruncherOptions& o) {
         o.machine = Machine::C128;
         // Set on purpose with a machine that does not take it, so the full line still has no -a.
         o.avoidVideoMatrix = true;
         o.defaultLoadAddress = false;
         o.loadAddress = "0x1c01";
         o.defaultExecutionAddress = false;
         o.executionAddress = "0x1c0d";
         o.disableFastMode = true;
         o.decompressor = Decompressor::Fast;
         o.deltaMatching = true;
         o.maxLength = MaxLength::M7;
         o.pOptionWanted = true;
         o.pOption = "2";
     },
     "pucrunch.exe -c128 -l0x1c01 -x0x1c0d +f -ffast -fdelta -m7 -p2" + paths(),
     args({"-c128", "-l0x1c01", "-x0x1c0d", "+f", "-ffast", "-fdelta", "-m7", "-p2"})},
    // A path is one argument whatever it holds; the line shows it unescaped.
    {"PathsWithBlanksAndQuotesStayOneArgumentEach",
     [](CruncherOptions&) {},
     "pucrunch.exe -c64 -fshort -m5" + paths("/tmp/a \"b\" c.prg", "/tmp/o; x.prg"),
     {"-c64", "-fshort", "-m5", "/tmp/a \"b\" c.prg", "/tmp/o; x.prg"},
     "/tmp/a \"b\" c.prg",
     "/tmp/o; x.prg"},
};

// The command the case's settings compose.
inline Command composeCase(const CommandCase& c) {
    // Fresh options for each call, so no setting carries over from one case to the next.
    CruncherOptions options;
    c.set(options);
    return composeCommand(options, c.in, c.out);
}

}  // namespace c64::quarnel

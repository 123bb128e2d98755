// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "cartconv_command.h"

#include <ostream>
#include <string>
#include <vector>

// Requests and the cartconv command each one gives, as text and as the
// argument list the tool receives (the runner's tests show that a command's
// argument list reaches the tool as it is).
namespace c64::ostrelle {

// Holds a table of conversion requests with the command line and argument list each must give. The
// tests of composing and of running the tool both take their parameters from kCases, so a row
// added here is checked by both. A row starts from request() and is altered by the with...
// helpers, which take the request by value and return it, so they can be nested.
struct CommandCase {
    const char* name;
    ConversionRequest request;
    std::string line;
    std::vector<std::string> arguments;  // program name excluded
};

// Failures name the case instead of dumping its bytes.
inline void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

// The input path contains a blank, so each case also checks that it stays one argument. Both
// options are left off, as by default.
inline ConversionRequest request(int type, const std::string& extension) {
    ConversionRequest r;
    r.typeIndex = type;
    r.inputPath = "/home/ann/my carts/game.bin";
    r.outputPath = "/home/ann/out/game";
    r.outputExtension = extension;
    return r;
}

// Switches the option on even for an empty address, which lets a case check that an empty text is
// left out.
inline ConversionRequest withLoadAddress(ConversionRequest r, const std::string& address) {
    r.loadAddressOn = true;
    r.loadAddress = address;
    return r;
}

inline ConversionRequest withName(ConversionRequest r, const std::string& name) {
    r.cartridgeNameOn = true;
    r.cartridgeName = name;
    return r;
}

// Leaves the extension as it was, so "game.crt" with ".CRT" becomes "game.crt.CRT".
inline ConversionRequest withOutput(ConversionRequest r, const std::string& output) {
    r.outputPath = output;
    return r;
}

// Must equal the input path set in request(), and must stand before kCases, whose lines are built
// from it.
inline const std::string kIn = "/home/ann/my carts/game.bin";

// Blanks in the lines count exactly. No case sets tool codes, so the table's own codes are sent:
// "zax", not "zaxxon". Row 27 is the last, which makes 28 the first index that selects no row. In
// the argument lists the runs of blanks vanish, except inside the quoted name.
inline const CommandCase kCases[] = {
    {"PrgWithLoadAddress",
     withLoadAddress(request(1, ".PRG"), "0801"),
     "cartconv -t prg -l 0801 -i \"" + kIn + "\" -o \"/home/ann/out/game.PRG\"",
     {"-t", "prg", "-l", "0801", "-i", kIn, "-o", "/home/ann/out/game.PRG"}},
    {"BinWithoutOptions",
     request(0, ".BIN"),
     "cartconv -t bin  -i \"" + kIn + "\" -o \"/home/ann/out/game.BIN\"",
     {"-t", "bin", "-i", kIn, "-o", "/home/ann/out/game.BIN"}},
    {"GenericWithName",
     withName(request(2, ".CRT"), "CARTRIDGE"),
     "cartconv -t normal -n \"CARTRIDGE\" -i \"" + kIn + "\" -o \"/home/ann/out/game.CRT\"",
     {"-t", "normal", "-n", "CARTRIDGE", "-i", kIn, "-o", "/home/ann/out/game.CRT"}},
    {"NoRowKeepsLastExtension",
     request(-1, ".CRT"),
     "cartconv -t   -i \"" + kIn + "\" -o \"/home/ann/out/game.CRT\"",
     {"-t", "-i", kIn, "-o", "/home/ann/out/game.CRT"}},
    {"IndexPastTableSelectsNoRow",
     request(28, ".PRG"),
     "cartconv -t   -i \"" + kIn + "\" -o \"/home/ann/out/game.PRG\"",
     {"-t", "-i", kIn, "-o", "/home/ann/out/game.PRG"}},
    {"ExtensionAppendedToExistingOne",
     withOutput(withName(request(27, ".CRT"), "X"), "/home/ann/out/game.crt"),
     "cartconv -t mikro -n \"X\" -i \"" + kIn + "\" -o \"/home/ann/out/game.crt.CRT\"",
     {"-t", "mikro", "-n", "X", "-i", kIn, "-o", "/home/ann/out/game.crt.CRT"}},
    {"NameWithBlanksStaysOneArgument",
     withName(request(21, ".CRT"), "SUPER  ZAXXON "),
     "cartconv -t zax -n \"SUPER  ZAXXON \" -i \"" + kIn + "\" -o \"/home/ann/out/game.CRT\"",
     {"-t", "zax", "-n", "SUPER  ZAXXON ", "-i", kIn, "-o", "/home/ann/out/game.CRT"}},
    {"LoadAddressWithBlanksSplits",
     withLoadAddress(request(1, ".PRG"), "$08 01"),
     "cartconv -t prg -l $08 01 -i \"" + kIn + "\" -o \"/home/ann/out/game.PRG\"",
     {"-t", "prg", "-l", "$08", "01", "-i", kIn, "-o", "/home/ann/out/game.PRG"}},
    {"EmptyOptionTextsAreLeftOut",
     withName(withLoadAddress(request(2, ".CRT"), ""), ""),
     "cartconv -t normal  -i \"" + kIn + "\" -o \"/home/ann/out/game.CRT\"",
     {"-t", "normal", "-i", kIn, "-o", "/home/ann/out/game.CRT"}},
};

}  // namespace c64::ostrelle

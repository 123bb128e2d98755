// SPDX-License-Identifier: GPL-2.0-or-later
#include "output_types.h"

#include <array>

namespace c64::ostrelle {

namespace {

using enum TypeOption;

// Keeps the output types in one constant table and hands it out either as a view of the whole list
// or as a pointer to one row. A row's position is its type index, so moving or inserting a row
// changes which type an index selects. Both accessors refer straight into the static array, so
// nothing is copied and the results stay valid for the whole run. A missing row would still
// compile and leave an empty last row, while one too many would not.
constexpr std::array<OutputTypeRow, kOutputTypeCount> kRows{{
    {"Pure Binary .bin file", "bin", ".BIN", 3, None},
    {"Binary C64 .PRG file with load-address", "prg", ".PRG", 1, LoadAddress},
    {"Generic 8kb/16kb .crt file", "normal", ".CRT", 2, CartridgeName},
    {"Ultimax mode 4kb/16kb .crt file", "ulti", ".CRT", 2, CartridgeName},
    {"Action Replay .crt file", "ar", ".CRT", 2, CartridgeName},
    {"KCS .crt file", "kcs", ".CRT", 2, CartridgeName},
    {"Final Cartridge 3 .crt file", "fc3", ".CRT", 2, CartridgeName},
    {"Simons Basic .crt file", "simon", ".CRT", 2, CartridgeName},
    {"Ocean type 1/2 .crt file", "ocean", ".CRT", 2, CartridgeName},
    {"Expert Cartridge .crt file", "expert", ".CRT", 2, CartridgeName},
    {"Fun Play, Power Play .crt file", "fp", ".CRT", 2, CartridgeName},
    {"Super Games .crt file", "sg", ".CRT", 2, CartridgeName},
    {"Atomic Power .crt file", "ap", ".CRT", 2, CartridgeName},
    {"Epyx Fastload .crt file", "epyx", ".CRT", 2, CartridgeName},
    {"Westermann Learning .crt file", "wl", ".CRT", 2, CartridgeName},
    {"Rex Utility .crt file", "ru", ".CRT", 2, CartridgeName},
    {"Final Cartridge 1 .crt file", "fc1", ".CRT", 2, CartridgeName},
    {"Magic Formel .crt file", "mf", ".CRT", 2, CartridgeName},
    {"C64GS, System 3 .crt file", "gs", ".CRT", 2, CartridgeName},
    {"WarpSpeed .crt file", "ws", ".CRT", 2, CartridgeName},
    {"Dinamic .crt file", "din", ".CRT", 2, CartridgeName},
    {"Zaxxon, Super Zaxxon .crt file", "zax", ".CRT", 2, CartridgeName},
    {"Magic Desk, Domark, Hes Australia .crt file", "md", ".CRT", 2, CartridgeName},
    {"Super Snapshot 5 .crt file", "ss5", ".CRT", 2, CartridgeName},
    {"Comal-80 .crt file", "comal", ".CRT", 2, CartridgeName},
    {"Structured Basic .crt file", "sb", ".CRT", 2, CartridgeName},
    {"Ross .crt file", "ross", ".CRT", 2, CartridgeName},
    {"Mikro Assembler .crt file", "mikro", ".CRT", 2, CartridgeName},
}};

}  // namespace

std::span<const OutputTypeRow, kOutputTypeCount> outputTypes() {
    // The array converts to the fixed-extent span because both take their size from
    // kOutputTypeCount.
    return kRows;
}

// Tests the range before indexing: 27 gives the Mikro Assembler row, while -1 and 28 give nullptr,
// so callers must check the result.
const OutputTypeRow* outputTypeRow(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= kRows.size()) {
        return nullptr;
    }
    return &kRows[static_cast<std::size_t>(index)];
}

}  // namespace c64::ostrelle

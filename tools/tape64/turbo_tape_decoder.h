// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "petscii.h"
#include "tap_pulses.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Decoding Turbo Tape files (turbo_tape_format.h) from pulses. Each stretch
// of turbo pulses is found by its pilot, whose pattern (one long pulse in
// every eight) holds at any speed; the threshold between 0 and 1 starts
// halfway between the pilot's two pulse lengths and follows the measured
// lengths through the stretch.
namespace c64::tape64 {

// How a Turbo Tape file's data block read.
enum class TurboDataState {
    Ok,        // its checksum matches
    Damaged,   // the checksum does not match
    CutShort,  // the block ends before the header's length and does not check
    Missing,   // no data block followed the header
};

// One Turbo Tape file (a header and its data block), or a data block without
// a header, in tape order.
struct TurboFile {
    bool hasHeader = true;
    std::size_t firstPulse = 0;  // the first pilot pulse
    std::size_t endPulse = 0;    // one past the last pulse of the file
    double seconds = 0;          // where it starts on the tape
    std::uint8_t id = 0;         // the header's ID
    std::uint16_t start = 0;     // as the header gives them
    std::uint16_t end = 0;
    C64Name name{};
    std::size_t headerBytes = 0;        // header length read, from the ID, without a checksum
    bool headerChecksum = false;        // a checksum byte followed the header and matched
    bool headerLastBitImplied = false;  // that checksum's last bit lost in a pause
    std::uint8_t countdownStart = 0;    // of the header's block (of the data block without one)
    TurboDataState state = TurboDataState::Missing;
    // The data block's checksum lost its last bit to the pause after it (no
    // trailer) and the seven others agree with the data.
    bool lastBitImplied = false;
    std::vector<std::uint8_t> data;  // the program bytes (as far as read when damaged)
    // Bytes the header's addresses give (end exclusive; 0 when they make no
    // sense), and the program bytes the data block holds by its checksum.
    std::size_t expected = 0;
    std::size_t blockLength = 0;

    bool ok() const { return hasHeader && state == TurboDataState::Ok; }
    // Whether the data block's own length differs from the header's.
    bool lengthDisagrees() const {
        return hasHeader && state == TurboDataState::Ok && blockLength != expected;
    }
    // Where the program loads: the BASIC start for an odd ID.
    std::uint16_t loadAddress() const;
};

// Everything found: the files, the pulse ranges their blocks cover ([first,
// end), in order), and the bytes read in them.
struct TurboAnalysis {
    std::vector<TurboFile> files;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t bytes = 0;
};

TurboAnalysis decodeTurboTape(const Pulses& pulses);
TurboAnalysis decodeTurboTape(const CompactPulses& pulses);

}  // namespace c64::tape64

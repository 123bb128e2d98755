// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "petscii.h"
#include "pulse_classes.h"
#include "tap_pulses.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decoding the standard C64 ROM tape format from pulses: the pulses sorted
// into classes (pulse_classes.h), the blocks with both copies merged, and the
// files they make up.
namespace c64::tape64 {

// The state of one recorded copy of a block.
enum class CopyState {
    Ok,        // every byte read and the checksum matches
    Damaged,   // bytes unreadable or the checksum does not match
    CutShort,  // the copy ends before its last byte
    Missing,   // the copy was not found
};

// How the bytes of a block that were not vouched for came to their values.
// A byte is vouched for when a copy read it cleanly (every bit pair and the
// parity right, nothing put right) and the other copy did not read it
// otherwise, or when both copies read the same value.
struct BlockRepairs {
    std::size_t fromOtherCopy = 0;   // read cleanly only in the copy the rest did not come from
    std::size_t byParity = 0;        // one copy's weak bit flipped to make its parity right
    std::size_t fromBothCopies = 0;  // both copies' bits weighed together
    std::size_t byChecksum = 0;      // a less likely reading taken to make the checksum match
    std::size_t total() const { return fromOtherCopy + byParity + fromBothCopies + byChecksum; }
};

// Where one copy of a block lies on the tape, as pulse indices: its leader's
// first pulse, its first byte marker, one past its end (all 0 when missing).
struct CopySpan {
    std::size_t leader = 0;
    std::size_t start = 0;
    std::size_t end = 0;
};

// A block as read from both copies. It is ok only when every byte was read
// and the readings on offer leave one combination that passes the checksum,
// or the chosen one leads every other that passes by a clear margin, and
// the checksum did not have to overrule clearly likelier readings (see
// rom_tape_decoder.cpp); otherwise its bytes in doubt are counted as
// uncertain, or its checksum fails.
struct MergedBlock {
    std::vector<std::uint8_t> payload;  // as far as available
    std::size_t expected = 0;           // payload bytes the block should have
    std::size_t unreadable = 0;         // payload bytes neither copy gave
    bool checksumOk = false;            // a combination of the readings passes the checksum
    // Bytes (the checksum among them) with more than one reading on offer,
    // when those leave no clear choice: 0 when the block is settled.
    std::size_t uncertain = 0;
    // By how much, in bit margins, the chosen combination leads the next
    // that passes (infinite when no other passes), and the chance, weighing
    // all that pass by their margins, that another is the recording.
    float lead = 0;
    double doubt = 0;
    // How much less likely, in bit margins, the readings taken to make the
    // checksum match were than the likeliest reading of each byte (0 when
    // those passed).
    float overruled = 0;
    // When the checksum chose between readings: the chance that it matched
    // an error no reading shows (a gross error in a byte that rests on one
    // copy), from the copies' rates of bytes that did not read.
    double hidden = 0;
    BlockRepairs repaired;
    std::array<CopyState, 2> copies{CopyState::Missing, CopyState::Missing};
    std::array<CopySpan, 2> spans{};  // where each copy lies
    bool ok() const {
        return checksumOk && uncertain == 0 && unreadable == 0 && payload.size() == expected;
    }
    bool cutShort() const { return payload.size() < expected; }
};

// What kind of thing was found on the tape.
enum class EntryKind {
    Program,        // a header of type 1 or 3 and its data
    DataFile,       // a header of type 4 and its data blocks
    EndOfTape,      // a header of type 5
    UnknownHeader,  // a header block of another type
    LoneBlock,      // a block that belongs to no header, or an unreadable header
    Unrecognised,   // pulses in no block of the standard format
};

// One thing found on the tape, in tape order.
struct TapeEntry {
    EntryKind kind = EntryKind::Unrecognised;
    std::size_t firstPulse = 0;
    std::size_t pulseCount = 0;  // for unrecognised pulses
    // One past the last pulse of the entry's blocks (of the stretch, for
    // unrecognised pulses).
    std::size_t endPulse = 0;
    double seconds = 0.0;   // where it starts on the tape
    std::uint8_t type = 0;  // header type byte
    C64Name name{};
    std::uint16_t start = 0;  // as the header gives them
    std::uint16_t end = 0;
    MergedBlock header;
    MergedBlock data;            // programs; for lone blocks the block itself
    std::size_t dataBlocks = 0;  // data files: blocks found
    std::size_t damagedBlocks = 0;
    bool dataMissing = false;  // programs: no data block followed the header

    bool isFile() const { return kind == EntryKind::Program || kind == EntryKind::DataFile; }
    // Whether a file was read without any fault.
    bool fileOk() const;
    // Where a program loads: 0x0801 for a relocatable one.
    std::uint16_t loadAddress() const;
};

// Everything the decoder found.
struct TapeAnalysis {
    Histogram histogram;
    PulseClasses classes;
    std::vector<TapeEntry> entries;
    std::uint64_t totalCycles = 0;
};

// Decodes a whole tape; both forms of a pulse stream give the same analysis.
// The classes come from the tape's histogram, or are given (taken from the
// pulses of the ROM format only, when other formats share the tape).
TapeAnalysis analyseTape(const Pulses& pulses);
TapeAnalysis analyseTape(const CompactPulses& pulses);
TapeAnalysis analyseTape(const Pulses& pulses, const PulseClasses& classes);
TapeAnalysis analyseTape(const CompactPulses& pulses, const PulseClasses& classes);

// How many bytes of the standard format (marker, eight bits and parity all
// right) the pulses hold, with the classes from their histogram or the given
// ones: how well a pulse stream reads, for choosing a recording's polarity.
std::size_t readableBytes(const Pulses& pulses);
std::size_t readableBytes(const Pulses& pulses, const PulseClasses& classes);
std::size_t readableBytes(const CompactPulses& pulses, const PulseClasses& classes);

}  // namespace c64::tape64

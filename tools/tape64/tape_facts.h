// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "petscii.h"
#include "pulse_classes.h"
#include "tap_pulses.h"
#include "tape_analysis.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The facts of one analysis as a record: what the report says, with the
// places on the tape where each thing lies. The tape map (SVG) and the JSON
// output are written from it; its report lines are those of the text report.
namespace c64::tape64 {

// The input as the report's first lines describe it.
struct InputFacts {
    std::string path;
    bool isTap = false;
    // TAP images.
    int tapVersion = 0;
    std::uint64_t dataBytes = 0;
    // WAV recordings.
    unsigned bitsPerSample = 0;
    unsigned channels = 0;
    std::uint32_t sampleRate = 0;  // the file's own
    std::uint32_t readRate = 0;    // as read (-f:)
    double recordingSeconds = 0;
    bool risingEdges = false;
    bool edgesChosen = false;     // chosen from the data (without -r)
    std::size_t bytesChosen = 0;  // bytes read the chosen way, and the other way
    std::size_t bytesOther = 0;
    int smallestSwing = 0;  // -t:, 0 for automatic
    double speed = 1.0;
    double peakDbfs = 0;
    bool cutShort = false;  // the input ends before its header promises
    // The report's lines about the input, as printed.
    std::vector<std::string> lines;
};

// One block copy or stretch on the tape, in seconds from its start.
struct TapeSpan {
    double start = 0;
    double end = 0;
};

// One copy of a ROM block as drawn: which block, which copy, how it read.
struct BlockCopyFacts {
    std::string block;           // "header", "data"
    int copy = 1;                // 1 or 2
    std::string state;           // "ok", "damaged", "cut-short", "missing"
    std::size_t firstPulse = 0;  // of its leader
    std::size_t blockPulse = 0;  // its first byte marker, after the leader
    std::size_t endPulse = 0;
    TapeSpan span;          // from the leader's start
    double blockStart = 0;  // where the leader ends
};

// A ROM block as merged from its copies: what the verdict of a report line
// rests on.
struct BlockFacts {
    std::string block;           // "header", "data"
    std::size_t read = 0;        // payload bytes read
    std::size_t expected = 0;    // payload bytes the block should have
    std::size_t unreadable = 0;  // bytes neither copy gave
    std::size_t uncertain = 0;   // bytes more than one reading could hold
    BlockRepairs repaired;       // bytes not vouched for, by how they were put right
    bool checksumOk = false;
    bool merged = false;  // ok only with bytes from both copies
    bool ok = false;
};

// A Turbo Tape file's data block.
struct TurboDataFacts {
    std::string state;            // "ok", "damaged", "cut-short", "missing"
    std::size_t read = 0;         // program bytes read
    std::size_t blockLength = 0;  // program bytes the block holds by its checksum
    bool lastBitImplied = false;  // the checksum's last bit lost in the pause
};

// One thing found on the tape, in tape order: a report line.
struct ItemFacts {
    // "rom-program", "rom-data-file", "rom-end-of-tape", "rom-unknown-header",
    // "rom-block", "turbo-program", "turbo-block", "unrecognised".
    std::string kind;
    std::string line;      // the report line ("" when the report leaves it out)
    std::size_t file = 0;  // the file's number, 0 for what is no file
    std::string state;     // "ok", "damaged" or "unrecognised"
    std::string type;      // "relocatable program", "BASIC type program", ...
    int typeByte = -1;     // ROM header type or Turbo Tape ID; -1 when none
    std::optional<C64Name> name;
    std::optional<std::uint16_t> startAddress;
    std::optional<std::uint16_t> endAddress;
    std::optional<std::uint16_t> loadAddress;
    std::size_t length = 0;  // program bytes the addresses give
    std::size_t firstPulse = 0;
    std::size_t endPulse = 0;
    std::size_t pulseCount = 0;  // unrecognised stretches: pulses not in a block
    TapeSpan span;
    std::vector<BlockCopyFacts> copies;  // ROM blocks: each copy of the header and data
    std::vector<BlockFacts> blocks;      // ROM blocks: the header and data, merged
    // Turbo Tape files: whether the header ended in a matching checksum, and
    // the data block.
    bool headerChecksum = false;
    bool headerLastBitImplied = false;  // that checksum's last bit lost in a pause
    std::optional<TurboDataFacts> turboData;
    std::size_t dataBlocks = 0;  // data files
    std::size_t damagedBlocks = 0;
    // Repairs made: blocks ok only by merging both copies, bytes neither
    // copy gave.
    std::size_t mergedBlocks = 0;
    std::size_t unreadableBytes = 0;
    std::size_t uncertainBytes = 0;
    BlockRepairs repaired;  // summed over the blocks
};

// A pause: pulses longer than kPauseUnits in a row that last at least
// kPauseSeconds together.
struct PauseFacts {
    std::size_t firstPulse = 0;
    std::size_t endPulse = 0;
    TapeSpan span;
};
inline constexpr unsigned kPauseUnits = 255;
inline constexpr double kPauseSeconds = 0.1;

// The nominal Turbo Tape threshold between 0 and 1 bits, in cycles.
inline constexpr unsigned kTurboThresholdCycles = 263;

struct SummaryFacts {
    std::size_t files = 0;
    std::size_t saved = 0;
    std::size_t damaged = 0;
};

struct TapeFacts {
    InputFacts input;
    std::size_t pulses = 0;
    double seconds = 0;  // the tape's length
    Histogram histogram;
    PulseClasses classes;
    std::uint64_t turboPulses = 0;
    std::vector<std::string> histogramLines;
    std::string classesLine;
    std::vector<ItemFacts> items;
    std::vector<PauseFacts> pauses;
    SummaryFacts summary;
    std::string summaryLine;
};

// The facts of `analysis` of `pulses`; `listedUnrecognised` is how many
// stretches of unrecognised pulses the report lists (later ones get no line).
TapeFacts tapeFacts(const Pulses& pulses, const MixedAnalysis& analysis,
                    std::size_t listedUnrecognised);
TapeFacts tapeFacts(const CompactPulses& pulses, const MixedAnalysis& analysis,
                    std::size_t listedUnrecognised);

// The summary line of the report.
std::string summaryLine(const SummaryFacts& summary);

// `text` as valid UTF-8: each byte that is not part of a well-formed
// sequence becomes U+FFFD (file names on Linux may hold any bytes).
std::string utf8Text(std::string_view text);

// A copy state as the facts name it ("ok", "damaged", "cut-short", "missing").
std::string copyStateName(CopyState state);

}  // namespace c64::tape64

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "rom_tape_decoder.h"
#include "turbo_tape_decoder.h"

#include <string>
#include <vector>

// The text of an analysis report: histogram bars, pulse classes and one line
// per thing found on the tape.
namespace c64::tape64 {

// The histogram as a few lines of text bars, ten TAP units to a line, from
// the first to the last line with pulses, and one line for longer pulses.
std::vector<std::string> histogramLines(const Histogram& histogram);

// The ten-unit ranges of those lines (inclusive), with their pulse counts.
struct HistogramBin {
    unsigned low = 0;
    unsigned high = 0;
    std::uint64_t count = 0;
};
std::vector<HistogramBin> histogramBins(const Histogram& histogram);

// Which pulse lengths count as short, medium and long, and where they came
// from: the histogram of the whole tape, or without the `turboPulses` pulses
// of Turbo Tape blocks.
std::string classesLine(const PulseClasses& classes, std::uint64_t turboPulses = 0);

// A position on the tape as minutes, seconds and tenths ("1:02.5").
std::string tapeTime(double seconds);

// The report line of one entry; `fileNumber` counts the files from 1.
std::string entryLine(const TapeEntry& entry, std::size_t fileNumber);
// The same for a Turbo Tape file (a data block without a header is no file).
std::string turboEntryLine(const TurboFile& file, std::size_t fileNumber);

// A value as "0x" and two hexadecimal digits, or "$" and four.
std::string hexByte(unsigned value);
std::string hexAddress(unsigned value);

}  // namespace c64::tape64

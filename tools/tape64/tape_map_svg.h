// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tape_facts.h"

#include <string>
#include <string_view>

// The tape map: a picture of an analysis as an SVG document, 1000 units wide.
// At the top the pulse histogram (TAP units across, counts on a log scale)
// with the ROM classes, their peaks and the Turbo Tape threshold; below it
// the tape from 0:00 to its end, one lane per kind of thing (ROM headers and
// data with each copy, Turbo Tape files, other ROM blocks, unrecognised
// pulses, pauses), coloured by how each read; a legend and the list of what
// the report lists.
//
// It uses only rect, line, text and g elements with presentation attributes
// (no styles, no transforms, no inherited paint), so simple renderers draw it
// as it is meant. Each thing carries data- attributes with the report's facts:
// data-kind, data-start and data-end (seconds), data-at (the report's time),
// data-state, data-file and data-report (the report line); each ROM block copy
// data-block, data-copy and data-state.
namespace c64::tape64 {

std::string tapeMapSvg(const TapeFacts& facts);

// `text` for an XML attribute or element: markup characters as entities,
// control characters left out, bytes that are not UTF-8 as U+FFFD.
std::string xmlText(std::string_view text);

}  // namespace c64::tape64

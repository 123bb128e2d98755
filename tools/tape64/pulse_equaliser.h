// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tap_pulses.h"

// Taking the ringing of a resonant head back out of measured pulses, from
// what the recording itself shows.
namespace c64::tape64 {

// A head that rings moves each edge by the pulses before it: the crossing at
// the end of a pulse comes early or late depending on that pulse's length and
// the one before. A regular stretch (a leader) moves every edge alike, so its
// pulses keep their length; where lengths alternate, the shifts differ.
//
// The pulses are sorted into the classes their histogram shows (peaks apart
// from each other by clear valleys). Each edge is taken as moved by an amount
// that depends only on the classes of the two pulses before it; those amounts
// and each class's true length are fitted to the measured lengths by least
// squares (how a class's pulses differ with what came before them), and every
// edge is moved back (a long tape's figures come from stretches spread over
// it). A recording whose edges do not move that way (the shifts would explain
// under a tenth of the spread within the classes: noise, jitter) is left as it
// is. Pulses outside any class (pauses, noise) keep their neighbours'
// edges as fitted; their own length changes by as much.
void equalisePulses(Pulses& pulses);

}  // namespace c64::tape64

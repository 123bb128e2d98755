// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tape_facts.h"

#include <string>
#include <string_view>

// The facts of an analysis as JSON, for scripts (the fields are described in
// the manual page).
namespace c64::tape64 {

// The whole document, UTF-8, ending in a line end.
std::string tapeFactsJson(const TapeFacts& facts);

// `text` as a JSON string, quotes included: quote, backslash and control
// characters escaped, bytes that are not UTF-8 as U+FFFD.
std::string jsonString(std::string_view text);

}  // namespace c64::tape64

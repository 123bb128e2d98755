// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

namespace c64::tape64::testing {

// Appends the code point `code` to `out` as UTF-8 (the test readers' escapes
// and character references).
void appendUtf8(std::string& out, unsigned long code);

}  // namespace c64::tape64::testing

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "output_types.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace c64::ostrelle {

// The type codes that the installed cartconv takes after -t, as read from its
// own listing: today's versions print a list for "--types" ("ar5       1
// Action Replay V5 .crt file"), older ones name their codes in the help text
// ("ar       Action Replay .crt file"). Later versions renamed two of the
// table's codes ("ar" is "ar5", "zax" is "zaxxon"); a tool that knows only the
// newer name is sent that name. Without a listing every row sends its own code.
class ToolTypeCodes {
  public:
    ToolTypeCodes() = default;

    // Reads the first word of each line that goes on with a description: a
    // lower-case letter followed by letters and digits, then blanks and text
    // that does not end in a colon. Options, usage lines and headings ("-t
    // type", "usage: ...", "cart types:") give none.
    static ToolTypeCodes fromListing(std::string_view listing);

    bool knows(std::string_view code) const { return codes_.contains(code); }
    // Whether the listing names any row of the table, by its code or by its
    // newer name; a text without one is no listing of types.
    bool namesAnyRow() const;

    // The code to send for `row`: its own when the tool knows it or nothing is
    // known, its newer name when the tool knows only that.
    std::string_view codeFor(const OutputTypeRow& row) const;

  private:
    std::set<std::string, std::less<>> codes_;
};

// The newer name of a table code, or an empty view when it has none.
std::string_view newerTypeCode(std::string_view code);

}  // namespace c64::ostrelle

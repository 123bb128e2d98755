// SPDX-License-Identifier: GPL-2.0-or-later
#include "cartconv_types.h"

#include <array>
#include <utility>

namespace c64::ostrelle {

namespace {

// Codes of the table that today's cartconv knows under another name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kNewerCodes{{
    {"ar", "ar5"},
    {"zax", "zaxxon"},
}};

// Compares ranges directly, so the result does not depend on the locale and a negative char is
// simply no letter.
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

// The view points to a string literal, so it stays valid for good.
std::string_view newerTypeCode(std::string_view code) {
    for (const auto& [old, newer] : kNewerCodes) {
        if (old == code) {
            return newer;
        }
    }
    return {};
}

ToolTypeCodes ToolTypeCodes::fromListing(std::string_view listing) {
    ToolTypeCodes result;
    while (!listing.empty()) {
        // A CR LF pair yields an extra empty line, which is skipped below.
        const std::size_t end = listing.find_first_of("\r\n");
        std::string_view line = listing.substr(0, end);
        listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);

        std::size_t i = 0;
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        // Drops empty lines and those starting with an option, a digit or a capital.
        if (i == line.size() || !isLower(line[i])) {
            continue;
        }
        while (i < line.size() && (isLower(line[i]) || isDigit(line[i]))) {
            ++i;
        }
        // In "ar5       1 Action Replay V5 .crt file" the word ends at index 3, giving "ar5".
        const std::size_t wordEnd = i;
        if (i == line.size() || !isBlank(line[i])) {
            continue;  // "usage:", "ar5," or a lone word
        }
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        // Blanks at the end are cut first, so that a heading is still recognised by its colon.
        std::size_t last = line.size();
        while (last > i && isBlank(line[last - 1])) {
            --last;
        }
        // Text must follow, and a heading ("cart types:") is no type line.
        if (last > i && line[last - 1] != ':') {
            // Stores a copy, since the listing need not outlive the result; a repeated code is
            // kept once.
            result.codes_.emplace(line.substr(start, wordEnd - start));
        }
    }
    return result;
}

// Any ordinary sentence can leave a word among the codes, so a non-empty set alone proves nothing.
bool ToolTypeCodes::namesAnyRow() const {
    for (const OutputTypeRow& row : outputTypes()) {
        const std::string_view newer = newerTypeCode(row.code);
        if (knows(row.code) || (!newer.empty() && knows(newer))) {
            return true;
        }
    }
    return false;
}

// A tool that knows both names gets the table's code; one that knows "zaxxon" but not "zax" gets
// "zaxxon".
std::string_view ToolTypeCodes::codeFor(const OutputTypeRow& row) const {
    const std::string_view newer = newerTypeCode(row.code);
    if (!newer.empty() && !knows(row.code) && knows(newer)) {
        return newer;
    }
    return row.code;
}

}  // namespace c64::ostrelle

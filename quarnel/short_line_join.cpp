// SPDX-License-Identifier: GPL-2.0-or-later
#include "short_line_join.h"

namespace c64::quarnel {

// Sorts delivered lines by byte length into new log lines and fragments, then adds an empty line
// after a target line for later fragments to land on.
bool isTargetLine(std::string_view line) {
    if (line == kStandaloneLine) {
        return true;
    }
    // The bare prefix fails, as a machine must follow.
    return line.size() > kRunnablePrefix.size() && line.starts_with(kRunnablePrefix) &&
           line.back() != ' ';
}

void joinShortLine(LineLog& log, std::string_view delivered) {
    if (delivered.size() > kLongestShortLine) {
        log.appendLine(std::string(delivered));
    } else {
        std::string piece(kJoinSeparator);
        piece += delivered;
        log.extendLastLine(piece);
    }
    if (isTargetLine(delivered)) {
        log.appendLine({});
    }
}

}  // namespace c64::quarnel

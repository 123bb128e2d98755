// SPDX-License-Identifier: GPL-2.0-or-later
#include "short_line_join.h"

namespace c64::quarnel {

bool isTargetLine(std::string_view line) {
    if (line == kStandaloneLine) {
        return true;
    }
    return line.size() > kRunnablePrefix.size() && line.starts_with(kRunnablePrefix) &&
           line.back() != ' ';
}

void joinShortLine(LineLog& log, std::string_view delivered) {
    if (delivered.size() > kLongestShortLine) {
        log.appendLine(std::string(delivered));
    } else {
        const int count = log.lineCount();
        if (count == 0) {
            std::string only(kJoinSeparator);
            only += delivered;
            log.appendLine(only);
        } else {
            std::string joined = log.line(count - 1);
            joined += kJoinSeparator;
            joined += delivered;
            log.replaceLine(count - 1, joined);
        }
    }
    if (isTargetLine(delivered)) {
        log.appendLine({});
    }
}

}  // namespace c64::quarnel

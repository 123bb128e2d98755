#include "short_line_join.h"

namespace c64::quarnel {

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
    if (delivered == kRunnableLine) {
        log.appendLine({});
    }
}

}  // namespace c64::quarnel

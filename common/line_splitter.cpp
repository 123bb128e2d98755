// SPDX-License-Identifier: GPL-2.0-or-later
#include "line_splitter.h"

namespace c64 {

std::size_t LineSplitter::feed(std::string_view bytes, const Sink& sink) {
    std::size_t raised = 0;
    for (char c : bytes) {
        if (c == '\0') {
            continue;
        }
        if (c == '\n' && afterCr_) {
            // Second half of a CR LF pair, possibly from a later read.
            afterCr_ = false;
            continue;
        }
        afterCr_ = false;
        if (c == '\n' || c == '\r') {
            afterCr_ = (c == '\r');
            endLine(OutputType::EntireLine, sink);
            ++raised;
        } else {
            if (pending_.size() == kMaxLineLength) {
                // A full line goes out only when more text follows, so a line of
                // exactly the limit still ends at its own terminator.
                endLine(OutputType::EntireLine, sink);
                ++raised;
            }
            pending_ += c;
        }
    }
    return raised;
}

void LineSplitter::beginning(const Sink& sink) {
    if (hasNewBeginning()) {
        shownLength_ = pending_.size();
        sink(pending_, OutputType::BeginningOfLine);
    }
}

void LineSplitter::finish(const Sink& sink) {
    if (!pending_.empty()) {
        endLine(OutputType::EntireLine, sink);
    }
    afterCr_ = false;
}

void LineSplitter::reset() {
    pending_.clear();
    shownLength_ = 0;
    afterCr_ = false;
}

void LineSplitter::endLine(OutputType type, const Sink& sink) {
    sink(pending_, type);
    pending_.clear();
    shownLength_ = 0;
}

}  // namespace c64

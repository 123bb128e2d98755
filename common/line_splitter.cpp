#include "line_splitter.h"

namespace c64 {

std::size_t LineSplitter::feed(std::string_view bytes, const Sink& sink) {
    std::size_t ended = 0;
    bool grew = false;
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
            sink(pending_, OutputType::EntireLine);
            pending_.clear();
            ++ended;
            grew = false;
        } else {
            pending_ += c;
            grew = true;
        }
    }
    if (grew) {
        sink(pending_, OutputType::BeginningOfLine);
    }
    return ended;
}

void LineSplitter::finish(const Sink& sink) {
    if (!pending_.empty()) {
        sink(pending_, OutputType::EntireLine);
        pending_.clear();
    }
    afterCr_ = false;
}

void LineSplitter::reset() {
    pending_.clear();
    afterCr_ = false;
}

}  // namespace c64

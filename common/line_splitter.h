#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace c64 {

// How a delivered output line came about.
enum class OutputType {
    EntireLine,       // a line that ended (terminator stripped), or the rest at the end
    BeginningOfLine,  // the unfinished text of a line, raised when a read stopped inside it
};

// Splits a tool's console output into lines, one read at a time. Zero bytes
// are dropped; LF, CR and CR LF each end one line, also when the CR and the
// LF arrive in different reads. Owns only the unfinished text between reads.
class LineSplitter {
  public:
    using Sink = std::function<void(const std::string& line, OutputType type)>;

    // Splits one read's bytes and raises its lines in order. Returns the number
    // of lines that ended in this read.
    std::size_t feed(std::string_view bytes, const Sink& sink);

    // Ends the output: unfinished text, if any, is raised whole.
    void finish(const Sink& sink);

    // Forgets unfinished text and terminator state, for a new run.
    void reset();

  private:
    std::string pending_;
    bool afterCr_ = false;
};

}  // namespace c64

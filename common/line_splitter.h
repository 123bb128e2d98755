// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace c64 {

// How a delivered output line came about.
enum class OutputType {
    EntireLine,       // a line that ended (terminator stripped), a piece cut at the
                      // length limit, or the rest at the end
    BeginningOfLine,  // the unfinished text of a line, raised when the tool paused inside it
};

// Splits a tool's console output into lines, one read at a time. Zero bytes
// are dropped; LF, CR and CR LF each end one line, also when the CR and the
// LF arrive in different reads. Owns only the unfinished text between reads,
// which never grows beyond kMaxLineLength: a longer line is delivered in
// pieces of that length, each as a line of its own, so time and memory grow
// linearly with the output however it is laid out.
//
// Reads end wherever the pipe happens to stop, so a read that ends inside a
// line raises nothing for it; the caller raises the unfinished beginning
// with beginning() once the tool has been quiet for a while.
class LineSplitter {
  public:
    using Sink = std::function<void(const std::string& line, OutputType type)>;

    // The longest line delivered; 64 KiB.
    static constexpr std::size_t kMaxLineLength = 64 * 1024;

    // Splits one read's bytes and raises the lines that ended in it (and the
    // pieces cut at the length limit) in order. Returns how many it raised.
    std::size_t feed(std::string_view bytes, const Sink& sink);

    // Raises the unfinished text as a beginning, unless it is empty or was
    // raised at this length already.
    void beginning(const Sink& sink);
    // Whether there is unfinished text that beginning() would raise.
    bool hasNewBeginning() const { return pending_.size() > shownLength_; }

    // Ends the output: unfinished text, if any, is raised whole.
    void finish(const Sink& sink);

    // Forgets unfinished text and terminator state, for a new run.
    void reset();

  private:
    void endLine(OutputType type, const Sink& sink);

    std::string pending_;
    std::size_t shownLength_ = 0;  // length of pending_ last raised as a beginning
    bool afterCr_ = false;
};

}  // namespace c64

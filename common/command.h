// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace c64 {

// A tool command line assembled from pieces. It gives two views of the same
// pieces: the text shown to the user (plain concatenation, quoted pieces
// between double quotes, nothing escaped) and the argument list that is
// actually started. In the argument list every quoted piece is part of one
// argument, with the quotes removed, whatever it holds; unquoted pieces are
// split at blanks. For texts without double quotes this is exactly how the
// Windows C runtime splits the command-line text. Because the program is
// started from the list, never through a shell, a quoted file name can never
// add, split or swallow arguments.
class Command {
  public:
    Command() = default;

    // Appends text that is split at blanks (space and tab) into arguments.
    Command& text(std::string_view s);
    // Appends `s` between double quotes; it joins the argument in progress.
    Command& quoted(std::string_view s);

    // The command line as shown in the log; empty when nothing was appended.
    const std::string& line() const { return line_; }
    bool empty() const { return line_.empty(); }

    // The argument list: element 0 is the program name as written.
    std::vector<std::string> arguments() const;

  private:
    struct Piece {
        bool quoted;
        std::string text;
    };
    std::string line_;
    std::vector<Piece> pieces_;
};

}  // namespace c64

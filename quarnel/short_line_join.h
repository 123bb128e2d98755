// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace c64::quarnel {

// Delivered lines of at most this many bytes are joined onto the last log line.
inline constexpr std::size_t kLongestShortLine = 6;
// What goes between a log line and a fragment joined onto it.
inline constexpr std::string_view kJoinSeparator = "..";
// The tool's target lines, after which an empty line is appended to keep the
// progress counter off them: "Runnable on " followed by the machine
// ("Commodore 64", "VIC20 without expansion memory", ...), and the stand-alone
// line. Both are matched in this case and without trailing blanks.
inline constexpr std::string_view kRunnablePrefix = "Runnable on ";
inline constexpr std::string_view kStandaloneLine = "Standalone decompressor required";

// Whether the tool's line names the target of the crunched program.
bool isTargetLine(std::string_view line);

// The log operations short-line joining needs. The window adapts its log pane
// to it; tests use a plain list of lines.
class LineLog {
  public:
    virtual ~LineLog() = default;
    virtual void appendLine(const std::string& text) = 0;
    // Adds `text` to the end of the last line; in a log without lines it
    // becomes the only line. The log's own last line counts, whatever put it
    // there. Costs what `text` costs, however long that line has grown.
    virtual void extendLastLine(const std::string& text) = 0;
};

// Puts one delivered tool line into the log: a line longer than six bytes is
// appended; a shorter one (the empty line included) is joined with ".." onto
// the log's last line, or becomes ".." and the line as the only line of an
// empty log. After a target line an empty line follows.
// Folds the tool's CR-driven progress counter into one log line.
void joinShortLine(LineLog& log, std::string_view delivered);

}  // namespace c64::quarnel

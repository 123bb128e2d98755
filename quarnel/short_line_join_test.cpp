// SPDX-License-Identifier: GPL-2.0-or-later
#include "short_line_join.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace c64::quarnel {
namespace {

// A log that is a plain list of lines.
class ListLog final : public LineLog {
  public:
    // The parameter hides the member of the same name inside the initializer, so the move takes
    // from the parameter. The caller's list was already copied into it and stays intact.
    explicit ListLog(std::vector<std::string> lines) : lines(std::move(lines)) {}
    void appendLine(const std::string& text) override { lines.push_back(text); }
    // An empty list has no back() to append to, so the text becomes the first line, as LineLog
    // requires.
    void extendLastLine(const std::string& text) override {
        if (lines.empty()) {
            lines.push_back(text);
        } else {
            lines.back() += text;
        }
    }
    std::vector<std::string> lines;
};

// One table row: a starting log, the lines fed to it and the whole log expected afterwards. An
// empty starting log differs from one holding a single empty line.
struct JoinCase {
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char* name;
    std::vector<std::string> log;        // before
    std::vector<std::string> delivered;  // lines in delivery order
    std::vector<std::string> expected;   // after
};

// GoogleTest finds this by the type's namespace and prints the row's name as the parameter value
// instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const JoinCase& c) {
    return os << c.name;
}

// The cases copy this string and the next during static initialization, so both must stay above
// the table in this file.
const std::string kCmd = "pucrunch.exe -c64 -fshort -m5 \"in.prg\" \"out.prg\"";
const std::string kRunnable = "Runnable on Commodore 64";

// The first two rows pin the limit from both sides: 6 bytes join, 7 are appended. In the progress
// row, the target line leaves an empty last line; the empty delivery makes it "..", then "0 "
// makes it "....0 " and "2048 " adds "..2048 ". "Checked: 4096 " has 14 bytes and so starts a line
// of its own.
const std::vector<JoinCase> kCases = {
    {"SevenBytesAppended", {kCmd}, {"1234567"}, {kCmd, "1234567"}},
    {"SixBytesJoined", {kCmd}, {"123456"}, {kCmd + "..123456"}},
    {"EmptyLineJoinedAsTwoDots", {kCmd}, {""}, {kCmd + ".."}},
    {"FirstShortLineJoinsOntoTheCommandLine",
     {"PUCrunch.exe OK", kCmd},
     {"ok", "Long enough line"},
     {"PUCrunch.exe OK", kCmd + "..ok", "Long enough line"}},
    {"RunOfFragmentsKeepsJoining", {"ABC"}, {"1", "2", "3"}, {"ABC..1..2..3"}},
    {"JoinsOntoAnEmptyLastLine", {"x", ""}, {"ab"}, {"x", "..ab"}},
    {"EmptyLogGetsDotsAndTheFragment", {}, {"ab"}, {"..ab"}},
    {"EmptyLogAndEmptyLine", {}, {""}, {".."}},
    {"RunnableFollowedByEmptyLine", {kCmd}, {kRunnable}, {kCmd, kRunnable, ""}},
    {"ShortLineAfterRunnableFillsTheEmptyLine",
     {kCmd},
     {kRunnable, "0 "},
     {kCmd, kRunnable, "..0 "}},
    {"RunnableInOtherCase",
     {kCmd},
     {"runnable on commodore 64"},
     {kCmd, "runnable on commodore 64"}},
    {"RunnableWithTrailingBlank", {kCmd}, {kRunnable + " "}, {kCmd, kRunnable + " "}},
    {"RunnableWithLeadingBlank", {kCmd}, {" " + kRunnable}, {kCmd, " " + kRunnable}},
    {"RunnableWithNothingAfterIt", {kCmd}, {"Runnable on "}, {kCmd, "Runnable on "}},
    {"StandaloneFollowedByEmptyLine",
     {kCmd},
     {"Standalone decompressor required", "0 "},
     {kCmd, "Standalone decompressor required", "..0 "}},
    {"StandaloneWithTrailingBlank",
     {kCmd},
     {"Standalone decompressor required "},
     {kCmd, "Standalone decompressor required "}},
    {"StandaloneInOtherCase",
     {kCmd},
     {"standalone decompressor required"},
     {kCmd, "standalone decompressor required"}},
    // The tool's progress counter: CR before each item, LF after the last.
    {"ProgressCounterFoldsIntoOneLine",
     {kCmd},
     {kRunnable, "", "0 ", "2048 ", "4096 ", "Checked: 4096 "},
     {kCmd, kRunnable, "....0 ..2048 ..4096 ", "Checked: 4096 "}},
    // Every machine's target line keeps the counter off it.
    {"CounterAfterEachMachine",
     {kCmd},
     {"Runnable on Commodore 128", "", "0 ", "2048 ", "Runnable on Commodore 16", "", "0 ",
      "Runnable on VIC20 without expansion memory", "", "0 ",
      "Runnable on VIC20 with 3k+8k (or 3k+16k, or 3k+24k) expansion memory", "", "0 "},
     {kCmd, "Runnable on Commodore 128", "....0 ..2048 ", "Runnable on Commodore 16", "....0 ",
      "Runnable on VIC20 without expansion memory", "....0 ",
      "Runnable on VIC20 with 3k+8k (or 3k+16k, or 3k+24k) expansion memory", "....0 "}},
    // Lengths are bytes: three two-byte characters are short, four are not.
    {"LengthCountsBytes",
     {kCmd},
     {"\xC4\x85\xC4\x99\xC5\x9B", "\xC4\x85\xC4\x99\xC5\x9B\xC4\x87"},
     {kCmd + "..\xC4\x85\xC4\x99\xC5\x9B", "\xC4\x85\xC4\x99\xC5\x9B\xC4\x87"}},
};

class ShortLineJoin : public ::testing::TestWithParam<JoinCase> {};

// One log takes all the lines in order, so each join sees what the earlier lines left. Comparing
// whole lists also catches a missing or surplus empty line at the end.
TEST_P(ShortLineJoin, ResultingLog) {
    ListLog log(GetParam().log);
    for (const std::string& line : GetParam().delivered) {
        joinShortLine(log, line);
    }
    EXPECT_EQ(log.lines, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(quarnel_join, ShortLineJoin, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<JoinCase>& info) {
                             // Replaces the default numeric suffix, so a failing case shows up by
                             // its row name.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace c64::quarnel

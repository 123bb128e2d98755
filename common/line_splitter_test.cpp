// SPDX-License-Identifier: GPL-2.0-or-later
#include "line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace c64 {
namespace {

// One raised line: 'E' for an entire line, 'B' for the beginning of one.
using Event = std::pair<char, std::string>;
using Events = std::vector<Event>;

Event entire(const std::string& s) {
    return {'E', s};
}
Event beginning(const std::string& s) {
    return {'B', s};
}

// Stands in the list of reads for a pause of the tool: the caller raises
// the unfinished beginning there.
const std::string kQuiet = "<quiet>";

// Feeds each read in turn, then ends the output.
Events split(const std::vector<std::string>& reads, bool finish = true) {
    Events events;
    const LineSplitter::Sink sink = [&](const std::string& line, OutputType type) {
        events.emplace_back(type == OutputType::EntireLine ? 'E' : 'B', line);
    };
    LineSplitter splitter;
    for (const std::string& read : reads) {
        if (read == kQuiet) {
            splitter.beginning(sink);
        } else {
            splitter.feed(read, sink);
        }
    }
    if (finish) {
        splitter.finish(sink);
    }
    return events;
}

struct SplitCase {
    const char* name;
    std::vector<std::string> reads;
    Events expected;
};

void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

class LineSplitterTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineSplitterTest, RaisesLinesInOrder) {
    EXPECT_EQ(split(GetParam().reads), GetParam().expected);
}

using std::string_literals::operator""s;

INSTANTIATE_TEST_SUITE_P(
    Cases, LineSplitterTest,
    ::testing::Values(
        SplitCase{"lf_cr_crlf_in_one_read",
                  {"a\nb\rc\r\nd\n"},
                  {entire("a"), entire("b"), entire("c"), entire("d")}},
        SplitCase{"crlf_split_between_reads", {"a\r", "\nb\n"}, {entire("a"), entire("b")}},
        SplitCase{
            "crlf_split_by_an_empty_read", {"a\r", "", "\n", "b\n"}, {entire("a"), entire("b")}},
        SplitCase{"empty_lines", {"\n\r\n\r\r"}, {entire(""), entire(""), entire(""), entire("")}},
        SplitCase{"lf_cr_is_two_terminators", {"a\n\rb\n"}, {entire("a"), entire(""), entire("b")}},
        SplitCase{"zero_bytes_dropped", {"a\0b\n\0\0c\0\n"s}, {entire("ab"), entire("c")}},
        SplitCase{"zero_byte_between_cr_and_lf", {"a\r\0\nb\n"s}, {entire("a"), entire("b")}},
        SplitCase{"only_zero_bytes", {"\0\0"s, "\0"s}, {}},
        // A read that stops inside a line is only where the pipe happened to
        // stop: nothing is raised for it.
        SplitCase{"line_in_two_reads", {"abc", "def\n"}, {entire("abcdef")}},
        SplitCase{"line_in_two_pieces_with_a_pause",
                  {"abc", kQuiet, "def\n"},
                  {beginning("abc"), entire("abcdef")}},
        SplitCase{"line_in_three_pieces_with_pauses",
                  {"ab", kQuiet, "cd", kQuiet, "ef\rg\n"},
                  {beginning("ab"), beginning("abcd"), entire("abcdef"), entire("g")}},
        SplitCase{"beginning_raised_once_per_length",
                  {"ab", kQuiet, kQuiet, "\0"s, kQuiet, "c\n"},
                  {beginning("ab"), entire("abc")}},
        SplitCase{"pause_after_a_line_end_raises_nothing",
                  {"a\n", kQuiet, "\r\n"},
                  {entire("a"), entire("")}},
        SplitCase{"pause_between_cr_and_lf", {"a\r", kQuiet, "\nb\n"}, {entire("a"), entire("b")}},
        SplitCase{"unfinished_text_at_the_end", {"one\ntail"}, {entire("one"), entire("tail")}},
        SplitCase{"unfinished_text_after_a_pause_at_the_end",
                  {"one\ntail", kQuiet},
                  {entire("one"), beginning("tail"), entire("tail")}},
        SplitCase{"no_output", {}, {}},
        SplitCase{"high_bytes_untouched", {"\xb9\xe6\xff\x80\n"}, {entire("\xb9\xe6\xff\x80")}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(LineSplitterTest, FeedCountsEndedLines) {
    LineSplitter splitter;
    const LineSplitter::Sink ignore = [](const std::string&, OutputType) {};
    EXPECT_EQ(splitter.feed("a\r", ignore), 1u);
    EXPECT_EQ(splitter.feed("\n", ignore), 0u);
    EXPECT_EQ(splitter.feed("partial", ignore), 0u);
    EXPECT_EQ(splitter.feed("\n\n\rx", ignore), 3u);
}

TEST(LineSplitterTest, ResetStartsAFreshRun) {
    Events events;
    const LineSplitter::Sink sink = [&](const std::string& line, OutputType type) {
        events.emplace_back(type == OutputType::EntireLine ? 'E' : 'B', line);
    };
    LineSplitter splitter;
    splitter.feed("a\rleft", sink);
    splitter.beginning(sink);
    splitter.reset();
    // Neither the kept text nor the pending CR carries over.
    splitter.beginning(sink);
    splitter.feed("\nb\n", sink);
    splitter.finish(sink);
    EXPECT_EQ(events, (Events{entire("a"), beginning("left"), entire(""), entire("b")}));

    events.clear();
    splitter.feed("x\r", sink);
    splitter.finish(sink);
    splitter.feed("\n", sink);
    EXPECT_EQ(events, (Events{entire("x"), entire("")}));
}

// Output without line ends, fed in reads of one size, the tool pausing after
// every read (the worst case for beginnings) or never.
struct LongCase {
    const char* name;
    std::size_t length;  // bytes before the final LF
    std::size_t readSize;
    bool pauses;
};

void PrintTo(const LongCase& c, std::ostream* out) {
    *out << c.name;
}

class LongLineTest : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongLineTest, ComesInPiecesOfTheLimitAndCostsLinearly) {
    const LongCase& c = GetParam();
    constexpr std::size_t kLimit = LineSplitter::kMaxLineLength;
    std::string text(c.length, 'y');
    for (std::size_t i = 0; i < text.size(); i += 997) {
        text[i] = static_cast<char>('a' + (i / 997) % 26);  // pieces must come in order
    }
    std::string whole;  // the entire lines, joined
    std::vector<std::size_t> pieces;
    std::size_t raisedBytes = 0;
    std::size_t beginnings = 0;
    const LineSplitter::Sink sink = [&](const std::string& line, OutputType type) {
        raisedBytes += line.size();
        if (type == OutputType::EntireLine) {
            whole += line;
            pieces.push_back(line.size());
        } else {
            ++beginnings;
        }
    };
    LineSplitter splitter;
    const std::string input = text + "\n";
    std::size_t raised = 0;
    for (std::size_t at = 0; at < input.size(); at += c.readSize) {
        raised += splitter.feed(std::string_view(input).substr(at, c.readSize), sink);
        if (c.pauses) {
            splitter.beginning(sink);
        }
    }
    splitter.finish(sink);

    EXPECT_EQ(whole, text);
    // Full pieces, then the rest up to the LF (a full piece itself when the
    // text is a whole number of pieces long).
    const std::size_t full = (c.length - 1) / kLimit;
    ASSERT_EQ(pieces.size(), full + 1);
    EXPECT_EQ(raised, pieces.size());
    for (std::size_t i = 0; i < full; ++i) {
        ASSERT_EQ(pieces[i], kLimit) << i;
    }
    EXPECT_EQ(pieces.back(), c.length - full * kLimit);
    // A piece of n reads raises beginnings of 1, 2, ... n reads, n (n + 1) / 2
    // reads in all, and then itself: the bytes raised stay within a fixed
    // multiple of the output, whatever its length.
    if (c.pauses) {
        const std::size_t n = kLimit / c.readSize;
        EXPECT_GT(beginnings, 0u);
        EXPECT_LE(raisedBytes, c.length * (n + 3) / 2 + kLimit);
    } else {
        EXPECT_EQ(beginnings, 0u);
        EXPECT_EQ(raisedBytes, c.length);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LongLineTest,
    ::testing::Values(LongCase{"one_below_the_limit", 65535, 4096, false},
                      LongCase{"exactly_the_limit", 65536, 4096, false},
                      LongCase{"one_above_the_limit", 65537, 1000, true},
                      LongCase{"ten_mib_in_pipe_reads", 10 << 20, 65536, false},
                      LongCase{"ten_mib_pausing_after_every_read", 10 << 20, 4096, true},
                      LongCase{"two_mib_in_single_bytes", 2 << 20, 1, false}),
    [](const ::testing::TestParamInfo<LongCase>& info) { return info.param.name; });

}  // namespace
}  // namespace c64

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

// Feeds each read in turn, then ends the output.
Events split(const std::vector<std::string>& reads, bool finish = true) {
    Events events;
    const LineSplitter::Sink sink = [&](const std::string& line, OutputType type) {
        events.emplace_back(type == OutputType::EntireLine ? 'E' : 'B', line);
    };
    LineSplitter splitter;
    for (const std::string& read : reads) {
        splitter.feed(read, sink);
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
        SplitCase{"line_in_two_reads", {"abc", "def\n"}, {beginning("abc"), entire("abcdef")}},
        SplitCase{"line_in_three_reads",
                  {"ab", "cd", "ef\rg\n"},
                  {beginning("ab"), beginning("abcd"), entire("abcdef"), entire("g")}},
        SplitCase{"read_of_zero_bytes_raises_no_beginning_again",
                  {"ab", "\0"s, "c\n"},
                  {beginning("ab"), entire("abc")}},
        SplitCase{"unfinished_text_at_the_end",
                  {"one\ntail"},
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
    splitter.reset();
    // Neither the kept text nor the pending CR carries over.
    splitter.feed("\nb\n", sink);
    splitter.finish(sink);
    EXPECT_EQ(events, (Events{entire("a"), beginning("left"), entire(""), entire("b")}));

    events.clear();
    splitter.feed("x\r", sink);
    splitter.finish(sink);
    splitter.feed("\n", sink);
    EXPECT_EQ(events, (Events{entire("x"), entire("")}));
}

}  // namespace
}  // namespace c64

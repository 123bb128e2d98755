// SPDX-License-Identifier: GPL-2.0-or-later
#include "command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace c64 {
namespace {

using Args = std::vector<std::string>;

// How the Microsoft C runtime splits a command-line text into argv, as
// documented: blanks (space, tab) separate arguments outside double quotes;
// a double quote opens or closes a quoted stretch and is removed; inside one,
// two double quotes in a row give one literal double quote; 2n backslashes
// before a double quote give n backslashes and the quote acts as above, 2n+1
// give n backslashes and a literal double quote; other backslashes are
// literal. The program name (argv[0]) ends at the first blank outside quotes
// and takes no backslash escapes.
Args windowsCrtSplit(const std::string& line) {
    Args args;
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto blank = [&](std::size_t k) { return line[k] == ' ' || line[k] == '\t'; };

    // The program name gets its own loop because backslashes are plain characters in it: a quote
    // here toggles even right after a backslash.
    std::string program;
    bool quoted = false;
    // Stops on the first blank outside quotes and leaves i there for the loop below to skip.
    for (; i < n && (quoted || !blank(i)); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else {
            program += line[i];
        }
    }
    // Pushed even when empty, so the result has at least one element. An empty line gives {""}
    // here, while Command::arguments() gives an empty list; the two can be compared only for lines
    // that begin with a program name.
    args.push_back(program);

    for (;;) {
        while (i < n && blank(i)) {
            ++i;
        }
        // Checked after the blanks are skipped, so trailing blanks add no empty argument. This is
        // the only way out of the outer loop.
        if (i == n) {
            return args;
        }
        std::string arg;
        // Each argument starts outside quotes. A stretch that is never closed runs to the end of
        // the line and takes the blanks with it.
        quoted = false;
        // Each pass takes a run of backslashes, possibly empty, and then at most one character or
        // one doubled quote. The backslashes are counted first because their meaning depends on
        // whether a quote follows.
        while (i < n && (quoted || !blank(i))) {
            std::size_t slashes = 0;
            while (i < n && line[i] == '\\') {
                ++slashes;
                ++i;
            }
            if (i < n && line[i] == '"') {
                // Integer division covers both cases: three backslashes before a quote leave one
                // and a literal quote, four leave two and a quote that acts as a delimiter.
                arg.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    arg += '"';
                } else if (quoted && i + 1 < n && line[i + 1] == '"') {
                    // Of two quotes inside a stretch one is kept and the stretch stays open. The
                    // extra step here skips the first and the shared step below skips the second,
                    // so "a""b" becomes a"b.
                    arg += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                // No quote follows, so the whole run is literal: a\\\b keeps its three
                // backslashes.
                arg.append(slashes, '\\');
                if (i < n && (quoted || !blank(i))) {
                    arg += line[i];
                    ++i;
                }
            }
        }
        // Reached only after a non-blank character was seen, so an empty arg here comes from a
        // pair of quotes and must be kept.
        args.push_back(arg);
    }
}

TEST(WindowsCrtSplitTest, FollowsTheDocumentedRules) {
    // The reference itself, against the examples Microsoft documents.
    EXPECT_EQ(windowsCrtSplit(R"(p "a b c" d e)"), (Args{"p", "a b c", "d", "e"}));
    // In the second argument the two backslashes before the closing quote halve to one, and the
    // quote still closes the stretch.
    EXPECT_EQ(windowsCrtSplit(R"(p "ab\"c" "\\" d)"), (Args{"p", R"(ab"c)", "\\", "d"}));
    EXPECT_EQ(windowsCrtSplit(R"(p a\\\b d"e f"g h)"), (Args{"p", R"(a\\\b)", "de fg", "h"}));
    EXPECT_EQ(windowsCrtSplit(R"(p a\\\"b c d)"), (Args{"p", R"(a\"b)", "c", "d"}));
    EXPECT_EQ(windowsCrtSplit(R"(p a\\\\"b c" d e)"), (Args{"p", R"(a\\b c)", "d", "e"}));
    EXPECT_EQ(windowsCrtSplit(R"(p "a""b" "")"), (Args{"p", R"(a"b)", ""}));
    // The quoted blank stays in the program name and its backslashes are untouched; the tab
    // separates like a space, and the trailing blank adds nothing.
    EXPECT_EQ(windowsCrtSplit("\"C:\\my dir\\p.exe\" x\ty "),
              (Args{"C:\\my dir\\p.exe", "x", "y"}));
}

// One command line as a program composes it.
struct ComposedLine {
    // Becomes part of the test's name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* name;
    Command command;
    // The exact expected line, including doubled and trailing blanks, which leave no trace in the
    // argument list.
    std::string text;
    Args arguments;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure message would show the struct as raw bytes.
void PrintTo(const ComposedLine& c, std::ostream* out) {
    *out << c.name;
}

class ComposedLineTest : public ::testing::TestWithParam<ComposedLine> {};

TEST_P(ComposedLineTest, TextIsExactAndArgumentsAreTheWindowsSplit) {
    const ComposedLine& c = GetParam();
    EXPECT_EQ(c.command.line(), c.text);
    EXPECT_FALSE(c.command.empty());
    EXPECT_EQ(c.command.arguments(), c.arguments);
    // Ties the shown text to the list that is started. This holds only while no piece contains a
    // double quote and no quoted piece ends in a backslash, so a new row has to respect both;
    // other texts belong in OutsideTextTest.
    EXPECT_EQ(c.command.arguments(), windowsCrtSplit(c.command.line()));
}

// The rows also cover how pieces meet. "-p" followed by "1 2" gives -p1 and 2, because unquoted
// text is split wherever it came from. In cartconv_no_row the blank pieces vanish, so -t is
// followed directly by -i. In the last row x, the quoted "y z" and w join into the single argument
// "xy zw", while the empty quotes standing alone give an empty argument.
INSTANTIATE_TEST_SUITE_P(
    ProgramLines, ComposedLineTest,
    ::testing::Values(
        ComposedLine{
            "tape64_conversion",
            Command()
                .text("tape64 -i:")
                .quoted(R"(C:\tapes\game.wav)")
                .text(" -v0:")
                .text("100")
                .text(" -y -or:")
                .quoted(R"(C:\tapes\game.tap)"),
            R"(tape64 -i:"C:\tapes\game.wav" -v0:100 -y -or:"C:\tapes\game.tap")",
            {"tape64", R"(-i:C:\tapes\game.wav)", "-v0:100", "-y", R"(-or:C:\tapes\game.tap)"}},
        ComposedLine{"tape64_analysis_defaults",
                     Command()
                         .text("tape64 -i:")
                         .quoted(R"(C:\tapes\game.tap)")
                         .text(" -y ")
                         .text("-s:1.0 "),
                     R"(tape64 -i:"C:\tapes\game.tap" -y -s:1.0 )",
                     {"tape64", R"(-i:C:\tapes\game.tap)", "-y", "-s:1.0"}},
        ComposedLine{"tape64_analysis_p00",
                     Command()
                         .text("tape64 -i:")
                         .quoted(R"(D:\in.wav)")
                         .text(" -y -r -s:1.2 -f:22050 -t:20 -n -e -op:")
                         .quoted(R"(D:\out\demo)"),
                     R"(tape64 -i:"D:\in.wav" -y -r -s:1.2 -f:22050 -t:20 -n -e -op:"D:\out\demo")",
                     {"tape64", R"(-i:D:\in.wav)", "-y", "-r", "-s:1.2", "-f:22050", "-t:20", "-n",
                      "-e", R"(-op:D:\out\demo)"}},
        ComposedLine{"tape64_analysis_t64",
                     Command()
                         .text("tape64 -i:")
                         .quoted(R"(D:\in.wav)")
                         .text(" -y ")
                         .text("-ot:")
                         .quoted(R"(D:\out\all.t64)"),
                     R"(tape64 -i:"D:\in.wav" -y -ot:"D:\out\all.t64")",
                     {"tape64", R"(-i:D:\in.wav)", "-y", R"(-ot:D:\out\all.t64)"}},
        ComposedLine{
            "tape64_drive_root_prefix",
            Command().text("tape64 -i:").quoted("a.wav").text(" -y -op:").quoted(R"(C:\\demo)"),
            R"(tape64 -i:"a.wav" -y -op:"C:\\demo")",
            {"tape64", "-i:a.wav", "-y", R"(-op:C:\\demo)"}},
        ComposedLine{"drunvik_conversion",
                     Command()
                         .text("tape64 -i:")
                         .quoted(R"(D:\tapes\game.tap)")
                         .text(" -or:")
                         .quoted(R"(D:\tapes\game.tap1)"),
                     R"(tape64 -i:"D:\tapes\game.tap" -or:"D:\tapes\game.tap1")",
                     {"tape64", R"(-i:D:\tapes\game.tap)", R"(-or:D:\tapes\game.tap1)"}},
        ComposedLine{"cartconv_load_address",
                     Command()
                         .text("cartconv -t ")
                         .text("prg")
                         .text(" ")
                         .text("-l 0801")
                         .text(" -i ")
                         .quoted(R"(C:\carts\in.bin)")
                         .text(" -o ")
                         .quoted(R"(C:\carts\out.PRG)"),
                     R"(cartconv -t prg -l 0801 -i "C:\carts\in.bin" -o "C:\carts\out.PRG")",
                     {"cartconv", "-t", "prg", "-l", "0801", "-i", R"(C:\carts\in.bin)", "-o",
                      R"(C:\carts\out.PRG)"}},
        ComposedLine{"cartconv_no_option",
                     Command()
                         .text("cartconv -t bin ")
                         .text(" -i ")
                         .quoted("in.crt")
                         .text(" -o ")
                         .quoted("game.BIN"),
                     R"(cartconv -t bin  -i "in.crt" -o "game.BIN")",
                     {"cartconv", "-t", "bin", "-i", "in.crt", "-o", "game.BIN"}},
        ComposedLine{
            "cartconv_name_with_blanks",
            Command()
                .text("cartconv -t normal ")
                .text("-n ")
                .quoted("MY CART 2")
                .text(" -i ")
                .quoted("in.bin")
                .text(" -o ")
                .quoted("game.crt.CRT"),
            R"(cartconv -t normal -n "MY CART 2" -i "in.bin" -o "game.crt.CRT")",
            {"cartconv", "-t", "normal", "-n", "MY CART 2", "-i", "in.bin", "-o", "game.crt.CRT"}},
        ComposedLine{"cartconv_no_row",
                     Command()
                         .text("cartconv -t ")
                         .text(" ")
                         .text(" -i ")
                         .quoted("in.bin")
                         .text(" -o ")
                         .quoted("out.PRG"),
                     R"(cartconv -t   -i "in.bin" -o "out.PRG")",
                     {"cartconv", "-t", "-i", "in.bin", "-o", "out.PRG"}},
        ComposedLine{
            "pucrunch_defaults",
            Command()
                .text("pucrunch.exe ")
                .text("-c64")
                .text(" -fshort")
                .text(" -m5")
                .text(" ")
                .quoted(R"(C:\prg\in.prg)")
                .text(" ")
                .quoted(R"(C:\prg\out.prg)"),
            R"(pucrunch.exe -c64 -fshort -m5 "C:\prg\in.prg" "C:\prg\out.prg")",
            {"pucrunch.exe", "-c64", "-fshort", "-m5", R"(C:\prg\in.prg)", R"(C:\prg\out.prg)"}},
        ComposedLine{
            "pucrunch_every_option",
            Command()
                .text("pucrunch.exe -c128 -l0x801 -x0x80d +f -ffast -fdelta -m7 -p")
                .text("1 2")
                .text(" ")
                .quoted("in.prg")
                .text(" ")
                .quoted("out.prg"),
            R"(pucrunch.exe -c128 -l0x801 -x0x80d +f -ffast -fdelta -m7 -p1 2 "in.prg" "out.prg")",
            {"pucrunch.exe", "-c128", "-l0x801", "-x0x80d", "+f", "-ffast", "-fdelta", "-m7", "-p1",
             "2", "in.prg", "out.prg"}},
        ComposedLine{"blanks_tabs_and_empty_quotes",
                     Command().text("tool\t-a  ").quoted("").text(" x").quoted("y z").text("w\t"),
                     "tool\t-a  \"\" x\"y z\"w\t",
                     {"tool", "-a", "", "xy zw"}}),
    [](const ::testing::TestParamInfo<ComposedLine>& info) { return info.param.name; });

// Quoted pieces from outside (file names, typed texts) stay exactly one
// argument whatever they hold; the shown text is not escaped.
struct OutsideText {
    const char* name;
    // Filled from a literal without a length, so a zero byte in a row would cut the text short.
    std::string text;
};

void PrintTo(const OutsideText& c, std::ostream* out) {
    *out << c.name;
}

// A fixture of its own is needed because the parameter type differs from that of ComposedLineTest.
class OutsideTextTest : public ::testing::TestWithParam<OutsideText> {};

// Uses each text once glued to an option and once alone. The reference splitter cannot serve here:
// with a lone quote as the text, it would run -i: and -o together into one argument.
TEST_P(OutsideTextTest, QuotedPieceIsOneArgument) {
    const std::string& s = GetParam().text;
    // The chain returns a reference to the temporary Command, so c must be a copy; a reference
    // would dangle after this statement.
    const Command c = Command().text("tool -i:").quoted(s).text(" -o ").quoted(s).text(" -y");
    EXPECT_EQ(c.line(), "tool -i:\"" + s + "\" -o \"" + s + "\" -y");
    // Five arguments whatever the text holds; for the empty text they include a bare "-i:" and an
    // empty string.
    EXPECT_EQ(c.arguments(), (Args{"tool", "-i:" + s, "-o", s, "-y"}));
}

// A hex escape takes in every hex digit that follows it, so a letter from a to f right after one
// would change the byte. The w after \x82 and the dot after \xf1 end theirs.
INSTANTIATE_TEST_SUITE_P(
    Names, OutsideTextTest,
    ::testing::Values(OutsideText{"blanks", "my games/a  b.tap"}, OutsideText{"tab", "a\tb"},
                      OutsideText{"double_quotes", R"(a" -x "b)"}, OutsideText{"lone_quote", "\""},
                      OutsideText{"leading_dash", "-rf"},
                      OutsideText{"backslash_before_end", R"(D:\out\)"},
                      OutsideText{"shell_characters", "$(rm -rf ~); `x` | > *"},
                      OutsideText{"non_ascii", "gra \xc5\xbc\xc3\xb3\xc5\x82w.tap"},
                      OutsideText{"high_bytes_cp1250", "\xb9\xe6\xea\xb3\xf1.prg"},
                      OutsideText{"empty", ""}),
    [](const ::testing::TestParamInfo<OutsideText>& info) { return info.param.name; });

TEST(CommandTest, BackslashBeforeClosingQuoteStaysInTheArgument) {
    // The Windows runtime would read \" as a literal quote and run the
    // argument on; the folder with its trailing separator is what is meant.
    const Command c =
        Command().text("tape64 -i:").quoted("a.wav").text(" -y -op:").quoted(R"(D:\out\)");
    EXPECT_EQ(c.line(), R"(tape64 -i:"a.wav" -y -op:"D:\out\")");
    // arguments() works on the stored pieces and never reads the quotes in the line, so the final
    // backslash has nothing to escape.
    EXPECT_EQ(c.arguments(), (Args{"tape64", "-i:a.wav", "-y", R"(-op:D:\out\)"}));
    // One backslash before the quote halves to none and makes the quote literal, so the stretch
    // stays open to the end of the line and the argument ends in a quote instead of the backslash.
    EXPECT_EQ(windowsCrtSplit(c.line()), (Args{"tape64", "-i:a.wav", "-y", R"(-op:D:\out")"}));
}

TEST(CommandTest, EmptyAndBlankCommands) {
    const Command none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.line(), "");
    EXPECT_TRUE(none.arguments().empty());

    // empty() looks only at the shown line, so a command of blanks is not empty although it has no
    // program name. ConsoleRunner::start() tests empty() alone, so such a command does begin a
    // run, which then ends as a failed start.
    const Command blanks = Command().text("  \t ");
    EXPECT_FALSE(blanks.empty());
    EXPECT_TRUE(blanks.arguments().empty());

    // An empty text() stores a piece but adds nothing to the line, so the command still counts as
    // empty. quoted("") would not, because it adds two quote characters.
    const Command emptyText = Command().text("");
    EXPECT_TRUE(emptyText.empty());
}

}  // namespace
}  // namespace c64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "tape_map_command.h"

#include "tape_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace c64::velmora {
namespace {

using Arguments = std::vector<std::string>;

// An analysis command as the analysis page composes it.
Command analysis(const std::string& input, const std::string& flags, const std::string& output) {
    Command c;
    // The prefix already holds the program and -i:, so the quoted input follows it directly.
    // `flags` must end in a blank, or -ot: would run into the last flag.
    c.text(kCommandPrefix).quoted(input).text(" -y " + flags);
    if (!output.empty()) {
        c.text("-ot:").quoted(output);
    }
    return c;
}

TEST(TapeMapCommand, KeepsHowTheInputReadsAndDropsWhatWasSaved) {
    struct Case {
        Command analysis;
        Arguments expected;
    };
    const std::string map = "/tmp/map folder/tape-map.svg";
    // The second input contains " -ot:x.wav", which must stay part of its path while the real -ot:
    // is dropped together with -n and -e. The third command covers -op:.
    const Case cases[] = {
        {analysis("/home/u/my tape.wav", "-s:1.0 ", ""),
         {"tape64", "-i:/home/u/my tape.wav", "-s:1.0", "-y", "-map:" + map}},
        {analysis("C:\\Taśmy\\gra -ot:x.wav", "-r -s:1.05 -f:22050 -t:20 -n -e ", "out.t64"),
         {"tape64", "-i:C:\\Taśmy\\gra -ot:x.wav", "-r", "-s:1.05", "-f:22050", "-t:20", "-y",
          "-map:" + map}},
        {Command().text(kCommandPrefix).quoted("a.tap").text(" -y -s:1.0 -op:").quoted("/out/pre"),
         {"tape64", "-i:a.tap", "-s:1.0", "-y", "-map:" + map}},
    };
    for (const Case& c : cases) {
        // Names the command in a failure, as the loop itself would not tell which case it was.
        SCOPED_TRACE(c.analysis.line());
        const std::optional<Command> command = tapeMapCommand(c.analysis, map);
        ASSERT_TRUE(command);
        EXPECT_EQ(c.expected, command->arguments());
    }
}

TEST(TapeMapCommand, NothingWithoutAnInput) {
    EXPECT_FALSE(tapeMapCommand(Command(), "m.svg"));
    // The first command is empty, while this one has a program and a speed but no -i:, so it
    // passes through the whole loop before it is refused.
    EXPECT_FALSE(tapeMapCommand(Command().text("tape64 -y -s:1.0"), "m.svg"));
}

}  // namespace
}  // namespace c64::velmora

// SPDX-License-Identifier: GPL-2.0-or-later
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

using Lines = std::vector<std::string>;

TEST(Options, ParsesEveryOptionTheFrontEndsGive) {
    const Lines velmora = {"-i:D:\\in.wav", "-y", "-r", "-s:1.2",           "-f:22050",
                           "-t:20",         "-n", "-e", "-op:D:\\out\\demo"};
    const ParsedArguments p = parseArguments(velmora);
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ("D:\\in.wav", p.options->input);
    EXPECT_TRUE(p.options->overwrite);
    EXPECT_TRUE(p.options->invert);
    EXPECT_DOUBLE_EQ(1.2, p.options->speed);
    EXPECT_EQ(22050u, p.options->sampleRate);
    EXPECT_EQ(20, p.options->hysteresis);
    EXPECT_TRUE(p.options->numbered);
    EXPECT_TRUE(p.options->saveDamaged);
    EXPECT_EQ("D:\\out\\demo", p.options->p00Output);
    EXPECT_FALSE(p.options->tapOutput);

    // A value may hold anything, colons and dashes included; order is free.
    const ParsedArguments q = parseArguments(Lines{"-or:C:\\a -b:c", "-v0:1000", "-i:-x"});
    ASSERT_TRUE(q.options) << q.error;
    EXPECT_EQ("-x", q.options->input);
    EXPECT_EQ("C:\\a -b:c", q.options->tapOutput);
    EXPECT_EQ(1000, q.options->zeroMilliseconds);
    EXPECT_FALSE(q.options->overwrite);

    // Analysis options without an output (a cancelled folder picker) are fine.
    EXPECT_TRUE(parseArguments(Lines{"-i:a", "-n", "-e"}).options);
}

}  // namespace
}  // namespace c64::tape64

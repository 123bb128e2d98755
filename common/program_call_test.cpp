// SPDX-License-Identifier: GPL-2.0-or-later
#include "program_call.h"

#include "fake_tool_dir.h"
#include "tool_dir.h"

#include <gtest/gtest.h>

namespace c64 {
namespace {

// Pieces added without a blank between them become one argument: "-i:" joins the quoted path after
// it, whose own blank does not split it and whose quotes are gone.
TEST(ProgramCall, ResolvesTheToolAndKeepsQuotedPiecesWhole) {
    testing::FakeToolDir tools;
    tools.install(QStringLiteral("tape64.exe"));
    const Command command = Command()
                                .text("tape64 -i:")
                                .quoted("D:\\tapes\\my game.tap")
                                .text(" -or:")
                                .quoted("D:\\tapes\\my game.tap1");
    const ProgramCall call = programCall(tools.path(), command);
    ASSERT_TRUE(call.found());
    EXPECT_EQ(call.program, tools.path() + platformToolFileName(QStringLiteral("tape64")));
    EXPECT_EQ(call.arguments, (QStringList{QStringLiteral("-i:D:\\tapes\\my game.tap"),
                                           QStringLiteral("-or:D:\\tapes\\my game.tap1")}));
}

TEST(ProgramCall, NothingToStartGivesNoProgramAndNoArguments) {
    testing::FakeToolDir tools;  // holds no tool
    const QByteArray path = qgetenv("PATH");
    // The lookup falls back to the PATH after the tool folder, so a tape64 installed on the
    // machine would make the first command succeed.
    qputenv("PATH", "");
    // The first command names a tool that is not found, and its argument must be dropped too; the
    // other two name nothing.
    for (const Command& command :
         {Command().text("tape64 -i:").quoted("a.tap"), Command().text("  "), Command()}) {
        SCOPED_TRACE(command.line());
        const ProgramCall call = programCall(tools.path(), command);
        EXPECT_FALSE(call.found());
        EXPECT_TRUE(call.arguments.isEmpty());
    }
    qputenv("PATH", path);
}

}  // namespace
}  // namespace c64

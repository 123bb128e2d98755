// SPDX-License-Identifier: GPL-2.0-or-later
#include "cruncher_command.h"

#include "console_runner.h"
#include "cruncher_command_cases.h"
#include "fake_tool_dir.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <string>

namespace c64::quarnel {
namespace {

class CruncherCommand : public ::testing::TestWithParam<CommandCase> {
  protected:
    Command compose() const { return composeCase(GetParam()); }
};

// The tool named "pucrunch.exe" is found in the tool folder under its
// platform name and receives exactly the composed arguments.
TEST_P(CruncherCommand, ToolReceivesTheArguments) {
    testing::FakeToolDir dir;
    dir.install(QStringLiteral("pucrunch.exe"));
    ConsoleRunner runner;
    runner.setToolDirectory(dir.path());
    bool done = false;
    QObject::connect(&runner, &ConsoleRunner::terminated, [&done] { done = true; });
    runToolAndWait(runner, compose(), done);
    ASSERT_TRUE(dir.hasRun(QStringLiteral("pucrunch.exe")));
    EXPECT_EQ(dir.lastArguments(QStringLiteral("pucrunch.exe")), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(quarnel_command, CruncherCommand, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace c64::quarnel

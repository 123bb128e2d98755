// SPDX-License-Identifier: GPL-2.0-or-later
#include "cartconv_command.h"

#include "cartconv_command_cases.h"
#include "console_runner.h"
#include "fake_tool_dir.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace c64::ostrelle {
namespace {

class CartconvToolTest : public ::testing::TestWithParam<CommandCase> {};

// The same commands started through the runner: the recording stand-in for
// cartconv sees exactly the argument list.
TEST_P(CartconvToolTest, ToolReceivesArguments) {
    const CommandCase& c = GetParam();
    testing::FakeToolDir dir;
    dir.install(QStringLiteral("cartconv.exe"), QStringLiteral("out converted\\n\n"));
    ConsoleRunner runner;
    runner.setToolDirectory(dir.path());
    bool done = false;
    std::vector<QByteArray> lines;
    // Both connections are made before the run starts, so that neither a line nor the end can be
    // missed.
    QObject::connect(&runner, &ConsoleRunner::newLine,
                     [&](const QByteArray& line, OutputType) { lines.push_back(line); });
    QObject::connect(&runner, &ConsoleRunner::terminated, [&] { done = true; });
    runToolAndWait(runner, composeCommand(c.request), done);
    EXPECT_EQ(c.arguments, dir.lastArguments(QStringLiteral("cartconv.exe")));
    // The line arrives without its line end, and nothing else is reported as output.
    EXPECT_EQ(std::vector<QByteArray>{"converted"}, lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, CartconvToolTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace c64::ostrelle

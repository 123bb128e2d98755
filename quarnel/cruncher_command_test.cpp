// SPDX-License-Identifier: GPL-2.0-or-later
#include "cruncher_command.h"

#include "cruncher_command_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace c64::quarnel {
namespace {

// Checks, case by case over kCases, that composing a command gives both the expected line text and
// the expected argument list. The two are separate expectations, so one case can report a failure
// in either form or in both.
class CruncherCommand : public ::testing::TestWithParam<CommandCase> {
  protected:
    Command compose() const { return composeCase(GetParam()); }
};

TEST_P(CruncherCommand, LineAndArguments) {
    const Command command = compose();
    EXPECT_EQ(command.line(), GetParam().line);
    // The cases leave the tool name out, so it goes in front before the whole vectors are
    // compared.
    std::vector<std::string> expected{"pucrunch.exe"};
    expected.insert(expected.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    EXPECT_EQ(command.arguments(), expected);
}

INSTANTIATE_TEST_SUITE_P(quarnel_command, CruncherCommand, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace c64::quarnel

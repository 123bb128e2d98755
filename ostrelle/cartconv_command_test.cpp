// SPDX-License-Identifier: GPL-2.0-or-later
#include "cartconv_command.h"

#include "cartconv_command_cases.h"
#include "output_types.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace c64::ostrelle {
namespace {

// Checks composed commands against the shared cases, and the output type table against the rules
// its users rely on. Only the command object is examined; no tool is started.
class CartconvCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CartconvCommandTest, ComposesLineAndArguments) {
    const CommandCase& c = GetParam();
    const Command command = composeCommand(c.request);
    EXPECT_EQ(c.line, command.line());
    // The command's own list begins with the program name, which the cases leave out.
    std::vector<std::string> expected{"cartconv"};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(expected, command.arguments());
}

INSTANTIATE_TEST_SUITE_P(Cases, CartconvCommandTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutputTypesTest, RowsFollowTheirKind) {
    const auto rows = outputTypes();
    std::set<std::string_view> codes;
    std::set<std::string_view> labels;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const OutputTypeRow& row = rows[i];
        SCOPED_TRACE(row.label);
        codes.insert(row.code);
        labels.insert(row.label);
        if (i == 0) {
            EXPECT_EQ(".BIN", row.extension);
            EXPECT_EQ(3, row.saveFilterIndex);
            EXPECT_EQ(TypeOption::None, row.option);
        } else if (i == 1) {
            EXPECT_EQ(".PRG", row.extension);
            EXPECT_EQ(1, row.saveFilterIndex);
            EXPECT_EQ(TypeOption::LoadAddress, row.option);
        } else {
            EXPECT_EQ(".CRT", row.extension);
            EXPECT_EQ(2, row.saveFilterIndex);
            EXPECT_EQ(TypeOption::CartridgeName, row.option);
            EXPECT_NE(std::string_view::npos, row.label.find(" .crt file"));
        }
        // A code goes into the command as plain text, where a blank would split it. Capitals would
        // also keep it from being found in a tool's listing, whose reader accepts lower-case
        // letters and digits only.
        EXPECT_EQ(row.code.find_first_of(" \t\"ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                  std::string_view::npos);
        // Compares addresses: the lookup must return the table's own row, not an equal one.
        EXPECT_EQ(&row, outputTypeRow(static_cast<int>(i)));
    }
    // A set drops duplicates, so equal sizes prove that no code or label occurs twice.
    EXPECT_EQ(rows.size(), codes.size());
    EXPECT_EQ(rows.size(), labels.size());
}

TEST(OutputTypesTest, IndexOutsideTableSelectsNoRow) {
    // The smallest int is written as a difference because 2147483648 does not fit an int literal.
    for (int index : {-1, -2147483647 - 1, 28, 2147483647}) {
        EXPECT_EQ(nullptr, outputTypeRow(index)) << index;
    }
}

}  // namespace
}  // namespace c64::ostrelle

// SPDX-License-Identifier: GPL-2.0-or-later
#include "cartconv_type_query.h"

#include "fake_tool_dir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace c64::ostrelle {
namespace {

using testing::FakeToolDir;
using testing::PathGuard;

struct QueryCase {
    const char* name;
    const char* script;  // nullptr: no tool installed
    bool knowsAr5;       // the answer names "ar5"
    // Empty when the last question was asked without arguments; not compared when no tool is
    // installed.
    const char* lastQuestion;
    // A tool that answers gets the program's limit; one that does not, a short one.
    std::chrono::milliseconds limit = TypeCodeQuery::kAnswerLimit;
};

void PrintTo(const QueryCase& c, std::ostream* out) {
    *out << c.name;
}

class TypeCodeQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(TypeCodeQueryTest, AnswersOnceAfterStartReturned) {
    const QueryCase& c = GetParam();
    FakeToolDir dir;
    std::optional<PathGuard> noPath;
    if (c.script != nullptr) {
        dir.install(QStringLiteral("cartconv.exe"), QString::fromLatin1(c.script));
    } else {
        noPath.emplace("/nonexistent");  // nor a cartconv installed on this machine
    }
    TypeCodeQuery query;
    query.setAnswerLimit(c.limit);
    QSignalSpy answered(&query, &TypeCodeQuery::answered);
    query.start(dir.path());
    EXPECT_TRUE(query.isRunning());
    EXPECT_EQ(answered.count(), 0);
    ASSERT_TRUE(answered.wait(10000));
    EXPECT_FALSE(query.isRunning());
    EXPECT_EQ(query.codes().knows("ar5"), c.knowsAr5);
    EXPECT_EQ(query.codes().namesAnyRow(), c.knowsAr5);
    if (c.script != nullptr) {
        const std::vector<std::string> args = dir.lastArguments(QStringLiteral("cartconv.exe"));
        EXPECT_EQ(args.empty() ? std::string() : args.front(), c.lastQuestion);
    }
    // Nothing more follows.
    EXPECT_FALSE(answered.wait(200));
    EXPECT_EQ(answered.count(), 1);
}

// Output printed before a crash or a failing exit code still counts; only a time-out or a tool
// that did not start discards it. "unknown option" does read as a code named "unknown", but that
// is no row of the table, so the query asks again.
INSTANTIATE_TEST_SUITE_P(
    Tools, TypeCodeQueryTest,
    ::testing::Values(
        QueryCase{"list", "out ar5       1 Action Replay V5 .crt file\\n", true, "--types"},
        QueryCase{"list_then_exit_1", "out ar5       1 Action Replay V5 .crt file\\n\nexit 1", true,
                  "--types"},
        QueryCase{"nothing_known_asks_again", "out unknown option\\n", false, ""},
        // Stopped at the limit, both times: no codes, and no answer is waited for.
        QueryCase{"hangs", "hang", false, "", std::chrono::milliseconds(300)},
        QueryCase{"answers_too_late", "sleep 5000\nout ar5       1 Action Replay V5 .crt file\\n",
                  false, "", std::chrono::milliseconds(300)},
        QueryCase{"crashes", "out ar5       1 Action Replay V5 .crt file\\n\nsegfault", true,
                  "--types"},
        QueryCase{"missing", nullptr, false, ""}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return info.param.name; });

}  // namespace
}  // namespace c64::ostrelle

#include "cruncher_command.h"
#include "console_runner.h"
#include "fake_tool_dir.h"
#include "tool_run.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace c64::quarnel {
namespace {

const std::string kIn = "/home/user/my games/game.prg";
const std::string kOut = "/home/user/out.prg";

struct CommandCase {
    const char* name;
    std::function<void(CruncherOptions&)> set;
    std::string line;
    std::vector<std::string> arguments;  // program name excluded
    std::string in = kIn;
    std::string out = kOut;
};

std::ostream& operator<<(std::ostream& os, const CommandCase& c) {
    return os << c.name;
}

// The quoted paths as the line shows them, and the two path arguments.
std::string paths(const std::string& in = kIn, const std::string& out = kOut) {
    return " \"" + in + "\" \"" + out + "\"";
}
std::vector<std::string> args(std::vector<std::string> switches) {
    switches.push_back(kIn);
    switches.push_back(kOut);
    return switches;
}

const std::vector<CommandCase> kCases = {
    {"Defaults", [](CruncherOptions&) {}, "pucrunch.exe -c64 -fshort -m5" + paths(),
     args({"-c64", "-fshort", "-m5"})},
    {"MediumAddsNoDecompressor", [](CruncherOptions& o) { o.RadioGroup2 = Decompressor::Medium; },
     "pucrunch.exe -c64 -m5" + paths(), args({"-c64", "-m5"})},
    {"Basic", [](CruncherOptions& o) { o.RadioGroup2 = Decompressor::Basic; },
     "pucrunch.exe -c64 -fbasic -m5" + paths(), args({"-c64", "-fbasic", "-m5"})},
    {"Fast", [](CruncherOptions& o) { o.RadioGroup2 = Decompressor::Fast; },
     "pucrunch.exe -c64 -ffast -m5" + paths(), args({"-c64", "-ffast", "-m5"})},
    {"Vic20WithAvoidVideoMatrix",
     [](CruncherOptions& o) {
         o.RadioGroup1 = Machine::VIC20;
         o.CheckBox2 = true;
     },
     "pucrunch.exe -c20 -a -fshort -m5" + paths(), args({"-c20", "-a", "-fshort", "-m5"})},
    {"Vic20WithoutAvoidVideoMatrix", [](CruncherOptions& o) { o.RadioGroup1 = Machine::VIC20; },
     "pucrunch.exe -c20 -fshort -m5" + paths(), args({"-c20", "-fshort", "-m5"})},
    {"AvoidVideoMatrixIgnoredForC64", [](CruncherOptions& o) { o.CheckBox2 = true; },
     "pucrunch.exe -c64 -fshort -m5" + paths(), args({"-c64", "-fshort", "-m5"})},
    {"AvoidVideoMatrixIgnoredForC128",
     [](CruncherOptions& o) {
         o.RadioGroup1 = Machine::C128;
         o.CheckBox2 = true;
     },
     "pucrunch.exe -c128 -fshort -m5" + paths(), args({"-c128", "-fshort", "-m5"})},
    {"AvoidVideoMatrixIgnoredForC16",
     [](CruncherOptions& o) {
         o.RadioGroup1 = Machine::C16Plus4;
         o.CheckBox2 = true;
     },
     "pucrunch.exe -c16 -fshort -m5" + paths(), args({"-c16", "-fshort", "-m5"})},
    {"AvoidVideoMatrixIgnoredForStandAlone",
     [](CruncherOptions& o) {
         o.RadioGroup1 = Machine::StandAlone;
         o.CheckBox2 = true;
     },
     "pucrunch.exe -c0 -fshort -m5" + paths(), args({"-c0", "-fshort", "-m5"})},
    {"FastModeOffForC128",
     [](CruncherOptions& o) {
         o.RadioGroup1 = Machine::C128;
         o.CheckBox5 = true;
     },
     "pucrunch.exe -c128 +f -fshort -m5" + paths(), args({"-c128", "+f", "-fshort", "-m5"})},
    {"FastModeOffForC16",
     [](CruncherOptions& o) {
         o.RadioGroup1 = Machine::C16Plus4;
         o.CheckBox5 = true;
     },
     "pucrunch.exe -c16 +f -fshort -m5" + paths(), args({"-c16", "+f", "-fshort", "-m5"})},
    {"FastModeOffIgnoredForC64", [](CruncherOptions& o) { o.CheckBox5 = true; },
     "pucrunch.exe -c64 -fshort -m5" + paths(), args({"-c64", "-fshort", "-m5"})},
    {"FastModeOffIgnoredForVic20",
     [](CruncherOptions& o) {
         o.RadioGroup1 = Machine::VIC20;
         o.CheckBox5 = true;
     },
     "pucrunch.exe -c20 -fshort -m5" + paths(), args({"-c20", "-fshort", "-m5"})},
    {"FastModeOffIgnoredForStandAlone",
     [](CruncherOptions& o) {
         o.RadioGroup1 = Machine::StandAlone;
         o.CheckBox5 = true;
     },
     "pucrunch.exe -c0 -fshort -m5" + paths(), args({"-c0", "-fshort", "-m5"})},
    {"DefaultLoadText", [](CruncherOptions& o) { o.CheckBox3 = false; },
     "pucrunch.exe -c64 -l0x258 -fshort -m5" + paths(),
     args({"-c64", "-l0x258", "-fshort", "-m5"})},
    {"EditTextsIgnoredWhileTheirBoxSaysDefault",
     [](CruncherOptions& o) {
         o.Edit1 = "0x801";
         o.Edit2 = "0x80d";
         o.Edit3 = "2";
     },
     "pucrunch.exe -c64 -fshort -m5" + paths(), args({"-c64", "-fshort", "-m5"})},
    {"EmptyEdits",
     [](CruncherOptions& o) {
         o.CheckBox3 = false;
         o.Edit1.clear();
         o.CheckBox4 = false;
         o.CheckBox7 = true;
     },
     "pucrunch.exe -c64 -fshort -m5" + paths(), args({"-c64", "-fshort", "-m5"})},
    {"ExecutionAddress",
     [](CruncherOptions& o) {
         o.CheckBox4 = false;
         o.Edit2 = "$080d";
     },
     "pucrunch.exe -c64 -x$080d -fshort -m5" + paths(),
     args({"-c64", "-x$080d", "-fshort", "-m5"})},
    {"DeltaAndLongerMatches",
     [](CruncherOptions& o) {
         o.CheckBox6 = true;
         o.RadioGroup3 = MaxLength::M6;
     },
     "pucrunch.exe -c64 -fshort -fdelta -m6" + paths(),
     args({"-c64", "-fshort", "-fdelta", "-m6"})},
    {"POption",
     [](CruncherOptions& o) {
         o.CheckBox7 = true;
         o.Edit3 = "3";
     },
     "pucrunch.exe -c64 -fshort -m5 -p3" + paths(), args({"-c64", "-fshort", "-m5", "-p3"})},
    // Edit texts go in as typed: blanks inside (or before) split arguments.
    {"EditTextWithBlanksSplitsArguments",
     [](CruncherOptions& o) {
         o.CheckBox3 = false;
         o.Edit1 = " 0x801 -fdelta";
     },
     "pucrunch.exe -c64 -l 0x801 -fdelta -fshort -m5" + paths(),
     args({"-c64", "-l", "0x801", "-fdelta", "-fshort", "-m5"})},
    {"FullC128",
     [](CruncherOptions& o) {
         o.RadioGroup1 = Machine::C128;
         o.CheckBox2 = true;
         o.CheckBox3 = false;
         o.Edit1 = "0x1c01";
         o.CheckBox4 = false;
         o.Edit2 = "0x1c0d";
         o.CheckBox5 = true;
         o.RadioGroup2 = Decompressor::Fast;
         o.CheckBox6 = true;
         o.RadioGroup3 = MaxLength::M7;
         o.CheckBox7 = true;
         o.Edit3 = "2";
     },
     "pucrunch.exe -c128 -l0x1c01 -x0x1c0d +f -ffast -fdelta -m7 -p2" + paths(),
     args({"-c128", "-l0x1c01", "-x0x1c0d", "+f", "-ffast", "-fdelta", "-m7", "-p2"})},
    // A path is one argument whatever it holds; the line shows it unescaped.
    {"PathsWithBlanksAndQuotesStayOneArgumentEach",
     [](CruncherOptions&) {},
     "pucrunch.exe -c64 -fshort -m5" + paths("/tmp/a \"b\" c.prg", "/tmp/o; x.prg"),
     {"-c64", "-fshort", "-m5", "/tmp/a \"b\" c.prg", "/tmp/o; x.prg"},
     "/tmp/a \"b\" c.prg",
     "/tmp/o; x.prg"},
};

class CruncherCommand : public ::testing::TestWithParam<CommandCase> {
  protected:
    Command compose() const {
        CruncherOptions options;
        GetParam().set(options);
        return composeCommand(options, GetParam().in, GetParam().out);
    }
};

TEST_P(CruncherCommand, LineAndArguments) {
    const Command command = compose();
    EXPECT_EQ(command.line(), GetParam().line);
    std::vector<std::string> expected{"pucrunch.exe"};
    expected.insert(expected.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    EXPECT_EQ(command.arguments(), expected);
}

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

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

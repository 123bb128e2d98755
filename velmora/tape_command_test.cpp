// SPDX-License-Identifier: GPL-2.0-or-later
#include "tape_command.h"

#include "path_8bit.h"
#include "test_files.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace c64::velmora {
namespace {

namespace fs = std::filesystem;

// Answers the composition's dialogs from queues and records every dialog in
// the order shown. An empty queue answers "cancelled" or "closed".
class ScriptedComposerDialogs : public ComposerDialogs {
  public:
    // One queue serves three dialogs, so a conversion case lists its input first and its TAP file
    // second. An entry holding nothing means the user cancelled, the same as an empty queue.
    std::deque<std::optional<std::string>> files;    // input, TAP and T64 dialogs, in order
    std::deque<std::optional<std::string>> folders;  // the P00 folder picker
    std::deque<Confirmation> confirmations;
    // The speed reports add the refused text after a colon, so comparing this list checks the
    // order of the dialogs and what they were told at once.
    std::vector<std::string> shown;

    std::optional<std::string> chooseInputFile() override { return nextFile("input"); }
    Confirmation askAboutVersion1() override {
        shown.push_back("version1");
        // Closed is not the same as No: in the VersionByteTest cases Closed goes on to the TAP
        // dialog, while No abandons the conversion.
        if (confirmations.empty()) {
            return Confirmation::Closed;
        }
        const Confirmation answer = confirmations.front();
        confirmations.pop_front();
        return answer;
    }
    std::optional<std::string> chooseTapOutputFile() override { return nextFile("tap"); }
    std::optional<std::string> chooseT64OutputFile() override { return nextFile("t64"); }
    std::optional<std::string> chooseP00Folder() override {
        shown.push_back("p00");
        return pop(folders);
    }
    void reportMissingInput() override { shown.push_back("missing"); }
    void reportInvalidSpeed(const std::string& text) override { shown.push_back("speed:" + text); }
    void reportSpeedOutOfRange(const std::string& text) override {
        shown.push_back("range:" + text);
    }

  private:
    std::optional<std::string> nextFile(const char* name) {
        // Recorded before the answer is taken, so a cancelled dialog still appears in `shown`.
        shown.push_back(name);
        return pop(files);
    }
    static std::optional<std::string> pop(std::deque<std::optional<std::string>>& queue) {
        if (queue.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

// A folder of test files, removed at the end.
class TempFolder {
  public:
    std::string write(const std::string& name, const std::string& bytes) const {
        const fs::path file = dir_ / name;
        // The name may hold folders, as in "x.tap/game", and the file cannot be written before
        // they exist.
        fs::create_directories(file.parent_path());
        c64::testing::writeFile(file, c64::testing::Bytes(bytes.begin(), bytes.end()));
        // The options and the dialogs carry paths as 8-bit strings, so the path is handed back in
        // that form and tests can compare it byte for byte.
        return pathTo8Bit(file);
    }
    std::string path() const { return pathTo8Bit(dir_.path()); }

  private:
    c64::testing::TempDir dir_;
};

// A TAP header of `size` bytes (at most 20) with `version` at offset 12.
std::string tapBytes(std::size_t size, char version) {
    // The cut comes last, so 13 bytes still hold the version at offset 12, while 12 bytes end just
    // before it.
    return c64::testing::TapBytes().version(static_cast<std::uint8_t>(version)).cutTo(size).text();
}

// One press of Start. In `analysis.inputPath` and in the expected line "{in}"
// stands for an existing file of the test's folder.
struct ComposeCase {
    // Need not be unique, since the suite adds the case's index to it.
    const char* name;
    Operation operation;
    ConversionOptions conversion;
    AnalysisOptions analysis;
    std::vector<std::optional<std::string>> files;
    std::vector<std::optional<std::string>> folders;
    Outcome outcome;
    // The whole line to the last blank, as options bring their own trailing blank. Empty where no
    // command is expected.
    std::string line;
    std::vector<std::string> shown;
};

// GoogleTest finds this through the namespace of ComposeCase. Without it a failing case would be
// printed as raw bytes instead of by its name.
void PrintTo(const ComposeCase& c, std::ostream* os) {
    *os << c.name;
}

std::string replaceInput(std::string text, const std::string& input) {
    const std::string token = "{in}";
    // The search starts from the front again after each replacement, so `input` must not contain
    // "{in}" itself, or the loop would not end.
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token)) {
        text.replace(at, token.size(), input);
    }
    return text;
}

AnalysisOptions analysisAtDefaults() {
    AnalysisOptions options;
    // The cases are built when the tests are registered, before a test has its folder, so the real
    // path can only be put in later by replaceInput.
    options.inputPath = "{in}";
    return options;
}

// Takes the options by value and returns the changed copy. Both boxes are enabled but not ticked,
// so -n and -e stay out of the line until a case also sets `checked`. The separator is given by
// the case, which lets Windows and POSIX paths be tested on either platform.
AnalysisOptions withP00(AnalysisOptions options, std::string prefix, char separator) {
    options.outputKind = OutputKind::P00;
    options.numberFiles.enabled = true;
    options.saveDamaged.enabled = true;
    options.namePrefix = std::move(prefix);
    options.folderSeparator = separator;
    return options;
}

// Several blocks below change one `o` step by step. push_back stores a copy, so a later change
// leaves the earlier cases alone but carries over to the following ones of the block. Take care
// when inserting or reordering cases.
std::vector<ComposeCase> composeCases() {
    std::vector<ComposeCase> cases;
    const std::optional<std::string> cancel;

    // The values stand in the field order of ComposeCase. The raw string holds single backslashes,
    // the same path that the dialog answer writes with doubled ones.
    cases.push_back({"ConversionWorkedExample",
                     Operation::Conversion,
                     {100},
                     {},
                     {"C:\\tapes\\game.wav", "C:\\tapes\\game.tap"},
                     {},
                     Outcome::Command,
                     R"(tape64 -i:"C:\tapes\game.wav" -v0:100 -y -or:"C:\tapes\game.tap")",
                     {"input", "tap"}});
    // "/home/u/out" reaches -or: without ".tap" being added, and the 5 appears in -v0: just as
    // given.
    cases.push_back({"ConversionAddsNoExtensionAndTakesTheValueUnchanged",
                     Operation::Conversion,
                     {5},
                     {},
                     {"/home/u/game.wav", "/home/u/out"},
                     {},
                     Outcome::Command,
                     R"(tape64 -i:"/home/u/game.wav" -v0:5 -y -or:"/home/u/out")",
                     {"input", "tap"}});
    // Without an input the output dialog is not shown, so `shown` stops at "input".
    cases.push_back({"ConversionInputCancelled",
                     Operation::Conversion,
                     {100},
                     {},
                     {cancel},
                     {},
                     Outcome::NoCommand,
                     "",
                     {"input"}});
    // A conversion cancelled at its output ends in NoCommand. The T64 dialog of an analysis ends
    // in Abandoned instead when it is cancelled, so the two outcomes must not be merged.
    cases.push_back({"ConversionOutputCancelled",
                     Operation::Conversion,
                     {100},
                     {},
                     {"/home/u/game.wav", cancel},
                     {},
                     Outcome::NoCommand,
                     "",
                     {"input", "tap"}});

    // With everything at its default the speed is still sent, while -t:, -f: and an output option
    // are not. The line ends in the blank that follows -s:1.0.
    cases.push_back({"AnalysisDefaults",
                     Operation::Analysis,
                     {},
                     analysisAtDefaults(),
                     {},
                     {},
                     Outcome::Command,
                     R"(tape64 -i:"{in}" -y -s:1.0 )",
                     {}});
    {
        AnalysisOptions o = withP00(analysisAtDefaults(), "demo", '\\');
        o.invertSignal = true;
        o.speedText = "1,2";
        o.frequencyWanted = true;
        o.frequency = 22050;
        o.volumeDifference = 20;
        o.numberFiles.checked = true;
        o.saveDamaged.checked = true;
        cases.push_back({"AnalysisWorkedExampleP00",
                         Operation::Analysis,
                         {},
                         o,
                         {},
                         {"D:\\out"},
                         Outcome::Command,
                         R"(tape64 -i:"{in}" -y -r -s:1.2 -f:22050 -t:20 -n -e -op:"D:\out\demo")",
                         {"p00"}});
    }
    {
        AnalysisOptions o = analysisAtDefaults();
        o.speedText = "1,00";
        o.outputKind = OutputKind::T64;
        // The pairs are `checked`, then `enabled`. Here one box is ticked but disabled and the
        // other enabled but not ticked, so neither -n nor -e is sent.
        o.numberFiles = {true, false};
        o.saveDamaged = {false, true};
        cases.push_back({"AnalysisWorkedExampleT64",
                         Operation::Analysis,
                         {},
                         o,
                         {"D:\\out\\all.t64"},
                         {},
                         Outcome::Command,
                         R"(tape64 -i:"{in}" -y -ot:"D:\out\all.t64")",
                         {"t64"}});
    }
    {
        // "1,00" sends no -s: at all, although the default text, which means the same speed, sends
        // -s:1.0.
        AnalysisOptions o = analysisAtDefaults();
        o.speedText = "1,00";
        cases.push_back({"SpeedOneCommaZeroZeroGivesNoSpeed",
                         Operation::Analysis,
                         {},
                         o,
                         {},
                         {},
                         Outcome::Command,
                         R"(tape64 -i:"{in}" -y )",
                         {}});
        // Guards against leaving out more than the plain one: 10,0 must still be sent as 10.0.
        o.speedText = "10,0";
        cases.push_back({"SpeedTenKeepsItsValue",
                         Operation::Analysis,
                         {},
                         o,
                         {},
                         {},
                         Outcome::Command,
                         R"(tape64 -i:"{in}" -y -s:10.0 )",
                         {}});
        // The second decimal is dropped, not carried into the result: 1,25 gives 1.2.
        o.speedText = "1,25";
        cases.push_back({"SpeedFurtherDigitsAreCut",
                         Operation::Analysis,
                         {},
                         o,
                         {},
                         {},
                         Outcome::Command,
                         R"(tape64 -i:"{in}" -y -s:1.2 )",
                         {}});
        // Values tape64 refuses, after the cut: 0.0, negative, above 100.
        for (const char* text : {"0,0", "0,05", "0,09", "-1,5", "-0,05", "100,1", "1e3"}) {
            // The range is checked on the cut value, so 0,05 and 0,09 are refused as 0.0 although
            // they are above zero. "1e3" counts as a number, a thousand, and therefore gets the
            // range report and not the one for invalid text. The report carries the text as typed,
            // comma included.
            o.speedText = text;
            cases.push_back({"SpeedOutsideTheToolsRangeIsRefused",
                             Operation::Analysis,
                             {},
                             o,
                             {},
                             {},
                             Outcome::Abandoned,
                             "",
                             {std::string("range:") + text}});
        }
        // The accepted side of the same limits. 0,19 becomes 0.1, which shows cutting, as rounding
        // would give 0.2. 100,09 lies above the limit as typed but passes because it is cut to
        // 100.0 first.
        for (const auto& [text, value] :
             {std::pair{"0,1", "0.1"}, std::pair{"0,19", "0.1"}, std::pair{"100,0", "100.0"},
              std::pair{"100,09", "100.0"}}) {
            o.speedText = text;
            cases.push_back({"SpeedAtTheEdgesOfTheToolsRange",
                             Operation::Analysis,
                             {},
                             o,
                             {},
                             {},
                             Outcome::Command,
                             std::string(R"(tape64 -i:"{in}" -y -s:)") + value + " ",
                             {}});
        }
        // Text that is no number goes to the other report, "speed:" instead of "range:".
        o.speedText = "fast";
        cases.push_back({"SpeedThatIsNoNumberIsRefused",
                         Operation::Analysis,
                         {},
                         o,
                         {},
                         {},
                         Outcome::Abandoned,
                         "",
                         {"speed:fast"}});
    }
    // 11 is the direct neighbour of ten, so a comparison that is off by one would lose its -t:
    // here.
    for (int volume : {1, 11, 255}) {
        AnalysisOptions o = analysisAtDefaults();
        o.volumeDifference = volume;
        const std::string v = std::to_string(volume);
        cases.push_back({"VolumeDifferenceOtherThanTen",
                         Operation::Analysis,
                         {},
                         o,
                         {},
                         {},
                         Outcome::Command,
                         R"(tape64 -i:"{in}" -y -s:1.0 -t:)" + v + " ",
                         {}});
    }
    {
        // Both boxes are ticked but disabled, and a tick alone does not send -n or -e.
        AnalysisOptions o = analysisAtDefaults();
        o.numberFiles = {true, false};
        o.saveDamaged = {true, false};
        cases.push_back({"DisabledBoxesAreNotSent",
                         Operation::Analysis,
                         {},
                         o,
                         {},
                         {},
                         Outcome::Command,
                         R"(tape64 -i:"{in}" -y -s:1.0 )",
                         {}});
        // The ticks from the case above remain. Enabling `saveDamaged` is enough to bring out -e,
        // while `numberFiles` stays disabled and sends nothing.
        o.outputKind = OutputKind::T64;
        o.saveDamaged.enabled = true;
        cases.push_back({"T64SendsSaveDamagedButNotNumbering",
                         Operation::Analysis,
                         {},
                         o,
                         {"/out/all.t64"},
                         {},
                         Outcome::Command,
                         R"(tape64 -i:"{in}" -y -s:1.0 -e -ot:"/out/all.t64")",
                         {"t64"}});
        // Cancelling the T64 dialog gives up the whole run, unlike the P00 picker, where a
        // cancelled analysis goes ahead without output.
        cases.push_back({"T64DialogCancelled",
                         Operation::Analysis,
                         {},
                         o,
                         {cancel},
                         {},
                         Outcome::Abandoned,
                         "",
                         {"t64"}});
    }
    {
        // The frequency depends on its tick and not on its value: 44100 is sent although it is the
        // default.
        AnalysisOptions o = analysisAtDefaults();
        o.frequencyWanted = true;
        cases.push_back({"FrequencyWantedAtItsDefault",
                         Operation::Analysis,
                         {},
                         o,
                         {},
                         {},
                         Outcome::Command,
                         R"(tape64 -i:"{in}" -y -s:1.0 -f:44100 )",
                         {}});
        // The reverse case: a value other than the default sends nothing while the frequency is
        // not wanted.
        o.frequencyWanted = false;
        o.frequency = 22050;
        cases.push_back({"FrequencyNotWanted",
                         Operation::Analysis,
                         {},
                         o,
                         {},
                         {},
                         Outcome::Command,
                         R"(tape64 -i:"{in}" -y -s:1.0 )",
                         {}});
    }
    // The separator is added even when no prefix follows, so the path ends in it.
    cases.push_back({"P00EmptyPrefix",
                     Operation::Analysis,
                     {},
                     withP00(analysisAtDefaults(), "", '\\'),
                     {},
                     {"D:\\out"},
                     Outcome::Command,
                     R"(tape64 -i:"{in}" -y -s:1.0 -op:"D:\out\")",
                     {"p00"}});
    cases.push_back({"P00DriveRoot",
                     Operation::Analysis,
                     {},
                     withP00(analysisAtDefaults(), "demo", '\\'),
                     {},
                     {"C:\\"},
                     Outcome::Command,
                     R"(tape64 -i:"{in}" -y -s:1.0 -op:"C:\\demo")",
                     {"p00"}});
    cases.push_back({"P00NativeFolder",
                     Operation::Analysis,
                     {},
                     withP00(analysisAtDefaults(), "demo", '/'),
                     {},
                     {"/home/u/out"},
                     Outcome::Command,
                     R"(tape64 -i:"{in}" -y -s:1.0 -op:"/home/u/out/demo")",
                     {"p00"}});
    // The same rule as for the drive root: "/" and the separator give "//demo".
    cases.push_back({"P00NativeRoot",
                     Operation::Analysis,
                     {},
                     withP00(analysisAtDefaults(), "demo", '/'),
                     {},
                     {"/"},
                     Outcome::Command,
                     R"(tape64 -i:"{in}" -y -s:1.0 -op:"//demo")",
                     {"p00"}});
    // A cancelled picker only drops -op:, and the result is still a command.
    cases.push_back({"P00PickerCancelledRunsWithoutOutput",
                     Operation::Analysis,
                     {},
                     withP00(analysisAtDefaults(), "demo", '/'),
                     {},
                     {cancel},
                     Outcome::Command,
                     R"(tape64 -i:"{in}" -y -s:1.0 )",
                     {"p00"}});
    {
        AnalysisOptions o = analysisAtDefaults();
        // Becomes the path of the test's real file with ".missing" added, a name that does not
        // exist in the folder.
        o.inputPath = "{in}.missing";
        o.speedText = "fast";  // the missing input is reported first
        o.outputKind = OutputKind::T64;
        cases.push_back({"MissingInput",
                         Operation::Analysis,
                         {},
                         o,
                         {},
                         {},
                         Outcome::Abandoned,
                         "",
                         {"missing"}});
        // An empty path gets the same report as a missing file. The bad speed and the T64 output
        // from the case above are still set and must stay unreported.
        o.inputPath = "";
        cases.push_back({"EmptyInput",
                         Operation::Analysis,
                         {},
                         o,
                         {},
                         {},
                         Outcome::Abandoned,
                         "",
                         {"missing"}});
        // This path exists, so the case shows that existing is not enough: a folder is refused as
        // an input.
        o.inputPath = fs::temp_directory_path().string();
        cases.push_back({"FolderAsInput",
                         Operation::Analysis,
                         {},
                         o,
                         {},
                         {},
                         Outcome::Abandoned,
                         "",
                         {"missing"}});
    }
    return cases;
}

class ComposeTest : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeTest, ComposesTheCommandLine) {
    const ComposeCase& c = GetParam();
    // Must outlive the call to compose, because an analysis looks for its input on disk.
    TempFolder folder;
    // The blank in the name makes the expected lines depend on the path being quoted.
    const std::string input = folder.write("in put.wav", "RIFF");

    ScriptedComposerDialogs dialogs;
    dialogs.files.assign(c.files.begin(), c.files.end());
    dialogs.folders.assign(c.folders.begin(), c.folders.end());
    AnalysisOptions analysis = c.analysis;
    analysis.inputPath = replaceInput(analysis.inputPath, input);

    // Both sets of options are passed whichever operation runs, so a conversion case leaves its
    // analysis options at their defaults and the other way round.
    const Composition result = compose(c.operation, c.conversion, analysis, dialogs);
    EXPECT_EQ(result.outcome, c.outcome);
    // Also checked when no command is expected: the line must then be empty, not half composed.
    EXPECT_EQ(result.command.line(), replaceInput(c.line, input));
    EXPECT_EQ(dialogs.shown, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Presses, ComposeTest, ::testing::ValuesIn(composeCases()),
                         [](const ::testing::TestParamInfo<ComposeCase>& info) {
                             // Test names must be unique within the suite, and the loops above
                             // reuse one name for several cases, so the index keeps them apart.
                             return std::string(info.param.name) + "_" + std::to_string(info.index);
                         });

// The analysis input is looked for by its name, whatever letters it holds.
TEST(Compose, PolishAnalysisInputIsFound) {
    TempFolder folder;
    // The folder and the file name both come from the Polish test names, and the same bytes must
    // come back unchanged inside the quotes of the command line.
    const std::string input = folder.write(
        std::string(c64::testing::polish::kFolder) + "/" + c64::testing::polish::kRecording,
        "RIFF");
    AnalysisOptions options;
    options.inputPath = input;
    ScriptedComposerDialogs dialogs;
    const Composition result = composeAnalysis(options, dialogs);
    EXPECT_EQ(result.outcome, Outcome::Command);
    EXPECT_EQ(result.command.line(), "tape64 -i:\"" + input + "\" -y -s:1.0 ");
    // Neither the missing-input report nor another dialog may appear.
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(Compose, EachQuotedPathIsOneArgumentWhateverItHolds) {
    TempFolder folder;
#ifdef _WIN32
    const std::string input = folder.write("a 'b' -y.wav", "RIFF");  // no '"' in Windows names
#else
    // The blanks, the quotes and the "-y" in the name would split the argument or pass for an
    // option if the path were not protected.
    const std::string input = folder.write("a \"b\" -y.wav", "RIFF");
#endif
    ScriptedComposerDialogs dialogs;
    dialogs.folders.push_back("/out dir");
    AnalysisOptions options;
    options.inputPath = input;
    options.outputKind = OutputKind::P00;
    options.namePrefix = "my \"demo";
    options.folderSeparator = '/';

    const Composition result = composeAnalysis(options, dialogs);
    ASSERT_EQ(result.outcome, Outcome::Command);
    // arguments() takes off the quoting that was added but keeps the quotes belonging to the
    // names, so the P00 path ends in my "demo.
    EXPECT_EQ(result.command.arguments(),
              (std::vector<std::string>{"tape64", "-i:" + input, "-y", "-s:1.0",
                                        "-op:/out dir/my \"demo"}));

    // Replaces the queue for a conversion with the same dialogs object. This input need not exist,
    // since a conversion does not refuse a missing file.
    dialogs.files = {"/in put/x.wav", "/out put/x"};
    const Composition conversion = composeConversion({100}, dialogs);
    EXPECT_EQ(conversion.command.arguments(),
              (std::vector<std::string>{"tape64", "-i:/in put/x.wav", "-v0:100", "-y",
                                        "-or:/out put/x"}));
}

TEST(Compose, RelativeAnalysisInputStaysRelative) {
    TempFolder folder;
    folder.write("rel.wav", "RIFF");
    // The current folder belongs to the whole process, so it has to be remembered and put back for
    // the other tests.
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    ScriptedComposerDialogs dialogs;
    AnalysisOptions options;
    options.inputPath = "rel.wav";
    const Composition result = composeAnalysis(options, dialogs);
    // Put back before `folder` is destroyed. Otherwise the process would still stand in the folder
    // being removed, which Windows does not allow.
    fs::current_path(before);
    EXPECT_EQ(result.outcome, Outcome::Command);
    EXPECT_EQ(result.command.line(), R"(tape64 -i:"rel.wav" -y -s:1.0 )");
}

// A conversion input and what the version byte makes of it.
struct VersionCase {
    // Used as the test's name without an index, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    const char* file;
    std::optional<std::string> bytes;    // nothing: the file does not exist
    std::optional<Confirmation> answer;  // nothing: the question must not come
    Outcome outcome;
};

void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class VersionByteTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionByteTest, AsksOnlyAboutVersion1TapImages) {
    const VersionCase& c = GetParam();
    TempFolder folder;
    // For a missing file the path is only put together, not written, so nothing exists under that
    // name.
    const std::string input =
        c.bytes ? folder.write(c.file, *c.bytes) : folder.path() + "/" + c.file;

    ScriptedComposerDialogs dialogs;
    dialogs.files = {input, "/out/x.tap"};
    // With an empty queue the question would be answered Closed and the conversion would go on to
    // its command. An unwanted question therefore shows only in the list of dialogs compared at
    // the end.
    if (c.answer) {
        dialogs.confirmations.push_back(*c.answer);
    }
    const Composition result = composeConversion({100}, dialogs);
    EXPECT_EQ(result.outcome, c.outcome);
    // The expected dialogs follow from the case: AnswerNo gives "input" and "version1", BoxClosed
    // adds "tap", and Version0 gives "input" and "tap". The output path stays in the queue when
    // the conversion is abandoned.
    std::vector<std::string> expected{"input"};
    if (c.answer) {
        expected.push_back("version1");
    }
    if (c.outcome != Outcome::Abandoned) {
        expected.push_back("tap");
    }
    EXPECT_EQ(dialogs.shown, expected);
}

// The question needs a last extension of .tap in any case and a byte of 1 at offset 12. Thirteen
// bytes are just enough for that and twelve are not. The bytes before it do not matter, as twelve
// 'x' followed by 1 still bring the question. A missing, empty or short file passes without one.
INSTANTIATE_TEST_SUITE_P(
    Inputs, VersionByteTest,
    ::testing::Values(
        VersionCase{"MixedCaseExtension", "GAME.Tap", tapBytes(20, 1), Confirmation::Yes,
                    Outcome::Command},
        VersionCase{"AnswerNo", "game.tap", tapBytes(20, 1), Confirmation::No, Outcome::Abandoned},
        VersionCase{"BoxClosed", "game.tap", tapBytes(20, 1), Confirmation::Closed,
                    Outcome::Command},
        VersionCase{"ThirteenBytes", "game.TAP", tapBytes(13, 1), Confirmation::No,
                    Outcome::Abandoned},
        VersionCase{"OnlyTheByteCounts", "x.tap", std::string(12, 'x') + '\x01', Confirmation::No,
                    Outcome::Abandoned},
        VersionCase{"TapBeforeAnotherExtension", "game.tap.wav", tapBytes(20, 1), std::nullopt,
                    Outcome::Command},
        VersionCase{"ShortFile", "short.tap", tapBytes(12, 1), std::nullopt, Outcome::Command},
        VersionCase{"EmptyFile", "empty.tap", std::string(), std::nullopt, Outcome::Command},
        VersionCase{"Version0", "zero.tap", tapBytes(20, 0), std::nullopt, Outcome::Command},
        VersionCase{"Version2", "two.tap", tapBytes(20, 2), std::nullopt, Outcome::Command},
        VersionCase{"MissingFile", "gone.tap", std::nullopt, std::nullopt, Outcome::Command},
        VersionCase{"PointInFolderName", "x.tap/game", tapBytes(20, 1), std::nullopt,
                    Outcome::Command},
        // A Polish user's desktop: the file is found by its name, letters
        // beyond ASCII in the folders and in the name.
        VersionCase{"PolishNameInAPolishFolder", "Użytkownik/Pulpit/Kasety Żółw/Żółw.tap",
                    tapBytes(20, 1), Confirmation::No, Outcome::Abandoned}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

// The name matches a TAP image but belongs to a folder, so there is no byte to read and the output
// dialog follows directly.
TEST(VersionByte, FolderNamedLikeATapImageIsNotAsked) {
    TempFolder folder;
    fs::create_directories(fs::path(folder.path()) / "dir.tap");
    ScriptedComposerDialogs dialogs;
    dialogs.files = {folder.path() + "/dir.tap", "/out/x.tap"};
    EXPECT_EQ(composeConversion({100}, dialogs).outcome, Outcome::Command);
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"input", "tap"}));
}

#ifndef _WIN32  // named pipes in the file system are POSIX
TEST(VersionByte, PipeNamedLikeATapImageIsNotWaitedFor) {
    TempFolder folder;
    const std::string pipe = folder.path() + "/pipe.tap";
    // An assertion that ends the test, because without the pipe there is nothing to read from.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer comes, so the call runs in its own
    // thread. The async policy forces that thread: a deferred call would not start until get().
    auto reading = std::async(std::launch::async, [&pipe] { return tapVersionByte(pipe); });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let the blocked reader see the end of the pipe so the test can end.
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        // A non-blocking open for writing fails when nobody has the pipe open for reading, and
        // then there is nothing to close.
        if (writer >= 0) {
            ::close(writer);
        }
        ADD_FAILURE() << "reading the version byte waited for a writer to the pipe";
    }
    // Has to follow the release above, since get() waits for the reader. A pipe gives 0, a value
    // that brings no question.
    EXPECT_EQ(reading.get(), 0);
}
#endif

// The search stops at the folder separator, so the point in "/a.b/game" does not count. A lone
// point at the end is returned as it is, and ".tap" is an extension here, whereas std::filesystem
// would see a name without one.
TEST(UpperExtension, TakesTheLastPointOfTheFileName) {
    EXPECT_EQ(upperExtension("C:/tapes/game.tap"), ".TAP");
    EXPECT_EQ(upperExtension("game.Tap.wav"), ".WAV");
    EXPECT_EQ(upperExtension("/a.b/game"), "");
    EXPECT_EQ(upperExtension("game."), ".");
    EXPECT_EQ(upperExtension(".tap"), ".TAP");
    EXPECT_EQ(upperExtension("gra.t\xB1p"), ".T\xB1P");  // only a to z change
}

}  // namespace
}  // namespace c64::velmora

// SPDX-License-Identifier: GPL-2.0-or-later
#include "console_runner.h"

#include "fake_tool_dir.h"
#include "fake_tool_ends.h"
#include "tool_dir.h"
#include "tool_run.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace c64 {
namespace {

using testing::FakeToolDir;
using testing::kFakeToolHearsTerminate;
using testing::PathGuard;

// What a runner raised: 'E' entire line, 'B' beginning of a line, 'T' terminated.
using Event = std::pair<char, std::string>;
using Events = std::vector<Event>;

Event entire(const std::string& s) {
    return {'E', s};
}
Event beginning(const std::string& s) {
    return {'B', s};
}
const Event kTerminated{'T', ""};

// Records every event of a runner. With a gate folder, it also writes the
// file "seen<N>" there once it has recorded its Nth event, so a tool can wait
// (waitfile) until the runner has raised what it wrote, instead of sleeping.
class Recorder {
  public:
    explicit Recorder(ConsoleRunner& runner, const QString& gates = {}) {
        QObject::connect(&runner, &ConsoleRunner::newLine, &runner,
                         [this, gates](const QByteArray& line, OutputType type) {
                             events.emplace_back(type == OutputType::EntireLine ? 'E' : 'B',
                                                 line.toStdString());
                             if (!gates.isEmpty()) {
                                 QFile(gates + QStringLiteral("seen%1").arg(events.size()))
                                     .open(QIODevice::WriteOnly);
                             }
                         });
        QObject::connect(&runner, &ConsoleRunner::terminated, &runner,
                         [this] { events.push_back(kTerminated); });
    }

    int terminations() const {
        return static_cast<int>(std::count(events.begin(), events.end(), kTerminated));
    }

    Events events;
};

// Handles events until the runner has terminated once more than `before`
// (or the timeout passed), then a little longer to catch anything raised late.
bool waitForEnd(ConsoleRunner& runner, Recorder& recorder, int before, int timeoutMs = 10000) {
    QEventLoop loop;
    QObject::connect(&runner, &ConsoleRunner::terminated, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (recorder.terminations() == before) {
        loop.exec();
    }
    const bool ended = recorder.terminations() > before;
    QTest::qWait(100);
    return ended;
}

bool runAndWait(ConsoleRunner& runner, Recorder& recorder, int timeoutMs = 10000) {
    const int before = recorder.terminations();
    runner.start();
    return waitForEnd(runner, recorder, before, timeoutMs);
}

// Short timings for the tests: a "second" of 200 ms, and tools left running
// are stopped at once when the runner goes.
RunnerTimings testTimings() {
    RunnerTimings t;
    t.tick = std::chrono::milliseconds(200);
    t.stopGrace = std::chrono::milliseconds(200);
    t.leaveGrace = std::chrono::milliseconds(0);
    return t;
}

class ConsoleRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        runner.setToolDirectory(dir.path());
        runner.setCommand(Command().text("tool"));
        runner.setTimings(testTimings());
    }
    // Installs the tool; @ in the script stands for the tool folder.
    void install(const std::string& script) {
        dir.install(QStringLiteral("tool.exe"),
                    QString::fromStdString(script).replace(u'@', dir.path()));
    }
    QString toolFile() const { return dir.path() + QStringLiteral("tool"); }
    bool exists(const char* name) const {
        return QFileInfo::exists(dir.path() + QLatin1String(name));
    }
    void setQuiet(std::chrono::milliseconds quiet) {
        RunnerTimings t = runner.timings();
        t.quiet = quiet;
        runner.setTimings(t);
    }

    FakeToolDir dir;
    ConsoleRunner runner;
    Recorder recorder{runner, dir.path()};
};

// Long enough that a tool writing without pauses is never taken for quiet,
// however busy the machine.
constexpr std::chrono::milliseconds kNeverQuiet{5000};

struct OutputCase {
    const char* name;
    std::string script;  // "waitfile @seenN": the tool waits until the runner raised N events
    Events expected;     // lines only; the run must end with one termination after them
    std::chrono::milliseconds quiet = RunnerTimings{}.quiet;
};

void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.name;
}

class RunnerOutputTest : public ConsoleRunnerTest,
                         public ::testing::WithParamInterface<OutputCase> {};

TEST_P(RunnerOutputTest, DeliversLinesThenTerminatesOnce) {
    install(GetParam().script);
    setQuiet(GetParam().quiet);
    // A tool that writes in this program's own code page (UTF-8 on Windows,
    // through the manifest; the locale's elsewhere): its bytes arrive as written.
    runner.setToolCodePage(c64::ToolCodePage::Utf8OnWindows);
    ASSERT_TRUE(runAndWait(runner, recorder));
    Events expected = GetParam().expected;
    expected.push_back(kTerminated);
    EXPECT_EQ(recorder.events, expected);
    EXPECT_FALSE(runner.isRunning());
}

INSTANTIATE_TEST_SUITE_P(
    FakeTool, RunnerOutputTest,
    ::testing::Values(
        OutputCase{"line_in_two_pieces",
                   "out abc\nwaitfile @seen1\nout def\\n",
                   {beginning("abc"), entire("abcdef")}},
        OutputCase{"line_in_pieces_with_pauses",
                   "out ab\nwaitfile @seen1\nout cd\nwaitfile @seen2\nout ef\\n",
                   {beginning("ab"), beginning("abcd"), entire("abcdef")}},
        // Written in three writes, each its own pipe read as a rule.
        OutputCase{"line_in_pieces_without_pauses",
                   "out ab\nout cd\nout ef\\n",
                   {entire("abcdef")},
                   kNeverQuiet},
        OutputCase{"crlf_in_one_read", "out a\\r\\nb\\n", {entire("a"), entire("b")}},
        OutputCase{"crlf_split_between_reads",
                   "out a\\r\nwaitfile @seen1\nout \\nb\\n",
                   {entire("a"), entire("b")}},
        OutputCase{"bare_cr_and_empty_lines",
                   "out a\\rb\\n\\n\\r\\nc\\n",
                   {entire("a"), entire("b"), entire(""), entire(""), entire("c")}},
        OutputCase{"zero_bytes", "out a\\0b\\n\\0\\0c\\0\\n", {entire("ab"), entire("c")}},
        OutputCase{"unfinished_text_at_the_end", "out one\\ntail", {entire("one"), entire("tail")}},
        OutputCase{"unfinished_text_before_a_pause_at_the_end",
                   "out one\\ntail\nwaitfile @seen2",
                   {entire("one"), beginning("tail"), entire("tail")}},
        OutputCase{"no_output", "", {}},
        OutputCase{"stderr_merged_in_order",
                   "out a\\n\nerr b\\n\nout c\\n\nerr d\\n",
                   {entire("a"), entire("b"), entire("c"), entire("d")}},
        OutputCase{"high_bytes_untouched",
                   "out \\xb9\\xe6\\xea\\n\\xc5\\xbc\\n",
                   {entire("\xb9\xe6\xea"), entire("\xc5\xbc")}},
        OutputCase{"exit_code", "out a\\n\nexit 3\nout never\\n", {entire("a")}},
        OutputCase{"crash", "out a\\n\ncrash", {entire("a")}},
        OutputCase{"stdin_is_closed", "readstdin", {entire("stdin closed")}}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

#ifdef _WIN32
// A console tool of a Polish system writes code page 1250; its lines arrive in
// this program's code page.
TEST_F(ConsoleRunnerTest, PolishSystemsToolLinesArriveInTheProgramsCodePage) {
    if (systemAnsiCodePage() != 1250) {
        GTEST_SKIP() << "the system's ANSI code page is " << systemAnsiCodePage() << ", not 1250";
    }
    install("cp1250 U\u017cytkownik \u017b\u00f3\u0142w Modu\u0142\\n");
    ASSERT_TRUE(runAndWait(runner, recorder));
    EXPECT_EQ(recorder.events,
              (Events{entire("U\u017cytkownik \u017b\u00f3\u0142w Modu\u0142"), kTerminated}));
}
#endif

TEST_F(ConsoleRunnerTest, EverythingWrittenBeforeTheExitArrivesOnce) {
    // 1.2 MB in 64 KiB writes: pipe reads stop inside lines, which must not
    // show up as beginnings.
    install("lines 20000 60\nout last\nexit 0");
    setQuiet(kNeverQuiet);
    ASSERT_TRUE(runAndWait(runner, recorder));
    Events expected(20000, entire(std::string(60, 'x')));
    expected.push_back(entire("last"));
    expected.push_back(kTerminated);
    EXPECT_EQ(recorder.events.size(), expected.size());
    EXPECT_TRUE(recorder.events == expected);
}

TEST_F(ConsoleRunnerTest, LinesWrittenInPiecesArriveOnceEach) {
    // Every line in three writes without a pause between them, as a tool
    // that prints a value and then its unit does.
    std::string script;
    Events expected;
    for (int i = 0; i < 500; ++i) {
        const std::string n = std::to_string(i);
        script += "out item " + n + "\nout : \nout " + n + " bytes\\n\n";
        expected.push_back(entire("item " + n + ": " + n + " bytes"));
    }
    install(script);
    setQuiet(kNeverQuiet);
    ASSERT_TRUE(runAndWait(runner, recorder));
    expected.push_back(kTerminated);
    EXPECT_EQ(recorder.events.size(), expected.size());
    EXPECT_TRUE(recorder.events == expected);
}

TEST_F(ConsoleRunnerTest, LongLineArrivesInPiecesOfTheLimit) {
    constexpr std::size_t kLimit = LineSplitter::kMaxLineLength;
    // The tool goes on once the rest of its y's has been raised as a
    // beginning, the fifth event; a second of quiet leaves no doubt that the
    // tool had paused there.
    install("repeat 300000 y\nwaitfile @seen5\nout z\\n\nrepeat 3000000 w\nout \\n");
    setQuiet(std::chrono::milliseconds(1000));
    ASSERT_TRUE(runAndWait(runner, recorder));
    Events entireLines;
    for (const Event& e : recorder.events) {
        if (e.first == 'B') {
            // Only the rest after the last full piece stood unfinished through the pause.
            EXPECT_EQ(e.second, std::string(300000 - 4 * kLimit, 'y'));
        } else {
            entireLines.push_back(e);
        }
    }
    Events expected(4, entire(std::string(kLimit, 'y')));
    expected.push_back(entire(std::string(300000 - 4 * kLimit, 'y') + "z"));
    for (std::size_t i = 0; i < 3000000 / kLimit; ++i) {
        expected.push_back(entire(std::string(kLimit, 'w')));
    }
    expected.push_back(entire(std::string(3000000 % kLimit, 'w')));
    expected.push_back(kTerminated);
    EXPECT_EQ(entireLines.size(), expected.size());
    EXPECT_TRUE(entireLines == expected);
    EXPECT_EQ(recorder.events.size() - entireLines.size(), 1u);
}

TEST_F(ConsoleRunnerTest, ArgumentsReachTheToolOneByOne) {
    install("");
    const std::vector<std::string> names = {
        "my game.tap", R"(a" -x "b)", "-rf", "$(touch x)", "gra \xc5\xbc\xc3\xb3\xc5\x82w.tap", ""};
    Command command = Command().text("tool.exe -y");
    for (const std::string& name : names) {
        command.text(" -i:").quoted(name);
    }
    command.text(" -p1 2 ");
    runner.setCommand(command);
    ASSERT_TRUE(runAndWait(runner, recorder));
    std::vector<std::string> expected = command.arguments();
    expected.erase(expected.begin());
    EXPECT_EQ(dir.lastArguments(QStringLiteral("tool.exe")), expected);
    EXPECT_EQ(expected.size(), names.size() + 3);
    EXPECT_EQ(runner.commandLine(), command.line());

    runner.setCommand(Command().text("tool ").quoted(""));
    ASSERT_TRUE(runAndWait(runner, recorder));
    EXPECT_EQ(dir.lastArguments(QStringLiteral("tool.exe")), (std::vector<std::string>{""}));
}

TEST_F(ConsoleRunnerTest, SilenceLimitEndsTheRunButNotTheTool) {
    // The tool waits for "go", which the test writes only after the run has
    // ended, so nothing but the limit can have ended it.
    install("out x\\n\nout partial\nwaitfile @go\nout late\\n\nwrite @marker|done");
    runner.setMaxTimeAfterLastOutput(1);
    ASSERT_TRUE(runAndWait(runner, recorder));
    // The unfinished line shows as a beginning once the tool is quiet, and
    // whole at the end; it does not reset the count.
    ASSERT_EQ(recorder.events,
              (Events{entire("x"), beginning("partial"), entire("partial"), kTerminated}));
    EXPECT_FALSE(runner.isRunning());
    EXPECT_EQ(runner.lastEnd().kind, ToolEnd::Kind::RanOn);

    // The tool runs on and finishes its work; its further output is dropped.
    dir.writeFile(QStringLiteral("go"), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return exists("marker"); }, 10000));
    QTest::qWait(100);  // time for a late line to show, were it not dropped
    EXPECT_EQ(recorder.events.size(), 4u);
}

TEST_F(ConsoleRunnerTest, SilenceLimitWithoutAnyEndedLineCountsFromTheStart) {
    install("out partial\nhang");
    runner.setMaxTimeAfterLastOutput(1);
    ASSERT_TRUE(runAndWait(runner, recorder));
    ASSERT_EQ(recorder.events, (Events{beginning("partial"), entire("partial"), kTerminated}));
    // The runner is destroyed with the tool still running; it must not leave
    // a running process object behind (the test main fails on that warning).
}

TEST_F(ConsoleRunnerTest, SilenceLimitCountsFromTheLastLine) {
    // A line after each of five ticks (of a timer beside the runner's): never
    // silent for the limit of three seconds, though longer than that since
    // the start. The limit passes after the last line.
    std::string script = "out 0\\n\n";
    for (int i = 1; i <= 5; ++i) {
        script += "waitfile @tick" + std::to_string(i) + "\nout " + std::to_string(i) + "\\n\n";
    }
    install(script + "hang");
    runner.setMaxTimeAfterLastOutput(3);
    int ticks = 0;
    QTimer beside;
    beside.setInterval(runner.timings().tick);
    QObject::connect(&beside, &QTimer::timeout,
                     [&] { dir.writeFile(QStringLiteral("tick%1").arg(++ticks), {}); });
    QObject::connect(&runner, &ConsoleRunner::terminated, &beside, &QTimer::stop);
    runner.start();
    beside.start();
    ASSERT_TRUE(waitForEnd(runner, recorder, 0));
    EXPECT_EQ(recorder.events, (Events{entire("0"), entire("1"), entire("2"), entire("3"),
                                       entire("4"), entire("5"), kTerminated}));
    EXPECT_EQ(runner.lastEnd().kind, ToolEnd::Kind::RanOn);
}

TEST_F(ConsoleRunnerTest, LimitIsPassedAtTheTickAfterIt) {
    // A limit of N seconds is passed at tick N + 1: count the ticks of a
    // timer of the same interval started beside the runner's.
    install("out a\\n\nhang");
    runner.setMaxTimeAfterBeginning(2);
    int ticks = 0;
    QTimer beside;
    beside.setInterval(runner.timings().tick);
    QObject::connect(&beside, &QTimer::timeout, [&] { ++ticks; });
    QObject::connect(&runner, &ConsoleRunner::terminated, &beside, &QTimer::stop);
    runner.start();
    beside.start();
    ASSERT_TRUE(waitForEnd(runner, recorder, 0));
    EXPECT_EQ(recorder.events, (Events{entire("a"), kTerminated}));
    // The two timers may fire in either order at each tick.
    EXPECT_GE(ticks, 2);
    EXPECT_LE(ticks, 3);
}

// A run ended at a limit leaves its tool running; when the runner goes, the
// tool has the runner's leave grace to finish. Quarnel's tool may crunch
// silently past its limit; closing the program right after the run must not
// cut its output file short, nor wait for it. A tool still running after the
// grace is stopped.
struct LeaveCase {
    const char* name;
    const char* script;  // %1: the tool folder
    std::chrono::milliseconds leaveGrace;
    bool go;           // the test writes "go" once the runner has gone
    const char* mark;  // the file the tool writes, and whether it is there at the end
    bool marked;
};

void PrintTo(const LeaveCase& c, std::ostream* out) {
    *out << c.name;
}

class ConsoleRunnerEndTest : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(ConsoleRunnerEndTest, ToolLeftRunningAtALimitGetsTheLeaveGrace) {
    const LeaveCase& c = GetParam();
    FakeToolDir dir;
    dir.install(QStringLiteral("tool.exe"), QString::fromLatin1(c.script).arg(dir.path()));
    const QString mark = dir.path() + QLatin1String(c.mark);
    const int before = reaper::pending();
    {
        ConsoleRunner runner;
        Recorder recorder(runner);
        RunnerTimings timings = testTimings();
        timings.leaveGrace = c.leaveGrace;
        runner.setTimings(timings);
        runner.setToolDirectory(dir.path());
        runner.setCommand(Command().text("tool"));
        runner.setMaxTimeAfterLastOutput(1);
        ASSERT_TRUE(runAndWait(runner, recorder));
        EXPECT_EQ(recorder.events, (Events{entire("start"), kTerminated}));
    }
    // The runner has gone; its tool is still running, in the reaper's care.
    EXPECT_EQ(reaper::pending(), before + 1);
    if (c.go) {
        EXPECT_FALSE(QFileInfo::exists(mark));
        dir.writeFile(QStringLiteral("go"), {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(mark); }, 10000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return reaper::pending() == before; }, 10000))
        << reaper::pending();
    EXPECT_EQ(QFileInfo::exists(mark), c.marked);
}

INSTANTIATE_TEST_SUITE_P(
    Graces, ConsoleRunnerEndTest,
    ::testing::Values(LeaveCase{"ToolLeftRunningAtALimitMayFinishWhenTheRunnerGoes",
                                "out start\\n\nwaitfile %1go\nwrite %1output|done\nout late\\n\n",
                                RunnerTimings{}.leaveGrace, true, "output", true},
                      LeaveCase{"ToolStillRunningAfterTheLeaveGraceIsStopped",
                                "onterm %1terminated\nout start\\n\nhang",
                                std::chrono::milliseconds(100), false, "terminated",
                                kFakeToolHearsTerminate}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return info.param.name; });

TEST_F(ConsoleRunnerTest, LimitSinceTheStart) {
    // Lines keep coming well past the limit; it still ends the run.
    std::string script;
    for (int i = 0; i < 500; ++i) {
        script += "out a\\n\nsleep 20\n";
    }
    install(script);
    runner.setMaxTimeAfterBeginning(1);
    ASSERT_TRUE(runAndWait(runner, recorder));
    ASSERT_EQ(recorder.events.back(), kTerminated);
    EXPECT_LT(recorder.events.size(), 501u);
    EXPECT_EQ(runner.lastEnd().kind, ToolEnd::Kind::RanOn);
    for (std::size_t i = 0; i + 1 < recorder.events.size(); ++i) {
        ASSERT_EQ(recorder.events[i], entire("a"));
    }
}

TEST_F(ConsoleRunnerTest, GrandchildHoldingThePipeDoesNotHoldUpTheEnd) {
    // The grandchild keeps the pipe open far beyond the wait's deadline.
    install("out a\\n\ngrandchild 30000\nout b\\n\nexit 0");
    ASSERT_TRUE(runAndWait(runner, recorder));
    EXPECT_EQ(recorder.events, (Events{entire("a"), entire("b"), kTerminated}));
}

TEST_F(ConsoleRunnerTest, TwoRunsInARow) {
    install("out one\\ntail\nwaitfile @seen2");
    ASSERT_TRUE(runAndWait(runner, recorder));
    dir.setScript(QStringLiteral("tool.exe"), QStringLiteral("out \\ntwo\\n"));
    ASSERT_TRUE(runAndWait(runner, recorder));
    // The second run starts afresh: nothing of the first run's last line is kept.
    EXPECT_EQ(recorder.events, (Events{entire("one"), beginning("tail"), entire("tail"),
                                       kTerminated, entire(""), entire("two"), kTerminated}));
}

TEST_F(ConsoleRunnerTest, StartDuringARunIsIgnored) {
    install("out a\\n\nwaitfile @seen1\nout b\\n");
    bool runningAtA = false;
    QObject::connect(&runner, &ConsoleRunner::newLine, &runner, [&](const QByteArray& line) {
        if (line == "a") {
            runningAtA = runner.isRunning();
            runner.start();
        }
    });
    ASSERT_TRUE(runAndWait(runner, recorder));
    EXPECT_TRUE(runningAtA);
    EXPECT_EQ(recorder.events, (Events{entire("a"), entire("b"), kTerminated}));
}

TEST_F(ConsoleRunnerTest, HandlerThatHandlesEventsKeepsTheOrder) {
    // A line handler that runs an event loop must not see later lines, or the
    // end, before it returns. The tool stays inside its last line until the
    // runner has raised its beginning, the 301st event.
    install("lines 300 10\nout tail\nwaitfile @seen301\nexit 0");
    int depth = 0;
    bool nested = false;
    QObject::connect(&runner, &ConsoleRunner::newLine, &runner, [&] {
        nested = nested || depth > 0;
        ++depth;
        QTest::qWait(2);
        --depth;
    });
    QObject::connect(&runner, &ConsoleRunner::terminated, &runner,
                     [&] { nested = nested || depth > 0; });
    ASSERT_TRUE(runAndWait(runner, recorder));
    EXPECT_FALSE(nested);
    ASSERT_EQ(recorder.events.size(), 303u);
    for (std::size_t i = 0; i < 300; ++i) {
        ASSERT_EQ(recorder.events[i], entire(std::string(10, 'x')));
    }
    EXPECT_EQ(recorder.events[300], beginning("tail"));
    EXPECT_EQ(recorder.events[301], entire("tail"));
    EXPECT_EQ(recorder.events[302], kTerminated);
}

TEST_F(ConsoleRunnerTest, StopEndsTheRunAsAnExit) {
    install("onterm @terminated\nout working\\n\nhang");
    QObject::connect(&runner, &ConsoleRunner::newLine, &runner, [&] { runner.stop(); });
    ASSERT_TRUE(runAndWait(runner, recorder));
    EXPECT_EQ(recorder.events, (Events{entire("working"), kTerminated}));
    EXPECT_EQ(runner.lastEnd().kind, ToolEnd::Kind::Stopped);
    EXPECT_EQ(exists("terminated"), kFakeToolHearsTerminate);
}

TEST_F(ConsoleRunnerTest, EmptyCommandDoesNothing) {
    install("out a\\n");
    runner.setCommand(Command());
    runner.start();
    EXPECT_FALSE(runner.isRunning());
    QTest::qWait(200);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(dir.hasRun(QStringLiteral("tool.exe")));
}

// A program that cannot be started: one line and the end, after start returned.
enum class Unstartable { Missing, NotExecutable, RemovedAfterCheck, NotAProgram, Folder, Blank };

class FailedStartTest : public ConsoleRunnerTest,
                        public ::testing::WithParamInterface<Unstartable> {};

TEST_P(FailedStartTest, ReportsTheCommandLineAndEnds) {
    const PathGuard path("/nonexistent");
    Command command = Command().text("tool -i:").quoted("a b.tap").text(" -y");
    switch (GetParam()) {
        case Unstartable::Missing:
            break;
        case Unstartable::NotExecutable:
            install("out a\\n");
            QFile::setPermissions(toolFile(), QFile::ReadOwner | QFile::WriteOwner);
            break;
        case Unstartable::RemovedAfterCheck:
            install("out a\\n");
            ASSERT_TRUE(toolPresent(dir.path(), QStringLiteral("tool.exe")));
            ASSERT_TRUE(QFile::remove(toolFile()));
            break;
        case Unstartable::NotAProgram:
            dir.writeFile(QStringLiteral("tool"), QByteArray("\x7f\x45LF garbage\n\0\1\2", 16));
            QFile::setPermissions(toolFile(), QFile::ReadOwner | QFile::ExeOwner);
            break;
        case Unstartable::Folder:
            ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("tool")));
            break;
        case Unstartable::Blank:
            command = Command().text("  ");
            break;
    }
    runner.setCommand(command);
    runner.start();
    EXPECT_TRUE(recorder.events.empty());  // nothing raised inside start
    ASSERT_TRUE(waitForEnd(runner, recorder, 0, 5000));
    EXPECT_EQ(recorder.events, (Events{entire(command.line() + " doesn't exist."), kTerminated}));
    EXPECT_FALSE(runner.isRunning());
}

std::string unstartableName(const ::testing::TestParamInfo<Unstartable>& info) {
    switch (info.param) {
        case Unstartable::Missing:
            return "missing";
        case Unstartable::NotExecutable:
            return "not_executable";
        case Unstartable::RemovedAfterCheck:
            return "removed_after_check";
        case Unstartable::NotAProgram:
            return "not_a_program";
        case Unstartable::Folder:
            return "folder";
        case Unstartable::Blank:
            return "blank_command";
    }
    return "unknown";
}

INSTANTIATE_TEST_SUITE_P(Programs, FailedStartTest,
                         ::testing::Values(Unstartable::Missing, Unstartable::NotExecutable,
                                           Unstartable::RemovedAfterCheck, Unstartable::NotAProgram,
                                           Unstartable::Folder, Unstartable::Blank),
                         unstartableName);

// The tool-run loop with a bare runner.
class ToolRunTest : public ConsoleRunnerTest {
  protected:
    void SetUp() override {
        ConsoleRunnerTest::SetUp();
        QObject::connect(&runner, &ConsoleRunner::terminated, &runner, [this] { done = true; });
    }
    bool done = false;
};

TEST_F(ToolRunTest, ReturnsAfterTheRunWhileEventsAreHandled) {
    // The tool ends only after a timer of the test has fired five times.
    install("out a\\n\nwaitfile @ticked\nout b");
    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 5) {
            dir.writeFile(QStringLiteral("ticked"), {});
        }
    });
    timer.start();
    runToolAndWait(runner, Command().text("tool -x"), done);
    EXPECT_TRUE(done);
    EXPECT_FALSE(runner.isRunning());
    EXPECT_EQ(runner.commandLine(), "tool -x");
    EXPECT_EQ(recorder.events, (Events{entire("a"), entire("b"), kTerminated}));
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(dir.lastArguments(QStringLiteral("tool.exe")), (std::vector<std::string>{"-x"}));
}

TEST_F(ToolRunTest, FailedStartEndsTheWait) {
    runToolAndWait(runner, Command().text("missing"), done);
    EXPECT_TRUE(done);
    EXPECT_EQ(recorder.events, (Events{entire("missing doesn't exist."), kTerminated}));
}

TEST_F(ToolRunTest, EmptyCommandReturnsAtOnce) {
    install("out a\\n");
    runToolAndWait(runner, Command(), done);
    QTest::qWait(100);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(dir.hasRun(QStringLiteral("tool.exe")));
}

}  // namespace
}  // namespace c64

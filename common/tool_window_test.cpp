// SPDX-License-Identifier: GPL-2.0-or-later
#include "tool_window.h"

#include "fake_tool_dir.h"
#include "output_log.h"
#include "scripted_dialogs.h"
#include "window_probe.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace c64 {
namespace {

using testing::FakeToolDir;
using testing::logLines;
using testing::ScriptedDialogs;
using Lines = QStringList;

// The smallest front end: a log, the default line handler, and a start
// handler with an opening line (the command line) and two closing lines.
class TestWindow : public ToolWindow {
  public:
    explicit TestWindow(const WindowContext& context) : ToolWindow(context) {
        log = new OutputLog(this);
        log->setObjectName(QStringLiteral("Memo1"));
        log->resize(400, 300);
        connect(runner(), &ConsoleRunner::newLine, this, &TestWindow::DosCommand1NewLine);
    }

    void start(const Command& command) {
        StartScope scope(*this);
        if (!scope.active()) {
            ++refused;
            return;
        }
        log->appendLine(QByteArray::fromStdString(command.line()));
        runTool(command);
        log->appendLine("closing");
        log->appendLine("");
        ++finished;
    }

    void warn(const QList<QWidget*>& controls) {
        missingToolWarning(QStringLiteral("Warning"), QStringLiteral("No tool!"), controls);
    }

    // Called with each line after it is in the log.
    std::function<void(const QByteArray&)> onLine;
    OutputLog* log = nullptr;
    int refused = 0;
    int finished = 0;

  private:
    void DosCommand1NewLine(const QByteArray& line, OutputType) {
        log->appendLine(line);
        if (onLine) {
            onLine(line);
        }
    }
};

class ToolWindowTest : public ::testing::Test {
  protected:
    ToolWindowTest() {
        RunnerTimings timings;
        timings.stopGrace = std::chrono::milliseconds(200);
        window.runner()->setTimings(timings);
    }
    // Installs the tool; @ in the script stands for the tool folder.
    void install(const QString& script) {
        dir.install(QStringLiteral("tool.exe"), QString(script).replace(u'@', dir.path()));
    }
    // Lets a tool waiting with "waitfile @go" go on.
    void letTheToolGoOn() { dir.writeFile(QStringLiteral("go"), {}); }

    FakeToolDir dir;
    ScriptedDialogs dialogs;
    TestWindow window{WindowContext{dir.path(), &dialogs}};
    const Command command = Command().text("tool -i:").quoted("in put");
};

TEST_F(ToolWindowTest, StartBlocksUntilTheRunHasEndedWhileTheWindowStaysResponsive) {
    // The tool stays inside its last line until the window has shown its
    // beginning. A second of quiet before a beginning leaves no doubt that
    // the tool had paused there.
    install(QStringLiteral("out one\\n\nlines 5000 60\nout two\\r\\n\nout tail\nwaitfile @go\n"));
    RunnerTimings timings = window.runner()->timings();
    timings.quiet = std::chrono::milliseconds(1000);
    window.runner()->setTimings(timings);
    window.onLine = [&](const QByteArray& line) {
        if (line == "tail") {
            letTheToolGoOn();
        }
    };
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    window.show();
    window.start(command);

    EXPECT_EQ(window.finished, 1);
    EXPECT_FALSE(window.runner()->isRunning());
    EXPECT_FALSE(window.startInProgress());
    EXPECT_GE(ticks, 3);  // timers fired during the run
    const Lines lines = logLines(*window.log);
    ASSERT_EQ(lines.size(), 5007);
    // Every line of the run (beginnings included) comes before the closing lines.
    EXPECT_EQ(lines.front(), "tool -i:\"in put\"");
    EXPECT_EQ(lines[1], "one");
    // Reads that stop inside a line add nothing: each line shows once.
    EXPECT_EQ(lines.count(QString(60, u'x')), 5000);
    const qsizetype n = lines.size();
    EXPECT_EQ(lines[n - 5], "two");
    EXPECT_EQ(lines[n - 4], "tail");  // the beginning, raised while the tool paused
    EXPECT_EQ(lines[n - 3], "tail");  // then whole at the end
    EXPECT_EQ(lines[n - 2], "closing");
    EXPECT_EQ(lines[n - 1], "");
}

TEST_F(ToolWindowTest, ClearDuringARunStartsTheLogAfresh) {
    install(QStringLiteral("out a\\n\nwaitfile @go\nout b\\n"));
    window.onLine = [&](const QByteArray& line) {
        if (line == "a") {
            // As a press of Clear would, once the window handles events again.
            QTimer::singleShot(0, window.log, [&] {
                window.log->clearLog();
                letTheToolGoOn();
            });
        }
    };
    window.start(command);
    EXPECT_EQ(logLines(*window.log), (Lines{"b", "closing", ""}));
}

TEST_F(ToolWindowTest, TwoRunsAccumulate) {
    install(QStringLiteral("out first\\n"));
    window.start(command);
    dir.setScript(QStringLiteral("tool.exe"), QStringLiteral("out second"));
    window.start(Command().text("tool -x"));
    EXPECT_EQ(logLines(*window.log), (Lines{"tool -i:\"in put\"", "first", "closing", "", "tool -x",
                                            "second", "closing", ""}));
    EXPECT_EQ(window.runner()->commandLine(), "tool -x");
}

TEST_F(ToolWindowTest, SecondStartDuringARunIsRefused) {
    install(QStringLiteral("out a\\n\nwaitfile @go\nout b\\n"));
    dir.install(QStringLiteral("other.exe"), QStringLiteral("out other\\n"));
    window.onLine = [&](const QByteArray& line) {
        if (line == "a") {
            QTimer::singleShot(0, &window, [&] {
                window.start(Command().text("other"));
                letTheToolGoOn();
            });
        }
    };
    window.start(command);
    EXPECT_EQ(window.refused, 1);
    EXPECT_EQ(window.finished, 1);
    EXPECT_FALSE(dir.hasRun(QStringLiteral("other.exe")));
    EXPECT_EQ(logLines(*window.log), (Lines{"tool -i:\"in put\"", "a", "b", "closing", ""}));
}

TEST_F(ToolWindowTest, CloseDuringARunTakesEffectAfterTheClosingLines) {
    install(QStringLiteral("out a\\n\nwaitfile @go\nout b\\n"));
    window.show();
    bool closedAtOnce = true;
    window.onLine = [&](const QByteArray& line) {
        if (line == "a") {
            QTimer::singleShot(0, &window, [&] {
                closedAtOnce = window.close();
                EXPECT_TRUE(window.closePending());
                letTheToolGoOn();
            });
        }
    };
    window.start(command);
    EXPECT_FALSE(closedAtOnce);
    EXPECT_TRUE(dialogs.boxes.empty());  // one request only waits
    // The handler has written its closing lines with the window still open.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(logLines(*window.log), (Lines{"tool -i:\"in put\"", "a", "b", "closing", ""}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.closePending());
}

// A second close request during a run asks whether to stop the tool.
struct StopCase {
    const char* name;
    const char* script;  // after a first line "a"
    std::vector<Answer> answers;
    Lines expected;             // the log after the command line
    const char* closeAt = "a";  // the line after which the window is closed
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

class StopOnSecondClose : public ToolWindowTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopOnSecondClose, AsksThenStopsOrWaits) {
    const StopCase& c = GetParam();
    install(QStringLiteral("out a\\n\n") + QString::fromLatin1(c.script));
    dialogs.confirmAnswers.assign(c.answers.begin(), c.answers.end());
    window.show();
    bool closed = false;
    window.onLine = [&](const QByteArray& line) {
        if (line == c.closeAt && !closed) {
            closed = true;
            QTimer::singleShot(0, &window, [&] {
                for (std::size_t i = 0; i <= c.answers.size(); ++i) {
                    window.close();
                }
                letTheToolGoOn();
            });
        }
    };
    window.start(command);
    ASSERT_EQ(dialogs.boxes.size(), c.answers.size());
    for (const auto& box : dialogs.boxes) {
        EXPECT_EQ(box.kind, ScriptedDialogs::Box::Kind::Confirm);
        EXPECT_EQ(box.caption, QStringLiteral("Confirm"));
        EXPECT_EQ(box.text,
                  QStringLiteral("The tool is still running. Stop it and close the window?"));
    }
    Lines expected{"tool -i:\"in put\""};
    expected << c.expected << "closing"
             << "";
    EXPECT_EQ(logLines(*window.log), expected);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
    EXPECT_FALSE(window.isVisible());  // every case closes once the run has ended
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StopOnSecondClose,
    ::testing::Values(
        StopCase{"yes_terminates", "sleep 20000\nout never\\n", {Answer::Yes}, {"a"}},
        StopCase{"yes_kills_a_tool_that_ignores_terminate",
                 "ignoreterm\nsleep 20000\nout never\\n",
                 {Answer::Yes},
                 {"a"}},
        // Closed once the unfinished line has shown as a beginning.
        StopCase{"yes_keeps_what_the_tool_wrote_up_to_then",
                 "out par\nsleep 20000\nout never\\n",
                 {Answer::Yes},
                 {"a", "par", "par"},
                 "par"},
        StopCase{"no_keeps_waiting", "waitfile @go\nout b\\n", {Answer::No}, {"a", "b"}},
        StopCase{
            "closed_box_keeps_waiting", "waitfile @go\nout b\\n", {Answer::Closed}, {"a", "b"}},
        StopCase{"no_then_yes", "sleep 20000\nout never\\n", {Answer::No, Answer::Yes}, {"a"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolWindowTest, CloseWhenIdleIsImmediate) {
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ToolWindowTest, FailedStartStillWritesTheClosingLines) {
    window.start(command);  // no tool installed
    EXPECT_EQ(logLines(*window.log),
              (Lines{"tool -i:\"in put\"", "tool -i:\"in put\" doesn't exist.", "closing", ""}));
}

TEST_F(ToolWindowTest, MissingToolWarningShowsTheBoxThenDisablesInOrder) {
    QPushButton first(&window);
    QPushButton second(&window);
    std::vector<bool> enabledWhileOpen;
    dialogs.whileOpen = [&] { enabledWhileOpen = {first.isEnabled(), second.isEnabled()}; };
    window.warn({&first, &second});
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, ScriptedDialogs::Box::Kind::Message);
    EXPECT_EQ(dialogs.boxes[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("No tool!"));
    EXPECT_EQ(enabledWhileOpen, (std::vector<bool>{true, true}));
    EXPECT_FALSE(first.isEnabled());
    EXPECT_FALSE(second.isEnabled());
    EXPECT_EQ(window.log->lineCount(), 0);
}

}  // namespace
}  // namespace c64

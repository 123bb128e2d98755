// SPDX-License-Identifier: GPL-2.0-or-later
#include "tool_process.h"

#include "fake_tool_dir.h"
#include "fake_tool_ends.h"
#include "process_alive.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace c64 {
namespace {

using std::chrono::milliseconds;
using testing::FakeToolDir;
using testing::kFakeToolHearsTerminate;
using testing::processAlive;

// Runs a scripted fake tool through ToolProcess and checks how each run ends: by exit, crash,
// failed start, stop, time limit or handover to the reaper. The fixture puts the script into a
// tool folder, the test starts it, and marker files written there tell test and tool how far the
// other has come. Spies are attached before start() so that no signal is missed. The deadline only
// bounds a hang, since the waits that use it return as soon as their condition holds.
constexpr int kDeadlineMs = 10000;

class ToolProcessTest : public ::testing::Test {
  protected:
    // Installs the tool with `script`, where @ stands for the tool folder.
    void install(const QString& script) {
        dir.install(QStringLiteral("tool.exe"), QString(script).replace(u'@', dir.path()));
    }
    ProgramCall call() const { return programCall(dir.path(), Command().text("tool")); }
    bool exists(const char* name) const {
        return QFileInfo::exists(dir.path() + QLatin1String(name));
    }
    void touch(const char* name) const { dir.writeFile(QLatin1String(name), {}); }
    // The number a tool wrote into a file of the folder; 0 when there is none.
    long number(const char* name) const {
        QFile file(dir.path() + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLong() : 0;
    }

    FakeToolDir dir;
};

struct EndCase {
    const char* name;
    const char* script;  // nullptr: no tool installed
    ToolEnd::Kind kind;
    int code;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

class ToolProcessEnd : public ToolProcessTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ToolProcessEnd, IsRaisedOnceAfterTheOutput) {
    const EndCase& c = GetParam();
    if (c.script != nullptr) {
        install(QString::fromLatin1(c.script));
    }
    ToolProcess process;
    QByteArray output;
    QSignalSpy ended(&process, &ToolProcess::ended);
    QObject::connect(&process, &ToolProcess::outputReady, [&] { output += process.readOutput(); });
    QObject::connect(&process, &ToolProcess::ended, [&] {
        EXPECT_FALSE(process.isRunning());
        // Collects what is still unread at the end. Output delivered any later would show up
        // behind the "|end" mark and fail the comparison.
        output += process.readOutput();
        output += "|end";
    });
    process.start(call());
    EXPECT_TRUE(process.isRunning());
    EXPECT_EQ(ended.count(), 0);  // not even a failed start is raised inside start()
    ASSERT_TRUE(ended.wait(kDeadlineMs));
    EXPECT_EQ(process.end().kind, c.kind);
    EXPECT_EQ(process.end().code, c.code);
    // Both conditions matter: exit_3 has the right kind but code 3, and the missing tool has code
    // 0 but never ran.
    EXPECT_EQ(process.end().succeeded(), c.kind == ToolEnd::Kind::Exited && c.code == 0);
    EXPECT_EQ(process.end().error.isEmpty(), c.kind != ToolEnd::Kind::NotStarted);
    if (c.script != nullptr) {
        EXPECT_EQ(output, QByteArray("a\nb\n|end"));
    }
    process.stop();  // nothing left to stop
    // Here a timeout is the expected result: no second end may arrive within 100 ms of the extra
    // stop().
    EXPECT_FALSE(ended.wait(100));
    EXPECT_EQ(ended.count(), 1);
}

// In these literals \n separates script lines, while \\n reaches the tool as its own escape for a
// line end. "out a\\n\nerr b\\n" is thus two commands, one for each output stream, and the
// expected "a\nb\n" shows both streams merged in order.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolProcessEnd,
    ::testing::Values(EndCase{"exit_0", "out a\\n\nerr b\\n", ToolEnd::Kind::Exited, 0},
                      EndCase{"exit_3", "out a\\n\nerr b\\n\nexit 3", ToolEnd::Kind::Exited, 3},
                      EndCase{"segmentation_fault", "out a\\n\nerr b\\n\nsegfault",
                              ToolEnd::Kind::Crashed, C64_FAKE_SEGFAULT_CODE},
                      EndCase{"abort", "out a\\n\nerr b\\n\ncrash", ToolEnd::Kind::Crashed,
                              C64_FAKE_ABORT_CODE},
                      EndCase{"missing", nullptr, ToolEnd::Kind::NotStarted, 0}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST(CrashDescription, NamesTheSignal) {
#ifdef _WIN32
    // The code arrives as a signed int, here -1073741819, and must still be described by its
    // unsigned hexadecimal value.
    EXPECT_EQ(crashDescription(static_cast<int>(0xC0000005)),
              QStringLiteral("exception 0xC0000005"));
    EXPECT_EQ(crashDescription(static_cast<int>(0xC0000409)),
              QStringLiteral("exception 0xC0000409"));
#else
    EXPECT_EQ(crashDescription(11), QStringLiteral("signal 11: Segmentation fault"));
    EXPECT_EQ(crashDescription(6), QStringLiteral("signal 6: Aborted"));
#endif
}

TEST_F(ToolProcessTest, NotStartedSaysWhy) {
    install({});
#ifdef _WIN32
    // Windows has no execute permission: a file that is no program does not start.
    dir.writeFile(QStringLiteral("tool.exe"), QByteArrayLiteral("not a program\n"));
#else
    // The file stays in place but loses its execute permission, so the failure comes from starting
    // it, not from finding it.
    QFile::setPermissions(dir.path() + QStringLiteral("tool"), QFile::ReadOwner);
#endif
    ToolProcess process;
    QSignalSpy ended(&process, &ToolProcess::ended);
    process.start(call());
    ASSERT_TRUE(ended.wait(kDeadlineMs));
    EXPECT_EQ(process.end().kind, ToolEnd::Kind::NotStarted);
    EXPECT_FALSE(process.end().error.isEmpty());
}

// How a stop ends a tool: asked first, killed when it goes on. "ready" shows
// that the tool has set up its reaction.
struct StopCase {
    const char* name;
    const char* script;
    bool terminated;  // the tool saw the request ("terminated" written)
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

class ToolProcessStop : public ToolProcessTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ToolProcessStop, TerminatesThenKills) {
    const StopCase& c = GetParam();
    install(QString::fromLatin1(c.script));
    ToolProcess process(ToolProcess::Output::Discarded);
    process.setStopGrace(milliseconds(200));
    QSignalSpy ended(&process, &ToolProcess::ended);
    process.start(call());
    ASSERT_TRUE(QTest::qWaitFor([&] { return exists("ready"); }, kDeadlineMs));
    process.stop();
    ASSERT_TRUE(ended.wait(kDeadlineMs));
    EXPECT_EQ(process.end().kind, ToolEnd::Kind::Stopped);
    EXPECT_EQ(exists("terminated"), c.terminated);
    EXPECT_EQ(ended.count(), 1);
}

// Both scripts set up their reaction before they write "ready", and the wait in the test relies on
// that order. A killed tool gets no chance to write "terminated", so that row expects false.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolProcessStop,
    ::testing::Values(StopCase{"asked", "onterm @terminated\nwrite @ready|\nhang",
                               kFakeToolHearsTerminate},
                      StopCase{"killed", "ignoreterm\nwrite @ready|\nhang", false}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

TEST_F(ToolProcessTest, TimeLimitStopsTheTool) {
    install(QStringLiteral("ignoreterm\nhang"));
    ToolProcess process(ToolProcess::Output::Discarded);
    process.setTimeLimit(milliseconds(100));
    process.setStopGrace(milliseconds(500));
    QSignalSpy ended(&process, &ToolProcess::ended);
    process.start(call());
    // A stop asked for while the time-out's stop runs leaves the end a time-out
    // (this timer fires after the limit's and before the kill's).
    QTimer::singleShot(milliseconds(200), &process, [&] { process.stop(); });
    ASSERT_TRUE(ended.wait(kDeadlineMs));
    EXPECT_EQ(process.end().kind, ToolEnd::Kind::TimedOut);
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(ToolProcessTest, DiscardedOutputNeverHoldsTheToolUp) {
    // 100000 lines of 60 characters and a line end are about 6 MB, far more than a pipe holds. If
    // nobody drained it, the tool would block and the wait below would time out.
    install(QStringLiteral("lines 100000 60\nerr done\\n"));
    ToolProcess process(ToolProcess::Output::Discarded);
    QSignalSpy output(&process, &ToolProcess::outputReady);
    QSignalSpy ended(&process, &ToolProcess::ended);
    process.start(call());
    ASSERT_TRUE(ended.wait(kDeadlineMs));
    EXPECT_TRUE(process.end().succeeded());
    EXPECT_EQ(output.count(), 0);
    EXPECT_TRUE(process.readOutput().isEmpty());
}

// A tool still running when its ToolProcess goes is the reaper's: the
// destructor returns at once, the tool may finish within the leave grace and
// is then stopped as by stop() (asked, then killed after the stop grace).
struct ReapCase {
    const char* name;
    const char* script;  // writes "ready" once set up
    int leaveGraceMs;
    int stopGraceMs;
    bool go;                 // the test writes "go" once the ToolProcess has gone
    bool terminated;         // the tool saw the request ("terminated" written)
    bool stopFirst = false;  // stop() is called before the ToolProcess goes
};

void PrintTo(const ReapCase& c, std::ostream* out) {
    *out << c.name;
}

class ToolProcessReap : public ToolProcessTest, public ::testing::WithParamInterface<ReapCase> {};

TEST_P(ToolProcessReap, ToolStillRunningAfterTheLeaveGraceIsStopped) {
    const ReapCase& c = GetParam();
    if (c.terminated && !kFakeToolHearsTerminate) {
        GTEST_SKIP() << "a console tool hears no request to terminate here";
    }
    install(QString::fromLatin1(c.script));
    const int before = reaper::pending();
    {
        auto process = std::make_unique<ToolProcess>();
        process->setLeaveGrace(milliseconds(c.leaveGraceMs));
        process->setStopGrace(milliseconds(c.stopGraceMs));
        process->start(call());
        ASSERT_TRUE(QTest::qWaitFor([&] { return exists("ready"); }, kDeadlineMs));
        if (c.stopFirst) {
            process->stop();
        }
    }
    EXPECT_EQ(reaper::pending(), before + 1);
    if (c.go) {
        // Its output, which nobody reads now, does not block it.
        touch("go");
        ASSERT_TRUE(QTest::qWaitFor([&] { return exists("finished"); }, kDeadlineMs));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return reaper::pending() == before; }, kDeadlineMs))
        << reaper::pending();
    EXPECT_EQ(exists("terminated"), c.terminated);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolProcessReap,
    ::testing::Values(ReapCase{"ToolThatFinishesWithinTheLeaveGrace",
                               "onterm @terminated\nwrite @ready|\nwaitfile @go\nlines 20000 60\n"
                               "write @finished|done",
                               60000, 100, true, false},
                      ReapCase{"asked", "onterm @terminated\nwrite @ready|\nhang", 100, 100, false,
                               kFakeToolHearsTerminate},
                      ReapCase{"killed", "ignoreterm\nwrite @ready|\nhang", 100, 100, false, false},
                      // A stop under way keeps its kill deadline when the ToolProcess goes.
                      ReapCase{"stopped_then_left", "ignoreterm\nwrite @ready|\nhang", 60000, 100,
                               false, false, true},
                      // The leave grace, not the stop grace, runs before the request.
                      ReapCase{"asked_at_the_end_of_the_leave_grace",
                               "onterm @terminated\nwrite @ready|\nhang", 0, 60000, false, true}),
    [](const ::testing::TestParamInfo<ReapCase>& info) { return info.param.name; });

// A stop reaches what the tool started: nothing of the tree is left running,
// whether the tool is a wrapper script running the real tool, or starts a
// child of its own that ignores the request to terminate (and, in one case,
// outlives the tool, which does end at the request).
struct TreeCase {
    const char* name;
    bool wrapper;        // "tool" is a shell script running the fake tool "inner"
    const char* script;  // the fake tool's; it writes its own id to "toolpid"
                         // (the wrapper's to "shellpid") and a child's to "childpid"
    bool closed;         // stopped by its owner going, else by a time limit
    // A file the real tool writes when the request to terminate reaches it:
    // the request goes to the whole tree, not to the wrapper alone.
    const char* heard = nullptr;
};

void PrintTo(const TreeCase& c, std::ostream* out) {
    *out << c.name;
}

class ToolProcessTree : public ToolProcessTest, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(ToolProcessTree, StopLeavesNoProcessBehind) {
    const TreeCase& c = GetParam();
    if (c.wrapper) {
#ifdef _WIN32
        GTEST_SKIP() << "no shell scripts on Windows";
#else
        dir.install(QStringLiteral("inner.exe"),
                    QString::fromLatin1(c.script).replace(u'@', dir.path()));
        const QString script =
            QStringLiteral("#!/bin/sh\necho $$ >'%1shellpid'\n'%1inner' \"$@\"\n").arg(dir.path());
        const QString wrapper = dir.writeFile(QStringLiteral("tool"), script.toUtf8());
        QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
    } else {
        install(QString::fromLatin1(c.script));
    }
    const int before = reaper::pending();
    auto process = std::make_unique<ToolProcess>(ToolProcess::Output::Discarded);
    process->setStopGrace(milliseconds(300));
    QSignalSpy ended(process.get(), &ToolProcess::ended);
    if (c.closed) {
        process->start(call());
        ASSERT_TRUE(QTest::qWaitFor([&] { return exists("ready"); }, kDeadlineMs));
        process.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return reaper::pending() == before; }, kDeadlineMs));
    } else {
        process->setTimeLimit(milliseconds(1500));
        process->start(call());
        ASSERT_TRUE(ended.wait(kDeadlineMs));
        EXPECT_EQ(process->end().kind, ToolEnd::Kind::TimedOut);
        ASSERT_TRUE(exists("ready")) << "the time limit came before the tool was ready";
    }
    std::vector<long> ids{number("toolpid"), number("childpid")};
    if (c.wrapper) {
        ids.push_back(number("shellpid"));
    }
    for (const long id : ids) {
        // (QTRY_ macros do not fail a GoogleTest.)
        EXPECT_TRUE(id == 0 || QTest::qWaitFor([id] { return !processAlive(id); }, kDeadlineMs))
            << "process " << id << " is still running";
    }
    EXPECT_NE(ids[0], 0);
    EXPECT_NE(ids.back(), 0);
    if (c.heard) {
        EXPECT_TRUE(exists(c.heard));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolProcessTree,
    ::testing::Values(
        TreeCase{"wrapper_script", true, "pid @toolpid\nwrite @ready|\nhang", false},
        TreeCase{"wrapper_script_closed", true, "pid @toolpid\nwrite @ready|\nhang", true},
        TreeCase{"wrapper_script_tool_asked", true,
                 "pid @toolpid\nonterm @terminated\nwrite @ready|\nhang", false, "terminated"},
        TreeCase{"child_ignoring_the_request", false,
                 "pid @toolpid\nignoreterm\nchild 120000|@childpid\nwrite @ready|\nhang", false},
        TreeCase{"child_outliving_the_tool", false,
                 "pid @toolpid\nignoreterm\nchild 120000|@childpid\nonterm @terminated\n"
                 "write @ready|\nhang",
                 false},
        TreeCase{"child_outliving_the_tool_closed", false,
                 "pid @toolpid\nignoreterm\nchild 120000|@childpid\nonterm @terminated\n"
                 "write @ready|\nhang",
                 true}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace c64

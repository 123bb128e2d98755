// SPDX-License-Identifier: GPL-2.0-or-later
// Measures a run's two costs on the front end side: how fast a chatty tool's
// lines get into a shown, wrapping output log (200,000 lines of 60
// characters, through the real runner and tool-run loop), and how much CPU
// the front end burns while a tool is silent for 10 seconds, and what output
// without any line end (10 MB) costs in time, log bytes and peak memory.
// Last, Quarnel's window runs a tool that prints the numbers 1 to 200,000,
// one a line, which its short-line joining folds into one log line.
//
// Usage: bench_log [lines] [silent-seconds] [unterminated-megabytes] [short-lines]
#include "console_runner.h"
#include "cruncher_command.h"
#include "cruncher_window.h"
#include "fake_tool_dir.h"
#include "output_log.h"
#include "scripted_dialogs.h"
#include "tool_run.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#ifdef _WIN32
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <cstdio>
#include <cstdlib>

namespace {

#ifdef _WIN32

double cpuSeconds() {
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    auto ticks = [](const FILETIME& t) {  // 100 ns each
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 1e7;
}

long peakMegabytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<long>(counters.PeakWorkingSetSize >> 20);
}

#else

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

#endif

// Quarnel's window with a tool that prints 1 to `count` as `seq 1 count`
// does: every number is a short line, joined onto the command line. Timed
// from the click on Run to the end of the run and to the painted pane; the
// log must then hold exactly what the joining gives. False when it does not.
bool shortLines(long count) {
    c64::testing::FakeToolDir dir;
    dir.install(QStringLiteral("pucrunch.exe"), QStringLiteral("count %1").arg(count));
    c64::testing::ScriptedDialogs dialogs;
    const QString input = dir.path() + QStringLiteral("game.prg");
    const QString output = dir.path() + QStringLiteral("packed.prg");
    dialogs.answerFile(input);
    dialogs.answerFile(output);
    c64::quarnel::TForm3 window(c64::WindowContext{dir.path(), &dialogs});
    window.show();
    QCoreApplication::processEvents();
    auto* log = window.findChild<c64::OutputLog*>(QStringLiteral("Memo1"));
    auto* run = window.findChild<QPushButton*>(QStringLiteral("Button5"));

    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds();
    run->click();  // returns when the run has ended and its closing lines are written
    const double toDone = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    log->flush();
    QCoreApplication::processEvents();
    const double toPane = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double cpuRun = cpuSeconds() - cpuBefore;

    QByteArray joined = QByteArray::fromStdString(
        c64::quarnel::composeCommand({}, input.toStdString(), output.toStdString()).line());
    for (long i = 1; i <= count; ++i) {
        joined += "..";
        joined += QByteArray::number(static_cast<qlonglong>(i));
    }
    const bool intact = log->lineCount() == 4 && log->line(0) == "PUCrunch.exe OK" &&
                        log->line(1) == joined && log->line(2) == "Finished compressing" &&
                        log->line(3).isEmpty();
    std::printf("Quarnel, %ld short lines: %s\n", count,
                intact ? "joined into one log line" : "LOG DIFFERS");
    std::printf("start to done:     %.3f s  %9.0f lines/s\n", toDone,
                static_cast<double>(count) / toDone);
    std::printf("start to painted:  %.3f s  %9.0f lines/s  (CPU %.3f s)\n", toPane,
                static_cast<double>(count) / toPane, cpuRun);
    return intact;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const long lineTotal = argc > 1 ? std::atol(argv[1]) : 200000;
    const int silentSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const long unterminatedMb = argc > 3 ? std::atol(argv[3]) : 10;
    const long shortLineTotal = argc > 4 ? std::atol(argv[4]) : 200000;
    constexpr int kLineLength = 60;

    c64::testing::FakeToolDir dir;
    const QString tool = QStringLiteral("tool.exe");
    dir.install(tool, QStringLiteral("lines %1 %2").arg(lineTotal).arg(kLineLength));

    c64::OutputLog log;
    log.resize(640, 480);
    log.show();
    QCoreApplication::processEvents();

    c64::ConsoleRunner runner;
    runner.setToolDirectory(dir.path());
    bool done = false;
    long delivered = 0;  // every line raised, beginnings included
    long entireLines = 0;
    QObject::connect(&runner, &c64::ConsoleRunner::newLine, &log,
                     [&](const QByteArray& line, c64::OutputType type) {
                         log.appendLine(line);
                         ++delivered;
                         if (type == c64::OutputType::EntireLine) {
                             ++entireLines;
                         }
                     });
    QObject::connect(&runner, &c64::ConsoleRunner::terminated, &runner, [&done] { done = true; });
    const c64::Command command = c64::Command().text("tool");

    // Throughput: from the start to the done flag, then until the pane holds
    // every line and has painted.
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds();
    c64::runToolAndWait(runner, command, done);
    const double toDone = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    log.flush();
    QCoreApplication::processEvents();
    const double toPane = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double cpuRun = cpuSeconds() - cpuBefore;

    // The log must hold every raised line, in order: each whole line, and the
    // beginning of a line wherever a read stopped inside it.
    const QByteArray expected(kLineLength, 'x');
    const int count = log.lineCount();
    bool intact = count == delivered && entireLines == lineTotal;
    for (int i = 0; i < count && intact; ++i) {
        const QByteArray l = log.line(i);
        intact = l.size() <= kLineLength && l.count('x') == l.size();
    }
    intact = intact && (lineTotal == 0 || log.line(count - 1) == expected);
    std::printf("lines: %ld whole lines of %ld, %d log lines (beginnings included), %s\n",
                entireLines, lineTotal, count, intact ? "all in the log" : "LOG DIFFERS");
    std::printf("start to done:     %.3f s  %9.0f lines/s\n", toDone,
                static_cast<double>(lineTotal) / toDone);
    std::printf("start to painted:  %.3f s  %9.0f lines/s  (CPU %.3f s)\n", toPane,
                static_cast<double>(lineTotal) / toPane, cpuRun);

    // Idle cost: the tool prints one line, then stays silent.
    dir.setScript(tool, QStringLiteral("out ready\\n\nsleep %1\n").arg(silentSeconds * 1000));
    double idleCpuStart = 0;
    qint64 idleWallStart = 0;
    QElapsedTimer idleClock;
    idleClock.start();
    const auto marker = QObject::connect(&runner, &c64::ConsoleRunner::newLine, &runner,
                                         [&](const QByteArray& line, c64::OutputType) {
                                             if (line == "ready") {
                                                 idleCpuStart = cpuSeconds();
                                                 idleWallStart = idleClock.nsecsElapsed();
                                             }
                                         });
    c64::runToolAndWait(runner, command, done);
    const double idleCpu = cpuSeconds() - idleCpuStart;
    const double idleWall = static_cast<double>(idleClock.nsecsElapsed() - idleWallStart) / 1e9;
    QObject::disconnect(marker);
    std::printf("silent tool:       %.3f s waited, CPU %.4f s = %.3f%% of one core\n", idleWall,
                idleCpu, 100.0 * idleCpu / idleWall);

    // Output without line ends: it must reach the log as lines of a bounded
    // length, once, in time and memory that grow with its size.
    log.clearLog();
    log.flush();
    dir.setScript(tool, QStringLiteral("repeat %1 y\n").arg(unterminatedMb * 1000000));
    long logBytes = 0;
    const auto counter =
        QObject::connect(&runner, &c64::ConsoleRunner::newLine, &runner,
                         [&](const QByteArray& line, c64::OutputType) { logBytes += line.size(); });
    const long peakBefore = peakMegabytes();
    QElapsedTimer unterminatedClock;
    unterminatedClock.start();
    c64::runToolAndWait(runner, command, done);
    log.flush();
    QCoreApplication::processEvents();
    const double unterminatedWall = static_cast<double>(unterminatedClock.nsecsElapsed()) / 1e9;
    const long peakAfter = peakMegabytes();
    QObject::disconnect(counter);
    std::printf(
        "%ld MB, no line end: %.3f s, %d log lines, %.1f MB raised, peak memory "
        "%ld MB (before %ld MB)\n",
        unterminatedMb, unterminatedWall, log.lineCount(), static_cast<double>(logBytes) / 1e6,
        peakAfter, peakBefore);

    const bool joinedIntact = shortLines(shortLineTotal);
    return intact && joinedIntact ? 0 : 1;
}

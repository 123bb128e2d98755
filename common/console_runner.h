// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "command.h"
#include "line_splitter.h"
#include "local_8bit.h"
#include "tool_process.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <vector>

namespace c64 {

// The runner's timings; programs keep the defaults, tests shorten them.
struct RunnerTimings {
    // One second of the limits: the interval of the runner's timer.
    std::chrono::milliseconds tick{1000};
    // How long the tool must be quiet before an unfinished line is raised as
    // a beginning.
    std::chrono::milliseconds quiet{50};
    // How long a tool asked to stop gets before it is killed.
    std::chrono::milliseconds stopGrace = ToolProcess::kStopGrace;
    // How long tools still running when the runner goes (left running after a
    // limit ended their run) may go on before they are stopped.
    std::chrono::milliseconds leaveGrace{10000};
};

// Runs one command line as a hidden child process and delivers its merged
// standard output and standard error line by line. Standard input is a pipe
// that is closed right after the start, so a tool that waits for a key sees
// the end of input. The child gets the parent's environment and current
// folder. The program is started directly from the command's argument list.
//
// A run ends when the child exits (output written before the exit is still
// delivered), or when a limit of seconds is passed; at a limit the child is
// not stopped, its further output is read and dropped. Seconds are ticks of a
// timer (1000 ms) on the owning thread, restarted at each start; a limit of N
// is passed at tick N + 1.
//
// A line that has not ended is raised as a beginning only when the tool has
// written nothing more for a short while (50 ms), so a tool that pauses inside a line
// shows its beginning and later the whole line, while a line that a pipe
// read happened to split arrives once, whole. Lives on the window thread and raises its signals
// there, one at a time: no signal is raised while a handler of an earlier
// one still runs, even when that handler processes events.
class ConsoleRunner : public QObject {
    Q_OBJECT
  public:
    explicit ConsoleRunner(QObject* parent = nullptr);
    // Returns at once. Children still running (left running after a limit
    // ended their run) go to the reaper: they get the leave grace to end on
    // their own and are then stopped.
    ~ConsoleRunner() override;

    void setTimings(const RunnerTimings& timings);
    const RunnerTimings& timings() const { return timings_; }

    // The folder in which the bare program name is looked for first.
    void setToolDirectory(const QString& dir) { toolDirectory_ = dir; }
    QString toolDirectory() const { return toolDirectory_; }

    // The code page the tool writes in; its lines are raised in this
    // program's 8-bit text. The system's unless set.
    void setToolCodePage(ToolCodePage codePage) { toolCodePage_ = codePage; }

    // The command to run; kept after a run until replaced.
    void setCommand(const Command& command) { command_ = command; }
    const std::string& commandLine() const { return command_.line(); }

    // Seconds since the start, and since the last ended line, after which a run
    // counts as ended; 0 means no limit.
    void setMaxTimeAfterBeginning(int seconds) { maxAfterBeginning_ = seconds; }
    void setMaxTimeAfterLastOutput(int seconds) { maxAfterLastOutput_ = seconds; }

    // Starts the command and returns at once. Does nothing for an empty command
    // line or while a run is in progress. A program that cannot be started
    // gives one line, the command line followed by " doesn't exist.", and then
    // `terminated`, both raised after `start` has returned.
    void start();

    bool isRunning() const { return running_; }
    // How the last run ended (RanOn for a run that ended at a limit).
    const ToolEnd& lastEnd() const { return lastEnd_; }

    // Ends the tool of the run in progress: asks it to terminate, and kills it
    // when it is still running after the stop grace. The run then ends as
    // after any exit, with the output written up to then and `terminated`.
    void stop();

  signals:
    // One output line, terminator stripped, as 8-bit text in this program's
    // code page (the tool's own converted).
    void newLine(const QByteArray& line, c64::OutputType type);
    // The run has ended; raised once per run, after its last line.
    void terminated();

  private:
    void readOutput();
    void drain();
    void settle();
    void onEnded();
    void finishRun();
    void failStart();
    void onTick();
    void onQuiet();
    void armQuietTimer();
    void limitRun();
    void endRun();
    void release();
    void retire();
    void deliver(const std::string& line, OutputType type);
    void deliverOutput(const std::string& line, OutputType type);

    QString toolDirectory_;
    Command command_;
    ToolCodePage toolCodePage_ = ToolCodePage::System;
    RunnerTimings timings_;
    int maxAfterBeginning_ = 0;
    int maxAfterLastOutput_ = 0;

    ToolProcess* process_ = nullptr;
    std::vector<ToolProcess*> retired_;  // children still running after a limit
    ToolEnd lastEnd_;
    LineSplitter splitter_;
    QTimer timer_;
    QTimer quietTimer_;  // single shot: the tool has been quiet inside a line
    int ticksSinceStart_ = 0;
    int ticksSinceLine_ = 0;
    bool running_ = false;
    // True while a line is being raised. A handler that runs an event loop
    // must not see later output or the end of the run before it returns, so
    // what arrives meanwhile waits in the process buffer or in these flags.
    bool delivering_ = false;
    bool finishPending_ = false;
    bool limitPending_ = false;
};

}  // namespace c64

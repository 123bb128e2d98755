// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "program_call.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace c64 {

class ToolChild;

// How a tool's run ended.
struct ToolEnd {
    enum class Kind {
        Exited,      // the tool ended by itself; `code` is its exit status
        Crashed,     // the tool ended abnormally; `code` is the signal (the exception code on
                     // Windows)
        NotStarted,  // the program was not found or could not be started; `error` says why
        TimedOut,    // the time limit passed and the tool was stopped
        Stopped,     // stopped on request (ToolProcess::stop)
        RanOn,       // the run ended at a limit of its owner while the tool went on running
    };
    Kind kind = Kind::Exited;
    int code = 0;
    QString error;

    bool succeeded() const { return kind == Kind::Exited && code == 0; }
};

// "signal 11: Segmentation fault" for the code of a crashed tool, in the
// system's words; on Windows "exception 0xC0000005".
QString crashDescription(int code);

// One run of one outside tool as a child process; everything the programs
// start goes through it. The program is started from a ProgramCall (resolved
// program and argument list, never a shell) with the parent's environment and
// current folder. Standard input is a pipe closed right after the start, so a
// tool that waits for input sees its end. Standard output and standard error
// share one channel, read with readOutput(), or both go to the null device.
//
// stop() asks the tool to terminate and kills it when it is still running
// after the stop grace; a time limit, when set, stops it the same way. A stop
// reaches everything the tool started (a wrapper script's real tool): the tool
// runs in a process group of its own on POSIX and in a job object on Windows.
// A stopped run ends once the tool and what it started have ended, or have
// been killed after the grace. The end is raised once, as `ended`, after the
// output written before it has been announced; end() then says how the run
// ended. What a tool that ended by itself left running is not stopped on
// POSIX; on Windows it ends when this object goes (the job is closed).
//
// A ToolProcess is started once. Destroying it while its tool still runs
// never blocks: the child goes to the reaper, which lets it run on for the
// leave grace, then stops it as stop() does. At the application's end the
// reaper waits for the children it still holds, with the same steps.
class ToolProcess : public QObject {
    Q_OBJECT
  public:
    enum class Output { Merged, Discarded };

    // How long a tool asked to terminate gets before it is killed.
    static constexpr std::chrono::milliseconds kStopGrace{3000};

    explicit ToolProcess(Output output = Output::Merged, QObject* parent = nullptr);
    ~ToolProcess() override;
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // Time from the start after which the tool is stopped and the run ends as
    // TimedOut; 0 (the default) means no limit.
    void setTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }
    void setStopGrace(std::chrono::milliseconds grace) { stopGrace_ = grace; }
    // How long a tool still running when this object goes may run on before
    // the reaper stops it; 0 by default.
    void setLeaveGrace(std::chrono::milliseconds grace) { leaveGrace_ = grace; }
    // On Windows: the tool runs in a console window of its own, minimised and
    // not activated (shown on the taskbar while the window keeps the focus),
    // instead of hidden. No effect elsewhere.
    void setStartMinimised(bool minimised) { startMinimised_ = minimised; }

    // Starts the call and returns at once. A call that names no program, or a
    // program that cannot be started, ends as NotStarted; that end is raised
    // after start() has returned.
    void start(const ProgramCall& call);
    // From start() until the end is raised.
    bool isRunning() const { return running_; }

    // The merged output read so far and not yet taken.
    QByteArray readOutput();
    // Whether output waits to be taken; looks at the pipe first, which may
    // announce more output or the end before it returns.
    bool outputPending();
    // From now on the tool's output is read and dropped; no more outputReady.
    void dropOutput();

    // Asks the tool to terminate, and kills it when it has not ended after
    // the stop grace. The run ends as Stopped.
    void stop();

    const ToolEnd& end() const { return end_; }

  signals:
    // Output has arrived (merged output only).
    void outputReady();
    // The run has ended; raised once, after the last outputReady.
    void ended();

  private:
    void stopAs(ToolEnd::Kind kind);
    void onFinished();
    void failStart(const QString& error);

    Output output_;
    ToolChild* child_ = nullptr;  // owned; handed to the reaper when still running at the end
    QTimer limitTimer_;
    std::chrono::milliseconds timeLimit_{0};
    std::chrono::milliseconds stopGrace_ = kStopGrace;
    std::chrono::milliseconds leaveGrace_{0};
    bool startMinimised_ = false;
    ToolEnd end_;
    bool started_ = false;
    bool running_ = false;
    bool dropping_ = false;
    ToolEnd::Kind stopKind_ = ToolEnd::Kind::Exited;  // Stopped or TimedOut once stopped
    bool stopping_ = false;
};

// The children whose owners went away while they ran. Nothing in it blocks
// while the application runs; at its end, the children still held are waited
// for (each gets the rest of its time, then is stopped).
namespace reaper {
// How many children the reaper still holds.
int pending();
}  // namespace reaper

}  // namespace c64

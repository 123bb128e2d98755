// SPDX-License-Identifier: GPL-2.0-or-later
#include "tool_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <functional>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace c64 {

namespace {

// How often a stopped tool's leftovers are looked at between the end of the
// tool itself and the kill.
constexpr int kTreePollMs = 20;

#ifdef Q_OS_UNIX
// Whether a process of the group still runs; zombies do not count (they may
// wait long for a parent that reaps them).
bool groupAlive(pid_t group) {
    if (group <= 0 || (::kill(-group, 0) != 0 && errno != EPERM)) {
        return false;
    }
#ifdef Q_OS_LINUX
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return true;
    }
    bool alive = false;
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') {
            continue;
        }
        char path[sizeof "/proc//stat" + sizeof entry->d_name];
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        char stat[512];
        const ssize_t n = ::read(fd, stat, sizeof stat - 1);
        ::close(fd);
        if (n <= 0) {
            continue;
        }
        stat[n] = '\0';
        // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
        const char* close = std::strrchr(stat, ')');
        char state = 0;
        int ppid = 0;
        int pgrp = 0;
        if (close != nullptr && std::sscanf(close + 1, " %c %d %d", &state, &ppid, &pgrp) == 3 &&
            pgrp == group && state != 'Z' && state != 'X') {
            alive = true;
            break;
        }
    }
    ::closedir(proc);
    return alive;
#else
    return true;
#endif
}
#endif

}  // namespace

// A child process, everything it starts, and the way they are stopped: asked
// to terminate at one deadline, killed at a later one. Every stop of a child,
// by its owner, at a time limit or by the reaper, goes through stopAfter();
// advance() is the one place that terminates and kills.
//
// The tool runs in a process group of its own on POSIX and in a job object on
// Windows, so a stop reaches what it started too (a wrapper script's own
// child). Once stopping, the tool has ended only when the processes it left
// behind have ended as well, or have been killed at the kill deadline; `gone`
// is raised then. A tool that ends by itself is gone at once; on Windows what
// it left running ends with this object (the job is closed).
class ToolChild : public QObject {
  public:
    ToolChild() {
        stepTimer_.setSingleShot(true);
        connect(&stepTimer_, &QTimer::timeout, this, &ToolChild::advance);
        connect(&process, &QProcess::finished, this, &ToolChild::onProcessFinished);
    }
    ~ToolChild() override {
#ifdef Q_OS_WIN
        if (job_ != nullptr) {
            CloseHandle(job_);  // kills what is left in it
        }
#endif
    }
    ToolChild(const ToolChild&) = delete;
    ToolChild& operator=(const ToolChild&) = delete;

    // Starts the process in a group (or job) of its own.
    void start(const QString& program, const QStringList& arguments, bool startMinimised) {
#ifdef Q_OS_UNIX
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
#ifdef Q_OS_WIN
        job_ = CreateJobObjectW(nullptr, nullptr);
        if (job_ != nullptr) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            if (!SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits,
                                         sizeof limits)) {
                CloseHandle(job_);
                job_ = nullptr;
            }
        }
        PROCESS_INFORMATION* info = nullptr;
        const bool suspended = job_ != nullptr;
        process.setCreateProcessArgumentsModifier(
            [startMinimised, suspended, &info](QProcess::CreateProcessArguments* arguments) {
                if (startMinimised) {
                    // A GUI program's child otherwise gets no console window at all.
                    arguments->flags &= ~static_cast<DWORD>(CREATE_NO_WINDOW);
                    arguments->flags |= CREATE_NEW_CONSOLE;
                    arguments->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
                    arguments->startupInfo->wShowWindow = SW_SHOWMINNOACTIVE;
                }
                // Suspended until it is in the job, so nothing it starts escapes.
                if (suspended) {
                    arguments->flags |= CREATE_SUSPENDED;
                }
                info = arguments->processInformation;
            });
#else
        Q_UNUSED(startMinimised);
#endif
        process.start(program, arguments, QIODevice::ReadWrite);
        if (process.state() == QProcess::NotRunning) {
            return;
        }
#ifdef Q_OS_UNIX
        // Also from here: the group must exist before the first stop.
        group_ = static_cast<pid_t>(process.processId());
        ::setpgid(group_, group_);
#endif
#ifdef Q_OS_WIN
        // QProcess keeps the process information until the process has ended.
        if (info != nullptr && job_ != nullptr) {
            if (!AssignProcessToJobObject(job_, info->hProcess)) {
                CloseHandle(job_);
                job_ = nullptr;
            }
            ResumeThread(info->hThread);
        }
        process.setCreateProcessArgumentsModifier({});
#endif
    }

    bool running() const {
        return process.state() != QProcess::NotRunning;
    }
    // Until `gone`: the tool runs, or what it left behind is being stopped.
    bool alive() const {
        return running() || lingering_;
    }

    // Asks the child to terminate once `runOn` has passed and kills it `grace`
    // later. A stop already under way keeps its earlier deadlines.
    void stopAfter(std::chrono::milliseconds runOn, std::chrono::milliseconds grace) {
        const QDeadlineTimer terminateAt(runOn);
        const QDeadlineTimer killAt(runOn + grace);
        terminateAt_ = std::min(terminateAt_, terminateAt);
        killAt_ = std::min(killAt_, killAt);
        advance();
    }

    // Waits, blocking, until the child and what it left behind have ended,
    // taking the steps of stopAfter() as their deadlines pass. For the
    // application's end, when no event loop runs any more.
    void finish() {
        while (running() && !killed_) {
            process.waitForFinished(static_cast<int>(nextStep().remainingTime()));
            advance();
        }
        if (running()) {
            process.waitForFinished(kReapTimeoutMs);
        }
        while (lingering_) {
            QThread::msleep(kTreePollMs);
            advance();
        }
    }

    QProcess process;
    // Raised once, when the child is gone (see above).
    std::function<void()> gone;

  private:
    // How long a killed child may take to be reaped.
    static constexpr int kReapTimeoutMs = 5000;

    QDeadlineTimer nextStep() const {
        if (!terminated_) {
            return terminateAt_;
        }
        return killed_ ? QDeadlineTimer(QDeadlineTimer::Forever) : killAt_;
    }

    void onProcessFinished() {
        lingering_ = terminated_ && !killed_ && treeAlive();
        if (lingering_) {
            advance();
        } else {
            markGone();
        }
    }

    void markGone() {
        stepTimer_.stop();
        lingering_ = false;
        if (gone) {
            const std::function<void()> raise = std::move(gone);
            gone = nullptr;
            raise();  // may delete this object
        }
    }

    void advance() {
        if (!running() && !lingering_) {
            return;
        }
        if (!terminated_ && terminateAt_.hasExpired()) {
            terminated_ = true;
            terminateTree();  // the tool may remove what it was writing
        }
        if (!killed_ && killAt_.hasExpired()) {
            killed_ = true;
            killTree();
        }
        if (lingering_ && (killed_ || !treeAlive())) {
            markGone();
            return;
        }
        QDeadlineTimer next = nextStep();
        if (lingering_) {
            next = std::min(next, QDeadlineTimer(kTreePollMs));
        }
        if (!next.isForever()) {
            stepTimer_.start(static_cast<int>(std::max<qint64>(0, next.remainingTime())));
        }
    }

    // Whether a process the tool started still runs.
    bool treeAlive() const {
#ifdef Q_OS_UNIX
        return groupAlive(group_);
#elif defined(Q_OS_WIN)
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        return job_ != nullptr &&
               QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &accounting,
                                         sizeof accounting, nullptr) &&
               accounting.ActiveProcesses > 0;
#else
        return false;
#endif
    }

    void terminateTree() {
#ifdef Q_OS_UNIX
        if (group_ > 0 && ::kill(-group_, SIGTERM) == 0) {
            return;
        }
#endif
        // Windows: only programs with windows hear this request.
        if (running()) {
            process.terminate();
        }
    }

    void killTree() {
#ifdef Q_OS_UNIX
        if (group_ > 0 && ::kill(-group_, SIGKILL) == 0) {
            return;
        }
#endif
#ifdef Q_OS_WIN
        // The exit code QProcess gives a process it kills.
        constexpr UINT kKilledExitCode = 0xf291;
        if (job_ != nullptr && TerminateJobObject(job_, kKilledExitCode)) {
            return;
        }
#endif
        if (running()) {
            process.kill();
        }
    }

    QTimer stepTimer_;
    QDeadlineTimer terminateAt_{QDeadlineTimer::Forever};
    QDeadlineTimer killAt_{QDeadlineTimer::Forever};
    bool terminated_ = false;
    bool killed_ = false;
    bool lingering_ = false;  // the tool has ended; what it started is being stopped
#ifdef Q_OS_UNIX
    pid_t group_ = 0;
#endif
#ifdef Q_OS_WIN
    HANDLE job_ = nullptr;
#endif
};

namespace {

// Holds the children whose owners went away while they ran, until each has
// ended; never blocks while the application runs.
class Reaper {
  public:
    static Reaper& instance() {
        static Reaper* reaper = [] {
            auto* r = new Reaper;
            qAddPostRoutine([] { Reaper::instance().finishAll(); });
            return r;
        }();
        return *reaper;
    }

    void adopt(ToolChild* child, std::chrono::milliseconds runOn, std::chrono::milliseconds grace) {
        QProcess& p = child->process;
        // A child whose output nobody reads would block on a full pipe.
        QObject::connect(&p, &QProcess::readyReadStandardOutput, child,
                         [&p] { p.readAllStandardOutput(); });
        QObject::connect(&p, &QProcess::readyReadStandardError, child,
                         [&p] { p.readAllStandardError(); });
        if (p.isReadable()) {
            p.readAllStandardOutput();
        }
        if (QCoreApplication::instance() == nullptr) {
            // No event loop will ever run: stop it here.
            child->gone = nullptr;
            child->stopAfter(runOn, grace);
            child->finish();
            delete child;
            return;
        }
        children_.push_back(child);
        child->gone = [this, child] {
            children_.erase(std::remove(children_.begin(), children_.end(), child),
                            children_.end());
            child->deleteLater();
        };
        child->stopAfter(runOn, grace);
    }

    int pending() const { return static_cast<int>(children_.size()); }

  private:
    void finishAll() {
        const std::vector<ToolChild*> children = std::move(children_);
        children_.clear();
        for (ToolChild* child : children) {
            child->gone = nullptr;
            child->finish();
            delete child;
        }
    }

    std::vector<ToolChild*> children_;
};

}  // namespace

int reaper::pending() {
    return Reaper::instance().pending();
}

QString crashDescription(int code) {
#ifdef Q_OS_UNIX
    const char* name = ::strsignal(code);
    return QStringLiteral("signal %1: %2")
        .arg(code)
        .arg(name != nullptr ? QString::fromLocal8Bit(name) : QStringLiteral("unknown"));
#else
    return QStringLiteral("exception 0x%1")
        .arg(QString::number(static_cast<quint32>(code), 16).toUpper().rightJustified(8, u'0'));
#endif
}

ToolProcess::ToolProcess(Output output, QObject* parent) : QObject(parent), output_(output) {
    limitTimer_.setSingleShot(true);
    connect(&limitTimer_, &QTimer::timeout, this, [this] { stopAs(ToolEnd::Kind::TimedOut); });
}

ToolProcess::~ToolProcess() {
    if (child_ == nullptr) {
        return;
    }
    // This object's own connections go now, before the child outlives it.
    QObject::disconnect(&child_->process, nullptr, this, nullptr);
    child_->gone = nullptr;
    if (child_->alive()) {
        Reaper::instance().adopt(child_, leaveGrace_, stopGrace_);
    } else {
        delete child_;
    }
}

void ToolProcess::start(const ProgramCall& call) {
    if (started_) {
        return;
    }
    started_ = true;
    running_ = true;
    if (!call.found()) {
        QMetaObject::invokeMethod(
            this, [this] { failStart(QStringLiteral("program not found")); }, Qt::QueuedConnection);
        return;
    }
    child_ = new ToolChild;
    QProcess& p = child_->process;
    if (output_ == Output::Merged) {
        p.setProcessChannelMode(QProcess::MergedChannels);
        connect(&p, &QProcess::readyReadStandardOutput, this, [this] {
            if (dropping_) {
                child_->process.readAllStandardOutput();
            } else {
                emit outputReady();
            }
        });
    } else {
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
    }
    child_->gone = [this] { onFinished(); };
    connect(&p, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            // Queued: the failure may be reported inside start().
            const QString reason = child_->process.errorString();
            QMetaObject::invokeMethod(
                this, [this, reason] { failStart(reason); }, Qt::QueuedConnection);
        }
    });
    child_->start(call.program, call.arguments, startMinimised_);
    // The child has its own copy of the pipe's read end by now; closing ours
    // lets a tool that reads standard input see its end instead of waiting.
    p.closeWriteChannel();
    if (timeLimit_.count() > 0) {
        limitTimer_.start(timeLimit_);
    }
}

QByteArray ToolProcess::readOutput() {
    if (child_ == nullptr || dropping_ || output_ != Output::Merged) {
        return {};
    }
    return child_->process.readAllStandardOutput();
}

bool ToolProcess::outputPending() {
    if (child_ == nullptr || dropping_ || output_ != Output::Merged) {
        return false;
    }
    QProcess& p = child_->process;
    if (p.bytesAvailable() == 0 && p.state() == QProcess::Running) {
        p.waitForReadyRead(0);
    }
    return child_ != nullptr && p.bytesAvailable() > 0;
}

void ToolProcess::dropOutput() {
    dropping_ = true;
    if (child_ != nullptr) {
        child_->process.readAllStandardOutput();
    }
}

void ToolProcess::stop() {
    stopAs(ToolEnd::Kind::Stopped);
}

void ToolProcess::stopAs(ToolEnd::Kind kind) {
    if (!running_ || stopping_ || child_ == nullptr) {
        return;
    }
    stopping_ = true;
    stopKind_ = kind;
    child_->stopAfter(std::chrono::milliseconds(0), stopGrace_);
}

void ToolProcess::onFinished() {
    if (!running_) {
        return;
    }
    running_ = false;
    limitTimer_.stop();
    const QProcess& p = child_->process;
    end_.code = p.exitCode();
    if (stopping_) {
        end_.kind = stopKind_;
    } else if (p.exitStatus() == QProcess::CrashExit) {
        end_.kind = ToolEnd::Kind::Crashed;
    } else {
        end_.kind = ToolEnd::Kind::Exited;
    }
    emit ended();
}

void ToolProcess::failStart(const QString& error) {
    if (!running_) {
        return;
    }
    running_ = false;
    limitTimer_.stop();
    end_ = ToolEnd{ToolEnd::Kind::NotStarted, 0, error};
    emit ended();
}

}  // namespace c64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "tool_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <cstring>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace c64 {

// A child process and the way it is stopped: asked to terminate at one
// deadline, killed at a later one. Every stop of a child, by its owner, at a
// time limit or by the reaper, goes through stopAfter(); advance() is the one
// place that terminates and kills.
class ToolChild : public QObject {
  public:
    ToolChild() {
        stepTimer_.setSingleShot(true);
        connect(&stepTimer_, &QTimer::timeout, this, &ToolChild::advance);
        connect(&process, &QProcess::finished, &stepTimer_, &QTimer::stop);
    }

    bool running() const { return process.state() != QProcess::NotRunning; }

    // Asks the child to terminate once `runOn` has passed and kills it `grace`
    // later. A stop already under way keeps its earlier deadlines.
    void stopAfter(std::chrono::milliseconds runOn, std::chrono::milliseconds grace) {
        const QDeadlineTimer terminateAt(runOn);
        const QDeadlineTimer killAt(runOn + grace);
        terminateAt_ = std::min(terminateAt_, terminateAt);
        killAt_ = std::min(killAt_, killAt);
        advance();
    }

    // Waits, blocking, until the child has ended, taking the steps of
    // stopAfter() as their deadlines pass. For the application's end, when
    // no event loop runs any more.
    void finish() {
        while (running() && !killed_) {
            process.waitForFinished(static_cast<int>(nextStep().remainingTime()));
            advance();
        }
        if (running()) {
            process.waitForFinished(kReapTimeoutMs);
        }
    }

    QProcess process;

  private:
    // How long a killed child may take to be reaped.
    static constexpr int kReapTimeoutMs = 5000;

    QDeadlineTimer nextStep() const {
        if (!terminated_) {
            return terminateAt_;
        }
        return killed_ ? QDeadlineTimer(QDeadlineTimer::Forever) : killAt_;
    }

    void advance() {
        if (!running()) {
            return;
        }
        if (!terminated_ && terminateAt_.hasExpired()) {
            terminated_ = true;
            process.terminate();  // the tool may remove what it was writing
        }
        if (!killed_ && killAt_.hasExpired()) {
            killed_ = true;
            process.kill();
        }
        const QDeadlineTimer next = nextStep();
        if (!next.isForever()) {
            stepTimer_.start(static_cast<int>(std::max<qint64>(0, next.remainingTime())));
        }
    }

    QTimer stepTimer_;
    QDeadlineTimer terminateAt_{QDeadlineTimer::Forever};
    QDeadlineTimer killAt_{QDeadlineTimer::Forever};
    bool terminated_ = false;
    bool killed_ = false;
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
        p.disconnect();
        // A child whose output nobody reads would block on a full pipe.
        QObject::connect(&p, &QProcess::readyReadStandardOutput, child,
                         [&p] { p.readAllStandardOutput(); });
        QObject::connect(&p, &QProcess::readyReadStandardError, child,
                         [&p] { p.readAllStandardError(); });
        p.readAllStandardOutput();
        if (QCoreApplication::instance() == nullptr) {
            // No event loop will ever run: stop it here.
            child->stopAfter(runOn, grace);
            child->finish();
            delete child;
            return;
        }
        children_.push_back(child);
        QObject::connect(&p, &QProcess::finished, child, [this, child] {
            children_.erase(std::remove(children_.begin(), children_.end(), child),
                            children_.end());
            child->deleteLater();
        });
        child->stopAfter(runOn, grace);
    }

    int pending() const { return static_cast<int>(children_.size()); }

  private:
    void finishAll() {
        const std::vector<ToolChild*> children = std::move(children_);
        children_.clear();
        for (ToolChild* child : children) {
            child->process.disconnect();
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
    if (child_->running()) {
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
#ifdef Q_OS_WIN
    if (startMinimised_) {
        // A GUI program's child otherwise gets no console window at all.
        p.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
            arguments->flags &= ~static_cast<DWORD>(CREATE_NO_WINDOW);
            arguments->flags |= CREATE_NEW_CONSOLE;
            arguments->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
            arguments->startupInfo->wShowWindow = SW_SHOWMINNOACTIVE;
        });
    }
#endif
    connect(&p, &QProcess::finished, this, &ToolProcess::onFinished);
    connect(&p, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            // Queued: the failure may be reported inside start().
            const QString reason = child_->process.errorString();
            QMetaObject::invokeMethod(
                this, [this, reason] { failStart(reason); }, Qt::QueuedConnection);
        }
    });
    p.start(call.program, call.arguments, QIODevice::ReadWrite);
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

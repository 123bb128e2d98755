// SPDX-License-Identifier: GPL-2.0-or-later
#include "console_runner.h"

#include "program_call.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopedValueRollback>

#include <algorithm>

namespace c64 {

namespace {
// How long the destructor lets children whose run ended at a limit go on
// with their work before it stops them.
constexpr int kFinishGraceMs = 10000;
// How long the destructor waits for a killed child to be reaped.
constexpr int kReapTimeoutMs = 5000;
}  // namespace

ConsoleRunner::ConsoleRunner(QObject* parent) : QObject(parent) {
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &ConsoleRunner::onTick);
    quietTimer_.setSingleShot(true);
    quietTimer_.setInterval(kQuietMs);
    connect(&quietTimer_, &QTimer::timeout, this, &ConsoleRunner::onQuiet);
    killTimer_.setSingleShot(true);
    connect(&killTimer_, &QTimer::timeout, this, [this] {
        if (stopping_ != nullptr && stopping_->state() != QProcess::NotRunning) {
            stopping_->kill();
        }
    });
}

ConsoleRunner::~ConsoleRunner() {
    if (process_ != nullptr) {
        retire();
    }
    // A run that ended at a limit did not stop its tool, which may still be
    // writing its output file; it gets a while to finish before it is stopped
    // (a process object cannot outlive the runner without killing its child).
    QElapsedTimer grace;
    grace.start();
    for (QProcess* p : retired_) {
        p->disconnect();
        while (p->state() != QProcess::NotRunning && !grace.hasExpired(kFinishGraceMs)) {
            p->waitForFinished(100);
            p->readAllStandardOutput();  // dropped, as while it ran on
        }
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(kReapTimeoutMs);
        }
        delete p;
    }
}

void ConsoleRunner::start() {
    if (command_.empty() || running_) {
        return;
    }
    running_ = true;
    finishPending_ = false;
    limitPending_ = false;
    splitter_.reset();
    ticksSinceStart_ = 0;
    ticksSinceLine_ = 0;
    timer_.start();

    const ProgramCall call = programCall(toolDirectory_, command_);
    if (!call.found()) {
        QMetaObject::invokeMethod(this, &ConsoleRunner::onErrorOccurred, Qt::QueuedConnection);
        return;
    }

    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    connect(process_, &QProcess::readyReadStandardOutput, this, &ConsoleRunner::readOutput);
    connect(process_, &QProcess::finished, this, &ConsoleRunner::onFinished);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            // Queued: the failure may be reported inside start().
            QMetaObject::invokeMethod(this, &ConsoleRunner::onErrorOccurred, Qt::QueuedConnection);
        }
    });
    process_->start(call.program, call.arguments, QIODevice::ReadWrite);
    // The child has its own copy of the pipe's read end by now; closing ours
    // lets a tool that reads standard input see its end instead of waiting.
    process_->closeWriteChannel();
}

void ConsoleRunner::deliver(const std::string& line, OutputType type) {
    emit newLine(QByteArray(line.data(), static_cast<qsizetype>(line.size())), type);
}

void ConsoleRunner::readOutput() {
    if (delivering_ || process_ == nullptr) {
        return;  // the read in progress picks the new bytes up
    }
    {
        const QScopedValueRollback<bool> guard(delivering_, true);
        drain();
    }
    armQuietTimer();
    settle();
}

void ConsoleRunner::drain() {
    // Reads until the buffer is empty: bytes that came in while a handler
    // processed events raised no further signal of their own.
    while (process_ != nullptr) {
        const QByteArray bytes = process_->readAllStandardOutput();
        if (bytes.isEmpty()) {
            return;
        }
        const std::size_t ended = splitter_.feed(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            [this](const std::string& line, OutputType type) { deliver(line, type); });
        if (ended > 0) {
            ticksSinceLine_ = 0;
        }
    }
}

void ConsoleRunner::armQuietTimer() {
    // Restarted by every read, so it fires only after kQuietMs without output.
    if (splitter_.hasNewBeginning()) {
        quietTimer_.start();
    } else {
        quietTimer_.stop();
    }
}

void ConsoleRunner::onQuiet() {
    if (!running_ || process_ == nullptr) {
        return;  // the end of the run raises the rest whole
    }
    if (delivering_) {
        quietTimer_.start();  // a handler is still busy; look again later
        return;
    }
    // The timer may be handled before output that came in meanwhile: look at
    // the pipe first (this raises readyRead, or the end, at once).
    if (process_->bytesAvailable() == 0) {
        process_->waitForReadyRead(0);
        if (!running_ || process_ == nullptr) {
            return;
        }
    }
    if (process_->bytesAvailable() > 0) {
        readOutput();  // the tool was not quiet
        return;
    }
    if (quietTimer_.isActive()) {
        return;  // output was read and restarted the wait
    }
    {
        const QScopedValueRollback<bool> guard(delivering_, true);
        splitter_.beginning(
            [this](const std::string& line, OutputType type) { deliver(line, type); });
    }
    settle();
}

void ConsoleRunner::stop(int graceMs) {
    if (!running_ || process_ == nullptr || process_->state() == QProcess::NotRunning) {
        return;
    }
    stopping_ = process_;
    process_->terminate();
    killTimer_.start(graceMs);
}

void ConsoleRunner::settle() {
    if (!running_) {
        return;
    }
    if (finishPending_) {
        finishRun();
    } else if (limitPending_) {
        limitRun();
    }
}

void ConsoleRunner::onFinished() {
    if (!running_ || process_ == nullptr) {
        return;
    }
    if (delivering_) {
        finishPending_ = true;
        return;
    }
    finishRun();
}

void ConsoleRunner::finishRun() {
    {
        const QScopedValueRollback<bool> guard(delivering_, true);
        drain();
    }
    release();
    endRun();
}

void ConsoleRunner::onErrorOccurred() {
    if (!running_) {
        return;
    }
    timer_.stop();
    quietTimer_.stop();
    if (process_ != nullptr) {
        release();
    }
    {
        const QScopedValueRollback<bool> guard(delivering_, true);
        deliver(command_.line() + " doesn't exist.", OutputType::EntireLine);
    }
    running_ = false;
    finishPending_ = false;
    limitPending_ = false;
    emit terminated();
}

void ConsoleRunner::onTick() {
    if (!running_) {
        return;
    }
    ++ticksSinceStart_;
    ++ticksSinceLine_;
    const bool pastBeginning = maxAfterBeginning_ > 0 && ticksSinceStart_ > maxAfterBeginning_;
    const bool pastLastOutput = maxAfterLastOutput_ > 0 && ticksSinceLine_ > maxAfterLastOutput_;
    if (!pastBeginning && !pastLastOutput) {
        return;
    }
    if (delivering_) {
        limitPending_ = true;
        return;
    }
    limitRun();
}

void ConsoleRunner::limitRun() {
    if (process_ != nullptr) {
        {
            const QScopedValueRollback<bool> guard(delivering_, true);
            drain();
        }
        if (process_ != nullptr) {
            release();
        }
    }
    endRun();
}

void ConsoleRunner::release() {
    if (process_->state() == QProcess::NotRunning) {
        process_->disconnect(this);
        process_->deleteLater();
        process_ = nullptr;
    } else {
        retire();  // never destroy a running child
    }
}

void ConsoleRunner::retire() {
    // The child runs on; its further output is read and dropped.
    QProcess* p = process_;
    process_ = nullptr;
    p->disconnect(this);
    connect(p, &QProcess::readyReadStandardOutput, p, [p] { p->readAllStandardOutput(); });
    connect(p, &QProcess::finished, this, [this, p] {
        retired_.erase(std::remove(retired_.begin(), retired_.end(), p), retired_.end());
        p->deleteLater();
    });
    retired_.push_back(p);
}

void ConsoleRunner::endRun() {
    timer_.stop();
    quietTimer_.stop();
    {
        const QScopedValueRollback<bool> guard(delivering_, true);
        splitter_.finish([this](const std::string& line, OutputType type) { deliver(line, type); });
    }
    running_ = false;
    finishPending_ = false;
    limitPending_ = false;
    emit terminated();
}

}  // namespace c64

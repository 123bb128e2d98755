// SPDX-License-Identifier: GPL-2.0-or-later
#include "console_runner.h"

#include "program_call.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace c64 {

ConsoleRunner::ConsoleRunner(QObject* parent) : QObject(parent) {
    connect(&timer_, &QTimer::timeout, this, &ConsoleRunner::onTick);
    quietTimer_.setSingleShot(true);
    connect(&quietTimer_, &QTimer::timeout, this, &ConsoleRunner::onQuiet);
    setTimings(RunnerTimings{});
}

ConsoleRunner::~ConsoleRunner() {
    if (process_ != nullptr) {
        retire();
    }
    // A run that ended at a limit did not stop its tool, which may still be
    // writing its output file; the reaper gives it the leave grace to finish.
    for (ToolProcess* p : retired_) {
        p->disconnect(this);
        delete p;
    }
}

void ConsoleRunner::setTimings(const RunnerTimings& timings) {
    timings_ = timings;
    timer_.setInterval(timings_.tick);
    quietTimer_.setInterval(timings_.quiet);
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
    lastEnd_ = ToolEnd{};
    timer_.start();

    process_ = new ToolProcess(ToolProcess::Output::Merged, this);
    process_->setStopGrace(timings_.stopGrace);
    process_->setLeaveGrace(timings_.leaveGrace);
    connect(process_, &ToolProcess::outputReady, this, &ConsoleRunner::readOutput);
    connect(process_, &ToolProcess::ended, this, &ConsoleRunner::onEnded);
    // A program that cannot be found or started ends the run after start()
    // has returned.
    process_->start(programCall(toolDirectory_, command_));
}

void ConsoleRunner::deliver(const std::string& line, OutputType type) {
    emit newLine(QByteArray(line.data(), static_cast<qsizetype>(line.size())), type);
}

void ConsoleRunner::deliverOutput(const std::string& line, OutputType type) {
    const QByteArray text = toolTextTo8Bit(
        QByteArrayView(line.data(), static_cast<qsizetype>(line.size())), toolCodePage_);
    emit newLine(text, type);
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
        const QByteArray bytes = process_->readOutput();
        if (bytes.isEmpty()) {
            return;
        }
        const std::size_t ended = splitter_.feed(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            [this](const std::string& line, OutputType type) { deliverOutput(line, type); });
        if (ended > 0) {
            ticksSinceLine_ = 0;
        }
    }
}

void ConsoleRunner::armQuietTimer() {
    // Restarted by every read, so it fires only after the quiet time without output.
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
    // the pipe first (this raises the output, or the end, at once).
    const bool pending = process_->outputPending();
    if (!running_ || process_ == nullptr) {
        return;
    }
    if (pending) {
        readOutput();  // the tool was not quiet
        return;
    }
    if (quietTimer_.isActive()) {
        return;  // output was read and restarted the wait
    }
    {
        const QScopedValueRollback<bool> guard(delivering_, true);
        splitter_.beginning(
            [this](const std::string& line, OutputType type) { deliverOutput(line, type); });
    }
    settle();
}

void ConsoleRunner::stop() {
    if (running_ && process_ != nullptr) {
        process_->stop();
    }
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

void ConsoleRunner::onEnded() {
    if (!running_ || process_ == nullptr) {
        return;
    }
    if (process_->end().kind == ToolEnd::Kind::NotStarted) {
        failStart();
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
    lastEnd_ = process_->end();
    release();
    endRun();
}

void ConsoleRunner::failStart() {
    timer_.stop();
    quietTimer_.stop();
    lastEnd_ = process_->end();
    release();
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
    lastEnd_ = ToolEnd{ToolEnd::Kind::RanOn, 0, {}};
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
    if (!process_->isRunning()) {
        process_->disconnect(this);
        process_->deleteLater();
        process_ = nullptr;
    } else {
        retire();
    }
}

void ConsoleRunner::retire() {
    // The child runs on; its further output is read and dropped.
    ToolProcess* p = process_;
    process_ = nullptr;
    p->disconnect(this);
    p->dropOutput();
    connect(p, &ToolProcess::ended, this, [this, p] {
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
        splitter_.finish(
            [this](const std::string& line, OutputType type) { deliverOutput(line, type); });
    }
    running_ = false;
    finishPending_ = false;
    limitPending_ = false;
    emit terminated();
}

}  // namespace c64

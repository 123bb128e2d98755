#include "console_runner.h"

#include "tool_dir.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>

namespace c64 {

ConsoleRunner::ConsoleRunner(QObject* parent) : QObject(parent) {
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &ConsoleRunner::onTick);
}

ConsoleRunner::~ConsoleRunner() {
    if (process_ != nullptr) {
        retire();
    }
    for (QProcess* p : retired_) {
        p->disconnect();
        p->kill();
        p->waitForFinished(2000);
        delete p;
    }
}

void ConsoleRunner::start() {
    if (command_.empty() || running_) {
        return;
    }
    running_ = true;
    splitter_.reset();
    ticksSinceStart_ = 0;
    ticksSinceLine_ = 0;
    timer_.start();

    const std::vector<std::string> args = command_.arguments();
    const QString program = resolveProgram(toolDirectory_, args.front());
    if (program.isEmpty()) {
        QMetaObject::invokeMethod(this, &ConsoleRunner::onErrorOccurred, Qt::QueuedConnection);
        return;
    }
    QStringList arguments;
    for (std::size_t i = 1; i < args.size(); ++i) {
        arguments << QString::fromLocal8Bit(args[i]);
    }

    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    connect(process_, &QProcess::readyReadStandardOutput, this, &ConsoleRunner::readOutput);
    connect(process_, &QProcess::finished, this, &ConsoleRunner::onFinished);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            onErrorOccurred();
        }
    });
    process_->start(program, arguments, QIODevice::ReadWrite);
    if (process_ != nullptr && process_->state() != QProcess::NotRunning) {
        process_->closeWriteChannel();
    }
}

void ConsoleRunner::deliver(const std::string& line, OutputType type) {
    emit newLine(QByteArray(line.data(), static_cast<qsizetype>(line.size())), type);
}

void ConsoleRunner::readOutput() {
    if (process_ == nullptr) {
        return;
    }
    const QByteArray bytes = process_->readAllStandardOutput();
    const std::size_t ended =
        splitter_.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                       [this](const std::string& line, OutputType type) { deliver(line, type); });
    if (ended > 0) {
        ticksSinceLine_ = 0;
    }
}

void ConsoleRunner::onFinished() {
    if (process_ == nullptr) {
        return;
    }
    readOutput();
    process_->deleteLater();
    process_->disconnect(this);
    process_ = nullptr;
    endRun();
}

void ConsoleRunner::onErrorOccurred() {
    if (!running_) {
        return;
    }
    if (process_ != nullptr) {
        process_->disconnect(this);
        process_->deleteLater();
        process_ = nullptr;
    }
    const std::string message = command_.line() + " doesn't exist.";
    deliver(message, OutputType::EntireLine);
    timer_.stop();
    running_ = false;
    emit terminated();
}

void ConsoleRunner::onTick() {
    ++ticksSinceStart_;
    ++ticksSinceLine_;
    const bool pastBeginning = maxAfterBeginning_ > 0 && ticksSinceStart_ > maxAfterBeginning_;
    const bool pastLastOutput = maxAfterLastOutput_ > 0 && ticksSinceLine_ > maxAfterLastOutput_;
    if (running_ && (pastBeginning || pastLastOutput)) {
        if (process_ != nullptr) {
            readOutput();
            retire();
        }
        endRun();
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
    splitter_.finish([this](const std::string& line, OutputType type) { deliver(line, type); });
    running_ = false;
    emit terminated();
}

}  // namespace c64

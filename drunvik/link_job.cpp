// SPDX-License-Identifier: GPL-2.0-or-later
#include "link_job.h"

#include "command.h"
#include "local_8bit.h"
#include "program_call.h"
#include "tap_image.h"
#include "tape64_contract.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

namespace c64::drunvik {

namespace {

constexpr qint64 kCopyChunk = 1 << 20;

QString shown(const QString& path) {
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

LinkResult failure(LinkOutcome outcome, const QString& message) {
    return {outcome, message};
}

LinkResult stopped() {
    return failure(LinkOutcome::Stopped,
                   QStringLiteral("The link was stopped. The linked image was not written."));
}

// The command that converts the file entry `source` to a version 1 copy:
// tape64 -i:"source" -or:"target" (tape64 writes tapOutputName(target)).
Command conversionCommand(const QString& source, const QString& target) {
    // The system's own separators: backslashes on Windows.
    const QByteArray source8 = QDir::toNativeSeparators(source).toLocal8Bit();
    const QByteArray target8 = QDir::toNativeSeparators(target).toLocal8Bit();
    return Command()
        .text(tape64_contract::kCommandPrefix)
        .quoted(std::string_view(source8.constData(), source8.size()))
        .text(" ")
        .text(tape64_contract::kTapOutputOption)
        .quoted(std::string_view(target8.constData(), target8.size()));
}

// Handles window events for `interval` without spinning.
void handleEventsFor(std::chrono::milliseconds interval) {
    QEventLoop loop;
    QTimer::singleShot(interval, &loop, &QEventLoop::quit);
    loop.exec();
}

// The folder-resolved spelling of a path that may not exist yet.
QString resolvedPath(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) {
        return QDir::cleanPath(info.absoluteFilePath());
    }
    return QDir::cleanPath(folder + QLatin1Char('/') + info.fileName());
}

}  // namespace

bool sameFile(const QString& a, const QString& b) {
    std::error_code error;
    if (std::filesystem::equivalent(filePath(a), filePath(b), error) && !error) {
        return true;
    }
    return resolvedPath(a) == resolvedPath(b);
}

LinkJob::LinkJob(PlaylistItems& items, LinkProgress& progress, QString toolDirectory)
    : items_(items), progress_(progress), toolDirectory_(std::move(toolDirectory)) {
    outputFactory_ = [](const QString& path) { return std::make_unique<LinkOutput>(path); };
}

LinkResult LinkJob::run(const QString& outputPath) {
    progress_.begin();
    LinkResult result = passes(outputPath);
    progress_.end();
    return result;
}

LinkResult LinkJob::passes(const QString& outputPath) {
    if (LinkResult refused = refuseOutputInList(outputPath); !refused.ok()) {
        return refused;
    }
    if (LinkResult converted = conversionPass(); !converted.ok()) {
        return converted;
    }
    if (stopRequested_) {
        return stopped();  // asked for while the last conversion ended
    }
    std::vector<Entry> entries = readEntries();
    std::uint64_t total = 0;
    if (LinkResult sized = sizePass(entries, total); !sized.ok()) {
        return sized;
    }
    if (total > std::numeric_limits<std::uint32_t>::max()) {
        return failure(LinkOutcome::TooLarge,
                       QStringLiteral("The linked image would hold %1 bytes of data; a TAP image "
                                      "holds at most %2. The linked image was not written.")
                           .arg(total)
                           .arg(std::numeric_limits<std::uint32_t>::max()));
    }
    progress_.setMaximum(total);
    return writePass(outputPath, static_cast<std::uint32_t>(total), entries);
}

std::vector<LinkJob::Entry> LinkJob::readEntries() const {
    std::vector<Entry> entries;
    const int count = items_.count();
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QString text = items_.item(i);
        Entry entry;
        entry.isPause = isPauseEntry(text);
        if (entry.isPause) {
            entry.pause = pauseRecords(pauseSeconds(text));
        } else {
            entry.path = text;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

LinkResult LinkJob::sizePass(std::vector<Entry>& entries, std::uint64_t& total) const {
    // The file sizes are kept so the write pass can copy exactly what the
    // header announces.
    for (Entry& entry : entries) {
        if (entry.isPause) {
            total += entry.pause.size();
            continue;
        }
        const QFileInfo info(entry.path);
        if (!info.exists()) {
            return failure(
                LinkOutcome::InputMissing,
                QStringLiteral("The file %1 cannot be found. The linked image was not written.")
                    .arg(shown(entry.path)));
        }
        QFile probe(entry.path);
        if (!info.isFile() || !probe.open(QIODevice::ReadOnly)) {
            const QString reason =
                info.isFile() ? probe.errorString() : QStringLiteral("it is not a regular file");
            return failure(
                LinkOutcome::InputUnreadable,
                QStringLiteral("The file %1 cannot be read (%2). The linked image was not written.")
                    .arg(shown(entry.path), reason));
        }
        entry.fileSize = static_cast<std::uint64_t>(info.size());
        total += tap::dataSectionSize(entry.fileSize);
    }
    return {};
}

LinkResult LinkJob::refuseOutputInList(const QString& outputPath) const {
    // Files that are still to be converted are read from their converted
    // names, which tape64 would write before the output is even opened.
    for (int i = 0; i < items_.count(); ++i) {
        const QString text = items_.item(i);
        if (isPauseEntry(text)) {
            continue;
        }
        const bool named =
            sameFile(outputPath, text) ||
            (!isVersion1(filePath(text)) && sameFile(outputPath, convertedName(text)));
        if (named) {
            return failure(LinkOutcome::OutputIsInput,
                           QStringLiteral("The output file %1 is one of the files in the list. "
                                          "Choose another name for the linked image.")
                               .arg(shown(outputPath)));
        }
    }
    return {};
}

LinkResult LinkJob::conversionPass() {
    const int count = items_.count();
    for (int i = 0; i < count; ++i) {
        const QString text = items_.item(i);
        if (isPauseEntry(text) || isVersion1(filePath(text))) {
            continue;
        }
        if (stopRequested_) {
            return stopped();
        }
        if (LinkResult converted = convert(i); !converted.ok()) {
            return converted;
        }
    }
    return {};
}

LinkResult LinkJob::convert(int position) {
    const QString source = items_.item(position);
    const QString converted = convertedName(source);
    // tape64 writes into a fresh folder beside the converted copy, so what the
    // job finds there was written by this conversion; the copy is replaced
    // only once the conversion has succeeded. A copy left by an earlier job
    // (of a source that may have changed since) is never linked unconverted,
    // and a failed or stopped conversion leaves nothing behind.
    QTemporaryDir scratch(QFileInfo(converted).absolutePath() + QStringLiteral("/.drunvik-XXXXXX"));
    if (!scratch.isValid()) {
        return failure(LinkOutcome::ToolFailed,
                       QStringLiteral("%1 cannot be converted: no temporary folder can be made "
                                      "beside it (%2). The linked image was not written.")
                           .arg(shown(source), scratch.errorString()));
    }
    const QString target = scratch.filePath(QFileInfo(convertedBaseName(source)).fileName());
    const QString written = tapOutputName(target);
    const ProgramCall call = programCall(toolDirectory_, conversionCommand(source, target));
    if (!call.found()) {
        return failure(LinkOutcome::ToolNotStarted,
                       QStringLiteral("tape64 cannot be found, so %1 cannot be converted. "
                                      "The linked image was not written.")
                           .arg(shown(source)));
    }

    ToolProcess process(ToolProcess::Output::Discarded);
    process.setTimeLimit(timings_.conversionLimit);
    process.setStopGrace(timings_.stopGrace);
    process.setStartMinimised(true);  // tape64 shows on the taskbar, minimised
    process.start(call);

    // The converted file counts only once the process that writes it has
    // ended and reported success: a new file may still be growing when it
    // first appears. A stop (on request or at the time limit) asks tape64 to
    // terminate, so it can remove what it was writing, and kills it when it
    // has not ended after the grace; the job waits for that end too.
    bool stopping = false;
    while (process.isRunning()) {
        handleEventsFor(timings_.testInterval);
        if (stopRequested_ && !stopping) {
            stopping = true;
            process.stop();
        }
    }
    const ToolEnd& end = process.end();
    if (stopping || end.kind == ToolEnd::Kind::Stopped) {
        return stopped();
    }
    if (end.kind == ToolEnd::Kind::TimedOut) {
        return failure(LinkOutcome::ToolTimedOut,
                       QStringLiteral("tape64 did not finish converting %1 within %2 seconds "
                                      "and was stopped. The linked image was not written.")
                           .arg(shown(source))
                           .arg((timings_.conversionLimit.count() + 999) / 1000));
    }
    if (end.kind == ToolEnd::Kind::NotStarted) {
        return failure(LinkOutcome::ToolNotStarted,
                       QStringLiteral("tape64 could not be started to convert %1 (%2). "
                                      "The linked image was not written.")
                           .arg(shown(source), end.error));
    }
    if (!end.succeeded() || !QFileInfo::exists(written)) {
        const QString how =
            end.kind == ToolEnd::Kind::Crashed ? QStringLiteral("tape64 ended abnormally")
            : end.succeeded()                  ? QStringLiteral("tape64 ended")
                              : QStringLiteral("tape64 ended with exit status %1").arg(end.code);
        return failure(LinkOutcome::ToolFailed,
                       QStringLiteral("%1 without writing %2, the version 1 copy of %3. The "
                                      "linked image was not written.")
                           .arg(how, shown(converted), shown(source)));
    }
    QThread::msleep(static_cast<unsigned long>(timings_.settle.count()));
    std::error_code error;
    std::filesystem::rename(filePath(written), filePath(converted), error);
    if (error) {
        return failure(
            LinkOutcome::ToolFailed,
            QStringLiteral("The version 1 copy of %1 cannot be stored as %2 (%3). The "
                           "linked image was not written.")
                .arg(shown(source), shown(converted), QString::fromLocal8Bit(error.message())));
    }
    items_.setItem(position, converted);
    return {};
}

LinkResult LinkJob::writePass(const QString& outputPath, std::uint32_t total,
                              const std::vector<Entry>& entries) {
    // On any failure the temporary file is discarded when `output` goes.
    std::unique_ptr<LinkOutput> output = outputFactory_(outputPath);
    if (!output->open()) {
        return failure(LinkOutcome::OutputFailed,
                       QStringLiteral("The output file %1 cannot be created (%2).")
                           .arg(shown(outputPath), output->errorString()));
    }
    auto writeFailed = [&]() {
        return failure(LinkOutcome::OutputFailed,
                       QStringLiteral("Writing %1 failed (%2). An existing file of that name was "
                                      "left unchanged.")
                           .arg(shown(outputPath), output->errorString()));
    };

    const auto head = tap::header(total);
    if (!output->write(reinterpret_cast<const char*>(head.data()),
                       static_cast<qint64>(head.size()))) {
        return writeFailed();
    }
    std::uint64_t sinceRefresh = 0;
    for (const Entry& entry : entries) {
        if (entry.isPause) {
            if (!output->write(reinterpret_cast<const char*>(entry.pause.data()),
                               static_cast<qint64>(entry.pause.size()))) {
                return writeFailed();
            }
            progress_.advance(entry.pause.size());
            continue;
        }
        std::uint64_t remaining = tap::dataSectionSize(entry.fileSize);
        if (remaining == 0) {
            continue;
        }
        // Exactly the bytes the size pass counted are copied, so the header
        // always matches; a file that changed meanwhile stops the job.
        const QString changed =
            QStringLiteral(
                "The file %1 changed or could not be read while it was linked. An "
                "existing file %2 was left unchanged.")
                .arg(shown(entry.path), shown(outputPath));
        QFile input(entry.path);
        if (!input.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
            static_cast<std::uint64_t>(input.size()) != entry.fileSize) {
            return failure(LinkOutcome::InputChanged, changed);
        }
        auto offset = static_cast<qint64>(tap::kHeaderSize);
        while (remaining > 0) {
            const qint64 want = static_cast<qint64>(
                std::min<std::uint64_t>(remaining, static_cast<std::uint64_t>(kCopyChunk)));
            const qint64 got = output->transfer(input, offset, want);
            if (got == 0) {
                return failure(LinkOutcome::InputChanged, changed);
            }
            if (got < 0) {
                return failure(
                    LinkOutcome::OutputFailed,
                    QStringLiteral("Copying %1 into %2 failed (%3). An existing file "
                                   "%2 was left unchanged.")
                        .arg(shown(entry.path), shown(outputPath), output->errorString()));
            }
            offset += got;
            remaining -= static_cast<std::uint64_t>(got);
            progress_.advance(static_cast<std::uint64_t>(got));
            sinceRefresh += static_cast<std::uint64_t>(got);
            if (sinceRefresh >= refreshInterval_) {
                sinceRefresh = 0;
                progress_.refresh();
            }
        }
    }
    if (!output->commit()) {
        return writeFailed();
    }
    return {};
}

LinkOutput::LinkOutput(const QString& path) : file_(path) {}

LinkOutput::~LinkOutput() {
    if (file_.isOpen()) {
        file_.cancelWriting();
    }
}

bool LinkOutput::open() {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        fail(file_.errorString());
        return false;
    }
    return true;
}

bool LinkOutput::write(const char* data, qint64 size) {
    // A write that stops short (a full disk on some file systems) sets no
    // error; writing the rest again gives the system's reason.
    qint64 done = 0;
    while (done < size) {
        errno = 0;
        const qint64 n = file_.write(data + done, size - done);
        if (n <= 0) {
            const int error = errno;
            if (file_.error() != QFileDevice::NoError) {
                fail(file_.errorString());
            } else {
                fail(QString::fromLocal8Bit(std::strerror(error != 0 ? error : ENOSPC)));
            }
            return false;
        }
        done += n;
    }
    return true;
}

qint64 LinkOutput::transfer(QFile& input, qint64 offset, qint64 size) {
#ifdef __linux__
    // The kernel copies between the files without passing the bytes through
    // this process, but it is only fast where the bytes keep their place
    // within a page: data sections behind a 20-byte header and 4-byte pause
    // records mostly land elsewhere, and there it copies slower than reads
    // and writes in large pieces do.
    static const long page = ::sysconf(_SC_PAGESIZE);
    if (kernelCopy_ && page > 0 && (file_.pos() - offset) % page == 0) {
        // Positions are given explicitly and the output's position is then
        // moved past the copied bytes.
        loff_t from = offset;
        loff_t to = file_.pos();
        const ssize_t copied = ::copy_file_range(input.handle(), &from, file_.handle(), &to,
                                                 static_cast<std::size_t>(size), 0);
        if (copied >= 0) {
            if (!file_.seek(to)) {
                fail(file_.errorString());
                return -1;
            }
            startWriteback(to - copied, copied);
            return copied;
        }
        const int error = errno;
        if (error != EXDEV && error != EINVAL && error != ENOSYS && error != EOPNOTSUPP &&
            error != EBADF && error != EPERM) {
            fail(QString::fromLocal8Bit(std::strerror(error)));
            return -1;
        }
        kernelCopy_ = false;  // not between these files: copy through memory
    }
#endif
    return copyThroughBuffer(input, offset, size);
}

qint64 LinkOutput::copyThroughBuffer(QFile& input, qint64 offset, qint64 size) {
    if (buffer_.size() < size) {
        buffer_.resize(size);
    }
    if (!input.seek(offset)) {
        fail(input.errorString());
        return -1;
    }
    const qint64 got = input.read(buffer_.data(), size);
    if (got < 0) {
        fail(input.errorString());
        return -1;
    }
    if (got > 0) {
        const qint64 at = file_.pos();
        if (!write(buffer_.constData(), got)) {
            return -1;
        }
        startWriteback(at, got);
    }
    return got;
}

void LinkOutput::startWriteback(qint64 offset, qint64 size) {
#ifdef __linux__
    // Starts writing these bytes to the disk now, while the next ones are
    // copied, so that the flush in commit() has little left to wait for. Only
    // a hint: write errors are still reported by that flush.
    if (size > 0) {
        ::sync_file_range(file_.handle(), offset, size, SYNC_FILE_RANGE_WRITE);
    }
#else
    Q_UNUSED(offset);
    Q_UNUSED(size);
#endif
}

bool LinkOutput::commit() {
    if (!file_.commit()) {
        fail(file_.errorString());
        return false;
    }
    return true;
}

}  // namespace c64::drunvik

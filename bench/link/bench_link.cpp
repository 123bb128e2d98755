// SPDX-License-Identifier: GPL-2.0-or-later
// Links 100 TAP images with 1 MiB data sections each and a pause between
// every two, and compares the time with cat joining the same data sections,
// in the same run and the same folder. Prints the median of several rounds.
// Each round replaces the previous round's outputs, and every timed run starts
// with nothing left to write back from the run before.
//
// The linker flushes its output to the disk before the output replaces the
// target, so two more figures put it in context: cat followed by the same
// flush, and the linker's copy into a temporary file renamed over the target
// without the flush (what the job would cost if it gave the flush up).
//
// Usage: bench_link [folder] [rounds]   (default: a temporary folder, 5 rounds)
#include "link_job.h"
#include "playlist.h"
#include "tap_image.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kFiles = 100;
constexpr qint64 kDataSize = 1 << 20;

// Progress that only lets events run, as the window's does.
class QuietProgress : public c64::drunvik::LinkProgress {
  public:
    void begin() override {}
    void setMaximum(std::uint64_t) override {}
    void advance(std::uint64_t) override {}
    void refresh() override { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
    void end() override {}
};

bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder =
        argc > 1 && argv[1][0] != '\0' ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const QString cat = QStandardPaths::findExecutable(QStringLiteral("cat"));
    if (cat.isEmpty()) {
        std::fprintf(stderr, "cat not found\n");
        return 1;
    }

    // Images (header + 1 MiB of pulses) and, for cat, the bare data sections.
    QStringList playlist;
    QStringList sections;
    for (int i = 0; i < kFiles; ++i) {
        QByteArray data(kDataSize, '\0');
        for (qint64 j = 0; j < kDataSize; ++j) {
            data[j] = static_cast<char>((j * 13 + i) % 255 + 1);
        }
        const QString image =
            folder + QStringLiteral("/image%1.tap").arg(i, 3, 10, QLatin1Char('0'));
        const QString section =
            folder + QStringLiteral("/data%1.bin").arg(i, 3, 10, QLatin1Char('0'));
        QByteArray head(20, '\0');
        head.replace(0, 12, "C64-TAPE-RAW");
        head[12] = 1;
        if (!writeFile(image, head + data) || !writeFile(section, data)) {
            std::fprintf(stderr, "cannot write the test files in %s\n", qPrintable(folder));
            return 1;
        }
        if (i > 0) {
            playlist << c64::drunvik::pauseEntryText(2);
        }
        playlist << image;
        sections << section;
    }

    const QString linked = folder + QStringLiteral("/linked.tap");
    const QString joined = folder + QStringLiteral("/joined.bin");
    auto runLink = [&]() {
        c64::drunvik::StringListItems items(playlist);
        QuietProgress progress;
        c64::drunvik::LinkJob job(items, progress, folder);
        QElapsedTimer clock;
        clock.start();
        const c64::drunvik::LinkResult result = job.run(linked);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!result.ok()) {
            std::fprintf(stderr, "link failed: %s\n", qPrintable(result.message));
            std::exit(1);
        }
        return ms;
    };
    // cat alone leaves its output in the page cache; the linker's output is
    // flushed to the disk before it replaces the target, so cat is also timed
    // with the same flush of its output.
    auto runCat = [&](bool flush) {
        QProcess process;
        process.setStandardOutputFile(joined, QIODevice::Truncate);
        QElapsedTimer clock;
        clock.start();
        process.start(cat, sections);
        process.waitForFinished(-1);
        if (flush) {
            const int fd = ::open(QFile::encodeName(joined).constData(), O_WRONLY);
            ::fdatasync(fd);
            ::close(fd);
        }
        return static_cast<double>(clock.nsecsElapsed()) / 1e6;
    };

    // The link job's copy without its flush: header, data sections and pause
    // records into a temporary file beside the target, then renamed over it.
    // As in the job, the kernel copies a section where its bytes keep their
    // place within a page, and reads and writes of 1 MiB copy the others.
    const QString unflushed = folder + QStringLiteral("/unflushed.tap");
    const long page = ::sysconf(_SC_PAGESIZE);
    auto runUnflushed = [&]() {
        QElapsedTimer clock;
        clock.start();
        QTemporaryFile temp(unflushed + QStringLiteral(".XXXXXX"));
        if (!temp.open()) {
            std::fprintf(stderr, "cannot create a temporary file in %s\n", qPrintable(folder));
            std::exit(1);
        }
        const int out = temp.handle();
        const auto head =
            c64::tap::header(static_cast<std::uint32_t>(kFiles * kDataSize + (kFiles - 1) * 4));
        bool ok = ::write(out, head.data(), head.size()) == static_cast<ssize_t>(head.size());
        loff_t to = static_cast<loff_t>(head.size());
        const std::vector<std::uint8_t> pause = c64::drunvik::pauseRecords(2);
        std::vector<char> buffer(kDataSize);
        for (int i = 0; i < kFiles && ok; ++i) {
            if (i > 0) {
                ok = ::write(out, pause.data(), pause.size()) == static_cast<ssize_t>(pause.size());
                to += static_cast<loff_t>(pause.size());
            }
            const int in = ::open(QFile::encodeName(playlist[2 * i]).constData(), O_RDONLY);
            loff_t from = 20;
            qint64 left = kDataSize;
            while (ok && left > 0) {
                ssize_t n = 0;
                if ((to - from) % page == 0) {
                    n = ::copy_file_range(in, &from, out, nullptr, static_cast<std::size_t>(left),
                                          0);
                } else {
                    n = ::pread(in, buffer.data(), static_cast<std::size_t>(left), from);
                    ok = n > 0 && ::write(out, buffer.data(), static_cast<std::size_t>(n)) == n;
                    from += n;
                }
                ok = ok && n > 0;
                left -= n;
                to += n;
            }
            ::close(in);
        }
        temp.close();
        ok = ok && ::rename(QFile::encodeName(temp.fileName()).constData(),
                            QFile::encodeName(unflushed).constData()) == 0;
        if (!ok) {
            std::fprintf(stderr, "the unflushed copy failed\n");
            std::exit(1);
        }
        temp.setAutoRemove(false);
        return static_cast<double>(clock.nsecsElapsed()) / 1e6;
    };
    // Each timed run starts with the disk idle: what earlier runs left to
    // write back is written first, untimed.
    auto idle = [](auto run) {
        ::sync();
        return run();
    };

    runLink();  // warm the page cache for all
    runCat(true);
    runUnflushed();
    std::vector<double> linkMs;
    std::vector<double> catMs;
    std::vector<double> catFlushMs;
    std::vector<double> unflushedMs;
    for (int r = 0; r < rounds; ++r) {
        linkMs.push_back(idle(runLink));
        catMs.push_back(idle([&] { return runCat(false); }));
        catFlushMs.push_back(idle([&] { return runCat(true); }));
        unflushedMs.push_back(idle(runUnflushed));
    }
    const qint64 linkedSize = QFileInfo(linked).size();
    const qint64 expected = 20 + kFiles * kDataSize + (kFiles - 1) * 4;
    if (QFileInfo(unflushed).size() != expected) {
        std::fprintf(stderr, "the unflushed copy has the wrong size\n");
        return 1;
    }
    const double link = median(linkMs);
    const double catTime = median(catMs);
    const double catFlush = median(catFlushMs);
    const double noFlush = median(unflushedMs);
    const double mib = static_cast<double>(kFiles * kDataSize) / (1 << 20);
    std::printf("bench_link: %d images of 1 MiB + %d pauses, %d rounds, folder %s\n", kFiles,
                kFiles - 1, rounds, qPrintable(folder));
    std::printf("  output %lld bytes (%s)\n", static_cast<long long>(linkedSize),
                linkedSize == expected ? "as expected" : "WRONG SIZE");
    auto figure = [mib](const char* label, double ms) {
        std::printf("  %-30s %8.1f ms  (%6.0f MiB/s)\n", label, ms, mib / (ms / 1000));
    };
    figure("link:", link);
    figure("cat:", catTime);
    figure("cat + fdatasync:", catFlush);
    figure("link's copy without the flush:", noFlush);
    std::printf("  link / cat = %.2f (target at most 1.5)\n", link / catTime);
    std::printf("  link / (cat + fdatasync) = %.2f\n", link / catFlush);
    std::printf("  without the flush / cat = %.2f\n", noFlush / catTime);
    for (const QString& path : playlist + sections + QStringList{linked, joined, unflushed}) {
        if (!c64::drunvik::isPauseEntry(path)) {
            QFile::remove(path);
        }
    }
    return linkedSize == expected ? 0 : 1;
}

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "playlist.h"
#include "tape64_contract.h"
#include "tool_process.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace c64::drunvik {

// The converter the link job starts for files of another version, under the
// name the window's tool check looks for.
inline constexpr std::string_view kConverterFileName = tape64_contract::kToolFile;

// How a link job ended. Every outcome but Linked leaves an existing file at
// the output path as it was.
enum class LinkOutcome {
    Linked,
    OutputIsInput,    // the output path names one of the playlist's files
    ToolNotStarted,   // tape64 could not be found or started
    ToolFailed,       // tape64 ended without writing its converted file
    ToolTimedOut,     // tape64 did not end within the time limit
    InputMissing,     // a file entry's file does not exist
    InputUnreadable,  // a file entry names no regular file or cannot be opened
    InputChanged,     // a file's size changed between the size and write passes
    TooLarge,         // the data would not fit the 32-bit data length
    OutputFailed,     // the output could not be created, written or committed
    Stopped,          // stopped on request (stop()) before the image was written
};

// The link job's timings; the program keeps the defaults, tests shorten them.
struct LinkTimings {
    // How long one conversion may take before the job stops tape64.
    std::chrono::milliseconds conversionLimit{std::chrono::minutes(5)};
    // How long a tape64 asked to terminate gets before it is killed.
    std::chrono::milliseconds stopGrace = ToolProcess::kStopGrace;
    // While tape64 converts a file, the job looks at it this often and
    // handles window events in between.
    std::chrono::milliseconds testInterval{100};
    // How long the job waits, without handling events, once the converted
    // file is there and tape64 has ended: time for the system to release the
    // file the tool has just closed.
    std::chrono::milliseconds settle{500};
};

// The end of a link job: the outcome and, for a failure, the text to show.
struct LinkResult {
    LinkOutcome outcome = LinkOutcome::Linked;
    QString message;
    bool ok() const { return outcome == LinkOutcome::Linked; }
};

// What the job tells the window about its progress. Positions and the maximum
// are byte counts of the data section.
class LinkProgress {
  public:
    virtual ~LinkProgress() = default;
    // The job has started: show the bar at position 0.
    virtual void begin() = 0;
    // The size pass is done: the bar's maximum is the total.
    virtual void setMaximum(std::uint64_t total) = 0;
    // `bytes` more of the data section have been written.
    virtual void advance(std::uint64_t bytes) = 0;
    // Called now and then while copying, so the window can repaint. It must
    // not let user input run.
    virtual void refresh() = 0;
    // The job has ended, in any way: position 0, bar hidden.
    virtual void end() = 0;
};

// The linked image while it is written: a temporary file beside the target
// that replaces the target only on commit(); dropped without commit, it leaves
// an existing file at that path as it was. Tests override write(),
// transfer() and commit() to fail as a full disk does.
class LinkOutput {
  public:
    explicit LinkOutput(const QString& path);
    virtual ~LinkOutput();
    LinkOutput(const LinkOutput&) = delete;
    LinkOutput& operator=(const LinkOutput&) = delete;

    bool open();
    // Appends `size` bytes; false on failure.
    virtual bool write(const char* data, qint64 size);
    // Appends up to `size` bytes of `input` from `offset`: on Linux the
    // kernel copies them where they keep their place within a page, large
    // reads and writes copy them elsewhere. The bytes copied, 0 when the
    // input has no more, -1 on a read or write failure.
    virtual qint64 transfer(QFile& input, qint64 offset, qint64 size);
    // Flushes the written image to the disk, then makes it the file at the
    // path; false when either fails, and the file at the path stays as it was.
    virtual bool commit();
    QString errorString() const { return error_; }
    // Whether transfer() may let the kernel copy (where the system offers it);
    // otherwise the bytes pass through memory.
    void setKernelCopy(bool on) { kernelCopy_ = on; }

  protected:
    // Records a failure's reason for errorString().
    void fail(const QString& reason) { error_ = reason; }
    QSaveFile file_;

  private:
    qint64 copyThroughBuffer(QFile& input, qint64 offset, qint64 size);
    void startWriteback(qint64 offset, qint64 size);
    QString error_;
    QByteArray buffer_;
    bool kernelCopy_ = true;
};

// One run of the link job: converts the playlist's files of a version other
// than 1 with tape64 (replacing their items in place), then writes the header,
// the data sections and the pause records into one version 1 TAP image. The
// output goes to a temporary file beside the target that replaces it only when
// everything was written, so a failure never touches an existing file.
//
// While tape64 converts a file the job handles window events (the window must
// keep the playlist unchanged meanwhile); the size and write passes only call
// LinkProgress::refresh.
class LinkJob {
  public:
    using OutputFactory = std::function<std::unique_ptr<LinkOutput>(const QString& path)>;

    LinkJob(PlaylistItems& items, LinkProgress& progress, QString toolDirectory);

    // A conversion that passes its limit is stopped: tape64 is asked to
    // terminate and killed when it has not ended after the stop grace.
    void setTimings(const LinkTimings& timings) { timings_ = timings; }
    // Creates the output; by default a plain LinkOutput. Tests use it to make
    // writes fail.
    void setOutputFactory(OutputFactory factory) { outputFactory_ = std::move(factory); }
    // Bytes copied between two calls of LinkProgress::refresh.
    void setRefreshInterval(std::uint64_t bytes) { refreshInterval_ = bytes; }

    // Links the playlist into `outputPath`.
    LinkResult run(const QString& outputPath);

    // Asks the running job to stop, from a handler that runs while it waits
    // for tape64: the running conversion is stopped as at the time limit
    // (terminate, then kill after the grace period), nothing more is
    // converted, the image is not written, and run() gives Stopped.
    void stop() { stopRequested_ = true; }

  private:
    // One playlist item as the size and write passes see it, read once after
    // the conversion pass.
    struct Entry {
        bool isPause = false;
        std::vector<std::uint8_t> pause;  // a pause entry's records
        QString path;                     // a file entry's file
        std::uint64_t fileSize = 0;       // and its size, from the size pass
    };

    LinkResult passes(const QString& outputPath);
    LinkResult refuseOutputInList(const QString& outputPath) const;
    LinkResult conversionPass();
    LinkResult convert(int position);
    std::vector<Entry> readEntries() const;
    LinkResult sizePass(std::vector<Entry>& entries, std::uint64_t& total) const;
    LinkResult writePass(const QString& outputPath, std::uint32_t total,
                         const std::vector<Entry>& entries);

    PlaylistItems& items_;
    LinkProgress& progress_;
    QString toolDirectory_;
    LinkTimings timings_;
    OutputFactory outputFactory_;
    std::uint64_t refreshInterval_ = 4u << 20;
    bool stopRequested_ = false;
};

// Whether two paths name the same file, however spelt: the same file on disk
// when both exist, otherwise the same path once its folder is resolved.
bool sameFile(const QString& a, const QString& b);

}  // namespace c64::drunvik

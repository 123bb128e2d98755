// SPDX-License-Identifier: GPL-2.0-or-later
#include "link_job.h"

#include "fake_tool_dir.h"
#include "file_size_limit.h"
#include "playlist.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace c64::drunvik {
namespace {

using testing::FakeToolDir;

QByteArray le32(std::uint32_t v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i) {
        b += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return b;
}

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) {
        b += static_cast<char>(v);
    }
    return b;
}

// The header the linker must write, spelt out byte by byte.
QByteArray expectedHeader(std::uint32_t dataLength) {
    return QByteArray("C64-TAPE-RAW") + bytes({0x01, 0x00, 0x00, 0x00}) + le32(dataLength);
}

// A TAP image of `size` bytes (at least the header) with version byte
// `version`, a data-length field of `lengthField` (0: the data's length) and
// data bytes that differ from image to image.
QByteArray image(int size, int version, int seed, std::uint32_t lengthField = 0) {
    testing::Bytes data(static_cast<std::size_t>(std::max(size - 20, 0)));
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(((i + 20) * 7 + seed) % 251 + 1);
    }
    testing::TapBytes tap(std::move(data));
    tap.version(static_cast<std::uint8_t>(version));
    if (lengthField != 0) {
        tap.declaredLength(lengthField);
    }
    return QByteArray::fromStdString(tap.text());
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records what the job told the window about its progress.
struct RecordingProgress : LinkProgress {
    std::vector<std::string> calls;
    std::uint64_t maximum = 0;
    std::uint64_t position = 0;
    std::vector<std::uint64_t> refreshedAt;
    std::function<void()> onMaximum;

    void begin() override { calls.push_back("begin"); }
    void setMaximum(std::uint64_t total) override {
        calls.push_back("maximum");
        maximum = total;
        if (onMaximum) {
            onMaximum();
        }
    }
    void advance(std::uint64_t b) override { position += b; }
    void refresh() override { refreshedAt.push_back(position); }
    void end() override { calls.push_back("end"); }
};

// Writes normally up to `limit` bytes, then fails as a full disk does; filled
// exactly, it fails at the flush, where delayed allocation reports it.
class FullDiskOutput : public LinkOutput {
  public:
    FullDiskOutput(const QString& path, qint64 limit) : LinkOutput(path), limit_(limit) {}

    bool write(const char* data, qint64 size) override {
        if (written_ + size <= limit_) {
            written_ += size;
            return LinkOutput::write(data, size);
        }
        LinkOutput::write(data, limit_ - written_);
        fail(QStringLiteral("No space left on device"));
        return false;
    }
    qint64 transfer(QFile& input, qint64 offset, qint64 size) override {
        if (written_ + size <= limit_) {
            const qint64 got = LinkOutput::transfer(input, offset, size);
            written_ += std::max<qint64>(got, 0);
            return got;
        }
        LinkOutput::transfer(input, offset, limit_ - written_);
        fail(QStringLiteral("No space left on device"));
        return -1;
    }
    bool commit() override {
        if (written_ >= limit_) {
            fail(QStringLiteral("No space left on device"));
            return false;
        }
        return LinkOutput::commit();
    }

  private:
    qint64 limit_;
    qint64 written_ = 0;
};

// Converts as tape64 does (source copied, version byte set to 1) and marks the
// first data byte, so the test can tell converted data from the source's.
const QString kConvertingTool = QStringLiteral(
    "copy $opt(-i:)|$opt(-or:).tap\n"
    "setbyte $opt(-or:).tap|12|1\n"
    "setbyte $opt(-or:).tap|20|77\n");

// Refuses, as tape64 without -y does, when its output file exists already.
const QString kRefusingTool = QStringLiteral("exitifexists $opt(-or:).tap|1\n");

// A path as the job's messages show it: with the system's separators.
QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

class LinkJobTest : public ::testing::Test {
  protected:
    LinkJobTest() { output = tools.path() + QStringLiteral("out.tap"); }

    QString file(const QString& name, const QByteArray& data) {
        return tools.writeFile(name, data);
    }

    LinkResult link(StringListItems& items, const QString& outputPath) {
        LinkJob job(items, progress, tools.path());
        job.setTimings(timings);
        job.setRefreshInterval(refreshInterval);
        if (factory) {
            job.setOutputFactory(factory);
        }
        // Asked to stop once the tool has shown it is ready for the request.
        QTimer stopWhenReady;
        if (!stopWhenReady_.isEmpty()) {
            QObject::connect(&stopWhenReady, &QTimer::timeout, [&] {
                if (QFileInfo::exists(stopWhenReady_)) {
                    job.stop();
                }
            });
            stopWhenReady.start(10);
        }
        return job.run(outputPath);
    }
    LinkResult link(const QStringList& items) {
        StringListItems list(items);
        return link(list, output);
    }

    // The files in the tool folder whose names start with `prefix`.
    QStringList filesStartingWith(const QString& prefix) const {
        return QDir(tools.path())
            .entryList({prefix + QLatin1Char('*')},
                       QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    FakeToolDir tools;
    QString output;
    RecordingProgress progress;
    // Short waits between the looks at tape64 and after a conversion; the
    // limit and grace are the program's.
    LinkTimings timings{std::chrono::seconds(20), ToolProcess::kStopGrace,
                        std::chrono::milliseconds(10), std::chrono::milliseconds(10)};
    std::uint64_t refreshInterval = 4u << 20;
    LinkJob::OutputFactory factory;
    QString stopWhenReady_;  // when set, LinkJob::stop() is called once this file exists
};

// ---- byte-exact outputs -------------------------------------------------

struct ExactCase {
    const char* name;
    QStringList items;  // file names in the test folder, or pause entries
    std::function<QByteArray(const std::function<QByteArray(const char*)>&)> expected;
};

void PrintTo(const ExactCase& c, std::ostream* os) {
    *os << c.name;
}

class ExactOutput : public LinkJobTest, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(ExactOutput, IsHeaderThenEachItemInOrder) {
    const ExactCase& c = GetParam();
    // A: version 1, 1000 bytes; B: version 1, 500 bytes; H: header only;
    // W: 300 bytes whose data-length field claims 5; S: 7 bytes.
    const std::map<QString, QByteArray> files = {
        {"A.tap", image(1000, 1, 3)},        {"B.tap", image(500, 1, 50)},
        {"H.tap", image(20, 1, 9)},          {"W.tap", image(300, 1, 90, 5)},
        {"S.tap", QByteArray("C64-TAP", 7)},
    };
    for (const auto& [name, data] : files) {
        file(name, data);
    }
    QStringList items;
    for (const QString& item : c.items) {
        items << (isPauseEntry(item) ? item : tools.path() + item);
    }
    ASSERT_TRUE(link(items).ok());
    const QByteArray expected = c.expected([&](const char* name) { return files.at(name); });
    const QByteArray written = readAll(output);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_EQ(written, expected);
    EXPECT_EQ(progress.maximum, static_cast<std::uint64_t>(expected.size() - 20));
    EXPECT_EQ(progress.position, progress.maximum);
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"begin", "maximum", "end"}));
}

INSTANTIATE_TEST_SUITE_P(
    Playlists, ExactOutput,
    ::testing::Values(
        ExactCase{"Empty", {}, [](auto) { return expectedHeader(0); }},
        ExactCase{"Only40sBreak",
                  {": 40s break"},
                  [](auto) {
                      return expectedHeader(12) + bytes({0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF,
                                                         0xFF, 0x00, 0x02, 0x59, 0x59});
                  }},
        ExactCase{"FilePauseFile",
                  {"A.tap", ":  2s break", "B.tap"},
                  [](auto f) {
                      // 980 + 4 + 480 = 1464 = 0x5B8 bytes of data, 1484 in all.
                      const QByteArray out = expectedHeader(1464) + f("A.tap").mid(20) +
                                             bytes({0x00, 0x40, 0x11, 0x1E}) + f("B.tap").mid(20);
                      EXPECT_EQ(out.size(), 1484);
                      EXPECT_EQ(out.mid(16, 4), bytes({0xB8, 0x05, 0x00, 0x00}));
                      return out;
                  }},
        ExactCase{"HeaderOnlyAndShortFilesAddNothing",
                  {"H.tap", "A.tap", "S.tap", "H.tap"},
                  [](auto f) { return expectedHeader(980) + f("A.tap").mid(20); }},
        ExactCase{"SameFileTwice",
                  {"B.tap", "B.tap"},
                  [](auto f) { return expectedHeader(960) + f("B.tap").mid(20).repeated(2); }},
        ExactCase{"DataLengthFieldIgnored",
                  {"W.tap", ": 20s break"},
                  [](auto f) {
                      return expectedHeader(288) + f("W.tap").mid(20) +
                             bytes({0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x81, 0xAC, 0x2C});
                  }},
        ExactCase{"AllSevenPauses",
                  {":  1s break", ":  2s break", ":  4s break", ":  5s break", ": 10s break",
                   ": 20s break", ": 40s break"},
                  [](auto) {
                      return expectedHeader(40) +
                             bytes({0,    0xA0, 0x08, 0x0F, 0,    0x40, 0x11, 0x1E, 0,    0x80,
                                    0x22, 0x3C, 0,    0x20, 0x2B, 0x4B, 0,    0x40, 0x56, 0x96,
                                    0,    0xFF, 0xFF, 0xFF, 0,    0x81, 0xAC, 0x2C, 0,    0xFF,
                                    0xFF, 0xFF, 0,    0xFF, 0xFF, 0xFF, 0,    0x02, 0x59, 0x59});
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkJobTest, ReplacesALongerExistingOutputCompletely) {
    file("out.tap", QByteArray(5000, 'x'));
    const QString a = file("A.tap", image(100, 1, 1));
    ASSERT_TRUE(link({a}).ok());
    EXPECT_EQ(readAll(output), expectedHeader(80) + image(100, 1, 1).mid(20));
    EXPECT_TRUE(filesStartingWith("out.tap.").isEmpty());
}

TEST_F(LinkJobTest, CopyThroughMemoryGivesTheSameBytes) {
    const QByteArray a = image(5000, 1, 8);
    const QByteArray b = image(70000, 1, 9);
    const QStringList items = {file("A.tap", a), ":  4s break", file("B.tap", b)};
    const QByteArray expected =
        expectedHeader(4980 + 4 + 69980) + a.mid(20) + bytes({0x00, 0x80, 0x22, 0x3C}) + b.mid(20);
    refreshInterval = 1000;
    factory = [](const QString& path) {
        auto out = std::make_unique<LinkOutput>(path);
        out->setKernelCopy(false);
        return out;
    };
    ASSERT_TRUE(link(items).ok());
    EXPECT_EQ(readAll(output), expected);
    factory = nullptr;
    ASSERT_TRUE(link(items).ok());
    EXPECT_EQ(readAll(output), expected);
}

// Sections whose bytes keep their place within a page go through the
// kernel's copy, the others through memory; the image joins them exactly.
// A's 4092 data bytes and one pause record put B back in place, C is not.
TEST_F(LinkJobTest, KernelCopiedAndMemoryCopiedSectionsJoinExactly) {
    const QByteArray a = image(4112, 1, 3);
    const QByteArray b = image(3 * 4096 + 20, 1, 4);
    const QByteArray c = image(70000, 1, 5);
    const QStringList items = {file("A.tap", a), ":  4s break", file("B.tap", b), ":  4s break",
                               file("C.tap", c)};
    const QByteArray pause = bytes({0x00, 0x80, 0x22, 0x3C});
    ASSERT_TRUE(link(items).ok());
    EXPECT_EQ(readAll(output), expectedHeader(4092 + 4 + 3 * 4096 + 4 + 69980) + a.mid(20) + pause +
                                   b.mid(20) + pause + c.mid(20));
}

TEST_F(LinkJobTest, ProgressIsRefreshedWhileCopying) {
    refreshInterval = 1 << 20;
    const QString big = file("big.tap", image(3 * (1 << 20) + 20, 1, 5));
    ASSERT_TRUE(link({big}).ok());
    EXPECT_EQ(progress.maximum, 3u << 20);
    ASSERT_GE(progress.refreshedAt.size(), 2u);
    EXPECT_GT(progress.refreshedAt.front(), 0u);
    EXPECT_LT(progress.refreshedAt.front(), progress.maximum);
}

// ---- conversion of other versions -----------------------------------------

TEST_F(LinkJobTest, Version0EntryIsConvertedByTape64AndReplaced) {
    tools.install(QStringLiteral("tape64.exe"), kConvertingTool);
    const QByteArray old = image(400, 0, 11);
    const QString source = file("my old.tap", old);
    const QString pauseThenV1 = file("v1.tap", image(60, 1, 2));
    StringListItems items({source, QStringLiteral(":  1s break"), pauseThenV1});

    ASSERT_TRUE(link(items, output).ok());

    // tape64 writes into a fresh folder beside the source, under the name
    // "my old.tap1"; the job then moves its output into place and removes
    // the folder.
    const std::vector<std::string> args = tools.lastArguments(QStringLiteral("tape64.exe"));
    ASSERT_EQ(args.size(), 2u);
    // Paths with the system's separators, backslashes on Windows.
    EXPECT_EQ(args[0], ("-i:" + QDir::toNativeSeparators(source)).toStdString());
    const QString target = QDir::fromNativeSeparators(QString::fromStdString(args[1]).mid(4));
    EXPECT_EQ(QString::fromStdString(args[1]).mid(4), QDir::toNativeSeparators(target));
    EXPECT_TRUE(QString::fromStdString(args[1]).startsWith("-or:"));
    EXPECT_EQ(QFileInfo(target).fileName(), QStringLiteral("my old.tap1"));
    EXPECT_EQ(QFileInfo(QFileInfo(target).absolutePath()).absolutePath(),
              QFileInfo(source).absolutePath());
    EXPECT_TRUE(QFileInfo(target).absolutePath().contains(QStringLiteral("/.drunvik-")));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(target).absolutePath()));
    const QString converted = source + QStringLiteral("1.tap");
    EXPECT_EQ(items.items(), (QStringList{converted, ":  1s break", pauseThenV1}));
    const QByteArray convertedData = readAll(converted);
    ASSERT_EQ(convertedData.size(), 400);
    EXPECT_EQ(convertedData.at(20), 77);
    EXPECT_EQ(readAll(output), expectedHeader(380 + 4 + 40) + convertedData.mid(20) +
                                   bytes({0x00, 0xA0, 0x08, 0x0F}) + image(60, 1, 2).mid(20));
    EXPECT_EQ(readAll(source), old);

    // A later job finds the converted file at version 1 and starts no tool.
    tools.setScript(QStringLiteral("tape64.exe"), kConvertingTool);
    ASSERT_TRUE(link(items, output).ok());
    EXPECT_FALSE(tools.hasRun(QStringLiteral("tape64.exe")));
}

#ifdef Q_OS_WIN
// On Windows tape64 is started minimised and not activated. (That it gets a
// console window of its own shows only on a desktop, not under a headless Wine.)
TEST_F(LinkJobTest, Tape64IsStartedMinimisedInAConsoleWindow) {
    const QString record = tools.path() + QStringLiteral("start.txt");
    tools.install(QStringLiteral("tape64.exe"),
                  QStringLiteral("startinfo %1\n").arg(record) + kConvertingTool);
    const QString source = file("old.tap", image(200, 0, 4));
    StringListItems items({source});
    ASSERT_TRUE(link(items, output).ok());
    EXPECT_EQ(readAll(record), QByteArray("show ") + QByteArray::number(SW_SHOWMINNOACTIVE));
}
#endif

TEST_F(LinkJobTest, StaleConvertedFileIsReplacedByTheNewConversion) {
    // A copy left by an earlier job, of a source that has changed since. The
    // tool refuses, as tape64 does, to write over an existing file.
    tools.install(QStringLiteral("tape64.exe"),
                  QStringLiteral("sleep 300\n") + kRefusingTool + kConvertingTool);
    const QString source = file("old.tap", image(200, 0, 4));
    file("old.tap1.tap", image(300, 1, 99));
    StringListItems items({source});
    ASSERT_TRUE(link(items, output).ok());
    const QByteArray written = readAll(output);
    ASSERT_EQ(written.size(), 200);
    EXPECT_EQ(written.at(20), 77);
    EXPECT_EQ(written.mid(21), image(200, 0, 4).mid(21));
    EXPECT_EQ(readAll(source + QStringLiteral("1.tap")).mid(20), written.mid(20));
    EXPECT_TRUE(filesStartingWith(QStringLiteral(".")).isEmpty());
}

// ---- failures stop before the output is touched -----------------------------

class LinkFailure : public LinkJobTest {
  protected:
    void SetUp() override { file("out.tap", kPrecious); }
    void expectOutputUntouched() {
        EXPECT_EQ(readAll(output), kPrecious);
        EXPECT_TRUE(filesStartingWith("out.tap.").isEmpty());
        EXPECT_EQ(progress.calls.back(), "end");
    }
    const QByteArray kPrecious = QByteArray("an earlier image");
};

// A conversion counts only when tape64 ended with exit status 0 and its file
// is there; an earlier copy is then neither linked nor touched.
struct ToolFailureCase {
    const char* name;
    const char* script;
    const char* shown;  // how the message tells the end
};

void PrintTo(const ToolFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class ToolFailure : public LinkFailure, public ::testing::WithParamInterface<ToolFailureCase> {};

TEST_P(ToolFailure, StopsTheJobAndKeepsTheEarlierCopy) {
    tools.install(QStringLiteral("tape64.exe"), QString::fromLatin1(GetParam().script));
    const QString source = file("old.tap", image(200, 0, 4));
    const QByteArray earlier = image(300, 1, 99);
    file("old.tap1.tap", earlier);
    StringListItems items({source});
    const LinkResult result = link(items, output);
    EXPECT_EQ(result.outcome, LinkOutcome::ToolFailed);
    EXPECT_TRUE(result.message.contains(shown(source + QStringLiteral("1.tap"))))
        << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QString::fromLatin1(GetParam().shown)))
        << result.message.toStdString();
    EXPECT_EQ(items.items(), QStringList{source});
    EXPECT_EQ(readAll(source + QStringLiteral("1.tap")), earlier);
    EXPECT_TRUE(filesStartingWith(QStringLiteral(".")).isEmpty());
    expectOutputUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ToolFailure,
    ::testing::Values(ToolFailureCase{"exit_0_without_writing", "exit 0\n", "tape64 ended without"},
                      ToolFailureCase{"refusal_with_exit_1",
                                      "copy $opt(-i:)|$opt(-or:).tap\nexit 1\n", "exit status 1"},
                      ToolFailureCase{"crash_after_writing",
                                      "copy $opt(-i:)|$opt(-or:).tap\ncrash\n", "abnormally"}),
    [](const auto& info) { return std::string(info.param.name); });

// At the time limit, or when the job is asked to stop, tape64 is asked to
// terminate, then killed when it goes on; nothing is linked.
struct TimeLimitCase {
    const char* name;
    // $M is a marker file the tool writes on SIGTERM, $R one it writes once
    // it has set up its reaction to SIGTERM.
    const char* script;
    bool terminated;  // whether the tool saw the request
    bool byRequest;   // stopped by LinkJob::stop() well before the limit
};

void PrintTo(const TimeLimitCase& c, std::ostream* os) {
    *os << c.name;
}

class TimeLimit : public LinkFailure, public ::testing::WithParamInterface<TimeLimitCase> {};

TEST_P(TimeLimit, StopsTheToolTerminateFirst) {
    const TimeLimitCase& c = GetParam();
    const QString marker = tools.path() + QStringLiteral("terminated");
    const QString ready = tools.path() + QStringLiteral("ready");
    tools.install(QStringLiteral("tape64.exe"), QString::fromLatin1(c.script)
                                                    .replace(QStringLiteral("$M"), marker)
                                                    .replace(QStringLiteral("$R"), ready));
    // The limit leaves the tool ample time to set up its reaction first.
    timings.conversionLimit = std::chrono::milliseconds(c.byRequest ? 60000 : 2100);
    timings.stopGrace = std::chrono::milliseconds(300);
    if (c.byRequest) {
        stopWhenReady_ = ready;
    }
    const QString source = file("old.tap", image(200, 0, 4));
    StringListItems items({source});
    const LinkResult result = link(items, output);
    if (c.byRequest) {
        EXPECT_EQ(result.outcome, LinkOutcome::Stopped);
    } else {
        EXPECT_EQ(result.outcome, LinkOutcome::ToolTimedOut);
        EXPECT_TRUE(result.message.contains(shown(source))) << result.message.toStdString();
        // Whole seconds, rounded up.
        EXPECT_TRUE(result.message.contains("within 3 seconds")) << result.message.toStdString();
    }
    EXPECT_EQ(items.items(), QStringList{source});
#ifdef Q_OS_WIN
    // A console program gets no polite stop there: the job kills it after the
    // grace period, whatever the tool would do when asked.
    EXPECT_FALSE(QFileInfo::exists(marker));
#else
    EXPECT_EQ(QFileInfo::exists(marker), c.terminated);
#endif
    // What the tool had written so far went with its temporary folder.
    EXPECT_TRUE(filesStartingWith(QStringLiteral(".")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(source + QStringLiteral("1.tap")));
    expectOutputUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    Tools, TimeLimit,
    ::testing::Values(
        TimeLimitCase{"limit_ends_when_asked",
                      "onterm $M\nwrite $opt(-or:).tap|half\nwrite $R|\nhang\n", true, false},
        TimeLimitCase{"limit_kills_a_tool_that_ignores_the_request",
                      "ignoreterm\nwrite $opt(-or:).tap|half\nwrite $R|\nhang\n", false, false},
        TimeLimitCase{"stop_ends_when_asked",
                      "onterm $M\nwrite $opt(-or:).tap|half\nwrite $R|\nhang\n", true, true},
        TimeLimitCase{"stop_kills_a_tool_that_ignores_the_request",
                      "ignoreterm\nwrite $opt(-or:).tap|half\nwrite $R|\nhang\n", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkFailure, MissingToolIsReported) {
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "");
    const QString source = file("old.tap", image(200, 0, 4));
    const LinkResult result = link({source});
    qputenv("PATH", path);
    EXPECT_EQ(result.outcome, LinkOutcome::ToolNotStarted);
    EXPECT_TRUE(result.message.contains(shown(source))) << result.message.toStdString();
    expectOutputUntouched();
}

TEST_F(LinkFailure, MissingOrUnreadableEntryIsNamed) {
    const QString a = file("A.tap", image(100, 1, 1));
    const QString missing = tools.path() + QStringLiteral("gone.tap");
    LinkResult result = link({a, missing});
    EXPECT_EQ(result.outcome, LinkOutcome::InputMissing);
    EXPECT_TRUE(result.message.contains(shown(missing))) << result.message.toStdString();
    expectOutputUntouched();

    const QString folder = tools.path() + QStringLiteral("folder.tap");
    ASSERT_TRUE(QDir().mkdir(folder));
    result = link({a, folder});
    EXPECT_EQ(result.outcome, LinkOutcome::InputUnreadable);
    EXPECT_TRUE(result.message.contains(shown(folder))) << result.message.toStdString();
    expectOutputUntouched();
}

TEST_F(LinkFailure, OutputThatIsAPlaylistFileIsRefused) {
    tools.install(QStringLiteral("tape64.exe"), kConvertingTool);
    const QByteArray aData = image(100, 1, 1);
    const QString a = file("A.tap", aData);
    const QString old = file("old.tap", image(80, 0, 2));
#ifndef Q_OS_WIN  // a link there is a shortcut file, which names no file to the system
    QFile::link(a, tools.path() + QStringLiteral("link.tap"));
#endif
    std::filesystem::create_hard_link(QFile::encodeName(a).toStdString(),
                                      QFile::encodeName(tools.path() + "hard.tap").toStdString());
    const QString spellings[] = {
        a,
        tools.path() + QStringLiteral("./sub/../A.tap"),
#ifndef Q_OS_WIN
        tools.path() + QStringLiteral("link.tap"),
#endif
        tools.path() + QStringLiteral("hard.tap"),
        old + QStringLiteral("1.tap"),  // where tape64 would write old.tap's copy
    };
    QDir().mkdir(tools.path() + QStringLiteral("sub"));
    for (const QString& out : spellings) {
        SCOPED_TRACE(out.toStdString());
        StringListItems items({a, old});
        const LinkResult result = link(items, out);
        EXPECT_EQ(result.outcome, LinkOutcome::OutputIsInput);
        EXPECT_TRUE(result.message.contains(shown(out))) << result.message.toStdString();
        EXPECT_EQ(readAll(a), aData);
        EXPECT_FALSE(tools.hasRun(QStringLiteral("tape64.exe")));
        EXPECT_FALSE(QFileInfo::exists(old + QStringLiteral("1.tap")));
    }
    EXPECT_TRUE(sameFile(a, tools.path() + QStringLiteral("hard.tap")));
    EXPECT_FALSE(sameFile(a, old));
}

TEST_F(LinkFailure, WriteThatFailsPartWayLeavesTheExistingFile) {
    const QString a = file("A.tap", image(3000, 1, 1));
    // 20 + 2980 + 4 + 2980 bytes: the disk fills in the header, in a data
    // section, at the pause, in the last byte and at the flush.
    for (const qint64 limit : {10, 1000, 3001, 5983, 5984}) {
        SCOPED_TRACE(limit);
        factory = [limit](const QString& path) {
            return std::make_unique<FullDiskOutput>(path, limit);
        };
        const LinkResult result = link({a, ": 10s break", a});
        EXPECT_EQ(result.outcome, LinkOutcome::OutputFailed);
        EXPECT_TRUE(result.message.contains(shown(output))) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains("No space left on device"))
            << result.message.toStdString();
        expectOutputUntouched();
    }
}

#ifndef _WIN32  // a file size limit per process is POSIX

using testing::FileSizeLimit;

TEST_F(LinkFailure, ShortWriteReportsTheSystemsReasonAndTheFile) {
    const QString a = file("A.tap", image(3000, 1, 1));
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const bool kernelCopy : {false, true}) {
        // The limit falls inside the header, a data section, the pause and
        // the last byte.
        for (const rlim_t limit : {10, 1000, 3001, 5983}) {
            SCOPED_TRACE(::testing::Message() << "kernel copy " << kernelCopy << ", " << limit);
            factory = [kernelCopy](const QString& path) {
                auto out = std::make_unique<LinkOutput>(path);
                out->setKernelCopy(kernelCopy);
                return out;
            };
            LinkResult result;
            {
                const FileSizeLimit full(limit);
                result = link({a, ": 10s break", a});
            }
            EXPECT_EQ(result.outcome, LinkOutcome::OutputFailed);
            EXPECT_TRUE(result.message.contains(shown(output))) << result.message.toStdString();
            EXPECT_TRUE(result.message.contains(reason)) << result.message.toStdString();
            expectOutputUntouched();
        }
    }
}

#endif  // _WIN32

TEST_F(LinkFailure, FileThatChangesBetweenPassesStopsTheWrite) {
    // Shrunk, or grown (as by a recorder still writing it).
    for (const qint64 size : {1000, 4000}) {
        SCOPED_TRACE(size);
        const QString a = file("A.tap", image(3000, 1, 1));
        progress.onMaximum = [&] { QFile(a).resize(size); };
        const LinkResult result = link({a});
        EXPECT_EQ(result.outcome, LinkOutcome::InputChanged);
        EXPECT_TRUE(result.message.contains(shown(a))) << result.message.toStdString();
        expectOutputUntouched();
    }
}

TEST_F(LinkFailure, TotalBeyond32BitsIsRefused) {
    // Sparse files: their sizes count, their content is never read.
    const QString a = file("huge1.tap", image(20, 1, 1));
    const QString b = file("huge2.tap", image(20, 1, 1));
    ASSERT_TRUE(QFile(a).resize(2500ll << 20));
    ASSERT_TRUE(QFile(b).resize(2000ll << 20));
    const LinkResult result = link({a, b});
    EXPECT_EQ(result.outcome, LinkOutcome::TooLarge);
    expectOutputUntouched();
}

TEST_F(LinkFailure, OutputThatCannotBeCreatedIsReported) {
    const QString a = file("A.tap", image(100, 1, 1));
    StringListItems items({a});
    const QString nowhere = tools.path() + QStringLiteral("no/such/folder/out.tap");
    const LinkResult result = link(items, nowhere);
    EXPECT_EQ(result.outcome, LinkOutcome::OutputFailed);
    EXPECT_TRUE(result.message.contains(shown(nowhere))) << result.message.toStdString();
    expectOutputUntouched();
}

}  // namespace
}  // namespace c64::drunvik

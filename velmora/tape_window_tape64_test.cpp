// SPDX-License-Identifier: GPL-2.0-or-later
// Velmora's window driving our real tape64: a sample tape analysed and
// extracted to T64, and a version 0 image converted to version 1. The log must
// hold exactly what the tool prints, framed by the window's own lines.
#include "tape_window.h"

#include "output_log.h"
#include "rom_tape_encoder.h"
#include "scripted_dialogs.h"
#include "speed_text.h"
#include "spin_edit.h"
#include "tap_pulses.h"
#include "tape_map_window.h"
#include "tape_samples.h"
#include "test_files.h"
#include "tool_dir.h"
#include "window_probe.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <memory>

using c64::OutputLog;
using c64::testing::ScriptedDialogs;
using c64::velmora::SpinEdit;
using c64::velmora::TapeMapWindow;
using c64::velmora::TForm5;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A TAP header of `version` for `length` bytes of data.
QByteArray tapHeader(int version, int length) {
    return QByteArray::fromStdString(c64::testing::TapBytes()
                                         .version(static_cast<std::uint8_t>(version))
                                         .declaredLength(static_cast<std::uint32_t>(length))
                                         .text());
}

}  // namespace

class TapeWindowTape64Test : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    QString folder_;  // with a trailing separator; tape64 lies here
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<TForm5> window_;

    template <typename T>
    T* child(const char* name) {
        return c64::testing::requireChild<T>(window_.get(), name);
    }

    QStringList log() { return c64::testing::logLines(*child<OutputLog>("Memo1")); }

    void start() { QTest::mouseClick(child<QWidget>("StaticText3"), Qt::LeftButton); }

    // What tape64 prints when started directly with `arguments`, line by line.
    QStringList toolLines(const QStringList& arguments) {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(folder_ + c64::platformToolFileName(QStringLiteral("tape64.exe")), arguments);
        if (!tool.waitForFinished(30000)) {
            tool.kill();
            tool.waitForFinished();
            return {QStringLiteral("tape64 did not finish")};
        }
        // Line ends as the window's runner splits them: LF or CR LF (Windows).
        QStringList lines = QString::fromLocal8Bit(tool.readAll())
                                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                .split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty()) {
            lines.removeLast();
        }
        return lines;
    }

    // tape64's exit status when started directly with `arguments`.
    int toolExitCode(const QStringList& arguments) {
        QProcess tool;
        tool.start(folder_ + c64::platformToolFileName(QStringLiteral("tape64.exe")), arguments);
        if (!tool.waitForFinished(30000)) {
            tool.kill();
            tool.waitForFinished();
            return -1;
        }
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    // A small version 1 image holding the first sample program (or all).
    QString writeSampleTape(const QString& name, bool all = false) {
        c64::tape64::RomTapeEncoder encoder;
        for (const c64::tape64::TapeProgram& p : c64::tape64::samplePrograms()) {
            if (all || encoder.pulses().empty()) {
                encoder.addProgram(p);
            }
        }
        const std::vector<std::uint8_t> tap =
            c64::tape64::tapFile(c64::tape64::version1Data(encoder.pulses()));
        const QString path = folder_ + name;
        return writeAll(path, QByteArray(reinterpret_cast<const char*>(tap.data()),
                                         static_cast<qsizetype>(tap.size())))
                   ? path
                   : QString();
    }

    static void verifyBanner(const QString& line, const QString& word) {
        const QString head = QStringLiteral("=================== %1: ").arg(word);
        QVERIFY2(line.startsWith(head) && line.endsWith(QStringLiteral(" ===================")),
                 qPrintable(line));
        const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
        QVERIFY2(line.mid(head.size()).startsWith(date + QLatin1Char(' ')), qPrintable(line));
    }

    // The whole log after one run: found line, start banner, the command, what
    // the tool prints run directly with `arguments`, end banner, empty line.
    void verifyLog(const QString& command, const QStringList& arguments) {
        const QStringList lines = log();
        QVERIFY2(lines.size() >= 5, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines[0], QStringLiteral("Tape64.exe OK"));
        verifyBanner(lines[1], QStringLiteral("START"));
        QCOMPARE(lines[2], command);
        QCOMPARE(lines.mid(3, lines.size() - 5), toolLines(arguments));
        verifyBanner(lines[lines.size() - 2], QStringLiteral("END"));
        QCOMPARE(lines.last(), QString());
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        folder_ = dir_.path() + QLatin1Char('/');
        const QString tool = folder_ + c64::platformToolFileName(QStringLiteral("tape64.exe"));
        QVERIFY(QFile::copy(QStringLiteral(TAPE64_PATH), tool));
        QVERIFY(
            QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void init() {
        dialogs_ = std::make_unique<ScriptedDialogs>();
        window_ = std::make_unique<TForm5>(c64::WindowContext{folder_, dialogs_.get()});
        window_->show();
    }

    void cleanup() {
        window_.reset();
        dialogs_.reset();
    }

    void analysisExtractsTheSampleToT64() {
        const c64::tape64::TapeProgram hello = c64::tape64::samplePrograms().front();
        c64::tape64::RomTapeEncoder encoder;
        encoder.addProgram(hello);
        const std::vector<std::uint8_t> tap =
            c64::tape64::tapFile(c64::tape64::version1Data(encoder.pulses()));
        const QString input = folder_ + QStringLiteral("sample tape.tap");
        QVERIFY(writeAll(input, QByteArray(reinterpret_cast<const char*>(tap.data()),
                                           static_cast<qsizetype>(tap.size()))));
        const QString t64 = folder_ + QStringLiteral("hello.t64");

        child<QLineEdit>("Edit3")->setText(input);
        child<QRadioButton>("RadioGroup1Item1")->click();
        dialogs_->answerFile(t64);
        start();

        // The tool's report, in order: the histogram, the file, the summary.
        const QStringList lines = log();
        qsizetype histogram = -1;
        qsizetype file = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (histogram < 0 && lines[i].startsWith(QStringLiteral("Pulse histogram"))) {
                histogram = i;
            } else if (file < 0 && lines[i].startsWith(QStringLiteral("File 1 at")) &&
                       lines[i].contains(QStringLiteral("\"HELLO\""))) {
                file = i;
            }
        }
        QVERIFY2(histogram > 2 && file > histogram + 1, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines[lines.size() - 3],
                 QStringLiteral("Summary: 1 file found, 1 saved, 0 damaged"));

        // The T64 file holds the program, before the direct run rewrites it.
        const QByteArray written = readAll(t64);
        QVERIFY(written.startsWith("C64"));
        QVERIFY(written.contains(QByteArray(reinterpret_cast<const char*>(hello.data.data()),
                                            static_cast<qsizetype>(hello.data.size()))));

        verifyLog(QStringLiteral("tape64 -i:\"%1\" -y -s:1.0 -ot:\"%2\"")
                      .arg(input, QDir::toNativeSeparators(t64)),
                  {QStringLiteral("-i:") + input, QStringLiteral("-y"), QStringLiteral("-s:1.0"),
                   QStringLiteral("-ot:") + QDir::toNativeSeparators(t64)});
    }

    // A Polish user's tape on the desktop: tape64 finds it and writes the
    // T64 file by their names, and its report, which names both, reads in
    // the log as it printed it.
    void polishNamesInTheReport() {
        const QString folder =
            folder_ + QString::fromUtf8(c64::testing::polish::kFolder) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(folder));
        const QString input = QDir::toNativeSeparators(
            writeSampleTape(QString::fromUtf8(c64::testing::polish::kFolder) + QLatin1Char('/') +
                            QString::fromUtf8(c64::testing::polish::kTape)));
        QVERIFY(!input.isEmpty());
        const QString t64 = QDir::toNativeSeparators(folder + QString::fromUtf8("Żółw.t64"));

        child<QLineEdit>("Edit3")->setText(input);
        child<QRadioButton>("RadioGroup1Item1")->click();
        dialogs_->answerFile(t64);
        start();

        QVERIFY(QFile::exists(t64));
        const QStringList lines = log();
        QVERIFY2(lines.size() > 3 && lines[3].startsWith(QStringLiteral("Input \"") + input),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        verifyLog(QStringLiteral("tape64 -i:\"%1\" -y -s:1.0 -ot:\"%2\"").arg(input, t64),
                  {QStringLiteral("-i:") + input, QStringLiteral("-y"), QStringLiteral("-s:1.0"),
                   QStringLiteral("-ot:") + t64});
    }

    // tape64 prints its report on standard output and its warnings and errors
    // on standard error; the log holds them merged in the order printed: the
    // header warning after the input line, the error between the lines on
    // the damaged file and the summary.
    void warningsAndErrorsStayInPlaceInTheLog() {
        c64::tape64::RomTapeEncoder encoder;
        encoder.addProgram(c64::tape64::samplePrograms().front());
        c64::tape64::Pulses pulses = encoder.pulses();
        for (const std::size_t block : {2u, 3u}) {  // both copies of the data
            const std::size_t at = encoder.blocks()[block].pulseOfByte(3);
            std::swap(pulses[at + 2], pulses[at + 3]);
        }
        const std::vector<std::uint8_t> data = c64::tape64::version1Data(pulses);
        const QString input = folder_ + QStringLiteral("damaged.tap");
        QVERIFY(writeAll(input, QByteArray::fromStdString(
                                    c64::testing::TapBytes(data).declaredLength(5).text())));
        const QString t64 = folder_ + QStringLiteral("damaged.t64");

        child<QLineEdit>("Edit3")->setText(input);
        child<QRadioButton>("RadioGroup1Item1")->click();
        dialogs_->answerFile(t64);
        start();

        const QStringList lines = log();
        QVERIFY2(lines.size() > 10, qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(lines[3].startsWith(QStringLiteral("Input \"") + input), qPrintable(lines[3]));
        QCOMPARE(lines[4], QStringLiteral("Warning: the header gives a data length of 5 bytes, "
                                          "but %1 follow it; all of them are used")
                               .arg(data.size()));
        QCOMPARE(lines[lines.size() - 5],
                 QStringLiteral("Not saved: \"HELLO\" is damaged (give -e to save damaged files)"));
        QCOMPARE(lines[lines.size() - 4],
                 QStringLiteral("Error: no program to save; nothing written"));
        QCOMPARE(lines[lines.size() - 3],
                 QStringLiteral("Summary: 1 file found, 0 saved, 1 damaged"));
        QVERIFY(!QFile::exists(t64));

        const QString shownT64 = QDir::toNativeSeparators(t64);  // as the save dialog gives it
        const QStringList arguments{QStringLiteral("-i:") + input, QStringLiteral("-y"),
                                    QStringLiteral("-s:1.0"), QStringLiteral("-ot:") + shownT64};
        QCOMPARE(toolExitCode(arguments), 1);
        verifyLog(QStringLiteral("tape64 -i:\"%1\" -y -s:1.0 -ot:\"%2\"").arg(input, shownT64),
                  arguments);
    }

    // Where the log shows its line `index`, in its viewport.
    QPoint logLinePoint(int index) {
        auto* memo = child<OutputLog>("Memo1");
        memo->flush();
        QTextCursor cursor(memo->document()->findBlockByNumber(index));
        memo->setTextCursor(cursor);
        memo->ensureCursorVisible();
        return memo->cursorRect(cursor).center() + QPoint(4, 0);
    }

    // Waits until the map window has drawn (or given up) after its run.
    static bool waitDrawn(QSignalSpy& spy) { return !spy.isEmpty() || spy.wait(60000); }

    // After an analysis the map of its input opens from the log: a double
    // click on a file line, or "Show tape map" in its context menu. The log
    // holds what it held; the map follows the next analysis.
    void tapeMapShowsTheLastAnalysis() {
        auto* action = window_->findChild<QAction*>(QStringLiteral("ShowTapeMapAction"));
        QVERIFY(action);
        QVERIFY(!action->isEnabled());
        const QString first = writeSampleTape(QStringLiteral("first tape.tap"));
        const QString second = writeSampleTape(QStringLiteral("second.tap"), true);
        QVERIFY(!first.isEmpty() && !second.isEmpty());

        child<QLineEdit>("Edit3")->setText(first);
        start();
        const QStringList arguments{QStringLiteral("-i:") + first, QStringLiteral("-y"),
                                    QStringLiteral("-s:1.0")};
        verifyLog(QStringLiteral("tape64 -i:\"%1\" -y -s:1.0 ").arg(first), arguments);
        QVERIFY(action->isEnabled());
        const QStringList before = log();
        const int fileLine = static_cast<int>(
            before.indexOf(QRegularExpression(QStringLiteral("File 1 at .*\"HELLO\".*"))));
        QVERIFY2(fileLine > 0, qPrintable(before.join(QLatin1Char('\n'))));

        // A double click elsewhere opens nothing.
        QTest::mouseDClick(child<OutputLog>("Memo1")->viewport(), Qt::LeftButton, {},
                           logLinePoint(1));
        QVERIFY(!window_->tapeMapWindow());
        QTest::mouseDClick(child<OutputLog>("Memo1")->viewport(), Qt::LeftButton, {},
                           logLinePoint(fileLine));
        TapeMapWindow* map = window_->tapeMapWindow();
        QVERIFY(map);
        QCOMPARE(map->objectName(), QStringLiteral("TapeMapWindow"));
        QSignalSpy drawn(map, &TapeMapWindow::drawn);
        QVERIFY(waitDrawn(drawn));
        QVERIFY(map->isVisible());
        QVERIFY2(map->picture(), qPrintable(map->statusText()));
        QStringList texts = map->picture()->texts();
        QVERIFY2(texts.contains(QStringLiteral("Tape map of first tape.tap")),
                 qPrintable(texts.join(QLatin1Char('\n'))));
        QVERIFY(texts.filter(QStringLiteral("\"HELLO\" $0801-")).size() == 1);
        QCOMPARE(map->windowTitle(), QStringLiteral("Tape map - first tape.tap"));
        QCOMPARE(log(), before);  // the map's run left the log alone

        // The next analysis redraws the open map.
        drawn.clear();
        child<QLineEdit>("Edit3")->setText(second);
        start();
        QVERIFY(waitDrawn(drawn));
        QVERIFY2(map->picture(), qPrintable(map->statusText()));
        texts = map->picture()->texts();
        QVERIFY(texts.contains(QStringLiteral("Tape map of second.tap")));
        QVERIFY(texts.filter(QStringLiteral("\"COLOURS\" $C000-")).size() == 1);

        // The context menu holds the action after the pane's own entries.
        map->close();
        auto* memo = child<OutputLog>("Memo1");
        const QPoint at = logLinePoint(1);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, memo->viewport()->mapToGlobal(at));
        QApplication::sendEvent(memo->viewport(), &request);
        QMenu* menu = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) {
                menu = m;
            }
        }
        QVERIFY(menu);
        const QList<QAction*> entries = menu->actions();
        QVERIFY(entries.size() > 2);
        QCOMPARE(entries.last(), action);
        QVERIFY(entries[entries.size() - 2]->isSeparator());
        menu->close();
        drawn.clear();
        action->trigger();
        QVERIFY(map->isVisible());
        QVERIFY(waitDrawn(drawn));
        QVERIFY(map->picture());
    }

    void conversionMakesAVersion1Image() {
        // Pulses 0x30 0x42, an overlong pulse (a zero byte), 0x56.
        const QByteArray data("\x30\x42\x00\x56", 4);
        const QString input = folder_ + QStringLiteral("old.tap");
        QVERIFY(writeAll(input, tapHeader(0, data.size()) + data));
        const QString output = folder_ + QStringLiteral("converted");  // tape64 adds ".tap"

        child<QTabWidget>("PageControl1")->setCurrentIndex(0);
        child<SpinEdit>("SpinEdit1")->setValue(50);
        dialogs_->answerFile(input);
        dialogs_->answerFile(output);
        start();

        QVERIFY(dialogs_->boxes.empty());  // a version 0 image asks nothing
        // 50 ms for the zero byte: round(50 * 985.248) = 49262 = 0x00C06E cycles.
        const QByteArray converted("\x30\x42\x00\x6E\xC0\x00\x56", 7);
        QCOMPARE(readAll(output + QStringLiteral(".tap")),
                 tapHeader(1, converted.size()) + converted);

        verifyLog(
            QStringLiteral("tape64 -i:\"%1\" -v0:50 -y -or:\"%2\"")
                .arg(QDir::toNativeSeparators(input), QDir::toNativeSeparators(output)),
            {QStringLiteral("-i:") + QDir::toNativeSeparators(input), QStringLiteral("-v0:50"),
             QStringLiteral("-y"), QStringLiteral("-or:") + QDir::toNativeSeparators(output)});
    }

    void speedContract_data() {
        QTest::addColumn<QString>("speedText");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0,0") << QStringLiteral("0,0") << false;
        QTest::newRow("0,05 cut to 0.0") << QStringLiteral("0,05") << false;
        QTest::newRow("-1,5") << QStringLiteral("-1,5") << false;
        QTest::newRow("100,1") << QStringLiteral("100,1") << false;
        QTest::newRow("0,1") << QStringLiteral("0,1") << true;
        QTest::newRow("0,19 cut to 0.1") << QStringLiteral("0,19") << true;
        QTest::newRow("100,09 cut to 100.0") << QStringLiteral("100,09") << true;
        QTest::newRow("2,5") << QStringLiteral("2,5") << true;
    }

    // Velmora sends a speed exactly when tape64 takes it: what the window
    // refuses, tape64 started with the same value answers with its usage
    // error; what it sends, tape64 runs with.
    void speedContract() {
        QFETCH(QString, speedText);
        QFETCH(bool, accepted);
        const QString input = writeSampleTape(QStringLiteral("speed.tap"));
        QVERIFY(!input.isEmpty());
        const c64::velmora::SpeedValue speed =
            c64::velmora::speedValue(speedText.toStdString(), ",");
        QCOMPARE(speed.kind, c64::velmora::SpeedValue::Kind::Value);
        const QString option = QStringLiteral("-s:") + QString::fromStdString(speed.text);
        const QStringList arguments{QStringLiteral("-i:") + input, QStringLiteral("-y"), option};

        child<QLineEdit>("Edit3")->setText(input);
        child<QLineEdit>("Edit1")->setText(speedText);
        start();

        if (accepted) {
            QVERIFY(dialogs_->boxes.empty());
            verifyLog(QStringLiteral("tape64 -i:\"%1\" -y %2 ").arg(input, option), arguments);
            QCOMPARE(toolExitCode(arguments), 0);
        } else {
            QCOMPARE(dialogs_->boxes.size(), std::size_t{1});
            QCOMPARE(dialogs_->boxes[0].kind, ScriptedDialogs::Box::Kind::Error);
            QVERIFY2(dialogs_->boxes[0].text.startsWith(QStringLiteral("Speed ") + speedText +
                                                        QStringLiteral(" is out of range")),
                     qPrintable(dialogs_->boxes[0].text));
            QCOMPARE(log(), QStringList{QStringLiteral("Tape64.exe OK")});  // nothing ran
            QCOMPARE(toolExitCode(arguments), 2);                           // the usage error
        }
    }
};

QTEST_MAIN(TapeWindowTape64Test)
#include "tape_window_tape64_test.moc"

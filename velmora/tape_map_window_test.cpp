// SPDX-License-Identifier: GPL-2.0-or-later
// The tape map window on its own: reading tape64's SVG, and what it shows
// when the map's run goes wrong (the fake tool stands in for tape64).
#include "tape_map_window.h"

#include "fake_tool_dir.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using c64::testing::FakeToolDir;
using c64::velmora::MapPicture;
using c64::velmora::TapeMapWindow;

// Checks how MapPicture reads SVG and what TapeMapWindow reports when a run has ended. The picture
// tests hand short documents straight to fromSvg, so they need neither a window nor a tool. The
// run tests go through statusAfter, which creates a window for one run, waits for its drawn signal
// and returns the status text it ends with. A FakeToolDir holds a scripted tape64.exe and gives
// back the arguments of its last run, so both the command line and the resulting message can be
// compared.
class TapeMapWindowTest : public QObject {
    Q_OBJECT

  private:
    // Runs the window's map run with the fake tool's `script` (or without a
    // tool) and gives the status text it ends with.
    QString statusAfter(FakeToolDir& tools, const c64::Command& analysis) {
        TapeMapWindow window;
        QSignalSpy drawn(&window, &TapeMapWindow::drawn);
        window.drawMapOf(tools.path(), analysis);
        // The signal may already have come from inside drawMapOf, and wait() counts only emissions
        // made after it starts. Without the isEmpty() test such a run would sit out the full 30
        // seconds and count as not drawn.
        if (drawn.isEmpty() && !drawn.wait(30000)) {
            return QStringLiteral("(not drawn)");
        }
        return window.picture() ? QStringLiteral("(a picture)") : window.statusText();
    }

    static c64::Command analysis() {
        c64::Command c;
        c.text("tape64 -i:")
            .quoted("/tapes/my tape.wav")
            .text(" -y -r -s:1.0 -e -ot:")
            .quoted("x.t64");
        return c;
    }

  private slots:
    void picturesReadTheMapsElements() {
        const QByteArray svg =
            "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" "
            "height=\"100\"><title>t</title><g data-kind=\"x\"><rect x=\"0\" y=\"0\" width=\"100\" "
            "height=\"100\" fill=\"#ff0000\"/><line x1=\"0\" y1=\"50\" x2=\"200\" y2=\"50\" "
            "stroke=\"#0000ff\" stroke-width=\"2\" stroke-dasharray=\"4 3\"/></g><text x=\"150\" "
            "y=\"20\" font-size=\"12\" text-anchor=\"middle\">A &amp; B</text></svg>";
        const std::optional<MapPicture> picture = MapPicture::fromSvg(svg);
        QVERIFY(picture);
        QCOMPARE(picture->size(), QSizeF(200, 100));
        // Rect, line and text make three; the title and the g element around two of them add no
        // shapes.
        QCOMPARE(picture->shapeCount(), 3);
        QCOMPARE(picture->texts(), QStringList{QStringLiteral("A & B")});
        // Drawn at half size: the red square fills the left half.
        QImage image(100, 50, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        picture->paint(painter, 0.5);
        painter.end();
        // At scale 0.5 the 100 unit square covers pixels 0 to 49 both ways and the blue line runs
        // near y 25, so (10, 10) is plain red and (90, 10) lies beyond the square.
        QCOMPARE(image.pixelColor(10, 10), QColor(Qt::red));
        QCOMPARE(image.pixelColor(90, 10), QColor(Qt::white));
    }

    void documentsThatAreNoMapAreRefused_data() {
        QTest::addColumn<QByteArray>("svg");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not XML") << QByteArray("Error: cannot read");
        // The root is complete and has a size here, so the error comes to light only when reading
        // goes on past it.
        QTest::newRow("cut off") << QByteArray("<svg width=\"10\" height=\"10\"><rect x=\"1\"");
        // Width and height are present, so the root's name alone must cause the refusal.
        QTest::newRow("no SVG") << QByteArray("<html width=\"10\" height=\"10\"/>");
        QTest::newRow("no size") << QByteArray("<svg><rect width=\"1\" height=\"1\"/></svg>");
    }

    void documentsThatAreNoMapAreRefused() {
        QFETCH(QByteArray, svg);
        QString error;
        QVERIFY(!MapPicture::fromSvg(svg, &error));
        QVERIFY(!error.isEmpty());
    }

    // The map's run: the analysis's input and reading options, no outputs.
    void theRunReadsTheSameInputAndWritesOnlyTheMap() {
        FakeToolDir tools;
        tools.install(QStringLiteral("tape64.exe"), QStringLiteral("exit 0\n"));
        // Exit status 0 is not enough for success: the script writes no file, and that has to be
        // reported.
        QCOMPARE(statusAfter(tools, analysis()),
                 QStringLiteral("The tape map could not be drawn: tape64 wrote no map"));
        const std::vector<std::string> arguments =
            tools.lastArguments(QStringLiteral("tape64.exe"));
        QCOMPARE(arguments.size(), std::size_t{5});
        QCOMPARE(arguments[0], std::string("-i:/tapes/my tape.wav"));
        QCOMPARE(arguments[1], std::string("-r"));
        QCOMPARE(arguments[2], std::string("-s:1.0"));
        QCOMPARE(arguments[3], std::string("-y"));
        QVERIFY(arguments[4].starts_with("-map:") && arguments[4].ends_with("tape-map.svg"));
    }

    void failedRunsSayWhy() {
        FakeToolDir tools;
        tools.install(QStringLiteral("tape64.exe"), QStringLiteral("err Error: no\nexit 1\n"));
        QCOMPARE(
            statusAfter(tools, analysis()),
            QStringLiteral("The tape map could not be drawn: tape64 ended with exit status 1"));
        FakeToolDir empty;  // no tape64 anywhere in it
        const QString missing = statusAfter(empty, c64::Command().text("no-such-tape64-tool -i:x"));
        QVERIFY2(missing.startsWith(QStringLiteral("The tape map could not be drawn: ")),
                 qPrintable(missing));
        // The failing tool is still installed, so getting this text instead of its exit status
        // shows that an empty command is turned down for its own reason.
        QCOMPARE(statusAfter(tools, c64::Command()),
                 QStringLiteral("The tape map could not be drawn: there is no analysed input, or "
                                "no temporary folder for it"));
    }
};

QTEST_MAIN(TapeMapWindowTest)
#include "tape_map_window_test.moc"

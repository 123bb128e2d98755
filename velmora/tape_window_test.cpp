// SPDX-License-Identifier: GPL-2.0-or-later
#include "tape_window.h"
#include "fake_tool_dir.h"
#include "fake_tool_ends.h"
#include "output_log.h"
#include "scripted_dialogs.h"
#include "spin_edit.h"
#include "test_files.h"
#include "text_button.h"
#include "tool_dir.h"
#include "window_probe.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using c64::OutputLog;
using c64::testing::FakeToolDir;
using c64::testing::ScriptedDialogs;
using c64::velmora::SpinEdit;
using c64::velmora::TextButton;
using c64::velmora::TForm5;
using Box = ScriptedDialogs::Box;
using Args = std::vector<std::string>;

namespace {

const QString kTool = QStringLiteral("tape64.exe");

// A path as the window puts it into a command line: with the system's
// separators (backslashes on Windows).
QString native(const QString& path) {
    // Expected command lines use this for paths that came through a dialog or a drop. The
    // initialPath of a dialog request is compared with the plain path instead, so the two forms
    // must not be mixed up.
    return QDir::toNativeSeparators(path);
}

// A 20-byte TAP header with `version` at offset 12.
QByteArray tapHeader(char version) {
    // The string is copied by its length, so a zero byte in the header does not cut it short as it
    // would on the way through a C string.
    return QByteArray::fromStdString(
        c64::testing::TapBytes().version(static_cast<std::uint8_t>(version)).text());
}

}  // namespace

// Declared ahead because Arrange names the class in its signature before the class is defined. The
// slots share one pattern: open a window on a fresh tool folder, queue the dialog answers, press
// something, then compare the log, the arguments the tool received and the dialogs that were asked
// for.
class TapeWindowTest;
// Brings an opened window to the state a row of a table starts from.
using Arrange = std::function<void(TapeWindowTest&)>;
// Lets a callable be a column of a test table. It has to stand at namespace scope, before the
// first addColumn<Arrange>() and QFETCH that use the type.
Q_DECLARE_METATYPE(Arrange)

class TapeWindowTest : public QObject {
    Q_OBJECT

  private:
    // The three members are declared in the order they are created. C++ destroys them in reverse,
    // so the window goes before the dialogs and the folder it was given, the same order that
    // cleanup() keeps.
    std::unique_ptr<FakeToolDir> tools_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<TForm5> window_;

    // Opens the window with the fake tool beside it (or without it) and shows it.
    void open(bool withTool = true, const QString& script = {}) {
        // The order matters: the window looks for the tool at its first show, so the tool must be
        // in the folder, or left out of it, before show() is called.
        tools_ = std::make_unique<FakeToolDir>();
        if (withTool) {
            tools_->install(kTool, script);
        }
        // Made before the window, since a missing tool brings up a message box during show(), and
        // that box has to be recorded too.
        dialogs_ = std::make_unique<ScriptedDialogs>();
        // The window receives a plain pointer to the dialogs and does not own them, so dialogs_
        // must not be replaced while window_ exists. The folder path ends with a separator, which
        // is why tests append file names to it directly.
        window_ = std::make_unique<TForm5>(c64::WindowContext{tools_->path(), dialogs_.get()});
        window_->show();
    }

    // Finds a control by its object name below the window. The pointer belongs to the window, so
    // open() must have run and the result must not be kept beyond cleanup().
    template <typename T>
    T* child(const char* name) {
        return c64::testing::requireChild<T>(window_.get(), name);
    }

    // Reads the log afresh at each call. A list taken before a press does not grow with it, so
    // tests call this again after each run.
    QStringList log() { return c64::testing::logLines(*child<OutputLog>("Memo1")); }

    // Sends a press and a release to the middle of the control itself, without going through the
    // focus. Key handling and Tab order are covered by pressOn() instead.
    void click(const char* name) { QTest::mouseClick(child<QWidget>(name), Qt::LeftButton); }
    // The run takes place inside the click: when this returns, the tool has ended and the log
    // holds the end banner. That is why tests compare the log on the next line without waiting.
    void start() { click("StaticText3"); }

    // An existing analysis input in the tool folder, typed into Edit3.
    QString typeInput(const QString& name = QStringLiteral("game.wav")) {
        // The file must really exist, because Start on the analysis page answers a missing input
        // with a box and runs nothing. The path is entered as it is, so tests that build the
        // command from the returned value do not pass it through native().
        const QString path = tools_->writeFile(name, "RIFF");
        child<QLineEdit>("Edit3")->setText(path);
        return path;
    }

    // Item 0 is analysis only, 1 is T64 and 2 is P00. It clicks the button as a user would, and
    // that works on a page that is not showing as well.
    void chooseOutputKind(int item) {
        child<QRadioButton>(QStringLiteral("RadioGroup1Item%1").arg(item).toLatin1().constData())
            ->click();
    }

    // These are the arguments as the tool saw them, after the command line was taken apart: the
    // quotes around paths are gone and a trailing space leaves no empty argument. verifyRun()
    // checks the other side, the command as text.
    Args ranWith() { return tools_->lastArguments(kTool); }

    // Takes a banner apart from both ends: the fixed head with the word, the fixed tail, and
    // between them a short date, one space and a long time. The date must be today's, while the
    // time only has to parse.
    static void verifyBanner(const QString& line, const QString& word) {
        const QString head = QStringLiteral("=================== %1: ").arg(word);
        const QString tail = QStringLiteral(" ===================");
        QVERIFY2(line.startsWith(head) && line.endsWith(tail), qPrintable(line));
        const QString middle = line.mid(head.size(), line.size() - head.size() - tail.size());
        // This is the default locale at the moment of the check. A test that changes the default
        // must do so before the run, or the banner and this check would use different formats.
        const QLocale locale;
        const QString date = locale.toString(QDate::currentDate(), QLocale::ShortFormat);
        QVERIFY2(middle.startsWith(date + QLatin1Char(' ')), qPrintable(middle));
        // The date has to be cut off by its own length plus one for the space, since a locale's
        // short date or long time can contain spaces itself.
        const QString time = middle.mid(date.size() + 1);
        QVERIFY2(QTime::fromString(time, c64::velmora::longTimeFormat(locale)).isValid(),
                 qPrintable(time));
    }

    // The log lines of one run after `before` lines: banner, command, the
    // tool's lines, end banner, empty line.
    void verifyRun(const QStringList& lines, int before, const QString& command,
                   const QStringList& toolLines) {
        // Four lines surround the tool's own: two banners, the command and the empty line. With
        // before = 1 and one tool line the log has 6 lines: START at 1, the command at 2, the
        // tool's line at 3, END at 4 and the empty line at 5. The size is compared first because a
        // failed QCOMPARE returns from here, which keeps the reads below within the list.
        QCOMPARE(lines.size(), before + 4 + toolLines.size());
        verifyBanner(lines[before], QStringLiteral("START"));
        QCOMPARE(lines[before + 1], command);
        QCOMPARE(lines.mid(before + 2, toolLines.size()), toolLines);
        verifyBanner(lines[before + 2 + toolLines.size()], QStringLiteral("END"));
        QCOMPARE(lines.last(), QString());
    }

    // Opens the window and gives it the focus, on the log, as a user who
    // goes on with the keyboard alone.
    void openForKeys(bool withTool = true, const QString& script = {}) {
        open(withTool, script);
        window_->activateWindow();
        // Qt gives the keyboard focus only within the active window, so the Tab walk and
        // QApplication::focusWidget() mean nothing until this has succeeded.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // A fixed starting point for the walk, whatever control had the focus after the window was
        // shown.
        child<QWidget>("Memo1")->setFocus();
    }

    // Tabs to the control and presses `key` there.
    void pressOn(const char* name, Qt::Key key) {
        // The key goes to whatever has the focus, not to the named control, so this also proves
        // that Tab reaches the control in its present state. A disabled control fails here.
        QVERIFY2(c64::testing::tabTo(QString::fromLatin1(name)), name);
        QTest::keyClick(QApplication::focusWidget(), key);
    }

    // The centre of a control in the window's coordinates.
    QPoint centreOf(const char* name) {
        // Controls on a page have coordinates relative to that page, not to the window. The centre
        // is therefore mapped up to the window, where dropAt() expects its point.
        QWidget* widget = child<QWidget>(name);
        return widget->mapTo(window_.get(), widget->rect().center());
    }

  private slots:
    // Qt Test calls this after each test function and after each row of a table, also when the
    // test failed. The window goes first because it still points to the dialogs.
    void cleanup() {
        window_.reset();
        dialogs_.reset();
        tools_.reset();
        // The default locale belongs to the whole process. Tests that set Polish or English would
        // otherwise change the decimal sign and the banner dates of those that follow.
        QLocale::setDefault(QLocale::system());
    }

    void windowLooksAsDesigned() {
        open();
        QCOMPARE(window_->objectName(), QStringLiteral("Form5"));
        QCOMPARE(window_->windowTitle(), QStringLiteral("Velmora"));
        QCOMPARE(window_->size(), QSize(537, 515));
        // Equal minimum and maximum sizes are what keeps the window from being resized; the flags
        // below only cover its frame and its buttons.
        QCOMPARE(window_->minimumSize(), window_->maximumSize());
        QCOMPARE(window_->pos(), QPoint(107, 158));
        const Qt::WindowFlags flags = window_->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));  // no sizing border

        QVERIFY(child<OutputLog>("Memo1")->isReadOnly());
        auto* pages = child<QTabWidget>("PageControl1");
        QCOMPARE(pages->count(), 2);
        QCOMPARE(pages->widget(0), child<QWidget>("TabSheet1"));
        QCOMPARE(pages->tabText(0), QStringLiteral("WAV/TAP v.0->TAP v.1"));
        QCOMPARE(pages->tabText(1), QStringLiteral("WAV/TAP->T64/P00"));
        // The window opens on the second page, the analysis. Tests of the conversion therefore
        // switch to page 0 first, and the others need no switch.
        QCOMPARE(pages->currentIndex(), 1);

        auto* label4 = child<QLabel>("Label4");
        auto* label6 = child<QLabel>("Label6");
        // These labels are never meant to be seen here; they hold texts for message boxes. Label4
        // is the version question and Label6 the warning about the missing tool, and other tests
        // compare the boxes with them. isHidden() asks for an explicit hide, while isVisible()
        // would also be false on a page that is not showing.
        QVERIFY(label4->isHidden() && label6->isHidden());
        QCOMPARE(label4->text(), QStringLiteral("To wygląda na plik wersji 1. Czy kontynuować?"));
        QCOMPARE(label6->text(), QStringLiteral("Program nie będzie działał! Ściągnij plik "
                                                "TAPE64.EXE i umieść w katalogu programu."));

        auto* radio = child<QGroupBox>("RadioGroup1");
        QCOMPARE(radio->title(), QStringLiteral("Wyjście"));
        QVERIFY(child<QRadioButton>("RadioGroup1Item0")->isChecked());
        QCOMPARE(child<QRadioButton>("RadioGroup1Item0")->text(),
                 QStringLiteral("Brak - analiza pliku"));
        QCOMPARE(child<QRadioButton>("RadioGroup1Item1")->text(), QStringLiteral("T64"));
        QCOMPARE(child<QRadioButton>("RadioGroup1Item2")->text(), QStringLiteral("P00"));

        auto* slider = child<QSlider>("TrackBar1");
        QCOMPARE(slider->minimum(), 1);
        QCOMPARE(slider->maximum(), 128);
        QCOMPARE(slider->value(), 10);
        // A step of 5 is what an arrow key moves: from 10 to 15 in buttonsFromTheKeyboard().
        QCOMPARE(slider->singleStep(), 5);
        QCOMPARE(slider->pageStep(), 5);
        QCOMPARE(slider->tickInterval(), 5);

        struct Spin {
            const char* name;
            int minimum, maximum, value;
        };
        // Both limits matter elsewhere: the minimum is the value that counts when the text holds
        // no integer, and leaving the field pulls a typed number back between the two.
        for (const Spin& s : {Spin{"SpinEdit1", 10, 1000, 100}, Spin{"SpinEdit2", 1, 999999, 44100},
                              Spin{"SpinEdit3", 1, 255, 10}}) {
            auto* spin = child<SpinEdit>(s.name);
            QCOMPARE(spin->minimum(), s.minimum);
            QCOMPARE(spin->maximum(), s.maximum);
            QCOMPARE(spin->textValue(), s.value);
            QCOMPARE(spin->singleStep(), 1);
        }
        for (const char* name : {"StaticText1", "StaticText2", "StaticText3", "StaticText4"}) {
            QCOMPARE(child<TextButton>(name)->look(), TextButton::Look::Flat);
            // Tab reaches these buttons, but a mouse click on them does not take the focus from
            // the control that has it.
            QCOMPARE(child<TextButton>(name)->focusPolicy(), Qt::TabFocus);
        }
    }

    void controlsArePlacedAsDesigned_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        // The control's name serves as the row's name too, so a failure names the control. Texts
        // go through UTF-8 because of the Polish letters, and the leading spaces in the captions
        // are part of what is compared.
        auto row = [](const char* name, QRect geometry, const char* text, bool enabled) {
            QTest::newRow(name) << QString::fromLatin1(name) << geometry << QString::fromUtf8(text)
                                << enabled;
        };
        // Rectangles are relative to the parent: the log, the tab widget and the text buttons are
        // placed in the window, the remaining controls on their pages.
        row("Memo1", QRect(0, 0, 537, 361), "", true);
        row("PageControl1", QRect(0, 368, 537, 153), "", true);
        row("StaticText1", QRect(264, 368, 57, 21), "  Wyczyść", true);
        row("StaticText2", QRect(328, 368, 41, 21), " Kopiuj", true);
        row("StaticText3", QRect(376, 368, 97, 21), "           Start", true);
        row("StaticText4", QRect(480, 368, 49, 21), " Zamknij", true);
        row("SpinEdit1", QRect(200, 24, 57, 22), "100", true);
        row("CheckBox1", QRect(296, 8, 97, 17), "Częstotliwość:", true);
        // Disabled at the start because CheckBox1 is not ticked. CheckBox3, CheckBox4 and Edit2
        // are disabled because the output kind is analysis only.
        row("SpinEdit2", QRect(384, 8, 57, 22), "44100", false);
        row("CheckBox2", QRect(160, 32, 97, 17), "Odwróć Sygnał", true);
        row("CheckBox3", QRect(296, 32, 177, 17), "Numeruj pliki P0x.  Prefiks:", false);
        row("CheckBox4", QRect(296, 56, 153, 17), "Zapisuj pliki uszkodzone", false);
        row("Edit1", QRect(216, 64, 25, 21), "1,0", true);
        row("Button5", QRect(240, 56, 17, 17), "/\\", true);
        row("Button6", QRect(240, 72, 17, 17), "V", true);
        row("RadioGroup1", QRect(0, 24, 129, 65), "", true);
        row("TrackBar1", QRect(104, 89, 361, 25), "", true);
        row("SpinEdit3", QRect(464, 88, 41, 22), "10", true);
        row("Edit2", QRect(440, 32, 89, 21), "", false);
        row("Edit3", QRect(48, 5, 169, 21), "", true);
        row("SpeedButton1", QRect(216, 5, 23, 22), "...", true);
    }

    void controlsArePlacedAsDesigned() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        open();
        QWidget* widget = child<QWidget>(name.toLatin1().constData());
        QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(widget->isEnabled(), enabled);
        if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
            QCOMPARE(spin->text(), text);
        } else if (widget->property("text").isValid() && !qobject_cast<OutputLog*>(widget)) {
            // Widgets without a text property, such as the slider and the group box, are not
            // compared; their text column is only a filler. The log is left out because the tool
            // check has already written a line to it.
            QCOMPARE(widget->property("text").toString(), text);
        }
    }

    void labelsSitBesideTheirControls() {
        open();
        struct Label {
            const char* name;
            const char* text;
            QPoint position;
        };
        // Only text and position are compared, not the size. The leading and trailing spaces
        // belong to the captions; the names given to screen readers leave them out.
        for (const Label& l :
             {Label{"Label1", "Czas wartości $00 w TAP v.0 (ms): ", {32, 24}},
              Label{"Label5", "Wejście:", {0, 5}}, Label{"Label3", "  Prędkość:", {160, 64}},
              Label{"Label2", "Różnica głośności: ", {0, 96}}}) {
            auto* label = child<QLabel>(l.name);
            QCOMPARE(label->text(), QString::fromUtf8(l.text));
            QCOMPARE(label->pos(), l.position);
        }
    }

    // Captions end before the control to their right, whatever face stands in
    // for the one the window was laid out with.
    void captionsFitBesideTheirNeighbours() {
        open();
        struct Pair {
            const char* caption;
            const char* neighbour;  // the control to the right, or nothing: the caption's own width
        };
        for (const Pair& p :
             {Pair{"CheckBox1", "SpinEdit2"}, Pair{"CheckBox3", "Edit2"},
              Pair{"CheckBox2", nullptr}, Pair{"CheckBox4", nullptr}, Pair{"Label1", "SpinEdit1"},
              Pair{"Label5", "Edit3"}, Pair{"Label3", "Edit1"}, Pair{"Label2", "TrackBar1"}}) {
            // Works out where the drawn text ends, from the left edge of the text plus its width
            // in the widget's real font. The widget's own rectangle would not do: CheckBox1 spans
            // 296 to 393, yet its text has to end by 384, where SpinEdit2 begins.
            QWidget* widget = child<QWidget>(p.caption);
            int textLeft = widget->x();
            QString text = widget->property("text").toString();
            if (auto* box = qobject_cast<QCheckBox*>(widget)) {
                QStyleOptionButton option;
                // The text of a check box starts to the right of its box, by a distance that
                // depends on the style. Asking the style for the contents rectangle keeps the sum
                // right on each platform.
                option.initFrom(box);
                option.rect = QRect(QPoint(0, 0), box->size());
                textLeft +=
                    box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).left();
            }
            // A caption and its neighbour share a parent, so their x values can be compared
            // directly. QRect::right() is one less than the edge: CheckBox2 at 160 with a width of
            // 97 gives 256, and adding 1 gives the true end, 257.
            const int right =
                p.neighbour ? child<QWidget>(p.neighbour)->x() : widget->geometry().right() + 1;
            const int textRight = textLeft + QFontMetrics(widget->font()).horizontalAdvance(text);
            QVERIFY2(textRight <= right, qPrintable(QStringLiteral("%1 ends at %2, beyond %3")
                                                        .arg(QLatin1String(p.caption))
                                                        .arg(textRight)
                                                        .arg(right)));
        }
        for (const char* name : {"StaticText1", "StaticText2", "StaticText3", "StaticText4"}) {
            auto* button = child<TextButton>(name);
            // The leading spaces that push these captions to their place count towards the width
            // as well.
            QVERIFY2(QFontMetrics(button->font()).horizontalAdvance(button->text()) <=
                         button->contentsRect().width(),
                     name);
        }
    }

    // Tab goes through the layout in reading order, skipping what is out of
    // use; one round of each page comes back to the log.
    void tabOrderFollowsTheLayout_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("outputItem");
        QTest::addColumn<QStringList>("order");
        // The part common to both pages. The second name is the one Qt itself gives to the tab bar
        // inside a QTabWidget.
        const QStringList head{"Memo1",       "qt_tabwidget_tabbar", "StaticText1",
                               "StaticText2", "StaticText3",         "StaticText4"};
        QTest::newRow("conversion") << 0 << 0 << head + QStringList{"SpinEdit1", "Memo1"};
        // Of a group of radio buttons only the checked one is a Tab stop, so the group appears
        // once, under the name of the chosen item. SpinEdit2, CheckBox3, Edit2 and CheckBox4 are
        // missing because they are disabled in this state.
        QTest::newRow("analysis") << 1 << 0 << head + QStringList{"Edit3",     "SpeedButton1",
                                                                  "CheckBox1", "RadioGroup1Item0",
                                                                  "CheckBox2", "Edit1",
                                                                  "Button5",   "Button6",
                                                                  "TrackBar1", "SpinEdit3",
                                                                  "Memo1"};
        QTest::newRow("analysis, P00 and a frequency")
            << 1 << 2
            << head + QStringList{
                          "Edit3",     "SpeedButton1", "CheckBox1", "SpinEdit2", "RadioGroup1Item2",
                          "CheckBox2", "CheckBox3",    "Edit2",     "Edit1",     "Button5",
                          "Button6",   "CheckBox4",    "TrackBar1", "SpinEdit3", "Memo1"};
    }

    void tabOrderFollowsTheLayout() {
        QFETCH(int, page);
        QFETCH(int, outputItem);
        QFETCH(QStringList, order);
        open();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        child<QTabWidget>("PageControl1")->setCurrentIndex(page);
        // For rows with item 0 this clicks the button that is already checked and changes nothing.
        chooseOutputKind(outputItem);
        if (outputItem == 2) {
            child<QCheckBox>("CheckBox1")->setChecked(true);
        }
        // The list of names includes the starting control, so the length of the expected order is
        // also the number to ask for: 8 for the conversion page, from the log back to the log.
        const QStringList walked =
            c64::testing::tabWalk(child<QWidget>("Memo1"), static_cast<int>(order.size()));
        QCOMPARE(walked, order);
    }

    // Everything the mouse does, from the keyboard alone.
    void analysisRunsFromTheKeyboard_data() {
        QTest::addColumn<QString>("control");  // where the run is started
        QTest::addColumn<int>("key");
        // Return in the field must start the run by itself, without the focus ever reaching Start.
        QTest::newRow("Return in the input field")
            << QStringLiteral("Edit3") << int(Qt::Key_Return);
        QTest::newRow("Space on Start") << QStringLiteral("StaticText3") << int(Qt::Key_Space);
        QTest::newRow("Return on Start") << QStringLiteral("StaticText3") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter on Start")
            << QStringLiteral("StaticText3") << int(Qt::Key_Enter);
    }

    void analysisRunsFromTheKeyboard() {
        QFETCH(QString, control);
        QFETCH(int, key);
        // A script has one command to a line. The doubled backslash leaves a backslash and an n
        // for the script, which prints them as a line end; the plain newline after it ends the
        // command.
        openForKeys(true, QStringLiteral("out Done\\n\n"));
        const QString input = tools_->writeFile(QStringLiteral("game.wav"), "RIFF");
        QVERIFY(c64::testing::tabTo(QStringLiteral("Edit3")));
        QTest::keyClicks(QApplication::focusWidget(), native(input));
        QVERIFY(c64::testing::tabTo(control));
        // A keyboard marks the keypad's Enter with its own modifier, so the simulated key carries
        // it too. A handler that accepts no modifiers at all would otherwise pass unnoticed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // One line stands before the run, "Tape64.exe OK" from the check at the first show. The
        // command ends with a space, and the speed shown as 1,0 is sent with a point.
        verifyRun(log(), 1, QStringLiteral("tape64 -i:\"%1\" -y -s:1.0 ").arg(native(input)),
                  {"Done"});
        QCOMPARE(child<TextButton>("StaticText3")->look(), TextButton::Look::Flat);
    }

    void conversionRunsFromTheKeyboard() {
        openForKeys(true, QStringLiteral("out Converted\\n\n"));
        const QString input = tools_->writeFile(QStringLiteral("in.wav"), "RIFF");
        const QString output = tools_->path() + QStringLiteral("out");
        // Ctrl+Tab switches the page from within it; so do the arrows on the tabs.
        QVERIFY(c64::testing::tabTo(QStringLiteral("Edit3")));
        // There are two pages, so the first Ctrl+Tab wraps from page 1 to page 0 and the second
        // one goes back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(child<QTabWidget>("PageControl1")->currentIndex(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(child<QTabWidget>("PageControl1")->currentIndex(), 1);
        QVERIFY(c64::testing::tabTo(QStringLiteral("qt_tabwidget_tabbar")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(child<QTabWidget>("PageControl1")->currentIndex(), 0);
        QVERIFY(c64::testing::tabTo(QStringLiteral("SpinEdit1")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);  // 101 ms
        // Answers are used in the order they were queued, the input first and then the output.
        // They have to be queued before the press, because both dialogs come up while it is being
        // handled.
        dialogs_->answerFile(input);
        dialogs_->answerFile(output);
        pressOn("StaticText3", Qt::Key_Return);
        verifyRun(log(), 1,
                  QStringLiteral("tape64 -i:\"%1\" -v0:101 -y -or:\"%2\"")
                      .arg(native(input), native(output)),
                  {"Converted"});
    }

    void buttonsFromTheKeyboard() {
        // Set before the window opens, because the speed steps further down expect a decimal
        // comma.
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        openForKeys();
        // Space holds the pressed look until it comes up; the click comes then.
        QVERIFY(c64::testing::tabTo(QStringLiteral("StaticText2")));
        auto* copy = child<TextButton>("StaticText2");
        // A known text on the clipboard, which shows that pressing the key alone copies nothing
        // yet.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyPress(copy, Qt::Key_Space);
        QCOMPARE(copy->look(), TextButton::Look::Pressed);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QTest::keyRelease(copy, Qt::Key_Space);
        QCOMPARE(copy->look(), TextButton::Look::Flat);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Tape64.exe OK")));

        pressOn("StaticText1", Qt::Key_Return);
        QCOMPARE(log(), QStringList());

        const QString chosen = tools_->writeFile(QStringLiteral("tape.tap"), "C64");
        dialogs_->answerFile(chosen);
        pressOn("SpeedButton1", Qt::Key_Space);
        QCOMPARE(child<QLineEdit>("Edit3")->text(), native(chosen));
        dialogs_->answerFile(chosen);
        pressOn("SpeedButton1", Qt::Key_Return);
        QCOMPARE(dialogs_->fileRequests.size(), std::size_t(2));

        // Button5 steps the speed up by 0.1 and Button6 down again. One is pressed with Return and
        // the other with Space, so each key is tried on these small buttons.
        pressOn("Button5", Qt::Key_Return);
        QCOMPARE(child<QLineEdit>("Edit1")->text(), QStringLiteral("1,1"));
        pressOn("Button6", Qt::Key_Space);
        QCOMPARE(child<QLineEdit>("Edit1")->text(), QStringLiteral("1,0"));

        // An arrow key within the group moves the check to the next item, here T64. That enables
        // CheckBox4, which could not be reached by Tab before.
        pressOn("RadioGroup1Item0", Qt::Key_Down);
        QVERIFY(child<QRadioButton>("RadioGroup1Item1")->isChecked());
        QVERIFY(child<QCheckBox>("CheckBox4")->isEnabled());
        pressOn("CheckBox4", Qt::Key_Space);
        QVERIFY(child<QCheckBox>("CheckBox4")->isChecked());
        pressOn("TrackBar1", Qt::Key_Right);
        // The slider went one step of 5 from 10, and its value was written to the spin edit beside
        // it.
        QCOMPARE(child<SpinEdit>("SpinEdit3")->textValue(), 15);

        pressOn("StaticText4", Qt::Key_Return);
        // Closing only hides the window. The object stays with window_, so it can still be asked
        // here.
        QVERIFY(!window_->isVisible());
    }

    // With the tool missing, the dead text buttons are no Tab stops and
    // their keys do nothing; Close still works.
    void deadTextButtonsTakeNoKeys() {
        openForKeys(false);
        const QStringList walked = c64::testing::tabWalk(child<QWidget>("Memo1"), 4);
        // The tab bar remains a stop because the pages can still be looked at. All controls on the
        // page are disabled, so Close is the only other stop.
        QCOMPARE(walked, (QStringList{"Memo1", "qt_tabwidget_tabbar", "StaticText4", "Memo1"}));
        auto* start = child<TextButton>("StaticText3");
        QSignalSpy clicks(start, &TextButton::clicked);
        // The keys are sent straight to the button, since Tab no longer leads to it. This proves
        // that it ignores them itself and does not merely rely on being unreachable.
        QTest::keyClick(start, Qt::Key_Return);
        QTest::keyClick(start, Qt::Key_Space);
        QCOMPARE(clicks.size(), 0);
        QCOMPARE(start->look(), TextButton::Look::Flat);
    }

    // Screen readers get a name for every control, and what the buttons do.
    void accessibleNames() {
        open();
        struct Named {
            const char* control;
            const char* name;
            bool described;
        };
        // The names are cleaned captions, without the padding spaces and the colons. The last
        // column demands a description as well; where it is false, nothing is checked about one.
        const Named named[] = {
            {"Memo1", "Dziennik", true},
            {"PageControl1", "Rodzaj pracy", false},
            {"StaticText1", "Wyczyść", true},
            {"StaticText2", "Kopiuj", true},
            {"StaticText3", "Start", true},
            {"StaticText4", "Zamknij", true},
            {"SpinEdit1", "Czas wartości $00 w TAP v.0 (ms)", false},
            {"Edit3", "Wejście", true},
            {"SpeedButton1", "Wybierz plik wejściowy", true},
            {"CheckBox1", "Częstotliwość", false},
            {"SpinEdit2", "Częstotliwość (Hz)", false},
            {"RadioGroup1", "Wyjście", false},
            {"RadioGroup1Item0", "Brak - analiza pliku", false},
            {"RadioGroup1Item1", "T64", false},
            {"RadioGroup1Item2", "P00", false},
            {"CheckBox2", "Odwróć Sygnał", false},
            {"CheckBox3", "Numeruj pliki P0x", false},
            {"Edit2", "Prefiks", true},
            {"Edit1", "Prędkość", false},
            {"Button5", "Zwiększ prędkość", true},
            {"Button6", "Zmniejsz prędkość", true},
            {"CheckBox4", "Zapisuj pliki uszkodzone", false},
            {"TrackBar1", "Różnica głośności", false},
            {"SpinEdit3", "Różnica głośności", false},
        };
        QStringList covered;
        for (const Named& n : named) {
            QWidget* widget = child<QWidget>(n.control);
            QCOMPARE(c64::testing::accessibleName(widget), QString::fromUtf8(n.name));
            if (n.described) {
                QVERIFY2(!c64::testing::accessibleDescription(widget).isEmpty(), n.control);
            }
            covered << QString::fromLatin1(n.control);
        }
        // The text buttons are buttons to a screen reader, and can be pressed.
        QAccessibleInterface* start =
            QAccessible::queryAccessibleInterface(child<QWidget>("StaticText3"));
        QCOMPARE(start->role(), QAccessible::Button);
        QVERIFY(start->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        // No control that takes the focus is left out of the table.
        for (QWidget* widget : window_->findChildren<QWidget*>()) {
            if (widget->focusPolicy() != Qt::NoFocus && !widget->objectName().startsWith("qt_") &&
                !qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) &&
                !qobject_cast<QTabBar*>(widget->parentWidget())) {
                QVERIFY2(covered.contains(widget->objectName()), qPrintable(widget->objectName()));
            }
        }
    }

    void pressingThroughTheAccessibleInterface() {
        open();
        child<OutputLog>("Memo1")->appendLine("second");
        QAccessibleInterface* clear =
            QAccessible::queryAccessibleInterface(child<QWidget>("StaticText1"));
        // An assistive program presses a button this way, without any mouse or key event. The log
        // had two lines and must be empty afterwards, just as after a click.
        clear->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(log(), QStringList());
    }

    // A file dropped on the window or on one of its fields becomes the input,
    // as the "..." dialog would make it; nothing else is taken.
    void drops_data() {
        QTest::addColumn<QString>("where");  // the control under the drop
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("target");  // the widget offered the drop
        QTest::addColumn<bool>("taken");
        const auto row = [](const char* tag, const char* where, const char* what,
                            const char* target, bool taken) {
            QTest::newRow(tag) << QString::fromLatin1(where) << QString::fromLatin1(what)
                               << QString::fromLatin1(target) << taken;
        };
        // The target is the widget that was offered the drop. Line edits are offered it
        // themselves, also the one inside a spin edit; over the log or a label it goes to the
        // window, Form5.
        row("file on the input field", "Edit3", "file", "Edit3", true);
        row("file on the log", "Memo1", "file", "Form5", true);
        // The path must end up in Edit3 even when the file is dropped on another field.
        row("file on the speed field", "Edit1", "file", "Edit1", true);
        row("file on a spin edit", "SpinEdit3", "file", "qt_spinbox_lineedit", true);
        row("file on the page", "Label2", "file", "Form5", true);
        row("text on the input field", "Edit3", "text", "Edit3", false);
        row("text on the log", "Memo1", "text", "Form5", false);
        row("two files", "Edit3", "two files", "Edit3", false);
        row("a folder", "Edit3", "folder", "Edit3", false);
        row("a missing file", "Edit3", "missing", "Edit3", false);
        row("a web address", "Edit3", "web", "Edit3", false);
    }

    void drops() {
        QFETCH(QString, where);
        QFETCH(QString, what);
        QFETCH(QString, target);
        QFETCH(bool, taken);
        open();
        const QString file = tools_->writeFile(QStringLiteral("dropped tape.tap"), "C64");
        const QString other = tools_->writeFile(QStringLiteral("other.wav"), "RIFF");
        std::unique_ptr<QMimeData> data;
        if (what == QLatin1String("file")) {
            data = c64::testing::droppedFiles({file});
        } else if (what == QLatin1String("two files")) {
            data = c64::testing::droppedFiles({file, other});
        } else if (what == QLatin1String("folder")) {
            data = c64::testing::droppedFiles({tools_->path()});
        } else if (what == QLatin1String("missing")) {
            // Only a path is made up here; no such file is written to the folder.
            data = c64::testing::droppedFiles({tools_->path() + QStringLiteral("gone.wav")});
        } else if (what == QLatin1String("web")) {
            data = std::make_unique<QMimeData>();
            data->setUrls({QUrl(QStringLiteral("https://example.org/game.tap"))});
        } else {
            data = c64::testing::droppedText(QStringLiteral("game.wav"));
        }
        auto* input = child<QLineEdit>("Edit3");
        // Marks the field, so that a refused drop can be told from one that emptied it or inserted
        // its text.
        input->setText(QStringLiteral("before"));
        // Kept because a line edit normally inserts dropped text where it lands. A file dropped on
        // the speed field must leave the speed as it was.
        const QString speed = child<QLineEdit>("Edit1")->text();

        const c64::testing::DropOutcome outcome =
            c64::testing::dropAt(window_.get(), centreOf(where.toLatin1().constData()), *data);
        QCOMPARE(outcome.target, target);
        QCOMPARE(outcome.accepted, taken);
        QCOMPARE(input->text(), taken ? native(file) : QStringLiteral("before"));
        QCOMPARE(child<QLineEdit>("Edit1")->text(), speed);
        QCOMPARE(log(), QStringList{"Tape64.exe OK"});
        if (taken) {
            // The dialog that "..." and the conversion page share opens with it next.
            click("SpeedButton1");
            // No answer is queued, so the dialog counts as cancelled, but its request is recorded
            // all the same. The starting path is the plain one, while the field shows the path
            // with the system's separators.
            QCOMPARE(dialogs_->fileRequests.back().initialPath, file);
        }
    }

    void noDropsWithoutTheTool() {
        open(false);
        const QString file = tools_->writeFile(QStringLiteral("game.wav"), "RIFF");
        const auto data = c64::testing::droppedFiles({file});
        // The field is disabled too, but the drop is made on the log, which stays enabled. The
        // window itself therefore has to refuse it.
        QVERIFY(!c64::testing::dropAt(window_.get(), centreOf("Memo1"), *data).accepted);
        QVERIFY(child<QLineEdit>("Edit3")->text().isEmpty());
    }

    void foundLineFirst() {
        open();
        QCOMPARE(log(), QStringList{"Tape64.exe OK"});
        QVERIFY(dialogs_->boxes.empty());
        window_->hide();
        window_->show();  // the check runs on the first show only
        QCOMPARE(log(), QStringList{"Tape64.exe OK"});
    }

    void analysisDefaultsRunAgainstTheTool() {
        // The tool writes to both of its output channels and ends one line with a carriage return.
        // The log must show the lines in the order they were written and without that extra
        // character.
        open(true, QStringLiteral("out Pulses: 12345\\n\nerr Error: none\\r\\n\nout Done\\n\n"));
        const QString input = typeInput();
        start();
        verifyRun(log(), 1, QStringLiteral("tape64 -i:\"%1\" -y -s:1.0 ").arg(input),
                  {"Pulses: 12345", "Error: none", "Done"});
        QCOMPARE(ranWith(), (Args{"-i:" + input.toStdString(), "-y", "-s:1.0"}));
        QVERIFY(dialogs_->fileRequests.empty());
        QCOMPARE(child<TextButton>("StaticText3")->look(), TextButton::Look::Flat);
    }

    void conversionRunsWithTheChosenFiles() {
        open(true, QStringLiteral("out Converted\\n\n"));
        child<QTabWidget>("PageControl1")->setCurrentIndex(0);
        // The space in the name checks the quoting: the command line shows the path in quotes, and
        // the tool must still receive it as one argument.
        const QString input = tools_->writeFile(QStringLiteral("in put.wav"), "RIFF");
        const QString output = tools_->path() + QStringLiteral("out");
        dialogs_->answerFile(input);
        dialogs_->answerFile(output);
        start();
        verifyRun(log(), 1,
                  QStringLiteral("tape64 -i:\"%1\" -v0:100 -y -or:\"%2\"")
                      .arg(native(input), native(output)),
                  {"Converted"});
        QCOMPARE(ranWith(), (Args{"-i:" + native(input).toStdString(), "-v0:100", "-y",
                                  "-or:" + native(output).toStdString()}));
        QCOMPARE(dialogs_->fileRequests.size(), std::size_t(2));
        // These references point into the list of requests. The next run adds to that list and
        // could invalidate them, so the checks after it index the list again.
        const c64::FileDialogRequest& open = dialogs_->fileRequests[0];
        QCOMPARE(open.kind, c64::FileDialogRequest::Kind::Open);
        QCOMPARE(open.filter, QStringLiteral("WAVe|*.WAV|TAP|*.TAP|All files|*.*"));
        QCOMPARE(open.filterIndex, 1);
        QVERIFY(open.defaultSuffix.isEmpty());
        const c64::FileDialogRequest& save = dialogs_->fileRequests[1];
        QCOMPARE(save.kind, c64::FileDialogRequest::Kind::Save);
        QCOMPARE(save.filter, QStringLiteral("TAP v.1|*.TAP|*.*|*.*"));
        QVERIFY(save.confirmOverwrite);
        // With no default suffix a name is used as it was given: the chosen "out" reaches the tool
        // as "out", not as "out.tap".
        QVERIFY(save.defaultSuffix.isEmpty());

        // Each dialog opens with the file chosen in it last.
        dialogs_->answerFile(input);
        dialogs_->answerFile(output);
        start();
        // Each run adds two requests, so the second run's are at 2 and 3. The open and the save
        // dialog remember their files separately.
        QCOMPARE(dialogs_->fileRequests[2].initialPath, input);
        QCOMPARE(dialogs_->fileRequests[3].initialPath, output);
    }

    // The tool is only looked for at the first show; one that has gone since
    // is reported in the log, and the run is framed as any other.
    void toolGoneSinceTheCheck() {
        open();
        const QString input = typeInput();
        // Removed after open(), so the check at the first show has already passed and Start is
        // still enabled.
        QVERIFY(QFile::remove(tools_->path() + c64::platformToolFileName(kTool)));
        start();
        const QString command = QStringLiteral("tape64 -i:\"%1\" -y -s:1.0 ").arg(input);
        // The message is put straight after the command, which ends with a space itself, so two
        // spaces stand before "doesn't exist.".
        verifyRun(log(), 1, command,
                  {command + QStringLiteral(" doesn't exist."),
                   QStringLiteral("TAPE64.EXE could not be run (program not found)")});
        QCOMPARE(child<TextButton>("StaticText3")->look(), TextButton::Look::Flat);
    }

    void abnormalEndIsLogged_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("lines");  // between the command line and the end banner

        // What the tool wrote before it died is kept, and the crash line follows it. The signal
        // texts differ between platforms, so they come from macros that are joined to the literals
        // and must be string literals themselves.
        QTest::newRow("segmentation fault")
            << QStringLiteral("out Pulses: 100\\n\nsegfault\n")
            << QStringList{"Pulses: 100", "TAPE64.EXE crashed (" C64_FAKE_SEGFAULT_TEXT ")"};
        QTest::newRow("abort") << QStringLiteral("crash\n")
                               << QStringList{"TAPE64.EXE crashed (" C64_FAKE_ABORT_TEXT ")"};
        // A tool that ends by itself with an error status adds no line of its own; only what it
        // printed is logged.
        QTest::newRow("exit status 1")
            << QStringLiteral("err Error: bad file\\n\nexit 1\n") << QStringList{"Error: bad file"};
    }

    // A tool that died on a signal is named before the end banner.
    void abnormalEndIsLogged() {
        QFETCH(QString, script);
        QFETCH(QStringList, lines);
        open(true, script);
        const QString input = typeInput();
        start();
        verifyRun(log(), 1, QStringLiteral("tape64 -i:\"%1\" -y -s:1.0 ").arg(input), lines);
    }

    void versionOneQuestionYesGoesOn() {
        open();
        child<QTabWidget>("PageControl1")->setCurrentIndex(0);
        // A header with version 1 is what brings up the question. The extension is written in
        // mixed case, and the file must be recognised all the same.
        const QString input = tools_->writeFile(QStringLiteral("GAME.Tap"), tapHeader(1));
        dialogs_->answerFile(input);
        // Boxes and file dialogs have separate queues. On the press the order is open dialog,
        // question, save dialog, and the last one comes only because the answer was Yes.
        dialogs_->confirmAnswers.push_back(c64::Answer::Yes);
        dialogs_->answerFile(tools_->path() + QStringLiteral("game1.tap"));
        start();
        QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
        QCOMPARE(dialogs_->boxes[0].kind, Box::Kind::Confirm);
        QCOMPARE(dialogs_->boxes[0].text, child<QLabel>("Label4")->text());
        QVERIFY(tools_->hasRun(kTool));
    }

    // A Polish user's files on the desktop: both pages find them, the version
    // question comes for a version 1 image of a Polish name, and tape64's
    // lines (UTF-8 on Windows) show the names as written.
    void polishNamesOnBothPages() {
        open(true, QString::fromUtf8("out Zapisano plik Żółw.tap\\n\n"));
        const QString folder = tools_->polishFolder();
        // writeFile() takes names relative to the tool folder, so the files are written by the
        // relative name and afterwards used by the full path it returns.
        const QString relative = QString::fromUtf8(c64::testing::polish::kFolder);
        const QString recording = tools_->writeFile(
            relative + QLatin1Char('/') + QString::fromUtf8(c64::testing::polish::kRecording),
            "RIFF");
        const QString tape = tools_->writeFile(
            relative + QLatin1Char('/') + QString::fromUtf8(c64::testing::polish::kTape),
            tapHeader(1));
        const QString output = folder + QString::fromUtf8("Żółw nowy");
        const QStringList toolLines{QString::fromUtf8("Zapisano plik Żółw.tap")};

        child<QTabWidget>("PageControl1")->setCurrentIndex(0);
        dialogs_->answerFile(recording);
        dialogs_->answerFile(output);
        start();
        verifyRun(log(), 1,
                  QStringLiteral("tape64 -i:\"%1\" -v0:100 -y -or:\"%2\"")
                      .arg(native(recording), native(output)),
                  toolLines);
        QCOMPARE(ranWith(), (Args{"-i:" + native(recording).toStdString(), "-v0:100", "-y",
                                  "-or:" + native(output).toStdString()}));

        dialogs_->answerFile(tape);
        // The answer No ends the press before the save dialog, so no output is queued for it.
        dialogs_->confirmAnswers.push_back(c64::Answer::No);
        start();
        QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
        QCOMPARE(dialogs_->boxes[0].kind, Box::Kind::Confirm);

        child<QTabWidget>("PageControl1")->setCurrentIndex(1);
        child<QLineEdit>("Edit3")->setText(native(recording));
        // The log already holds the first run, so the starting line is counted afresh rather than
        // assumed to be 1.
        const int before = static_cast<int>(log().size());
        start();
        // The list of boxes grows over the whole test. Still one means that the version question
        // is the only box so far.
        QCOMPARE(dialogs_->boxes.size(), std::size_t(1));  // no "No input file!"
        verifyRun(log(), before,
                  QStringLiteral("tape64 -i:\"%1\" -y -s:1.0 ").arg(native(recording)), toolLines);
        QCOMPARE(ranWith(), (Args{"-i:" + native(recording).toStdString(), "-y", "-s:1.0"}));
    }

    void noCommandLine_data() {
        QTest::addColumn<bool>("cancelInput");
        QTest::newRow("open dialog cancelled") << true;
        QTest::newRow("save dialog cancelled") << false;
    }

    void noCommandLine() {
        QFETCH(bool, cancelInput);
        open();
        child<QTabWidget>("PageControl1")->setCurrentIndex(0);
        const QString input = tools_->writeFile(QStringLiteral("game.wav"), "RIFF");
        dialogs_->answerFile(input);
        dialogs_->answerFile(tools_->path() + QStringLiteral("game.tap"));
        // A complete run comes first, so there is an earlier command that could wrongly be used
        // again when the next one cannot be built.
        start();
        QVERIFY(tools_->hasRun(kTool));
        tools_->setScript(kTool, {});  // forgets the recorded run
        const int before = log().size();

        if (cancelInput) {
            dialogs_->cancelFile();
        } else {
            dialogs_->answerFile(input);
            dialogs_->cancelFile();
        }
        start();
        const QStringList lines = log();
        // Three lines only: the message, the end banner and the empty line. There is no START
        // banner and no command, so verifyRun() does not fit here.
        QCOMPARE(lines.size(), before + 3);
        QCOMPARE(lines[before], QStringLiteral("No command line - unbelievable error."));
        verifyBanner(lines[before + 1], QStringLiteral("END"));
        QCOMPARE(lines[before + 2], QString());
        QVERIFY(!tools_->hasRun(kTool));  // the earlier command is not run again
    }

    void abandonedPressWritesNothing_data() {
        QTest::addColumn<Arrange>("arrange");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<bool>("t64Dialog");  // the T64 dialog was shown
        // The table is built before any window exists, so each row stores a function and the test
        // calls it after open(). It is handed the test object and may use its private members,
        // being written inside the class.
        QTest::newRow("version 1 answered No") << Arrange([](TapeWindowTest& t) {
            t.child<QTabWidget>("PageControl1")->setCurrentIndex(0);
            t.dialogs_->answerFile(t.tools_->writeFile(QStringLiteral("game.tap"), tapHeader(1)));
            t.dialogs_->confirmAnswers.push_back(c64::Answer::No);
        }) << QStringLiteral("To wygląda na plik wersji 1. Czy kontynuować?")
                                               << false;
        // Cancelling here abandons the press altogether. Cancelling the folder picker for P00 does
        // not: there the command runs without an output option.
        QTest::newRow("T64 dialog cancelled") << Arrange([](TapeWindowTest& t) {
            t.typeInput();
            t.chooseOutputKind(1);
            t.dialogs_->cancelFile();
        }) << QString() << true;
        QTest::newRow("analysis input missing") << Arrange([](TapeWindowTest& t) {
            t.child<QLineEdit>("Edit3")->setText(t.tools_->path() + QStringLiteral("nothing.wav"));
        }) << QStringLiteral("No input file!\nBrak pliku wejściowego!")
                                                << false;
        QTest::newRow("analysis input empty")
            << Arrange([](TapeWindowTest&) {})
            << QStringLiteral("No input file!\nBrak pliku wejściowego!") << false;
        // The input must be valid here, or the press would end at the missing file and never get
        // as far as the speed.
        QTest::newRow("speed is no number") << Arrange([](TapeWindowTest& t) {
            t.typeInput();
            t.child<QLineEdit>("Edit1")->setText(QStringLiteral("szybko"));
        }) << QStringLiteral("'szybko' is not a valid floating point value")
                                            << false;
    }

    void abandonedPressWritesNothing() {
        QFETCH(Arrange, arrange);
        QFETCH(QString, boxText);
        QFETCH(bool, t64Dialog);
        open();
        arrange(*this);
        start();
        // Not even a banner may appear, so the line from the tool check remains the only one. A
        // cancelled dialog on the conversion page differs, as noCommandLine() shows.
        QCOMPARE(log(), QStringList{"Tape64.exe OK"});
        QVERIFY(!tools_->hasRun(kTool));
        if (boxText.isEmpty()) {
            QVERIFY(dialogs_->boxes.empty());
        } else {
            QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
            QCOMPARE(dialogs_->boxes[0].text, boxText);
        }
        QCOMPARE(child<TextButton>("StaticText3")->look(), TextButton::Look::Flat);
        if (t64Dialog) {
            QCOMPARE(dialogs_->fileRequests.size(), std::size_t(1));
            QCOMPARE(dialogs_->fileRequests[0].filter, QStringLiteral("T64|*.T64|All|*.*"));
            QVERIFY(dialogs_->fileRequests[0].confirmOverwrite);
        }
    }

    void outputKindEnablesItsOptions() {
        open();
        auto* numberFiles = child<QCheckBox>("CheckBox3");
        auto* saveDamaged = child<QCheckBox>("CheckBox4");
        auto* prefix = child<QLineEdit>("Edit2");
        struct State {
            int item;
            bool number, damaged, prefix;
        };
        // The kinds are visited so that each option is switched both off and on, and P00 comes
        // last because the steps below need its options enabled.
        for (const State& s : {State{2, true, true, true}, State{1, false, true, false},
                               State{0, false, false, false}, State{2, true, true, true}}) {
            chooseOutputKind(s.item);
            QCOMPARE(numberFiles->isEnabled(), s.number);
            QCOMPARE(saveDamaged->isEnabled(), s.damaged);
            QCOMPARE(prefix->isEnabled(), s.prefix);
        }

        numberFiles->setChecked(true);
        saveDamaged->setChecked(true);
        prefix->setText(QStringLiteral("demo"));
        const QString input = typeInput();
        dialogs_->folderAnswers.push_back(tools_->path() + QStringLiteral("out"));
        start();
        // The prefix is joined to the chosen folder: "out" and "demo" become out/demo in the
        // output option. CheckBox3 adds -n and CheckBox4 adds -e.
        QCOMPARE(ranWith(), (Args{"-i:" + input.toStdString(), "-y", "-s:1.0", "-n", "-e",
                                  "-op:" + native(tools_->path() + "out/demo").toStdString()}));

        chooseOutputKind(0);
        // Disabling the options must not clear them. They keep their ticks and text, and the run
        // below shows that they are not sent meanwhile.
        QVERIFY(numberFiles->isChecked() && saveDamaged->isChecked());
        QCOMPARE(prefix->text(), QStringLiteral("demo"));
        start();
        QCOMPARE(ranWith(), (Args{"-i:" + input.toStdString(), "-y", "-s:1.0"}));

        chooseOutputKind(1);
        dialogs_->answerFile(tools_->path() + QStringLiteral("all.t64"));
        start();
        // CheckBox3 is still ticked but disabled for T64, so -n is absent; CheckBox4 is enabled
        // for this kind, so -e is sent.
        QCOMPARE(ranWith(), (Args{"-i:" + input.toStdString(), "-y", "-s:1.0", "-e",
                                  "-ot:" + native(tools_->path() + "all.t64").toStdString()}));

        // The folder picker opens with the folder chosen last; cancelled, the
        // command runs without an output option.
        chooseOutputKind(2);
        start();
        QCOMPARE(dialogs_->folderRequests.back(), tools_->path() + QStringLiteral("out"));
        // No folder answer is left, which counts as cancelled. The prefix "demo" alone does not
        // produce an output option.
        QCOMPARE(ranWith(), (Args{"-i:" + input.toStdString(), "-y", "-s:1.0", "-n", "-e"}));
    }

    void frequencyFollowsCheckBox1() {
        open();
        auto* wanted = child<QCheckBox>("CheckBox1");
        auto* frequency = child<SpinEdit>("SpinEdit2");
        const QString input = typeInput();
        wanted->click();
        QVERIFY(frequency->isEnabled());
        start();
        QCOMPARE(ranWith(), (Args{"-i:" + input.toStdString(), "-y", "-s:1.0", "-f:44100"}));
        frequency->setValue(22050);
        wanted->click();
        QVERIFY(!frequency->isEnabled());
        // Unticking the box only disables the field. The number typed there stays for the next
        // time, although the next command omits it.
        QCOMPARE(frequency->value(), 22050);
        start();
        QCOMPARE(ranWith(), (Args{"-i:" + input.toStdString(), "-y", "-s:1.0"}));
    }

    void volumeSpinMovesTheSlider_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("position");
        // The expected positions agree with (value - 1) * 128 / 254 cut to an integer and held at
        // 1 or more. 10 gives 4.53, so 4; 11 gives 5.04, so 5; 254 gives 127.5, just short of it,
        // so 127; 1 and 2 fall below 1 and stay at the slider's minimum.
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("2") << 2 << 1;
        QTest::newRow("10") << 10 << 4;
        QTest::newRow("11") << 11 << 5;
        QTest::newRow("128") << 128 << 64;
        QTest::newRow("254") << 254 << 127;
        QTest::newRow("255") << 255 << 128;
    }

    void volumeSpinMovesTheSlider() {
        QFETCH(int, value);
        QFETCH(int, position);
        open();
        auto* spin = child<SpinEdit>("SpinEdit3");
        // The spin edit starts at 10, so setting 10 directly would change nothing and the slider
        // would not be moved. Going through another value makes each row a real change.
        spin->setValue(value == 100 ? 101 : 100);  // a change from elsewhere
        spin->setValue(value);
        QCOMPARE(child<QSlider>("TrackBar1")->value(), position);
        // The slider writes its own position to the spin edit when a user moves it. Without the
        // guard the row for 10 would come back as 4.
        QCOMPARE(spin->value(), value);  // the guard keeps the slider from writing back
    }

    void volumeSliderSetsTheSpin() {
        open();
        auto* slider = child<QSlider>("TrackBar1");
        auto* spin = child<SpinEdit>("SpinEdit3");
        // In this direction the value is taken over one to one, not scaled. The slider has to stay
        // at 5; following the spin edit's change would pull it down to 2.
        slider->setValue(5);
        QCOMPARE(spin->value(), 5);
        QCOMPARE(slider->value(), 5);
        const QString input = typeInput();
        start();
        // A volume other than the initial 10 adds the -t option; at 10 the commands in the other
        // tests have none.
        QCOMPARE(ranWith(), (Args{"-i:" + input.toStdString(), "-y", "-s:1.0", "-t:5"}));

        // Typing follows each keystroke, also through texts that are out of
        // the range or no integer: those count as typed, or as the minimum.
        struct Typed {
            const char* text;
            int value, position;
        };
        // "300" counts as 300 although the maximum is 255, and the slider stops at its own end,
        // 128. "1,5" counts as 1 because that is this field's minimum, not because of its first
        // digit; a field with the minimum 10 gives 10.
        for (const Typed& t : {Typed{"11", 11, 5}, Typed{"300", 300, 128}, Typed{"", 1, 1},
                               Typed{"1,5", 1, 1}, Typed{"254", 254, 127}, Typed{"-", 1, 1}}) {
            // The field is emptied with a key of its own, because typing an empty text sends
            // nothing and would leave the previous one standing.
            spin->selectAll();
            QTest::keyClick(spin, Qt::Key_Delete);
            QTest::keyClicks(spin, QString::fromLatin1(t.text));
            QCOMPARE(spin->text(), QString::fromLatin1(t.text));
            QCOMPARE(spin->textValue(), t.value);
            QCOMPARE(slider->value(), t.position);
        }

        // The slider writes over a typed text whose value it already shows;
        // typing on from there is followed again.
        spin->selectAll();
        QTest::keyClicks(spin, QStringLiteral("300"));
        slider->setValue(30);
        QCOMPARE(spin->text(), QStringLiteral("30"));
        // Puts the cursor behind "30", so that the next digit is appended to make 300.
        QTest::keyClick(spin, Qt::Key_End);
        // Starts counting only here. The three changes are the typed 0 giving 300, the Backspace
        // giving 30 and the call that sets 40.
        QSignalSpy changes(spin, &SpinEdit::changed);
        QTest::keyClick(spin, Qt::Key_0);
        QCOMPARE(spin->text(), QStringLiteral("300"));
        QCOMPARE(slider->value(), 128);
        QTest::keyClick(spin, Qt::Key_Backspace);  // "30", an integer in the range
        spin->setValue(40);
        QCOMPARE(changes.count(), 3);  // one for each change
    }

    void speedSteps_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("expected");
        auto row = [](const char* name, const char* locale, const char* text, const char* button,
                      const char* expected) {
            QTest::newRow(name) << QString::fromLatin1(locale) << QString::fromLatin1(text)
                                << QString::fromLatin1(button) << QString::fromLatin1(expected);
        };
        // A step is 0.1 and the lowest speed it leads to is 0.1. A whole result has ",0" added, as
        // in 1,9 to 2,0.
        row("pl 1,0 up", "pl_PL", "1,0", "Button5", "1,1");
        row("pl 1,9 up", "pl_PL", "1,9", "Button5", "2,0");
        row("pl 9,9 up", "pl_PL", "9,9", "Button5", "10,0");
        row("pl 0,2 down", "pl_PL", "0,2", "Button6", "0,1");
        row("pl 0,1 down", "pl_PL", "0,1", "Button6", "0,1");
        // Zero is already below the lowest step, so it is not lowered, but it is still written out
        // again as a whole number with ",0".
        row("pl 0 down", "pl_PL", "0", "Button6", "0,0");
        row("pl 0 up", "pl_PL", "0", "Button5", "0,1");
        row("pl point read", "pl_PL", "1.5", "Button5", "1,6");
        // The field starts with a comma whatever the locale, so "1,0" must be readable in English
        // too. A result with a fraction then takes the locale's point, 1.1, while a whole one gets
        // the fixed ",0", as in 1.9 to 2,0.
        row("en default up", "en_US", "1,0", "Button5", "1.1");
        row("en default down", "en_US", "1,0", "Button6", "0.9");
        row("en 1.9 up", "en_US", "1.9", "Button5", "2,0");
        row("en 0.1 down", "en_US", "0.1", "Button6", "0.1");
    }

    void speedSteps() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, expected);
        // Rows run one after another in the same process; cleanup() puts the system's locale back
        // after each.
        QLocale::setDefault(QLocale(locale));
        open();
        auto* speed = child<QLineEdit>("Edit1");
        speed->setText(text);
        click(button.toLatin1().constData());
        QCOMPARE(speed->text(), expected);
        QVERIFY(dialogs_->boxes.empty());
    }

    void speedThatIsNoNumberStays() {
        QLocale::setDefault(QLocale(QStringLiteral("pl_PL")));
        open();
        auto* speed = child<QLineEdit>("Edit1");
        speed->setText(QStringLiteral("a"));
        click("Button5");
        QCOMPARE(speed->text(), QStringLiteral("a"));  // not even ",0" is appended
        QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
        QCOMPARE(dialogs_->boxes[0].kind, Box::Kind::Error);
        QCOMPARE(dialogs_->boxes[0].text,
                 QStringLiteral("'a' is not a valid floating point value"));
    }

    void speedAfterStepsIsSent() {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        open();
        const QString input = typeInput();
        auto* speed = child<QLineEdit>("Edit1");
        speed->setText(QStringLiteral("9.9"));
        click("Button5");
        QCOMPARE(speed->text(), QStringLiteral("10,0"));
        start();
        // The step left "10,0" with a comma under an English locale, and the command must carry it
        // with a point.
        QCOMPARE(ranWith(), (Args{"-i:" + input.toStdString(), "-y", "-s:10.0"}));
    }

    void spinEditValueIsTheIntegerInItsText() {
        open();
        child<QTabWidget>("PageControl1")->setCurrentIndex(0);
        auto* zero = child<SpinEdit>("SpinEdit1");
        struct Typed {
            const char* text;
            int sent;
        };
        // While the field is being edited its limits of 10 and 1000 do not apply: 5 and 2000 are
        // sent as typed. A text that is no integer counts as the minimum, so "1,5" and "-" give
        // 10.
        for (const Typed& t :
             {Typed{"5", 5}, Typed{"1,5", 10}, Typed{"-", 10}, Typed{"2000", 2000}}) {
            // With the whole text selected, the first typed character replaces it.
            zero->selectAll();
            QTest::keyClicks(zero, QString::fromLatin1(t.text));
            QCOMPARE(zero->text(), QString::fromLatin1(t.text));
            QCOMPARE(window_->conversionOptions().zeroLength, t.sent);
        }
        QTest::keyClicks(zero, QStringLiteral("x"));  // letters cannot be typed
        QCOMPARE(zero->text(), QStringLiteral("2000"));

        // Leaving the spin edit brings the value into its range.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(zero, &out);
        QCOMPARE(zero->text(), QStringLiteral("1000"));
        zero->selectAll();
        QTest::keyClicks(zero, QStringLiteral("1,5"));
        QCoreApplication::sendEvent(zero, &out);
        QCOMPARE(zero->text(), QStringLiteral("10"));
    }

    void speedButtonFillsTheInput() {
        open();
        auto* input = child<QLineEdit>("Edit3");
        input->setText(QStringLiteral("typed.wav"));
        click("SpeedButton1");  // cancelled
        QCOMPARE(input->text(), QStringLiteral("typed.wav"));
        const QString chosen = tools_->writeFile(QStringLiteral("chosen.wav"), "RIFF");
        dialogs_->answerFile(chosen);
        click("SpeedButton1");
        QCOMPARE(input->text(), native(chosen));
        // Request 0 was the cancelled dialog, so the one that was answered is number 1.
        QCOMPARE(dialogs_->fileRequests[1].filter,
                 QStringLiteral("WAVe|*.WAV|TAP|*.TAP|All files|*.*"));

        // The conversion page's Start shares the dialog, so it opens with that file.
        child<QTabWidget>("PageControl1")->setCurrentIndex(0);
        // The queue is empty, so the dialog is cancelled and nothing runs; the recorded request is
        // all that is needed here.
        start();
        QCOMPARE(dialogs_->fileRequests.back().initialPath, chosen);
    }

    void clearAndCopy() {
        open();
        auto* memo = child<OutputLog>("Memo1");
        memo->appendLine("second");
        click("StaticText2");
        // The copy is the whole log with a line end after each line, the last one included, and
        // not just a selection.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Tape64.exe OK") +
                                                           OutputLog::lineEnd() + "second" +
                                                           OutputLog::lineEnd());
        click("StaticText1");
        QCOMPARE(log(), QStringList());
    }

    void pressedLookWhileAButtonIsDown() {
        open();
        auto* clear = child<TextButton>("StaticText1");
        // Any button gives the pressed look, but only the left one leads to a click, so the two
        // are checked apart.
        QTest::mousePress(clear, Qt::RightButton);
        QCOMPARE(clear->look(), TextButton::Look::Pressed);
        QTest::mouseRelease(clear, Qt::RightButton);
        QCOMPARE(clear->look(), TextButton::Look::Flat);
        QCOMPARE(log(), QStringList{"Tape64.exe OK"});  // only the left button clicks
        // Released away from the button: no click.
        QTest::mousePress(clear, Qt::LeftButton);
        // The point lies outside the button, above and to the left of it, while the release is
        // still delivered to the button that was pressed.
        QTest::mouseRelease(clear, Qt::LeftButton, {}, QPoint(-5, -5));
        QCOMPARE(clear->look(), TextButton::Look::Flat);
        QCOMPARE(log(), QStringList{"Tape64.exe OK"});
    }

    void startLooksPressedForTheWholeRunAndCloseWaits() {
        // The tool waits for the test's presses before it ends.
        open(true, QStringLiteral("out first\\n\nwaitfile $opt(-i:).go\nout last\\n\n"));
        const QString input = typeInput();
        auto* startButton = child<TextButton>("StaticText3");
        TextButton::Look lookDuringRun = TextButton::Look::Flat;
        TextButton::Look lookAfterSecondPress = TextButton::Look::Flat;
        bool visibleAfterClose = false;
        // The timer fires inside start(), which keeps handling events while the tool runs. The
        // local variables captured by reference are therefore still alive when the function is
        // called.
        QTimer::singleShot(250, this, [&] {
            lookDuringRun = startButton->look();
            start();  // refused: one run at a time
            lookAfterSecondPress = startButton->look();
            click("StaticText4");
            visibleAfterClose = window_->isVisible();
            // This releases the tool and must come last: the presses above have to fall within the
            // run. Without it the tool would keep waiting.
            tools_->writeFile(QStringLiteral("game.wav.go"), {});
        });
        start();
        QCOMPARE(lookDuringRun, TextButton::Look::Pressed);
        QCOMPARE(lookAfterSecondPress, TextButton::Look::Pressed);
        QVERIFY(visibleAfterClose);
        QCOMPARE(startButton->look(), TextButton::Look::Flat);
        // The exact number of lines also shows that the second press on Start left nothing in the
        // log.
        verifyRun(log(), 1, QStringLiteral("tape64 -i:\"%1\" -y -s:1.0 ").arg(input),
                  {"first", "last"});
        // The close asked for during the run is carried out after it, possibly only once events
        // are handled again, so this waits instead of checking once.
        QTRY_VERIFY(!window_->isVisible());
    }

    void toolMissing() {
        open(false);
        // The warning came up during open(), at the first show, and the list must not grow in the
        // rest of the test.
        QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
        QCOMPARE(dialogs_->boxes[0].kind, Box::Kind::Message);
        QCOMPARE(dialogs_->boxes[0].caption, QStringLiteral("Warning"));
        QCOMPARE(dialogs_->boxes[0].text, child<QLabel>("Label6")->text());
        QCOMPARE(log(), QStringList());

        for (const char* name : {"Edit1", "Edit2", "Edit3", "CheckBox1", "CheckBox2", "CheckBox3",
                                 "CheckBox4", "Button5", "Button6", "TrackBar1", "SpinEdit1",
                                 "SpinEdit2", "SpinEdit3", "SpeedButton1", "RadioGroup1"}) {
            QVERIFY2(!child<QWidget>(name)->isEnabled(), name);
        }
        // The pages can still be looked at and the log can still be read; only the controls on the
        // pages are out of use.
        QVERIFY(child<QTabWidget>("PageControl1")->tabBar()->isEnabled());
        QVERIFY(child<QWidget>("TabSheet1")->isEnabled());
        QVERIFY(child<QWidget>("Memo1")->isEnabled());

        // Gives Clear and Copy something to work on. With an empty log a button that still worked
        // would go unnoticed.
        child<OutputLog>("Memo1")->appendLine("kept");
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        for (const char* name : {"StaticText1", "StaticText2", "StaticText3"}) {
            auto* button = child<TextButton>(name);
            // Press and release are sent apart, so the look can be checked while the mouse button
            // is down. A dead button must not even look pressed.
            QTest::mousePress(button, Qt::LeftButton);
            QCOMPARE(button->look(), TextButton::Look::Flat);
            QTest::mouseRelease(button, Qt::LeftButton);
            QCOMPARE(button->look(), TextButton::Look::Flat);
        }
        QCOMPARE(log(), QStringList{"kept"});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(dialogs_->fileRequests.empty());
        QCOMPARE(dialogs_->boxes.size(), std::size_t(1));

        auto* closeButton = child<TextButton>("StaticText4");
        QTest::mousePress(closeButton, Qt::LeftButton);
        QCOMPARE(closeButton->look(), TextButton::Look::Pressed);
        QTest::mouseRelease(closeButton, Qt::LeftButton);
        QVERIFY(!window_->isVisible());
    }

    // Closing the window takes the focus from the volume spin edit, which
    // then completes an emptied text to its minimum and reports the change
    // while the window is being destroyed. By then no signal of a control may
    // lead to the window's handlers.
    void destructionReachesNoHandler() {
        open();
        window_->activateWindow();
        // The focus must be real, since the test is about what happens when the spin edit loses it
        // during the destruction.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        auto* spin = child<SpinEdit>("SpinEdit3");
        spin->setFocus();
        QTRY_VERIFY(spin->hasFocus());
        // Looked up below this spin edit and not below the window, because Qt gives the inner line
        // edit of each spin box the same name.
        auto* text = c64::testing::requireChild<QLineEdit>(spin, "qt_spinbox_lineedit");
        text->selectAll();
        QTest::keyClick(text, Qt::Key_Backspace);
        QCOMPARE(text->text(), QString());

        // Created after the text was emptied, so it counts only what the destruction itself brings
        // about.
        QSignalSpy changes(spin, &SpinEdit::changed);
        // Takes window_ itself and destroys the window. The controls must not be used after this;
        // the results come from the returned record and from the spy.
        const auto destruction = c64::testing::destroyWatchingFocusOut(window_, spin);

        QVERIFY(destruction.lostFocus);
        // Shows that the situation really arose. Without a change reported during the destruction,
        // the last check would prove nothing.
        QCOMPARE(changes.size(), 1);  // the spin edit did report a change meanwhile
        QVERIFY(!destruction.stillConnected);
    }
};

// Creates the application object and runs the slots as tests. Because the class has Q_OBJECT in a
// .cpp file, the moc file must be included below it, after the class is defined.
QTEST_MAIN(TapeWindowTest)
#include "tape_window_test.moc"

// SPDX-License-Identifier: GPL-2.0-or-later
#include "converter_window.h"

#include "fake_tool_dir.h"
#include "fake_tool_ends.h"
#include "local_8bit.h"
#include "output_types.h"
#include "scripted_dialogs.h"
#include "tool_process.h"
#include "window_probe.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using c64::OutputLog;
using c64::ostrelle::TForm4;
using c64::testing::EnableRecorder;
using c64::testing::FakeToolDir;
using c64::testing::requireChild;
using c64::testing::ScriptedDialogs;

namespace {

// The name under which the fake tool is installed and its runs are looked up. The command lines
// expected in the log say plain "cartconv", without the extension.
const QString kTool = QStringLiteral("cartconv.exe");
// The space in "my carts" is deliberate test data: the logged command has to quote the path, while
// the argument list must still hold it as one argument without quotes. No test creates this file,
// since the scripted open dialog just hands the path over.
const QString kIn = QStringLiteral("/data/my carts/in.crt");
// Has no extension, so that whatever follows "cart" in an expected command was appended by the
// window: ".PRG" for row 1, ".CRT" for row 2, ".BIN" for row 0.
const QString kOut = QStringLiteral("/data/out/cart");
// The same as the command line has them: with the system's separators.
const QString kInShown = QDir::toNativeSeparators(kIn);
// The dialogs get and return kOut as written, while the log and the tool see this form.
// Expectations on `initialPath` therefore use kOut, and expectations on command lines use
// kOutShown.
const QString kOutShown = QDir::toNativeSeparators(kOut);
// Compared twice in toolMissing(): as the text of the message box and as the text of Label2.
const QString kWarning = QStringLiteral(
    "CARTCONV.EXE not found! Please download it with VICE emulator and copy to program "
    "directory!");

// A window over a temporary tool folder, with scripted dialogs. The tool
// answers the tool check's questions for its list of types with `listing`,
// then runs `script` for every conversion.
struct Fixture {
    // The order of the steps matters. The tool has to be installed before the window is built,
    // because the window looks for it in its constructor. The answer has to be in and its
    // arguments read before the script for conversions replaces the listing.
    explicit Fixture(bool withTool = true, const QString& script = {},
                     const QString& listing = {}) {
        // Without a tool the folder stays empty and the window takes its missing-tool path, which
        // the row "without the tool" in drops_data() needs.
        if (withTool) {
            dir.install(kTool, listing);
        }
        window = std::make_unique<TForm4>(c64::WindowContext{dir.path(), &dialogs});
        // qWaitFor keeps the event loop going, so the tool's answer can reach the window
        // meanwhile. It returns as soon as no question is open and gives up after 10000 ms.
        answered = QTest::qWaitFor([this] { return !window->typeCodesPending(); }, 10000);
        // Has to be read before setScript() below, which drops the record of the run. If the tool
        // was asked twice, this holds the arguments of the second question.
        listingArguments = toolArguments();
        if (withTool) {
            // Forgetting the earlier run is what lets tests use hasRun() to mean "a conversion
            // ran": the questions of the tool check no longer count.
            dir.setScript(kTool, script);  // also forgets the tool check's run
        }
        window->show();
    }

    template <typename T>
    T* find(const char* name) const {
        // The lookup goes by object name, so renaming a control in the window breaks each test
        // that names it.
        return requireChild<T>(window.get(), name);
    }
    OutputLog* log() const { return find<OutputLog>("Memo1"); }
    QComboBox* types() const { return find<QComboBox>("ComboBox1"); }
    // 1 is the load address pair, and any other number gives the cartridge name pair. The same
    // holds for edit().
    QCheckBox* check(int n) const { return find<QCheckBox>(n == 1 ? "CheckBox1" : "CheckBox2"); }
    QLineEdit* edit(int n) const { return find<QLineEdit>(n == 1 ? "Edit1" : "Edit2"); }
    QPushButton* button(int n) const {
        // The temporary byte array behind constData() lives until the end of the full expression,
        // so the name is still valid while find() runs.
        return find<QPushButton>(QStringLiteral("Button%1").arg(n).toLatin1().constData());
    }

    QStringList logLines() const { return c64::testing::logLines(*log()); }
    // Gives the arguments of the last run only, without the program name: a conversion starts with
    // "-t" at index 0 and has the type code at index 1.
    QStringList toolArguments() const {
        QStringList args;
        for (const std::string& a : dir.lastArguments(kTool)) {
            args << QString::fromStdString(a);
        }
        return args;
    }
    // Gives the window the focus, on the log, for a user without a mouse.
    void focusForKeys() {
        // Tab moves the focus only in an active window, so the activation comes first and is
        // waited for. Starting on the log gives the tab walks a known first control. A failed
        // QVERIFY in here records the failure and returns from this helper, not from the calling
        // test.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        log()->setFocus();
    }
    // Tabs to the control and presses `key` there.
    static void pressOn(const char* name, Qt::Key key) {
        // Walks there by Tab instead of setting the focus, so a control that has dropped out of
        // the tab order fails here, with its name as the message.
        QVERIFY2(c64::testing::tabTo(QString::fromLatin1(name)), name);
        // The key goes to whatever holds the focus, not to a widget looked up by name, as it would
        // for a user.
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    // Presses Start with both files chosen.
    void startWithFiles() {
        // The answers are used in the order they are queued, so the input comes first and the
        // output second. Both must be queued before the click, because the dialogs open inside it.
        // The click returns after the tool has ended, so callers can check the log and the
        // arguments right away.
        dialogs.answerFile(kIn);
        dialogs.answerFile(kOut);
        button(3)->click();
    }

    // The order of these members matters: they are destroyed in reverse, so the window goes before
    // the dialogs it points to and before the folder its tool lies in.
    FakeToolDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm4> window;
    bool answered = false;         // the tool answered the question for its types
    QStringList listingArguments;  // of the tool check's last question
};

}  // namespace

// Qt Test calls each private slot as a test, and a slot with a "_data" twin once per row of that
// table. Each run builds its own window and folder. The clipboard is shared by the whole process,
// so the tests that look at it first put a known text there.
class ConverterWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void startUpWithTool();
    void toolMissing();
    void tabOrder_data();
    void tabOrder();
    void typeChange_data();
    void typeChange();
    void freeText_data();
    void freeText();
    void listChoiceAfterFreeText_data();
    void listChoiceAfterFreeText();
    void emptyEditsClearMarks_data();
    void emptyEditsClearMarks();
    void runLogsCommandAndOutput();
    void polishNamesInTheToolsLines();
    void abnormalEndIsLogged_data();
    void abnormalEndIsLogged();
    void closeDuringRun();
    void copyAndClear();
    void typeCodesOfTheInstalledTool_data();
    void typeCodesOfTheInstalledTool();
    void windowAppearsWhileTheToolHangsAtTheQuestion();
    void commandBeforeTheAnswerSendsTheRowsOwnCode();
    void existingFileWithTheExtension_data();
    void existingFileWithTheExtension();
    void dropDownShowsWholeLabels();
    void typeBoxShowsTheLabelsStartWhateverTheFocusDid();
    void everyActionFromTheKeyboard();
    void accessibleNames();
    void drops_data();
    void drops();
    void destructionReachesNoHandler();
};

// Pins down the state of a freshly built window when the tool was found: no box, two log lines, a
// fixed size, row 1 selected with just its load address option in use, and all four buttons
// enabled.
void ConverterWindowTest::startUpWithTool() {
    Fixture f;
    QVERIFY(f.dialogs.boxes.empty());
    QCOMPARE(f.logLines(), (QStringList{QStringLiteral("CartConv.exe OK"),
                                        QStringLiteral("Made for everyone who keeps C64 "
                                                       "cartridges alive.")}));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Ostrelle"));
    // Equal minimum and maximum sizes are what fix the window's size; the two flag checks after
    // them cover the maximize button and the sizing border.
    QCOMPARE(f.window->minimumSize(), QSize(428, 386));
    QCOMPARE(f.window->maximumSize(), QSize(428, 386));
    QVERIFY(!(f.window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(f.window->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);  // no sizing border
    QVERIFY(f.log()->isReadOnly());

    QComboBox* types = f.types();
    QVERIFY(types->isEditable());
    // Row numbers in the other tests rest on this count and on the order of outputTypes(): the
    // box's rows and the table's rows have to match one to one, from 0 to 27.
    QCOMPARE(types->count(), 28);
    const auto rows = c64::ostrelle::outputTypes();
    for (int i = 0; i < types->count(); ++i) {
        QCOMPARE(types->itemText(i).toStdString(), std::string(rows[i].label));
    }
    QCOMPARE(types->currentIndex(), 1);
    QCOMPARE(types->currentText(), QStringLiteral("Binary C64 .PRG file with load-address"));
    QCOMPARE(f.window->selectedTypeIndex(), 1);

    QVERIFY(f.check(1)->isEnabled() && !f.check(1)->isChecked());
    QVERIFY(f.edit(1)->isEnabled() && f.edit(1)->text().isEmpty());
    // Row 1 takes a load address and no cartridge name, so the second pair starts out of use. Its
    // edit is filled all the same, ready for a row that needs it.
    QVERIFY(!f.check(2)->isEnabled() && !f.check(2)->isChecked());
    QVERIFY(!f.edit(2)->isEnabled());
    QCOMPARE(f.edit(2)->text(), QStringLiteral("CARTRIDGE"));
    const QStringList captions{"Clear", "Copy", "Start", "Close"};
    for (int n = 1; n <= 4; ++n) {
        QCOMPARE(f.button(n)->text(), captions[n - 1]);
        QVERIFY(f.button(n)->isEnabled());
    }
    QCOMPARE(f.check(1)->text(), QStringLiteral("Load address:"));
    QCOMPARE(f.check(2)->text(), QStringLiteral("Cart name:"));
    QCOMPARE(f.find<QLabel>("Label1")->text(), QStringLiteral("Destination:"));
    // Whatever face stands in for the design's, the captions are not cut off,
    // the warning text stays out of sight and the chosen label shows its start.
    auto fits = [](const QWidget* w, const QString& text, int width) {
        // Measures with the font the widget really has, so the check holds on systems where
        // another font replaces the one asked for.
        return QFontMetrics(w->font()).horizontalAdvance(text) <= width;
    };
    QVERIFY(fits(f.find<QLabel>("Label1"), QStringLiteral("Destination:"), 56));
    // The room for the caption is the distance between the left edges of the check box and of its
    // edit, less 18 pixels. A wider caption would run under the edit.
    QVERIFY(fits(f.check(1), f.check(1)->text(), f.edit(1)->x() - f.check(1)->x() - 18));
    QVERIFY(!f.find<QLabel>("Label2")->isVisible());
    QCOMPARE(f.types()->lineEdit()->cursorPosition(), 0);
}

// Uses no Fixture, because the box opens inside the window's constructor: the `whileOpen` hook has
// to be set before the window is built.
void ConverterWindowTest::toolMissing() {
    FakeToolDir dir;
    ScriptedDialogs dialogs;
    EnableRecorder recorder;
    bool windowShownDuringBox = false;
    bool startEnabledDuringBox = false;
    // Runs while the message box is open. The constructor has not returned yet, so the hook can't
    // use `window` and instead finds it among the top-level widgets by its object name "Form4".
    dialogs.whileOpen = [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != QLatin1String("Form4")) {
                continue;
            }
            windowShownDuringBox = top->isVisible();
            startEnabledDuringBox = requireChild<QPushButton>(top, "Button3")->isEnabled();
            for (const char* name : {"Button1", "Button2", "Button3", "Button4", "ComboBox1",
                                     "CheckBox1", "CheckBox2", "Edit1", "Edit2", "Memo1"}) {
                // Watching starts while the box is open, so the recorder sees just the changes
                // made after the box is closed. Anything disabled earlier does not show up in its
                // list.
                recorder.watch(requireChild<QWidget>(top, name));
            }
        }
    };
    TForm4 window(c64::WindowContext{dir.path(), &dialogs});

    // The box came while the window was created, before it was shown.
    QCOMPARE(dialogs.boxes.size(), std::size_t{1});
    QCOMPARE(dialogs.boxes[0].kind, ScriptedDialogs::Box::Kind::Message);
    QCOMPARE(dialogs.boxes[0].caption, QStringLiteral("Warinig"));
    QCOMPARE(dialogs.boxes[0].text, kWarning);
    QCOMPARE(requireChild<QLabel>(&window, "Label2")->text(), kWarning);
    QVERIFY(!windowShownDuringBox);
    // Start is still enabled while the box is open; the controls are put out of use after the user
    // has answered it.
    QVERIFY(startEnabledDuringBox);
    // CheckBox2 and Edit2 are out of use from the start already.
    QCOMPARE(recorder.disabled(),
             (QStringList{"Button1", "Button2", "Button3", "ComboBox1", "CheckBox1", "Edit1"}));
    // Button4 and Memo1 were watched too and are missing from the list above, so they stay in use:
    // Close works, and so does the empty log.
    QVERIFY(recorder.enabled().isEmpty());
    for (const char* name : {"CheckBox2", "Edit2"}) {
        QVERIFY(!requireChild<QWidget>(&window, name)->isEnabled());
    }
    // The two found lines are written just when the tool is there. The warning goes to the box and
    // to Label2, not to the log.
    QCOMPARE(requireChild<OutputLog>(&window, "Memo1")->lineCount(), 0);

    window.show();
    auto* close = requireChild<QPushButton>(&window, "Button4");
    QVERIFY(close->isEnabled());
    // click() does nothing on a disabled button, so no file dialog may be requested.
    requireChild<QPushButton>(&window, "Button3")->click();
    QVERIFY(dialogs.fileRequests.empty());
    close->click();
    QVERIFY(!window.isVisible());
}

// Each row names the controls in the order Tab should reach them. Row 1 brings in the load address
// pair and row 2 the cartridge name pair, so both rounds have the same length.
void ConverterWindowTest::tabOrder_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("order");  // one full round, back to Memo1
    // The option controls that the row leaves out of use are skipped.
    QTest::newRow("row 1") << 1
                           << QStringList{"Memo1",     "Button1",   "Button2", "Button3", "Button4",
                                          "ComboBox1", "CheckBox1", "Edit1",   "Memo1"};
    QTest::newRow("row 2") << 2
                           << QStringList{"Memo1",     "Button1",   "Button2", "Button3", "Button4",
                                          "ComboBox1", "CheckBox2", "Edit2",   "Memo1"};
}

void ConverterWindowTest::tabOrder() {
    QFETCH(int, row);
    QFETCH(QStringList, order);
    Fixture f;
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.types()->setCurrentIndex(row);
    // The walk counts its starting control: the eight controls in use and the return to Memo1 make
    // the nine names of `order`. Ending on Memo1 proves that the round closes and no further
    // control is reached.
    QCOMPARE(c64::testing::tabWalk(f.log(), static_cast<int>(order.size())), order);
}

// Covers each kind of row: 0 without options, 1 with a load address, 2 with a cartridge name, then
// 21 and the last row, 27, to show that the higher rows behave like row 2.
void ConverterWindowTest::typeChange_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("loadAddress");
    QTest::addColumn<bool>("cartridgeName");
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("arguments");

    // The common tail of each expected line. Its last quote is left open, because a row still has
    // to add its extension and the closing quote: `...cart` becomes `...cart.BIN"`.
    const QString i = QStringLiteral(" -i \"") + kInShown + QStringLiteral("\" -o \"") + kOutShown;
    // Two spaces stand before "-i" when no option is sent: one follows the type code, the other
    // begins the tail. With an option the text between them fills the gap, as in "-t prg -l 0801
    // -i". The filter index counts from 1, so 3 is the binary entry of the save dialog.
    QTest::newRow("0 bin") << 0 << false << false << 3
                           << QStringLiteral("cartconv -t bin ") + i + QStringLiteral(".BIN\"")
                           << QStringList{"-t", "bin", "-i", kInShown, "-o", kOutShown + ".BIN"};
    QTest::newRow("1 prg") << 1 << true << false << 1
                           << QStringLiteral("cartconv -t prg -l 0801") + i +
                                  QStringLiteral(".PRG\"")
                           << QStringList{"-t", "prg",    "-l", "0801",
                                          "-i", kInShown, "-o", kOutShown + ".PRG"};
    // The log shows the name in quotes, while the tool gets MY CART as a single argument without
    // them.
    QTest::newRow("2 normal") << 2 << false << true << 2
                              << QStringLiteral("cartconv -t normal -n \"MY CART\"") + i +
                                     QStringLiteral(".CRT\"")
                              << QStringList{"-t", "normal", "-n", "MY CART",
                                             "-i", kInShown, "-o", kOutShown + ".CRT"};
    QTest::newRow("21 zax") << 21 << false << true << 2
                            << QStringLiteral("cartconv -t zax -n \"MY CART\"") + i +
                                   QStringLiteral(".CRT\"")
                            << QStringList{"-t", "zax",    "-n", "MY CART",
                                           "-i", kInShown, "-o", kOutShown + ".CRT"};
    QTest::newRow("27 mikro") << 27 << false << true << 2
                              << QStringLiteral("cartconv -t mikro -n \"MY CART\"") + i +
                                     QStringLiteral(".CRT\"")
                              << QStringList{"-t", "mikro",  "-n", "MY CART",
                                             "-i", kInShown, "-o", kOutShown + ".CRT"};
}

// Both options are checked and filled; the row decides which one is in use,
// and the marks and texts survive every change.
void ConverterWindowTest::typeChange() {
    QFETCH(int, row);
    QFETCH(bool, loadAddress);
    QFETCH(bool, cartridgeName);
    QFETCH(int, filterIndex);
    QFETCH(QString, line);
    QFETCH(QStringList, arguments);

    Fixture f;
    f.edit(1)->setText(QStringLiteral("0801"));
    f.edit(2)->setText(QStringLiteral("MY CART"));
    f.check(1)->setChecked(true);
    f.check(2)->setChecked(true);
    // Moves to a different row first, so that the next call is a real change. Without it, row 1
    // would be set while already current, and the box would report nothing.
    f.types()->setCurrentIndex(row == 0 ? 1 : 0);
    f.types()->setCurrentIndex(row);

    QCOMPARE(f.window->selectedTypeIndex(), row);
    QCOMPARE(f.check(1)->isEnabled(), loadAddress);
    QCOMPARE(f.edit(1)->isEnabled(), loadAddress);
    QCOMPARE(f.check(2)->isEnabled(), cartridgeName);
    QCOMPARE(f.edit(2)->isEnabled(), cartridgeName);
    // The option out of use keeps its mark as well. The expected command shows that such a mark
    // sends nothing: row 0 has both marks set and gets neither "-l" nor "-n".
    QVERIFY(f.check(1)->isChecked() && f.check(2)->isChecked());
    QCOMPARE(f.edit(1)->text(), QStringLiteral("0801"));
    QCOMPARE(f.edit(2)->text(), QStringLiteral("MY CART"));

    f.startWithFiles();
    QCOMPARE(f.dialogs.fileRequests.size(), std::size_t{2});
    // Request 0 is the open dialog and request 1 the save dialog, whose preselected filter follows
    // the row.
    QCOMPARE(f.dialogs.fileRequests[1].filterIndex, filterIndex);
    // Index 2 is the first line after the two found lines. value() gives an empty string when that
    // line is missing, so the comparison fails instead of reading past the end of the list.
    QCOMPARE(f.logLines().value(2), line);
    QCOMPARE(f.toolArguments(), arguments);
}

void ConverterWindowTest::freeText_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("own words") << QStringLiteral("my own type");
    // Texts that begin like labels stay free text while typed.
    QTest::newRow("M as in Magic Formel") << QStringLiteral("My cart");
    // The label of row 2 starts with this word. Neither completion nor a prefix match may turn it
    // into that row.
    QTest::newRow("start of a label") << QStringLiteral("Generic");
}

void ConverterWindowTest::freeText() {
    QFETCH(QString, typed);
    Fixture f;
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // Row 0 uses neither option, so both pairs are off before the typing starts, and the loop can
    // tell that no keystroke switches one on.
    f.types()->setCurrentIndex(0);
    // The mark is set although the box is disabled. It has to survive the typing and still send no
    // "-l" in the command below.
    f.check(1)->setChecked(true);
    f.edit(1)->setText(QStringLiteral("0801"));

    QLineEdit* line = f.types()->lineEdit();
    line->setFocus();  // the box completes typed text only while it has the focus
    // With the whole label selected, the first keystroke replaces it, so the text is free text
    // from the first character on.
    line->selectAll();
    // Nothing changes at any keystroke: row 0's settings stay.
    for (const QChar c : typed) {
        QTest::keyClicks(line, QString(c));
        QCOMPARE(f.window->selectedTypeIndex(), -1);
        QVERIFY(!f.check(1)->isEnabled() && !f.edit(1)->isEnabled());
        QVERIFY(!f.check(2)->isEnabled() && !f.edit(2)->isEnabled());
    }
    // Return in an editable combo box can add the text as a new item, which the unchanged count of
    // 28 rules out.
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(f.types()->currentText(), typed);
    QCOMPARE(f.types()->count(), 28);
    QCOMPARE(f.window->selectedTypeIndex(), -1);
    QVERIFY(!f.check(1)->isEnabled() && !f.edit(1)->isEnabled());
    QVERIFY(!f.check(2)->isEnabled() && !f.edit(2)->isEnabled());
    QVERIFY(f.check(1)->isChecked());

    f.startWithFiles();
    // The save filter and the extension still come from row 0, chosen before the typing: filter 3
    // and ".BIN".
    QCOMPARE(f.dialogs.fileRequests[1].filterIndex, 3);
    // Three spaces follow "-t", because the type code between the first two is empty and no option
    // stands before the third.
    QCOMPARE(f.logLines().value(2), QStringLiteral("cartconv -t   -i \"") + kInShown +
                                        QStringLiteral("\" -o \"") + kOutShown +
                                        QStringLiteral(".BIN\""));
    // The empty code does not become an empty argument: "-i" follows "-t" directly.
    QCOMPARE(f.toolArguments(), (QStringList{"-t", "-i", kInShown, "-o", kOutShown + ".BIN"}));

    // Text that is a row's label selects that row again.
    f.types()->setEditText(QStringLiteral("Generic 8kb/16kb .crt file"));
    QCOMPARE(f.window->selectedTypeIndex(), 2);
    QVERIFY(f.check(2)->isEnabled() && f.edit(2)->isEnabled());
}

void ConverterWindowTest::listChoiceAfterFreeText_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("chosen");
    // The hard case: the box's own index is still 2 under the free text, so picking row 2 changes
    // no index. A handler that relied on currentIndexChanged alone would leave the selection at
    // -1.
    QTest::newRow("the row chosen before") << 2 << 2;
    QTest::newRow("another row") << 2 << 0;
    QTest::newRow("the start row") << 1 << 1;
}

// After free text, picking a label from the drop-down list selects its row
// again, even when it is the row the box still holds underneath.
void ConverterWindowTest::listChoiceAfterFreeText() {
    QFETCH(int, before);
    QFETCH(int, chosen);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.types()->setCurrentIndex(before);
    f.types()->lineEdit()->selectAll();
    // Sets the window's selection to -1 by text alone; the box's index is left where it was.
    QTest::keyClicks(f.types()->lineEdit(), QStringLiteral("xyz"));
    QCOMPARE(f.window->selectedTypeIndex(), -1);

    f.types()->showPopup();
    QAbstractItemView* list = f.types()->view();
    QTRY_VERIFY(list->isVisible());
    const QModelIndex item = list->model()->index(chosen, 0);
    // The click below is aimed at the item's rectangle, which lies inside the viewport only once
    // the item has been scrolled into view.
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    QTRY_VERIFY(!list->isVisible());

    const auto rows = c64::ostrelle::outputTypes();
    QCOMPARE(f.types()->currentText().toStdString(), std::string(rows[chosen].label));
    QCOMPARE(f.window->selectedTypeIndex(), chosen);
    // Row 1 is the one row with a load address, and rows from 2 on take a cartridge name. So
    // choosing row 0 turns both off, and choosing row 2 turns on the second.
    QCOMPARE(f.check(1)->isEnabled(), chosen == 1);
    QCOMPARE(f.check(2)->isEnabled(), chosen >= 2);
    f.startWithFiles();
    QCOMPARE(f.dialogs.fileRequests[1].filterIndex, rows[chosen].saveFilterIndex);
    // The space after the code is part of the check, so a longer code that merely begins with the
    // row's code would not pass. The code is taken with its length and need not end in a null
    // character.
    QVERIFY(f.logLines().value(2).startsWith(
        QStringLiteral("cartconv -t ") +
        QString::fromLatin1(rows[chosen].code.data(), rows[chosen].code.size()) +
        QLatin1Char(' ')));
}

// Both marks are examined at Start whichever row is selected: an empty edit clears its own mark,
// even when that option is out of use in the row. In "address kept", row 1 sends no name, yet the
// empty name clears the second mark.
void ConverterWindowTest::emptyEditsClearMarks_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("filesChosen");  // 0: open cancelled, 1: save cancelled, 2: both
    QTest::addColumn<bool>("mark1");
    QTest::addColumn<bool>("mark2");
    QTest::addColumn<QString>("line");  // empty when nothing runs

    const QString i = QStringLiteral(" -i \"") + kInShown + QStringLiteral("\" -o \"") + kOutShown;
    // The mark stays cleared after a cancelled dialog; it is not put back when the run does not
    // happen.
    QTest::newRow("no address, open cancelled")
        << 1 << QString() << QStringLiteral("CARTRIDGE") << 0 << false << true << QString();
    QTest::newRow("no address, save cancelled")
        << 1 << QString() << QStringLiteral("CARTRIDGE") << 1 << false << true << QString();
    QTest::newRow("no address, run")
        << 1 << QString() << QStringLiteral("CARTRIDGE") << 2 << false << true
        << QStringLiteral("cartconv -t prg ") + i + QStringLiteral(".PRG\"");
    QTest::newRow("no name, open cancelled")
        << 2 << QStringLiteral("0801") << QString() << 0 << true << false << QString();
    QTest::newRow("no name, run") << 2 << QStringLiteral("0801") << QString() << 2 << true << false
                                  << QStringLiteral("cartconv -t normal ") + i +
                                         QStringLiteral(".CRT\"");
    // Row 1 uses just the address, but with both edits empty both marks go, and the cancelled save
    // dialog leaves the command unsent.
    QTest::newRow("neither, save cancelled")
        << 1 << QString() << QString() << 1 << false << false << QString();
    QTest::newRow("address kept") << 1 << QStringLiteral("0801") << QString() << 2 << true << false
                                  << QStringLiteral("cartconv -t prg -l 0801") + i +
                                         QStringLiteral(".PRG\"");
}

void ConverterWindowTest::emptyEditsClearMarks() {
    QFETCH(int, row);
    QFETCH(QString, address);
    QFETCH(QString, name);
    QFETCH(int, filesChosen);
    QFETCH(bool, mark1);
    QFETCH(bool, mark2);
    QFETCH(QString, line);

    Fixture f;
    f.types()->setCurrentIndex(row);
    f.edit(1)->setText(address);
    f.edit(2)->setText(name);
    f.check(1)->setChecked(true);
    f.check(2)->setChecked(true);
    // Queues as many answers as the row allows. A dialog that finds no answer counts as cancelled:
    // with 0 the open dialog ends the start, and with 1 the save dialog does.
    if (filesChosen >= 1) {
        f.dialogs.answerFile(kIn);
    }
    if (filesChosen >= 2) {
        f.dialogs.answerFile(kOut);
    }
    // The marks are cleared before the first dialog opens.
    QList<bool> marksDuringOpen;
    f.dialogs.whileOpen = [&] {
        // The hook runs for the save dialog as well. The guard keeps the marks as they were when
        // the first dialog opened.
        if (marksDuringOpen.isEmpty()) {
            marksDuringOpen << f.check(1)->isChecked() << f.check(2)->isChecked();
        }
    };
    f.button(3)->click();

    QCOMPARE(marksDuringOpen, (QList<bool>{mark1, mark2}));
    // A cancelled open dialog means that the save dialog is never requested, hence one request
    // instead of two.
    QCOMPARE(f.dialogs.fileRequests.size(), std::size_t(filesChosen == 0 ? 1 : 2));
    QCOMPARE(f.check(1)->isChecked(), mark1);
    QCOMPARE(f.check(2)->isChecked(), mark2);
    if (line.isEmpty()) {
        // Just the two found lines are there: the command is logged only when it is really going
        // to run.
        QCOMPARE(f.log()->lineCount(), 2);
        QVERIFY(!f.dir.hasRun(kTool));
    } else {
        // The fixture's script is empty, so the tool prints nothing and the command is the single
        // new line.
        QCOMPARE(f.logLines().mid(2), QStringList{line});
        QVERIFY(f.dir.hasRun(kTool));
    }
}

void ConverterWindowTest::runLogsCommandAndOutput() {
    // "out" writes to the tool's standard output and "err" to its error output, and both must
    // reach the log. In the C++ text the doubled backslash leaves a \n for the script to print,
    // while the single one ends the script's own line.
    Fixture f(true, QStringLiteral("out converting\\n\nerr no such file\\n\n"));
    f.startWithFiles();
    f.startWithFiles();

    const QString line = QStringLiteral("cartconv -t prg  -i \"") + kInShown +
                         QStringLiteral("\" -o \"") + kOutShown + QStringLiteral(".PRG\"");
    // The second run is added below the first: Start does not empty the log. The order within each
    // run shows that error output keeps its place after the output printed before it.
    QCOMPARE(f.logLines().mid(2),
             (QStringList{line, "converting", "no such file", line, "converting", "no such file"}));

    QCOMPARE(f.dialogs.fileRequests.size(), std::size_t{4});
    const c64::FileDialogRequest& open = f.dialogs.fileRequests[0];
    QCOMPARE(open.kind, c64::FileDialogRequest::Kind::Open);
    // The filter is a row of label and pattern pairs separated by bars. Index 1 is the first pair,
    // here the cartridge images.
    QCOMPARE(open.filter, QStringLiteral("Cartridge images (*.CRT)|*.CRT|Binary data (*.BIN)|"
                                         "*.BIN|All files (*.*)|*.*"));
    QCOMPARE(open.filterIndex, 1);
    const c64::FileDialogRequest& save = f.dialogs.fileRequests[1];
    QCOMPARE(save.kind, c64::FileDialogRequest::Kind::Save);
    QCOMPARE(save.filter, QStringLiteral("C64 programs (PRG)|*.PRG|C64 cartridges (CRT)|*.CRT|"
                                         "Binary data (BIN)|*.BIN|All files |*.*"));
    QCOMPARE(save.filterIndex, 1);
    // The dialog asks about the name as the user chose it. existingFileWithTheExtension() covers
    // the name that results once the extension is appended.
    QVERIFY(save.confirmOverwrite);
    // The dialogs open with the files chosen last.
    QCOMPARE(f.dialogs.fileRequests[2].initialPath, kIn);
    // The chosen name is remembered without the ".PRG" that was appended for the tool. Otherwise a
    // second start from the same name would append it again.
    QCOMPARE(f.dialogs.fileRequests[3].initialPath, kOut);
}

// A Polish user's files: the tool gets the names in the code page it reads
// (on Windows the system's ANSI one) and prints them in it, and its lines
// show them as written.
void ConverterWindowTest::polishNamesInTheToolsLines() {
#ifdef Q_OS_WIN
    // The expected bytes are those of code page 1250, so the test can run on Windows only where
    // the system uses it. Elsewhere it is skipped, not failed.
    if (c64::systemAnsiCodePage() != 1250) {
        QSKIP(
            "the system's ANSI code page is not 1250 (scripts/windows.sh runs this test "
            "with it)");
    }
    const QString written = QStringLiteral("cp1250 Zapisano Modu\u0142.bin\\n\n");
#else
    const QString written = QStringLiteral("out Zapisano Modu\u0142.bin\\n\n");
#endif
    // $4 and $6 are the fourth and sixth arguments. With "-t prg -i INPUT -o OUTPUT" they are the
    // two file names, so the tool prints back exactly the names it was given.
    Fixture f(true, QStringLiteral("out Input file: $4\\n\nout Output file: $6\\n\n") + written);
    const QString folder = f.dir.polishFolder();
    const QString input = QDir::toNativeSeparators(folder + QString::fromUtf8("Żółw.crt"));
    const QString output = QDir::toNativeSeparators(folder + QString::fromUtf8("Moduł"));
    f.dialogs.answerFile(input);
    f.dialogs.answerFile(output);
    f.button(3)->click();
    // One arg() call with both names fills the two places in a single pass, so a percent sign in
    // the first name could not be taken for a place marker.
    QCOMPARE(
        f.logLines().mid(2),
        (QStringList{QStringLiteral("cartconv -t prg  -i \"%1\" -o \"%2.PRG\"").arg(input, output),
                     QStringLiteral("Input file: ") + input,
                     QStringLiteral("Output file: ") + output + QStringLiteral(".PRG"),
                     QString::fromUtf8("Zapisano Moduł.bin")}));
    // Checks the way in separately from the way out: a wrong encoding towards the tool and the
    // same mistake on the way back could cancel each other in the log lines above.
    QCOMPARE(f.toolArguments(), (QStringList{"-t", "prg", "-i", input, "-o", output + ".PRG"}));
}

void ConverterWindowTest::abnormalEndIsLogged_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("lines");  // after the command line

    // The text in brackets is joined from a macro at compile time, because how the end of the
    // process is described depends on the platform.
    QTest::newRow("segmentation fault")
        << QStringLiteral("out converting\\n\nsegfault\n")
        << QStringList{"converting", "CARTCONV.EXE crashed (" C64_FAKE_SEGFAULT_TEXT ")"};
    QTest::newRow("abort") << QStringLiteral("crash\n")
                           << QStringList{"CARTCONV.EXE crashed (" C64_FAKE_ABORT_TEXT ")"};
    // An ordinary exit with a status other than 0 is not a crash, so the log ends with the tool's
    // own error line and nothing is added.
    QTest::newRow("exit status 2")
        << QStringLiteral("err cannot open\\n\nexit 2\n") << QStringList{"cannot open"};
}

// A tool that died on a signal is named in the log after its own lines.
void ConverterWindowTest::abnormalEndIsLogged() {
    QFETCH(QString, script);
    QFETCH(QStringList, lines);
    Fixture f(true, script);
    f.startWithFiles();
    // Skips the two found lines and the command line. Comparing the whole rest also shows that
    // nothing follows the crash line.
    QCOMPARE(f.logLines().mid(3), lines);
}

void ConverterWindowTest::closeDuringRun() {
    // The tool waits for the test's presses before it ends.
    Fixture f;
    // Set after the fixture is built, because the script needs the path of the folder that the
    // fixture creates. The path ends in a separator, so "%1go" names the file "go" inside it.
    f.dir.setScript(kTool, QStringLiteral("waitfile %1go\nout done\\n\n").arg(f.dir.path()));
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    bool shownAfterClose = false;
    std::size_t requestsDuringRun = 0;
    // Set up before the start, since startWithFiles() returns only after the run. The window
    // handles events while the tool runs, and that is when this callback fires.
    QTimer::singleShot(150, f.window.get(), [&] {
        f.button(3)->click();  // a second start is refused
        requestsDuringRun = f.dialogs.fileRequests.size();
        // Close during a run does not hide the window at once. The request is kept, and the window
        // closes when the tool has ended.
        f.button(4)->click();
        shownAfterClose = f.window->isVisible();
        // Lets the tool go on. It has to come last: before it the tool is held at "waitfile", so
        // both presses are sure to fall within the run.
        f.dir.writeFile(QStringLiteral("go"), {});
    });
    f.startWithFiles();

    // Both requests belong to the first start; the second press opened no dialog.
    QCOMPARE(requestsDuringRun, std::size_t{2});
    QVERIFY(shownAfterClose);
    QCOMPARE(f.logLines().value(3), QStringLiteral("done"));
    QCOMPARE(f.log()->lineCount(), 4);
    // The line "done" was logged before the window went, so the run was completed, not cut off.
    // The closing may come a moment after the run, hence the wait.
    QTRY_VERIFY(!f.window->isVisible());
}

void ConverterWindowTest::copyAndClear() {
    Fixture f;
    QCOMPARE(f.log()->lineCount(), 2);

    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    // Nothing is selected in the log yet. Copy then empties the clipboard instead of leaving the
    // old text there.
    f.button(2)->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());

    QTextCursor cursor(f.log()->document());
    // The anchor stays at the start of the text while the cursor goes down one line and then to
    // that line's end, which selects both lines whole.
    cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    f.log()->setTextCursor(cursor);
    f.button(2)->click();
    // Qt separates selected blocks by a paragraph separator character, U+2029. The copied text
    // must have the log's own line end in its place.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("CartConv.exe OK") + OutputLog::lineEnd() +
                 "Made for everyone who keeps C64 cartridges alive.");

    f.button(1)->click();
    QCOMPARE(f.log()->lineCount(), 0);
}

// A fake tool script that prints `lines`, each ended by LF.
QString printing(const QStringList& lines) {
    QString script;
    for (const QString& line : lines) {
        // Each entry becomes one script command. "ar5" turns into `out ar5\n` followed by a real
        // line feed: the tool prints the written \n, and the line feed ends the command.
        script += QStringLiteral("out ") + line + QStringLiteral("\\n\n");
    }
    return script;
}

void ConverterWindowTest::typeCodesOfTheInstalledTool_data() {
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QStringList>("asked");  // the arguments of the tool check's last question
    QTest::addColumn<QString>("arCode");     // sent for row 4
    QTest::addColumn<QString>("zaxCode");    // sent for row 21

    // The answer replaces a row's own code where the tool uses another: row 4 sends "ar5" instead
    // of "ar", and row 21 "zaxxon" instead of "zax". The number between code and description has
    // to be skipped.
    QTest::newRow("today's type list")
        << printing({"normal    0 Generic 8KiB/12KiB/16KiB .crt file",
                     "ar5       1 Action Replay V5 .crt file",
                     "kcs       2 KCS Power Cartridge .crt file", "zaxxon   18 Zaxxon .crt file",
                     "md       19 Magic Desk .crt file"})
        << QStringList{"--types"} << "ar5"
        << "zaxxon";
    // Here the list comes without numbers and below usage lines, which must not be read as types.
    // It is found in the reply to "--types", so no second question follows.
    QTest::newRow("older help text")
        << printing({"usage: cartconv [-t cart type] [-i input name] [-o output name]",
                     "-t cart type    output cart type",
                     "cart types:", "normal   Generic 8kb/16kb .crt file",
                     "ar       Action Replay .crt file", "zax      Zaxxon, Super Zaxxon .crt file"})
        << QStringList{"--types"} << "ar"
        << "zax";
    // Nothing to read from "--types"; the help text, asked next, has none either.
    QTest::newRow("no list at all") << QString() << QStringList{} << "ar"
                                    << "zax";
}

// The list is read once, at the tool check; the log shows the line as sent.
void ConverterWindowTest::typeCodesOfTheInstalledTool() {
    QFETCH(QString, listing);
    QFETCH(QStringList, asked);
    QFETCH(QString, arCode);
    QFETCH(QString, zaxCode);
    Fixture f(true, QStringLiteral("out converted\\n\n"), listing);
    // Tells how many questions were needed: "--types" when the first reply held a list, no
    // arguments when the plain call for the help text came after it.
    QCOMPARE(f.listingArguments, asked);
    QCOMPARE(f.log()->lineCount(), 2);  // the listing is not logged

    const QString i = QStringLiteral(" -i \"") + kInShown + QStringLiteral("\" -o \"") + kOutShown;
    QStringList expectedLog = f.logLines();
    // Row 2 is included because its code is "normal" in each case, so reading the list must leave
    // it as it is.
    for (const auto& [row, code] :
         {std::pair{4, arCode}, std::pair{21, zaxCode}, std::pair{2, QStringLiteral("normal")}}) {
        f.types()->setCurrentIndex(row);
        f.startWithFiles();
        QCOMPARE(f.toolArguments(),
                 (QStringList{"-t", code, "-i", kInShown, "-o", kOutShown + ".CRT"}));
        expectedLog << QStringLiteral("cartconv -t %1 ").arg(code) + i + QStringLiteral(".CRT\"")
                    << QStringLiteral("converted");
    }
    // Comparing the whole log after three runs shows that no question to the tool has left a line
    // between them.
    QCOMPARE(f.logLines(), expectedLog);
}

// A tool that never answers holds nothing up: the window is built, shown and
// destroyed while the question is open, and the tool is stopped afterwards.
void ConverterWindowTest::windowAppearsWhileTheToolHangsAtTheQuestion() {
    FakeToolDir dir;
    ScriptedDialogs dialogs;
    // No Fixture here, since it would wait up to 10 seconds for an answer that never comes.
    dir.install(kTool, QStringLiteral("hang\n"));
    auto window = std::make_unique<TForm4>(c64::WindowContext{dir.path(), &dialogs});
    QVERIFY(window->typeCodesPending());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(c64::testing::logLines(*requireChild<OutputLog>(window.get(), "Memo1")),
             (QStringList{QStringLiteral("CartConv.exe OK"),
                          QStringLiteral("Made for everyone who keeps C64 cartridges alive.")}));
    // Still open after the window has been shown, so what was checked above did not depend on the
    // answer.
    QVERIFY(window->typeCodesPending());
    // Destroys the window in the middle of the question. This must return without waiting for the
    // tool.
    window.reset();
    // The stopped process is collected in the background. The count has to reach 0 within 10
    // seconds, so no hanging tool outlives the test.
    QTRY_COMPARE_WITH_TIMEOUT(c64::reaper::pending(), 0, 10000);
}

// Until the tool has answered, each row sends its own code; the answer
// applies to the commands composed after it.
void ConverterWindowTest::commandBeforeTheAnswerSendsTheRowsOwnCode() {
    FakeToolDir dir;
    ScriptedDialogs dialogs;
    // The tool's answer is held back until this file exists, which lets the test choose the moment
    // between the two conversions.
    const QString gate = dir.path() + QStringLiteral("answer");
    // A conversion (-t first) ends at once; the question waits for the gate.
    dir.writeFile(QStringLiteral("skip-t"), {});
    // "$1" is the first argument. For a conversion it is "-t", the file "skip-t" exists and the
    // tool exits with 0. For the question it is "--types", there is no file "skip--types", and the
    // tool goes on to wait for the gate.
    dir.install(kTool, QStringLiteral("exitifexists %1skip$1|0\nwaitfile %2\n"
                                      "out ar5       1 Action Replay V5 .crt file\\n\n")
                           .arg(dir.path(), gate));
    TForm4 window(c64::WindowContext{dir.path(), &dialogs});
    requireChild<QComboBox>(&window, "ComboBox1")->setCurrentIndex(4);
    auto convert = [&] {
        dialogs.answerFile(kIn);
        dialogs.answerFile(kOut);
        requireChild<QPushButton>(&window, "Button3")->click();
        // Index 1 is the argument after "-t", the type code that was sent.
        return dir.lastArguments(kTool).at(1);
    };
    QVERIFY(window.typeCodesPending());
    // The question's tool has recorded its arguments before the conversion's do.
    QTRY_COMPARE_WITH_TIMEOUT(dir.lastArguments(kTool), std::vector<std::string>{"--types"}, 10000);
    QCOMPARE(convert(), std::string("ar"));
    // A conversion may run beside the open question and does not end it.
    QVERIFY(window.typeCodesPending());
    dir.writeFile(QStringLiteral("answer"), {});
    QTRY_VERIFY_WITH_TIMEOUT(!window.typeCodesPending(), 10000);
    // The same row now sends the code from the answer, with no new choice in the type box.
    QCOMPARE(convert(), std::string("ar5"));
}

void ConverterWindowTest::existingFileWithTheExtension_data() {
    QTest::addColumn<QString>("existing");  // the file that lies in the output folder
    QTest::addColumn<QString>("chosen");    // the name the save dialog gives
    QTest::addColumn<int>("answer");        // to the question, when one is asked
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("runs");

    // The answers travel through the table as plain integers and are turned back into c64::Answer
    // in the test.
    const int yes = static_cast<int>(c64::Answer::Yes);
    const int no = static_cast<int>(c64::Answer::No);
    const int closed = static_cast<int>(c64::Answer::Closed);
    // Row 2 is selected in the test, so ".CRT" is appended: "game" becomes "game.CRT", which
    // exists, and Yes lets the tool run.
    QTest::newRow("replace: yes") << "game.CRT"
                                  << "game" << yes << true << true;
    QTest::newRow("replace: no") << "game.CRT"
                                 << "game" << no << true << false;
    // Closing the question without an answer counts as No.
    QTest::newRow("question closed") << "game.CRT"
                                     << "game" << closed << true << false;
    // The extension is appended even when the chosen name already has one: "game.crt" becomes
    // "game.crt.CRT", and that is the file asked about.
    QTest::newRow("chosen with extension") << "game.crt.CRT"
                                           << "game.crt" << no << true << false;
    // The dialog itself asked about "game.CRT"; its answer stands.
    QTest::newRow("dialog asked already") << "game.CRT.CRT"
                                          << "game.CRT" << no << true << false;
#ifdef Q_OS_WIN
    // Windows file names ignore case: "game.crt" is the file "game.CRT".
    QTest::newRow("other case is the same file") << "game.crt"
                                                 << "game" << no << true << false;
#else
    // Where case matters, "game.CRT" does not exist beside "game.crt", so no question is asked.
    // The queued No is not used and the tool runs.
    QTest::newRow("other case is another file") << "game.crt"
                                                << "game" << no << false << true;
#endif
    QTest::newRow("nothing there") << "other.CRT"
                                   << "game" << no << false << true;
}

// The extension is appended after the save dialog: when that names an existing
// file, the window asks before the tool replaces it.
void ConverterWindowTest::existingFileWithTheExtension() {
    QFETCH(QString, existing);
    QFETCH(QString, chosen);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, runs);
    Fixture f(true, QStringLiteral("out converted\\n\n"));
    const QString folder = f.dir.path() + QStringLiteral("out/");
    QVERIFY(QDir().mkpath(folder));
    // An empty file is enough, because the question depends on the file's existence, not on its
    // content.
    QFile file(folder + existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    f.types()->setCurrentIndex(2);
    // Queued in each case. Where no question is expected, a No that did get used would stop the
    // run and fail the check on `runs`.
    f.dialogs.confirmAnswers.push_back(static_cast<c64::Answer>(answer));
    f.dialogs.answerFile(kIn);
    f.dialogs.answerFile(folder + chosen);
    f.button(3)->click();

    if (asked) {
        QCOMPARE(f.dialogs.boxes.size(), std::size_t{1});
        QCOMPARE(f.dialogs.boxes[0].kind, ScriptedDialogs::Box::Kind::Confirm);
        QCOMPARE(f.dialogs.boxes[0].caption, QStringLiteral("Confirm Save As"));
        // The question names the file with its extension and with the system's separators, so the
        // user sees what would really be replaced.
        QCOMPARE(f.dialogs.boxes[0].text,
                 QDir::toNativeSeparators(folder + chosen) +
                     QStringLiteral(".CRT already exists.\nDo you want to replace it?"));
    } else {
        QVERIFY(f.dialogs.boxes.empty());
    }
    QCOMPARE(f.dir.hasRun(kTool), runs);
    if (runs) {
        QCOMPARE(f.logLines().mid(2), (QStringList{QStringLiteral("cartconv -t normal  -i \"") +
                                                       kInShown + QStringLiteral("\" -o \"") +
                                                       QDir::toNativeSeparators(folder + chosen) +
                                                       QStringLiteral(".CRT\""),
                                                   QStringLiteral("converted")}));
    } else {
        // A refused replacement ends the start before the command is logged, so the log still has
        // its two found lines.
        QCOMPARE(f.log()->lineCount(), 2);  // nothing logged
    }
}

void ConverterWindowTest::dropDownShowsWholeLabels() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.types()->showPopup();
    QAbstractItemView* list = f.types()->view();
    QTRY_VERIFY(list->isVisible());
    // The list may grow wider than the box, but the box itself must stay at 209 by 21 pixels.
    QCOMPARE(f.types()->size(), QSize(209, 21));  // the box keeps its size
    const QFontMetrics metrics(list->font());
    for (int i = 0; i < f.types()->count(); ++i) {
        const QString label = f.types()->itemText(i);
        // Checked in three steps: the text is narrower than the item's size hint, the hint fits
        // the viewport, and the item's real rectangle fits it too. A long label that is cut off
        // fails with the label as the message.
        const QModelIndex row = list->model()->index(i, 0);
        // The whole label with the item's own margins, as its delegate draws it.
        QVERIFY2(metrics.horizontalAdvance(label) < list->sizeHintForIndex(row).width(),
                 qPrintable(label));
        QVERIFY2(list->sizeHintForIndex(row).width() <= list->viewport()->width(),
                 qPrintable(label));
        QVERIFY2(list->visualRect(row).width() <= list->viewport()->width(), qPrintable(label));
    }
    f.types()->hidePopup();
}

// Tab selects the whole label and would leave it scrolled to its end; the box
// shows its start while it has the focus and after the focus has gone on.
void ConverterWindowTest::typeBoxShowsTheLabelsStartWhateverTheFocusDid() {
    Fixture f;
    f.focusForKeys();
    QLineEdit* line = f.types()->lineEdit();
    QVERIFY(c64::testing::tabTo(QStringLiteral("ComboBox1")));
    QCOMPARE(line->selectedText(), QStringLiteral("Binary C64 .PRG file with load-address"));
    // The whole label is selected and yet the cursor is at 0, so the selection has to run from the
    // end to the start. A cursor at the end would scroll the label's beginning out of sight.
    QCOMPARE(line->cursorPosition(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Row 1 is selected, so the load address check box is the next control in use after the type
    // box.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("CheckBox1"));
    QCOMPARE(line->cursorPosition(), 0);
    QVERIFY(!line->hasSelectedText());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(line->cursorPosition(), 0);
    // Leaving backwards is checked as well as forwards, as the line edit must show the start
    // whichever way the focus goes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Button4"));
    QCOMPARE(line->cursorPosition(), 0);
}

void ConverterWindowTest::everyActionFromTheKeyboard() {
    Fixture f(true, QStringLiteral("out converting\\n\n"));
    f.focusForKeys();
    // The type from the keyboard: the arrows step through the rows.
    QVERIFY(c64::testing::tabTo(QStringLiteral("ComboBox1")));
    // The box starts at row 1, so one step down gives row 2, whose cartridge name option the next
    // step needs.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(f.window->selectedTypeIndex(), 2);
    QVERIFY(f.check(2)->isEnabled());
    Fixture::pressOn("CheckBox2", Qt::Key_Space);
    QVERIFY(f.check(2)->isChecked());

    f.dialogs.answerFile(kIn);
    f.dialogs.answerFile(kOut);
    // Start is tried with Return here and with Space below, as a user may press either.
    Fixture::pressOn("Button3", Qt::Key_Return);
    QCOMPARE(f.dialogs.fileRequests.size(), std::size_t{2});
    QCOMPARE(f.logLines().size(), 4);  // the command and the tool's line
    QCOMPARE(f.logLines().last(), QStringLiteral("converting"));
    // The cancelled open dialog adds one request, the third in all, and starts no run.
    f.dialogs.cancelFile();
    Fixture::pressOn("Button3", Qt::Key_Space);
    QCOMPARE(f.dialogs.fileRequests.size(), std::size_t{3});

    // Copy takes what is selected in the log, selected from the keyboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    QVERIFY(c64::testing::tabTo(QStringLiteral("Memo1")));
    // Ctrl+Home goes to the start of the log and Shift+End selects to the end of that line, so
    // Copy should give the first line alone.
    QTest::keyClick(f.log(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(f.log(), Qt::Key_End, Qt::ShiftModifier);
    Fixture::pressOn("Button2", Qt::Key_Return);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("CartConv.exe OK"));
    Fixture::pressOn("Button1", Qt::Key_Space);
    QCOMPARE(f.log()->lineCount(), 0);
    Fixture::pressOn("Button4", Qt::Key_Return);
    QVERIFY(!f.window->isVisible());
}

void ConverterWindowTest::accessibleNames() {
    Fixture f;
    // `described` says whether the control must also have a description. Where it is false, the
    // description is not checked at all.
    struct Named {
        const char* control;
        const char* name;
        bool described;
    };
    const Named named[] = {
        {"Memo1", "Log", true},
        {"Button1", "Clear", true},
        {"Button2", "Copy", true},
        {"Button3", "Start", true},
        {"Button4", "Close", true},
        {"ComboBox1", "Destination", true},
        {"CheckBox1", "Load address", false},
        {"Edit1", "Load address", false},
        {"CheckBox2", "Cart name", false},
        {"Edit2", "Cart name", false},
    };
    for (const Named& n : named) {
        QWidget* widget = f.find<QWidget>(n.control);
        if (widget == f.types()) {
            // On Linux Qt gives an editable box its text as its name, and
            // the label it is labelled by; elsewhere the name it was given.
            QCOMPARE(widget->accessibleName(), QStringLiteral("Destination"));
            QAccessibleInterface* box = QAccessible::queryAccessibleInterface(widget);
            // Asks for the widgets that label the box. There has to be exactly one, Label1, so
            // that a screen reader has one name for it.
            const auto labels = box->relations(QAccessible::Label);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.front().first->object(), f.find<QObject>("Label1"));
        } else {
            QCOMPARE(c64::testing::accessibleName(widget), QString::fromLatin1(n.name));
        }
        if (n.described) {
            QVERIFY2(!c64::testing::accessibleDescription(widget).isEmpty(), n.control);
        }
    }
}

// A file dropped on the window is the input of a Start: only the output is
// asked for. Text, several files and the log's own drops are refused.
void ConverterWindowTest::drops_data() {
    // `target` is the object name of the widget that is offered the drop. "Form4" stands there
    // where the control under the pointer takes no drops itself and the window gets them; Edit1 is
    // offered its drop directly, and the file still has to start a run.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("withTool");
    QTest::addColumn<QString>("target");  // the widget offered the drop
    QTest::addColumn<bool>("taken");
    const QString form = QStringLiteral("Form4");
    QTest::newRow("file on the log") << "Memo1"
                                     << "file" << true << form << true;
    QTest::newRow("file on the type box") << "ComboBox1"
                                          << "file" << true << "" << true;
    QTest::newRow("file on the load address") << "Edit1"
                                              << "file" << true << "Edit1" << true;
    QTest::newRow("file on a label") << "Label1"
                                     << "file" << true << form << true;
    QTest::newRow("text on the log") << "Memo1"
                                     << "text" << true << form << false;
    QTest::newRow("two files") << "Memo1"
                               << "two files" << true << form << false;
    QTest::newRow("without the tool") << "Memo1"
                                      << "file" << false << form << false;
}

void ConverterWindowTest::drops() {
    QFETCH(QString, where);
    QFETCH(QString, what);
    QFETCH(bool, withTool);
    QFETCH(QString, target);
    QFETCH(bool, taken);
    Fixture f(withTool, QStringLiteral("out converting\\n\n"));
    const QString input = f.dir.writeFile(QStringLiteral("dropped cart.crt"), "C64 CARTRIDGE");
    const QString other = f.dir.writeFile(QStringLiteral("other.bin"), "x");
    // The dropped text is the path of a real file, so a refusal must come from the kind of data
    // and not from a name that can't be found.
    const auto data = what == QLatin1String("text") ? c64::testing::droppedText(input)
                      : what == QLatin1String("two files")
                          ? c64::testing::droppedFiles({input, other})
                          : c64::testing::droppedFiles({input});
    const int linesBefore = f.log()->lineCount();
    QWidget* control = f.find<QWidget>(where.toLatin1().constData());
    // A single answer is queued, for the save dialog. If the window asked for the input too, the
    // request count and the kind checked below would not match.
    f.dialogs.answerFile(kOut);
    // The drop is aimed at the middle of the control, converted to the window's coordinates,
    // because the window is what the drop is sent to.
    const c64::testing::DropOutcome outcome = c64::testing::dropAt(
        f.window.get(), control->mapTo(f.window.get(), control->rect().center()), *data);
    QCOMPARE(outcome.target, target);
    QCOMPARE(outcome.accepted, taken);
    // A line edit would normally insert a dropped path as text. Edit1 must stay empty even when
    // the drop lands on it.
    QCOMPARE(f.edit(1)->text(), QString());
    if (!taken) {
        QTest::qWait(20);  // a start would be on its way by now
        QVERIFY(f.dialogs.fileRequests.empty());
        QCOMPARE(f.log()->lineCount(), linesBefore);
        return;
    }
    // The run begins after the drop has been handled, not within it, so the lines are waited for:
    // the command and the tool's "converting".
    QTRY_COMPARE(f.log()->lineCount(), linesBefore + 2);
    QCOMPARE(f.dialogs.fileRequests.size(), std::size_t{1});
    QCOMPARE(f.dialogs.fileRequests[0].kind, c64::FileDialogRequest::Kind::Save);
    QCOMPARE(f.logLines()[linesBefore], QStringLiteral("cartconv -t prg  -i \"%1\" -o \"%2.PRG\"")
                                            .arg(QDir::toNativeSeparators(input), kOutShown));
    // The open dialog opens with the dropped file next.
    f.dialogs.cancelFile();
    f.button(3)->click();
    // A dropped file is remembered like a chosen one.
    QCOMPARE(f.dialogs.fileRequests.back().initialPath, input);
}

// Closing the window takes the focus from the type box, whose line edit then
// finishes its editing: the box selects the row of the label typed into it
// and reports it while the window is being destroyed. By then no signal of
// the box may lead to the window's handlers.
void ConverterWindowTest::destructionReachesNoHandler() {
    // Held by pointer, and the window inside it is handed over below and destroyed before the rest
    // of the fixture.
    auto f = std::make_unique<Fixture>();
    f->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
    f->types()->setCurrentIndex(0);
    QLineEdit* line = f->types()->lineEdit();
    line->setFocus();
    QTRY_VERIFY(line->hasFocus());
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("Generic 8kb/16kb .crt file"));
    // Shows that the change is still outstanding when the destruction starts. If the index were 2
    // already, losing the focus would report nothing and the test would prove nothing.
    QCOMPARE(f->types()->currentIndex(), 0);  // the box selects the row only when left

    QComboBox* box = f->types();
    // Attached before the destruction, so it counts what the box reports while the window goes
    // down.
    QSignalSpy changes(box, &QComboBox::currentIndexChanged);
    const auto destruction = c64::testing::destroyWatchingFocusOut(f->window, box);

    // Makes sure that the case really came up: the box has to lose the focus during the
    // destruction for its late signal to be sent.
    QVERIFY(destruction.lostFocus);
    QCOMPARE(changes.size(), 1);  // the box did report a change meanwhile
    // The signal was sent, as the count above shows, so what keeps the window's handlers from
    // running is that the box is no longer connected to them.
    QVERIFY(!destruction.stillConnected);
}

// QTEST_MAIN supplies main() with the application object that the widgets need. The .moc file is
// included because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(ConverterWindowTest)
#include "converter_window_test.moc"

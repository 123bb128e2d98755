// SPDX-License-Identifier: GPL-2.0-or-later
#include "cruncher_window.h"

#include "cruncher_command.h"
#include "fake_tool_dir.h"
#include "fake_tool_ends.h"
#include "local_8bit.h"
#include "output_log.h"
#include "radio_group.h"
#include "scripted_dialogs.h"
#include "window_probe.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <memory>

using c64::OutputLog;
using c64::OutputType;
using c64::quarnel::RadioGroup;
using c64::quarnel::TForm3;
using c64::testing::EnableRecorder;
using c64::testing::FakeToolDir;
using c64::testing::ScriptedDialogs;

namespace {

// Drives TForm3 with simulated clicks, keystrokes and drops, against a temporary folder whose fake
// pucrunch.exe follows a small script. Setup puts the folder's files in place, then builds the
// window over them with scripted dialogs. A test shows the window, which triggers the tool check,
// queues the dialog answers, presses Button5, and then compares the log lines, the arguments the
// tool received or the dialogs asked for. Answers have to be queued before the press, because the
// press returns only when the run has ended. Tests with a _data slot run once per row, each time
// with a fresh Setup.
const QString kTool = QStringLiteral("pucrunch.exe");

// A window over a temporary tool folder with scripted dialogs.
struct Setup {
    // The window is given the folder's path and a pointer to the dialogs, so it is declared last:
    // members are destroyed in reverse order, and the window must go before the two things it
    // uses.
    FakeToolDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm3> window;

    // With tool false the folder has no pucrunch.exe, and with marker false it lacks the file that
    // the Basic decompressor depends on. The script tells the fake tool what to print and how to
    // end; an empty one prints nothing and ends normally.
    explicit Setup(bool tool = true, bool marker = true, const QString& script = {}) {
        if (tool) {
            dir.install(kTool, script);
        }
        // The files are written before the window exists, so the check at the first show already
        // finds them. The marker counts by its presence, which is why its content is arbitrary.
        if (marker) {
            dir.writeFile(QStringLiteral("pcenable.2k8"), "any content");
        }
        window = std::make_unique<TForm3>(c64::WindowContext{dir.path(), &dialogs});
    }

    template <class T>
    T* child(const QString& name) const {
        // Controls are found by object name, so renaming one in the window breaks the tests that
        // look it up.
        return c64::testing::requireChild<T>(window.get(), name);
    }
    OutputLog* log() const { return child<OutputLog>(QStringLiteral("Memo1")); }
    QWidget* control(const QString& name) const { return child<QWidget>(name); }

    // The log's content as one byte array per line. The newline that ends the last line adds no
    // entry, so an empty string at the end of an expected list stands for a real blank line in the
    // log.
    QByteArrayList lines() const { return c64::testing::logBytes(*log()); }

    // Clicks a check box or radio button.
    void check(const char* name) const {
        // A real click toggles: on a check box that starts checked, such as CheckBox3 or
        // CheckBox4, this clears it. A disabled button ignores the click.
        QTest::mouseClick(child<QAbstractButton>(QLatin1String(name)), Qt::LeftButton);
    }
    // Replaces an edit's text by typing.
    void type(const char* name, const QString& text) const {
        // The edit has to be enabled first, since a disabled widget ignores key events. Tests
        // therefore click the check box that governs the edit before they type into it.
        auto* edit = child<QLineEdit>(QLatin1String(name));
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // The blank in the name is deliberate: the path must reach the tool as one argument, which
    // runArguments checks. No file is created here; the fake tool does not need one.
    QString input() const { return dir.path() + QStringLiteral("my game.prg"); }
    QString output() const { return dir.path() + QStringLiteral("packed.prg"); }

    // Shows the window with the focus on the log, for a user without a mouse.
    void showForKeys() const {
        // Key events follow the focus, and a widget gets the application's focus only in an active
        // window, hence the wait for activation before the log takes it.
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        log()->setFocus();
    }
    // Tabs to the control and presses `key` there.
    static void pressOn(const char* name, Qt::Key key) {
        // Walks to the control with the Tab key instead of setting the focus, so the press also
        // proves that the control can be reached by keyboard. A disabled control is no tab stop
        // and fails here.
        QVERIFY2(c64::testing::tabTo(QString::fromLatin1(name)), name);
        QTest::keyClick(QApplication::focusWidget(), key);
    }

    // Answers both dialogs and presses Run; returns when the run has ended.
    void run() {
        // The order matters: the window asks for the input first and the output second, and the
        // answers are handed out in the order in which they were queued.
        dialogs.answerFile(input());
        dialogs.answerFile(output());
        QTest::mouseClick(child<QPushButton>(QStringLiteral("Button5")), Qt::LeftButton);
    }

    // The command line the defaults give for this setup's two paths.
    QByteArray defaultCommandLine() const {
        // Composed from default-constructed options, so tests that use it also require the
        // controls' start state to equal the defaults of CruncherOptions. Changing a default in
        // only one of the two places makes runLog fail.
        return QByteArray::fromStdString(
            c64::quarnel::composeCommand({}, QDir::toNativeSeparators(input()).toStdString(),
                                         QDir::toNativeSeparators(output()).toStdString())
                .line());
    }
};

// Sets options through the controls before a run.
using Settings = std::function<void(const Setup&)>;

// The visible text of a control of whichever kind the tables name. The push button, check box and
// radio button share the QAbstractButton branch, a radio group answers with its title, and an
// unknown kind gives an empty string.
QString controlText(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        return b->text();
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        return g->title();
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        return e->text();
    }
    if (auto* l = qobject_cast<QLabel*>(w)) {
        return l->text();
    }
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        return p->toPlainText();
    }
    return {};
}

// The controls that go out of use when the tool is missing. The order is significant, because
// toolMissing compares it with the order in which the window disables them. The three edits are
// left out: they are disabled from the start and so never change state there.
const QStringList kRunControls = {QStringLiteral("Button5"),     QStringLiteral("RadioGroup1"),
                                  QStringLiteral("RadioGroup2"), QStringLiteral("RadioGroup3"),
                                  QStringLiteral("CheckBox2"),   QStringLiteral("CheckBox3"),
                                  QStringLiteral("CheckBox4"),   QStringLiteral("CheckBox5"),
                                  QStringLiteral("CheckBox6"),   QStringLiteral("CheckBox7")};

}  // namespace

// Lets a test table carry a Settings function in a column. The macro specialises a Qt template, so
// it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Settings)

class CruncherWindowTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test runs the private slots as tests, in the order declared here. A slot ending in _data
    // is not a test itself: it fills the table for the slot whose name it extends, so the two
    // names must be changed together.
    void window();
    void controls_data();
    void controls();
    void radioGroups();
    void tabOrder_data();
    void tabOrder();
    void checkBoxesEnableEdits_data();
    void checkBoxesEnableEdits();
    void marker_data();
    void marker();
    void toolFound();
    void toolMissing();
    void runLog_data();
    void runLog();
    void runArguments_data();
    void runArguments();
    void dialogs();
    void cancelledDialog_data();
    void cancelledDialog();
    void silenceEndsTheRun();
    void clearDuringRunThenShortLine();
    void joiningWorksOnWhatThePaneShows_data();
    void joiningWorksOnWhatThePaneShows();
    void runAndExitDuringARun();
    void everyActionFromTheKeyboard();
    void accessibleNames();
    void drops_data();
    void drops();
    void polishNamesInTheToolsLines();
};

// Checks the window before it is shown, so what is compared comes from the constructor alone and
// not from the tool check.
void CruncherWindowTest::window() {
    Setup s;
    QCOMPARE(s.window->windowTitle(), QStringLiteral("Quarnel"));
    QCOMPARE(s.window->pos(), QPoint(211, 116));
    // Equal minimum and maximum sizes fix the window at 389 by 529, the area that the pixel
    // positions in controls_data are laid out for.
    QCOMPARE(s.window->minimumSize(), QSize(389, 529));
    QCOMPARE(s.window->maximumSize(), QSize(389, 529));
    const Qt::WindowFlags flags = s.window->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::MSWindowsFixedSizeDialogHint);  // no sizing border
    QCOMPARE(s.window->font().pixelSize(), 11);

    OutputLog* memo = s.log();
    QVERIFY(!memo->isReadOnly());
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->font().pixelSize(), 9);
    QVERIFY(QFontInfo(memo->font()).fixedPitch());
    QCOMPARE(memo->lineCount(), 0);  // empty before the first show
}

// One row per control, with the state expected after the first show with tool and marker present.
// Each row is named after its control, so a failure names the control at once.
void CruncherWindowTest::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("checked");  // -1: not a check box

    const auto row = [](const char* name, QRect geometry, const QString& text, bool enabled,
                        int checked = -1) {
        QTest::newRow(name) << QString::fromLatin1(name) << geometry << text << enabled << checked;
    };
    // The text ends in a newline because the pane keeps an empty line open after the last entry;
    // lines() would report the same content as a single line.
    row("Memo1", {0, 8, 385, 233}, QStringLiteral("PUCrunch.exe OK\n"), true);
    row("Button1", {8, 248, 75, 25}, QStringLiteral("Clear"), true);
    row("Button2", {96, 248, 75, 25}, QStringLiteral("Copy selected"), true);
    row("Button5", {192, 248, 75, 25}, QStringLiteral("Run"), true);
    row("Button6", {280, 248, 75, 25}, QStringLiteral("Exit"), true);
    row("RadioGroup1", {8, 296, 97, 105}, QStringLiteral("Machine"), true);
    row("RadioGroup2", {128, 296, 241, 57}, QStringLiteral("Decompressor:"), true);
    row("CheckBox6", {128, 368, 249, 17},
        QStringLiteral("Delta Matching (better compression longer time)"), true, 0);
    row("CheckBox7", {128, 392, 81, 17}, QStringLiteral("-P option:"), true, 0);
    // An edit is enabled only while its box asks for a value: Edit3 needs CheckBox7 checked, while
    // Edit1 and Edit2 need CheckBox3 and CheckBox4 unchecked. With the start state of the boxes,
    // all three edits begin disabled.
    row("Edit3", {216, 392, 89, 21}, QString(), false);
    row("RadioGroup3", {8, 408, 97, 73}, QStringLiteral("-m option (max len)"), true);
    row("CheckBox2", {128, 424, 177, 17}, QStringLiteral("Avoid video matrix in VIC20 mode"), true,
        0);
    row("CheckBox5", {128, 448, 257, 17},
        QStringLiteral("Disable 2MHz mode (C128) / 2X Mode (C16/+4)"), true, 0);
    row("CheckBox4", {128, 480, 145, 17}, QStringLiteral("Default Execution address"), true, 1);
    row("Edit2", {272, 480, 81, 21}, QString(), false);
    row("CheckBox3", {128, 504, 121, 17}, QStringLiteral("Default load address"), true, 1);
    // The address is shown although the edit is disabled. It does not reach the tool in this
    // state: the default row of runArguments_data has no -l switch.
    row("Edit1", {272, 504, 81, 21}, QStringLiteral("0x258"), false);
    // The label's rectangle runs past the window's right edge (344 + 475 = 819, against a width of
    // 389). The label stays hidden while the tool is present, as the visibility check in
    // controls() requires.
    row("Label1", {344, 216, 475, 13},
        QStringLiteral("There is no PUCRUNCH.EXE in current directory. The program cannot "
                       "continue. Please download it!"),
        true);
}

void CruncherWindowTest::controls() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(int, checked);

    Setup s;
    s.window->show();
    // Brings the tool check's line into the pane, since the Memo1 row reads the widget's own text.
    s.log()->flush();
    QWidget* w = s.control(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(controlText(w), text);
    QCOMPARE(w->isEnabled(), enabled);
    QCOMPARE(w->isVisible(), name != QStringLiteral("Label1"));
    // Rows with -1 skip this check, so the cast to QCheckBox is made only for controls that are
    // check boxes.
    if (checked >= 0) {
        QCOMPARE(qobject_cast<QCheckBox*>(w)->isChecked(), checked == 1);
    }
}

void CruncherWindowTest::radioGroups() {
    Setup s;
    s.window->show();
    // Reads the captions in index order. That order is what the choice of switch hangs on, so
    // moving a caption changes which option a button stands for.
    const auto captions = [](RadioGroup* g) {
        QStringList list;
        for (int i = 0; i < g->count(); ++i) {
            list << g->button(i)->text();
        }
        return list;
    };
    auto* g1 = s.child<RadioGroup>(QStringLiteral("RadioGroup1"));
    auto* g2 = s.child<RadioGroup>(QStringLiteral("RadioGroup2"));
    auto* g3 = s.child<RadioGroup>(QStringLiteral("RadioGroup3"));
    QCOMPARE(captions(g1), QStringList({"C64", "C128", "VIC20", "C16/+4", "Stand-alone"}));
    QCOMPARE(captions(g2), QStringList({"Basic (not in v. 2k3)", "Bigger, but faster",
                                        "Smaller, but slower", "Medium"}));
    QCOMPARE(captions(g3), QStringList({"5 (64)", "6 (128)", "7 (256)"}));
    // The start choices 0, 2 and 0 are the ones behind -c64, -fshort and -m5 in the default row of
    // runArguments_data.
    QCOMPARE(g1->itemIndex(), 0);
    QCOMPARE(g2->itemIndex(), 2);
    QCOMPARE(g3->itemIndex(), 0);

    // One column: one button under the other, all inside the group.
    for (int i = 1; i < g1->count(); ++i) {
        QCOMPARE(g1->button(i)->x(), g1->button(0)->x());
        QVERIFY(g1->button(i)->y() > g1->button(i - 1)->y());
    }
    for (int i = 0; i < g1->count(); ++i) {
        QVERIFY(g1->rect().contains(g1->button(i)->geometry()));
    }
    // Two columns, filled column by column.
    QCOMPARE(g2->button(1)->x(), g2->button(0)->x());
    // With four buttons, indexes 0 and 1 form the left column and 2 and 3 the right one. Filling
    // row by row would put 1 beside 0 and fail the first comparison of this block.
    QCOMPARE(g2->button(3)->x(), g2->button(2)->x());
    QVERIFY(g2->button(2)->x() > g2->button(0)->x());
    QCOMPARE(g2->button(2)->y(), g2->button(0)->y());
    QVERIFY(g2->button(1)->y() > g2->button(0)->y());

    // Exclusive within a group, independent between groups.
    QTest::mouseClick(g1->button(3), Qt::LeftButton);
    // Choosing another machine moves the selection within that group only; the decompressor stays
    // at index 2.
    QCOMPARE(g1->itemIndex(), 3);
    QVERIFY(!g1->button(0)->isChecked());
    QCOMPARE(g2->itemIndex(), 2);
}

void CruncherWindowTest::tabOrder_data() {
    QTest::addColumn<bool>("editsInUse");
    QTest::addColumn<QStringList>("order");  // one full round, back to Memo1

    // The layout's order: the log, the buttons' row, then the left column
    // and the right one, each from top to bottom. A radio group is one stop,
    // at its checked button; disabled edits are skipped.
    QTest::newRow("start state") << false
                                 << QStringList({"Memo1", "Button1", "Button2", "Button5",
                                                 "Button6", "RadioGroup1_0", "RadioGroup3_0",
                                                 "RadioGroup2_2", "CheckBox6", "CheckBox7",
                                                 "CheckBox2", "CheckBox5", "CheckBox4", "CheckBox3",
                                                 "Memo1"});
    // The three edits add three stops, so the round grows from 15 entries to 18. Each edit comes
    // directly after the check box that enables it, and the two groups with a new choice are
    // entered at the newly checked button.
    QTest::newRow("other choices, edits in use")
        << true
        << QStringList({"Memo1", "Button1", "Button2", "Button5", "Button6", "RadioGroup1_3",
                        "RadioGroup3_2", "RadioGroup2_2", "CheckBox6", "CheckBox7", "Edit3",
                        "CheckBox2", "CheckBox5", "CheckBox4", "Edit2", "CheckBox3", "Edit1",
                        "Memo1"});
}

// The Tab key walks the controls in their order, leaving the log's text alone.
void CruncherWindowTest::tabOrder() {
    QFETCH(bool, editsInUse);
    QFETCH(QStringList, order);

    Setup s;
    s.window->show();
    s.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.window.get()));
    if (editsInUse) {
        // Clicking CheckBox3 and CheckBox4 clears them and clicking CheckBox7 checks it; each of
        // these clicks enables one edit. The two radio buttons move the stops of their groups.
        for (const char* name :
             {"RadioGroup1_3", "RadioGroup3_2", "CheckBox3", "CheckBox4", "CheckBox7"}) {
            s.check(name);
        }
    }
    // The walk starts at the log and takes as many entries as the expected list has, so the last
    // one shows that the order closes back on Memo1.
    QCOMPARE(c64::testing::tabWalk(s.log(), static_cast<int>(order.size())), order);
    // The log is editable, so a Tab that it took as text would show up here as a changed line.
    QCOMPARE(s.lines(), QByteArrayList({"PUCrunch.exe OK"}));
}

// The third column is the state of the box in which its edit can be used: false for the two
// "default" boxes, where an own value is needed only once the default is given up, and true for
// the -P option.
void CruncherWindowTest::checkBoxesEnableEdits_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("enabledWhenChecked");
    QTest::addColumn<QString>("text");
    QTest::newRow("load address") << "CheckBox3"
                                  << "Edit1" << false << "0x258";
    QTest::newRow("execution address") << "CheckBox4"
                                       << "Edit2" << false << "";
    QTest::newRow("P option") << "CheckBox7"
                              << "Edit3" << true << "";
}

void CruncherWindowTest::checkBoxesEnableEdits() {
    QFETCH(QString, box);
    QFETCH(QString, edit);
    QFETCH(bool, enabledWhenChecked);
    QFETCH(QString, text);

    Setup s;
    s.window->show();
    auto* b = s.child<QCheckBox>(box);
    auto* e = s.child<QLineEdit>(edit);
    QVERIFY(!e->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(e->isEnabled());
    // The first click leaves the start state, in which the edit was disabled, so the box must now
    // be in the state that enables it. For CheckBox3 that is unchecked, for CheckBox7 checked.
    QCOMPARE(b->isChecked(), enabledWhenChecked);
    QCOMPARE(e->text(), text);
    // The key lands at the end of the present text, so the load address row reads 0x2587 from here
    // on, and the second click must leave that as it is.
    QTest::keyClicks(e, QStringLiteral("7"));
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(!e->isEnabled());
    QCOMPARE(e->text(), text + QStringLiteral("7"));  // disabling keeps the text
}

void CruncherWindowTest::marker_data() {
    QTest::addColumn<bool>("present");
    QTest::newRow("marker present") << true;
    QTest::newRow("marker missing") << false;
}

void CruncherWindowTest::marker() {
    QFETCH(bool, present);
    Setup s(true, present);
    s.window->show();
    auto* group = s.child<RadioGroup>(QStringLiteral("RadioGroup2"));
    QVERIFY(group->isEnabled());
    // Only the first button, the Basic decompressor, depends on the marker. The group itself and
    // the other three buttons stay usable either way.
    QCOMPARE(group->button(0)->isEnabled(), present);
    for (int i = 1; i < group->count(); ++i) {
        QVERIFY(group->button(i)->isEnabled());
    }
    QCOMPARE(group->itemIndex(), 2);  // the selection is left alone

    // Without the marker the click meets a disabled button and the choice stays at 2. The next
    // click, on index 3, shows that the rest of the group still reacts.
    QTest::mouseClick(group->button(0), Qt::LeftButton);
    QCOMPARE(group->itemIndex(), present ? 0 : 2);
    QTest::mouseClick(group->button(3), Qt::LeftButton);
    QCOMPARE(group->itemIndex(), 3);
}

void CruncherWindowTest::toolFound() {
    Setup s;
    // Nothing is logged until the window is shown. After show() returns, the check's line is
    // already there, so no waiting is needed.
    QCOMPARE(s.lines(), QByteArrayList());
    s.window->show();
    QCOMPARE(s.lines(), QByteArrayList({"PUCrunch.exe OK"}));
    QVERIFY(s.dialogs.boxes.empty());
    for (const QString& name : kRunControls) {
        QVERIFY2(s.control(name)->isEnabled(), qPrintable(name));
    }
    // The check runs on the first show only.
    s.window->hide();
    s.window->show();
    QCOMPARE(s.lines(), QByteArrayList({"PUCrunch.exe OK"}));
}

// Without the tool the window warns in a message box first and disables the run controls
// afterwards. The log, Clear, Copy selected and Exit remain usable.
void CruncherWindowTest::toolMissing() {
    Setup s(false, true);
    // Must watch the controls before the first show, because the changes of state that it records
    // happen during that call.
    EnableRecorder recorder;
    for (const QString& name : kRunControls) {
        recorder.watch(s.control(name));
    }
    bool allEnabledWhileBoxOpen = true;
    // Called while the message box is open. It proves the order of steps: the run controls are
    // still enabled at that moment and go out of use only once the box has been closed.
    s.dialogs.whileOpen = [&] {
        for (const QString& name : kRunControls) {
            allEnabledWhileBoxOpen = allEnabledWhileBoxOpen && s.control(name)->isEnabled();
        }
    };
    s.window->show();
    // The callback refers to local variables of this test, so it is taken out again once the box
    // has been seen.
    s.dialogs.whileOpen = nullptr;

    QCOMPARE(s.dialogs.boxes.size(), std::size_t{1});
    QCOMPARE(s.dialogs.boxes[0].kind, ScriptedDialogs::Box::Kind::Message);
    QCOMPARE(s.dialogs.boxes[0].caption, QStringLiteral("Warinig"));
    QCOMPARE(s.dialogs.boxes[0].text, s.child<QLabel>(QStringLiteral("Label1"))->text());
    QVERIFY(allEnabledWhileBoxOpen);
    // Equality of the lists demands that each control is disabled exactly once and in the listed
    // order; the next check demands that none is enabled again on the way.
    QCOMPARE(recorder.disabled(), kRunControls);
    QVERIFY(recorder.enabled().isEmpty());
    QCOMPARE(s.lines(), QByteArrayList());
    for (const char* name : {"Edit1", "Edit2", "Edit3"}) {
        QVERIFY(!s.control(QLatin1String(name))->isEnabled());
    }

    // Clear, Copy selected and Exit still work.
    for (const char* name : {"Button1", "Button2", "Button6"}) {
        QVERIFY(s.control(QLatin1String(name))->isEnabled());
    }
    OutputLog* memo = s.log();
    // No tool can fill the log here, so the test writes to it directly. The flush puts both lines
    // into the pane before selectAll picks them up.
    memo->appendLine("abc");
    memo->appendLine("def");
    memo->flush();
    memo->selectAll();
    QTest::mouseClick(s.child<QPushButton>(QStringLiteral("Button2")), Qt::LeftButton);
    // Only the start is compared, because selecting everything also takes in the newline after the
    // last entry. Between the lines the clipboard must hold the line end that OutputLog defines,
    // not necessarily a bare newline.
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("abc") +
                                                            OutputLog::lineEnd() + "def"));
    QTest::mouseClick(s.child<QPushButton>(QStringLiteral("Button1")), Qt::LeftButton);
    QCOMPARE(s.lines(), QByteArrayList());
    QTest::mouseClick(s.child<QPushButton>(QStringLiteral("Button6")), Qt::LeftButton);
    QVERIFY(!s.window->isVisible());
}

// Each script line is one step of the fake tool: err and out print to standard error and standard
// output, and other words set how the tool ends. The doubled backslashes leave \n and \r for the
// tool to expand, while a plain \n ends the script line.
void CruncherWindowTest::runLog_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArrayList>("expected");  // "<cmd>" stands for the command line

    // The machine line is followed by a fresh empty line that collects the counter. The carriage
    // returns split the counter into an empty piece, "0 ", "2048 " and "4096 ", and each is joined
    // with two dots in front: "..", then "....0 ", then "....0 ..2048 ", and so on. "Checked: 4096
    // " is too long to be joined and starts its own line.
    QTest::newRow("progress counter after the C64 line")
        << QStringLiteral(
               "err Crunching a program of 4096 bytes\\n\n"
               "err Runnable on Commodore 64\\n\n"
               "err \\r0 \\r2048 \\r4096 \\rChecked: 4096 \\n\n"
               "err Compressed to 2345 bytes\\n\n")
        << QByteArrayList({"<cmd>", "Crunching a program of 4096 bytes", "Runnable on Commodore 64",
                           "....0 ..2048 ..4096 ", "Checked: 4096 ", "Compressed to 2345 bytes",
                           "Finished compressing", ""});
    // Same joining as after the C64 line: the VIC20 line also opens an empty line for the counter,
    // so "0 " does not end up behind the long machine text.
    QTest::newRow("progress counter after the VIC20 line")
        << QStringLiteral(
               "err Runnable on VIC20 with 3k+8k (or 3k+16k, or 3k+24k) expansion memory\\n\n"
               "err \\r0 \\r2048 \\rChecked: 2048 \\n\n")
        << QByteArrayList({"<cmd>",
                           "Runnable on VIC20 with 3k+8k (or 3k+16k, or 3k+24k) expansion memory",
                           "....0 ..2048 ", "Checked: 2048 ", "Finished compressing", ""});
    // The third line that opens a fresh line for the counter. The empty piece before "0 " accounts
    // for the first two of the four dots.
    QTest::newRow("progress counter after the stand-alone line")
        << QStringLiteral(
               "err Standalone decompressor required\\n\n"
               "err \\r0 \\rChecked: 1024 \\n\n")
        << QByteArrayList({"<cmd>", "Standalone decompressor required", "....0 ", "Checked: 1024 ",
                           "Finished compressing", ""});
    // A short fragment joins whatever line stands last, even the command line the window logged
    // itself. "Done crunching" is long enough to stand alone.
    QTest::newRow("first line short joins the command line")
        << QStringLiteral("err ok\\n\nerr Done crunching\\n\n")
        << QByteArrayList({"<cmd>..ok", "Done crunching", "Finished compressing", ""});
    // With no counter to follow, the line opened for it stays blank, and the closing line is not
    // joined onto it.
    QTest::newRow("C64 line last")
        << QStringLiteral("err Runnable on Commodore 64\\n\n")
        << QByteArrayList({"<cmd>", "Runnable on Commodore 64", "", "Finished compressing", ""});
    // Both streams go through the same joining: the fragment from standard error is attached to
    // the line that came from standard output.
    QTest::newRow("standard output too")
        << QStringLiteral("out Packing to stdout\\n\nerr 6bytes\\n\n")
        << QByteArrayList({"<cmd>", "Packing to stdout..6bytes", "Finished compressing", ""});
    // Even a silent run logs the command line first, and closes with "Finished compressing" and a
    // blank line.
    QTest::newRow("tool prints nothing")
        << QString() << QByteArrayList({"<cmd>", "Finished compressing", ""});
    // A tool that dies on a signal is named before the closing lines; an exit
    // status of its own is the tool's to explain.
    QTest::newRow("segmentation fault")
        << QStringLiteral("err Crunching a program\\n\nsegfault\n")
        << QByteArrayList({"<cmd>", "Crunching a program",
                           "PUCRUNCH.EXE crashed (" C64_FAKE_SEGFAULT_TEXT ")",
                           "Finished compressing", ""});
    QTest::newRow("abort") << QStringLiteral("crash\n")
                           << QByteArrayList({"<cmd>",
                                              "PUCRUNCH.EXE crashed (" C64_FAKE_ABORT_TEXT ")",
                                              "Finished compressing", ""});
    QTest::newRow("exit status 1")
        << QStringLiteral("err Error: no such file\\n\nexit 1\n")
        << QByteArrayList({"<cmd>", "Error: no such file", "Finished compressing", ""});
}

void CruncherWindowTest::runLog() {
    QFETCH(QString, script);
    QFETCH(QByteArrayList, expected);

    Setup s(true, true, script);
    s.window->show();
    s.run();
    QByteArrayList want{"PUCrunch.exe OK"};
    // Taken by value because replace() changes the line in place. The table can only hold the
    // <cmd> mark, as the real command line contains the path of a folder that does not exist until
    // Setup is built.
    for (QByteArray line : expected) {
        want << line.replace("<cmd>", s.defaultCommandLine());
    }
    QCOMPARE(s.lines(), want);

    // A second run follows the first in the same log.
    s.run();
    // Everything except the tool check's line is expected a second time, as the check belongs to
    // the first show. For the silent tool, four entries become seven. The second command line must
    // start on its own line and not be joined to the blank one.
    want.append(want.mid(1));
    QCOMPARE(s.lines(), want);
}

// Lists the switches in the order in which the tool must receive them; runArguments adds the two
// paths behind them.
void CruncherWindowTest::runArguments_data() {
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<QStringList>("switches");

    QTest::newRow("defaults") << Settings([](const Setup&) {})
                              << QStringList({"-c64", "-fshort", "-m5"});
    // The blank typed before the address splits the switch in two, "-l" and "0x1001", where the
    // C128 row gets "-l0x1c01" in one piece. The Medium decompressor, index 3, adds no switch of
    // its own, so -m6 follows directly.
    QTest::newRow("VIC20 with blanks in the load address") << Settings([](const Setup& s) {
        s.check("RadioGroup1_2");
        s.check("CheckBox2");
        s.check("CheckBox5");  // no effect on the VIC20
        s.check("CheckBox3");
        s.type("Edit1", QStringLiteral(" 0x1001"));
        s.check("RadioGroup2_3");
        s.check("RadioGroup3_1");
    }) << QStringList({"-c20", "-a", "-l", "0x1001", "-m6"});
    // Sets as many options as the C128 allows, so this row fixes the order of the switches. Both
    // address boxes are cleared first to enable their edits, and index 1 of the decompressors
    // gives -ffast.
    QTest::newRow("full C128") << Settings([](const Setup& s) {
        s.check("RadioGroup1_1");
        s.check("CheckBox2");  // no effect on the C128
        s.check("CheckBox3");
        s.type("Edit1", QStringLiteral("0x1c01"));
        s.check("CheckBox4");
        s.type("Edit2", QStringLiteral("0x1c0d"));
        s.check("CheckBox5");
        s.check("RadioGroup2_1");
        s.check("CheckBox6");
        s.check("RadioGroup3_2");
        s.check("CheckBox7");
        s.type("Edit3", QStringLiteral("2"));
    }) << QStringList({"-c128", "-l0x1c01", "-x0x1c0d", "+f", "-ffast", "-fdelta", "-m7", "-p2"});
}

void CruncherWindowTest::runArguments() {
    QFETCH(Settings, settings);
    QFETCH(QStringList, switches);

    Setup s;
    s.window->show();
    settings(s);
    s.run();

    std::vector<std::string> want;
    for (const QString& sw : switches) {
        want.push_back(sw.toStdString());
    }
    // Each path is expected as one argument in native separators, although the input's name
    // contains a blank.
    want.push_back(QDir::toNativeSeparators(s.input()).toStdString());
    want.push_back(QDir::toNativeSeparators(s.output()).toStdString());
    // Compares what the fake tool recorded at its end, not the logged command line, so the
    // splitting into arguments is tested too.
    QCOMPARE(s.dir.lastArguments(kTool), want);
}

void CruncherWindowTest::dialogs() {
    Setup s;
    s.window->show();
    s.run();
    // One run asks for exactly two files, the input at index 0 and the output at index 1. A second
    // run then adds indexes 2 and 3.
    QCOMPARE(s.dialogs.fileRequests.size(), std::size_t{2});
    const c64::FileDialogRequest& open = s.dialogs.fileRequests[0];
    QCOMPARE(open.kind, c64::FileDialogRequest::Kind::Open);
    QCOMPARE(open.filter, QStringLiteral("Commodore PRG|*.PRG|All files|*.*"));
    QCOMPARE(open.defaultSuffix, QStringLiteral("PRG"));
    // Only the save dialog asks before an existing file is replaced; the open dialog merely reads.
    QVERIFY(!open.confirmOverwrite);
    QVERIFY(open.initialPath.isEmpty());
    const c64::FileDialogRequest& save = s.dialogs.fileRequests[1];
    QCOMPARE(save.kind, c64::FileDialogRequest::Kind::Save);
    QCOMPARE(save.filter, QStringLiteral("C64 PRG|*.PRG|All files|*.*"));
    QCOMPARE(save.defaultSuffix, QStringLiteral("PRG"));
    QVERIFY(save.confirmOverwrite);

    // Each dialog opens with the file chosen in it last.
    s.run();
    // The two dialogs remember separately: the open dialog returns to the input and the save
    // dialog to the output, not to whichever file was chosen last overall.
    QCOMPARE(s.dialogs.fileRequests[2].initialPath, s.input());
    QCOMPARE(s.dialogs.fileRequests[3].initialPath, s.output());
}

void CruncherWindowTest::cancelledDialog_data() {
    QTest::addColumn<bool>("cancelOpen");
    QTest::newRow("open dialog cancelled") << true;
    QTest::newRow("save dialog cancelled") << false;
}

void CruncherWindowTest::cancelledDialog() {
    QFETCH(bool, cancelOpen);
    // The script prints a line, so a tool started by mistake would show up in the log as well as
    // in hasRun.
    Setup s(true, true, QStringLiteral("err should not run\\n\n"));
    s.window->show();
    if (cancelOpen) {
        s.dialogs.cancelFile();
    } else {
        s.dialogs.answerFile(s.input());
        s.dialogs.cancelFile();
    }
    QTest::mouseClick(s.child<QPushButton>(QStringLiteral("Button5")), Qt::LeftButton);
    // Cancelling the first dialog must keep the second from opening, hence one request in that
    // case and two in the other. Either way not even the command line is logged.
    QCOMPARE(s.dialogs.fileRequests.size(), std::size_t{cancelOpen ? 1u : 2u});
    QCOMPARE(s.lines(), QByteArrayList({"PUCrunch.exe OK"}));
    QVERIFY(!s.dir.hasRun(kTool));
}

void CruncherWindowTest::silenceEndsTheRun() {
    FakeToolDir probe;  // only for a path that the script can name
    // Setup installs the script in its constructor, before its own folder's path can be known, so
    // the files through which test and tool signal each other live in a separate folder.
    const QString late = probe.path() + QStringLiteral("late.done");
    // After its first line the tool stays silent until the .go file appears, then prints once more
    // and writes the file named by late. One arg() call fills both places marked %1.
    Setup s(true, true,
            QStringLiteral("err first line\\n\nwaitfile %1.go\nerr late line\\n\nwrite %1|x\n")
                .arg(late));
    s.window->show();
    // A short second: the silence limit ends the run long before the tool's own end.
    QCOMPARE(s.window->runner()->timings().tick, std::chrono::milliseconds(1000));
    c64::RunnerTimings timings;
    timings.tick = std::chrono::milliseconds(50);
    s.window->runner()->setTimings(timings);
    s.run();
    // Shows that the run ended while the tool was still waiting, and not because the tool had
    // finished.
    QVERIFY(!QFileInfo::exists(late));
    const QByteArrayList want{"PUCrunch.exe OK", s.defaultCommandLine(), "first line",
                              "Finished compressing", ""};
    QCOMPARE(s.lines(), want);

    // The tool runs on; what it prints later never reaches the log.
    QFile(late + QStringLiteral(".go")).open(QIODevice::WriteOnly);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(late), 10000);
    QTest::qWait(100);
    QCOMPARE(s.lines(), want);
}

void CruncherWindowTest::clearDuringRunThenShortLine() {
    Setup s(true, true, QStringLiteral("err first line of output\\n\nerr ab\\n\n"));
    s.window->show();
    auto* clear = s.child<QPushButton>(QStringLiteral("Button1"));
    // Connected after the window was built, so the window's own handling of the line comes first
    // and Clear then empties a log that already holds it.
    QObject::connect(s.window->runner(), &c64::ConsoleRunner::newLine, clear,
                     [clear](const QByteArray& line) {
                         if (line == "first line of output") {
                             QTest::mouseClick(clear, Qt::LeftButton);
                         }
                     });
    s.run();
    // The short fragment finds no line to join, so it starts one, still with its two dots. The
    // tool check's line and the command line are gone as well, since Clear empties the whole log.
    QCOMPARE(s.lines(), QByteArrayList({"..ab", "Finished compressing", ""}));
}

void CruncherWindowTest::joiningWorksOnWhatThePaneShows_data() {
    QTest::addColumn<QString>("pane");  // the pane's text as the user left it
    QTest::addColumn<QByteArrayList>("delivered");
    QTest::addColumn<QByteArrayList>("expected");

    // A last line without a newline is still the last line: the fragment is attached to what was
    // typed.
    QTest::newRow("typed line without newline")
        << "PUCrunch.exe OK\ntyped" << QByteArrayList({"ab"})
        << QByteArrayList({"PUCrunch.exe OK", "typed..ab"});
    // The empty fragment adds two dots and "x" two more before itself, which gives "changed....x".
    // The joining follows the edited text, not the line the window logged earlier.
    QTest::newRow("edited last line")
        << "PUCrunch.exe OK\nchanged\n"
        << QByteArrayList({"", "x"}) << QByteArrayList({"PUCrunch.exe OK", "changed....x"});
    // The pane ends in an empty line, so "ab" goes onto that one and not onto the OK line above.
    // The machine line then opens a fresh line, where "0 " lands.
    QTest::newRow("empty last line typed")
        << "PUCrunch.exe OK\n\n"
        << QByteArrayList({"ab", "Runnable on Commodore 64", "0 "})
        << QByteArrayList({"PUCrunch.exe OK", "..ab", "Runnable on Commodore 64", "..0 "});
    QTest::newRow("pane emptied by hand")
        << "" << QByteArrayList({"ab"}) << QByteArrayList({"..ab"});
}

void CruncherWindowTest::joiningWorksOnWhatThePaneShows() {
    QFETCH(QString, pane);
    QFETCH(QByteArrayList, delivered);
    QFETCH(QByteArrayList, expected);

    Setup s;
    s.window->show();
    s.log()->flush();  // the user edits what the pane shows
    s.log()->setPlainText(pane);
    for (const QByteArray& line : delivered) {
        // The runner's signal is raised directly, without a tool run, so the log holds neither a
        // command line nor the closing lines.
        emit s.window->runner()->newLine(line, OutputType::EntireLine);
    }
    QCOMPARE(s.lines(), expected);
}

void CruncherWindowTest::runAndExitDuringARun() {
    // The pause keeps the tool running while the handler below presses the two buttons.
    Setup s(true, true, QStringLiteral("err working on it\\n\nsleep 300\nerr done with it\\n\n"));
    s.window->show();
    bool visibleAfterExit = false;
    QObject::connect(
        s.window->runner(), &c64::ConsoleRunner::newLine, s.window.get(),
        [&s, &visibleAfterExit](const QByteArray& line) {
            if (line != "working on it") {
                return;
            }
            // A second start is refused: no dialog opens.
            QTest::mouseClick(s.child<QPushButton>(QStringLiteral("Button5")), Qt::LeftButton);
            QTest::mouseClick(s.child<QPushButton>(QStringLiteral("Button6")), Qt::LeftButton);
            // Exit does not close the window at once during a run. The value is kept and checked
            // after run(), since the handler runs in the middle of that call.
            visibleAfterExit = s.window->isVisible();
        });
    s.run();
    QVERIFY(visibleAfterExit);
    // Two requests belong to the first run. Had the second press been accepted, it would have
    // asked for a file too.
    QCOMPARE(s.dialogs.fileRequests.size(), std::size_t{2});
    // The run is allowed to finish: the tool's later line and the closing lines are still logged
    // after Exit was pressed.
    QCOMPARE(s.lines(), QByteArrayList({"PUCrunch.exe OK", s.defaultCommandLine(), "working on it",
                                        "done with it", "Finished compressing", ""}));
    // The postponed close may come a little after the run has ended, so the test polls for it.
    QTRY_VERIFY(!s.window->isVisible());
}

void CruncherWindowTest::everyActionFromTheKeyboard() {
    Setup s(true, true, QStringLiteral("out Runnable on Commodore 64\\n\n"));
    s.showForKeys();
    // Options: the arrows choose in a group, Space checks, typing fills an edit.
    QVERIFY(c64::testing::tabTo(QStringLiteral("RadioGroup1_0")));
    // Tab reaches a group at its checked button, and the arrow key then moves the check from C64
    // to C128.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QVERIFY(s.child<QRadioButton>(QStringLiteral("RadioGroup1_1"))->isChecked());
    Setup::pressOn("CheckBox7", Qt::Key_Space);
    QVERIFY(c64::testing::tabTo(QStringLiteral("Edit3")));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    Setup::pressOn("CheckBox3", Qt::Key_Space);
    // CheckBox3 was cleared just before, so Edit1 is enabled and has become a tab stop. Its text
    // is left at its start value.
    QVERIFY(c64::testing::tabTo(QStringLiteral("Edit1")));

    s.dialogs.answerFile(s.input());
    s.dialogs.answerFile(s.output());
    Setup::pressOn("Button5", Qt::Key_Return);
    QCOMPARE(s.dialogs.fileRequests.size(), std::size_t{2});
    c64::quarnel::CruncherOptions chosen;
    chosen.machine = c64::quarnel::Machine::C128;
    chosen.pOptionWanted = true;
    chosen.pOption = "7";
    // The load address itself is not set here, so the comparison below also requires its default
    // in CruncherOptions to match the text that Edit1 starts with.
    chosen.defaultLoadAddress = false;
    const std::string command =
        c64::quarnel::composeCommand(chosen, QDir::toNativeSeparators(s.input()).toStdString(),
                                     QDir::toNativeSeparators(s.output()).toStdString())
            .line();
    QCOMPARE(s.lines(),
             (QByteArrayList{"PUCrunch.exe OK", QByteArray::fromStdString(command),
                             "Runnable on Commodore 64", "", "Finished compressing", ""}));

    // Run was pressed with Return before and is now pressed with Space. The cancelled open dialog
    // adds only one request and leaves the log as it was.
    s.dialogs.cancelFile();
    Setup::pressOn("Button5", Qt::Key_Space);
    QCOMPARE(s.dialogs.fileRequests.size(), std::size_t{3});

    // Known content in the clipboard rules out that text left there by an earlier test passes for
    // a successful copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    QVERIFY(c64::testing::tabTo(QStringLiteral("Memo1")));
    // Moves to the start of the log and selects up to the end of the first line. The selection
    // must survive the walk to Button2, because leaving the log takes the focus away from it.
    QTest::keyClick(s.log(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(s.log(), Qt::Key_End, Qt::ShiftModifier);
    Setup::pressOn("Button2", Qt::Key_Return);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("PUCrunch.exe OK"));
    Setup::pressOn("Button1", Qt::Key_Space);
    QCOMPARE(s.log()->lineCount(), 0);
    Setup::pressOn("Button6", Qt::Key_Return);
    QVERIFY(!s.window->isVisible());
}

void CruncherWindowTest::accessibleNames() {
    Setup s;
    s.window->show();
    // Names mostly follow the captions, but without a trailing colon: "Decompressor:" is announced
    // as "Decompressor" and "-P option:" as "-P option". The log and the three edits have no
    // caption and need names of their own.
    const QList<std::pair<const char*, const char*>> named = {
        {"Memo1", "Log"},
        {"Button1", "Clear"},
        {"Button2", "Copy selected"},
        {"Button5", "Run"},
        {"Button6", "Exit"},
        {"RadioGroup1", "Machine"},
        {"RadioGroup1_4", "Stand-alone"},
        {"RadioGroup2", "Decompressor"},
        {"RadioGroup2_0", "Basic (not in v. 2k3)"},
        {"RadioGroup3", "-m option (max len)"},
        {"RadioGroup3_1", "6 (128)"},
        {"CheckBox6", "Delta Matching (better compression longer time)"},
        {"CheckBox7", "-P option"},
        {"Edit3", "-P option value"},
        {"CheckBox2", "Avoid video matrix in VIC20 mode"},
        {"CheckBox5", "Disable 2MHz mode (C128) / 2X Mode (C16/+4)"},
        {"CheckBox4", "Default Execution address"},
        {"Edit2", "Execution address"},
        {"CheckBox3", "Default load address"},
        {"Edit1", "Load address"},
    };
    for (const auto& [control, name] : named) {
        QCOMPARE(c64::testing::accessibleName(s.control(QLatin1String(control))),
                 QString::fromLatin1(name));
    }
    // For the log and the buttons a description must exist as well; its wording is left open.
    for (const char* described : {"Memo1", "Button1", "Button2", "Button5", "Button6"}) {
        QVERIFY2(
            !c64::testing::accessibleDescription(s.control(QLatin1String(described))).isEmpty(),
            described);
    }
}

// A file dropped on the window is the program to crunch: only the output is
// asked for. The editable log takes neither the file nor dropped text.
void CruncherWindowTest::drops_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("target");  // the widget offered the drop
    QTest::addColumn<bool>("taken");
    // The log does not take the drop itself, so it is offered to the window. A drop on Edit1 is
    // offered to the edit, yet a file there must start a run as well.
    QTest::newRow("file on the log") << "Memo1"
                                     << "file"
                                     << "Form3" << true;
    QTest::newRow("file on the load address") << "Edit1"
                                              << "file"
                                              << "Edit1" << true;
    QTest::newRow("file on a group") << "RadioGroup1"
                                     << "file"
                                     << "Form3" << true;
    QTest::newRow("text on the log") << "Memo1"
                                     << "text"
                                     << "Form3" << false;
    QTest::newRow("a web address") << "Memo1"
                                   << "web"
                                   << "Form3" << false;
}

void CruncherWindowTest::drops() {
    QFETCH(QString, where);
    QFETCH(QString, what);
    QFETCH(QString, target);
    QFETCH(bool, taken);
    Setup s;
    s.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    // The dropped file really exists, unlike the path that input() gives.
    const QString input = s.dir.writeFile(QStringLiteral("dropped game.prg"), "\x01\x08");
    std::unique_ptr<QMimeData> data;
    if (what == QLatin1String("file")) {
        data = c64::testing::droppedFiles({input});
    } else if (what == QLatin1String("web")) {
        data = std::make_unique<QMimeData>();
        data->setUrls({QUrl(QStringLiteral("https://example.org/game.prg"))});
    } else {
        // The path offered as plain text, which must not be mistaken for a dropped file.
        data = c64::testing::droppedText(input);
    }
    QWidget* control = s.control(where);
    // Only the output is answered. If the drop asked for an input as well, this answer would go to
    // the open dialog and the checks on the requests below would fail.
    s.dialogs.answerFile(s.output());
    const c64::testing::DropOutcome outcome = c64::testing::dropAt(
        s.window.get(), control->mapTo(s.window.get(), control->rect().center()), *data);
    QCOMPARE(outcome.target, target);
    QCOMPARE(outcome.accepted, taken);
    // A file dropped on the edit must not leave its path there as text, whether or not the drop is
    // taken.
    QCOMPARE(s.child<QLineEdit>(QStringLiteral("Edit1"))->text(), QStringLiteral("0x258"));
    if (!taken) {
        QTest::qWait(20);  // a run would be on its way by now
        QVERIFY(s.dialogs.fileRequests.empty());
        QCOMPARE(s.lines(), QByteArrayList({"PUCrunch.exe OK"}));
        return;
    }
    // The run starts after the drop has been handled, so its end is waited for. Four lines are the
    // check's line, the command line, "Finished compressing" and a blank one, as the tool prints
    // nothing.
    QTRY_COMPARE(s.lines().size(), 4);
    QCOMPARE(s.dialogs.fileRequests.size(), std::size_t{1});
    QCOMPARE(s.dialogs.fileRequests[0].kind, c64::FileDialogRequest::Kind::Save);
    QCOMPARE(s.lines()[1],
             QByteArray::fromStdString(
                 c64::quarnel::composeCommand({}, QDir::toNativeSeparators(input).toStdString(),
                                              QDir::toNativeSeparators(s.output()).toStdString())
                     .line()));
    // The dropped file counts as the input chosen last: the next open dialog starts from it, even
    // though no open dialog was used to pick it.
    s.dialogs.cancelFile();
    QTest::mouseClick(s.child<QPushButton>(QStringLiteral("Button5")), Qt::LeftButton);
    QCOMPARE(s.dialogs.fileRequests.back().initialPath, input);
}

QTEST_MAIN(CruncherWindowTest)
// A Polish user's files: the tool gets the names in the code page it reads
// (on Windows the system's ANSI one) and prints them in it, and its lines
// show them as written.
void CruncherWindowTest::polishNamesInTheToolsLines() {
#ifdef Q_OS_WIN
    // The tool's line is written in code page 1250 on Windows, so it can be read back correctly
    // only where that is also the system's own code page.
    if (c64::systemAnsiCodePage() != 1250) {
        QSKIP(
            "the system's ANSI code page is not 1250 (scripts/windows.sh runs this test "
            "with it)");
    }
    const QString written = QStringLiteral("cp1250 Skompresowano plik Modu\u0142.prg\\n\n");
#else
    const QString written = QStringLiteral("out Skompresowano plik Modu\u0142.prg\\n\n");
#endif
    // $4 and $5 are the input and output paths: the default options put the three switches -c64,
    // -fshort and -m5 before them. A change in the number of default switches shifts these
    // positions.
    Setup s(true, true,
            QStringLiteral("out Crunching the file: $4\\n\nout Into the file: $5\\n\n") + written);
    const QString folder = s.dir.polishFolder();
    // Native separators, because the tool echoes the path in the form in which it was passed, and
    // the echo is compared with this very string.
    const QString input = QDir::toNativeSeparators(folder + QString::fromUtf8("Żółw.prg"));
    const QString output = QDir::toNativeSeparators(folder + QString::fromUtf8("Moduł.prg"));
    s.window->show();
    s.dialogs.answerFile(input);
    s.dialogs.answerFile(output);
    QTest::mouseClick(s.child<QPushButton>(QStringLiteral("Button5")), Qt::LeftButton);
    QStringList shown;
    for (const QByteArray& line : s.lines()) {
        // The log's bytes are read as UTF-8, whichever code page the tool printed in.
        shown << QString::fromUtf8(line);
    }
    const QString all = shown.join(QLatin1Char('\n'));
    // Searches the joined text, so the test does not depend on how the lines are arranged. On
    // failure the whole log is printed.
    QVERIFY2(all.contains(QStringLiteral("Crunching the file: ") + input), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("Into the file: ") + output), qPrintable(all));
    QVERIFY2(all.contains(QString::fromUtf8("Skompresowano plik Moduł.prg")), qPrintable(all));
}

#include "cruncher_window_test.moc"

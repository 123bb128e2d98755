// SPDX-License-Identifier: GPL-2.0-or-later
#include "linker_window.h"

#include "fake_tool_dir.h"
#include "scripted_dialogs.h"
#include "window_probe.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <vector>

using c64::Answer;
using c64::FileDialogRequest;
using c64::drunvik::TForm6;
using c64::testing::FakeToolDir;
using c64::testing::ScriptedDialogs;

namespace {

// Expected filter of both the add dialog and the save dialog, in label|pattern pairs. The tests
// compare it character for character, so a change in the window's filter has to be made here too.
const QString kFilter = QStringLiteral("C64 TAPe RAW (*.TAP)|*.TAP|All|*.*");
// Script for the fake tape64: it copies the input to the `-or:` name plus ".tap", then sets byte
// 12 of the copy, the one just after the 12-character signature, to 1. The result is a version 1
// image with the same data length as the input, so output sizes can be worked out from the input
// sizes.
const QString kConvertingTool = QStringLiteral(
    "copy $opt(-i:)|$opt(-or:).tap\n"
    "setbyte $opt(-or:).tap|12|1\n");
// The order in which the window puts its buttons out of use when the tool is missing. toolMissing
// compares the recorded sequence with this one, so the order matters here, not just the set of
// names.
const char* const kButtonsInDisableOrder[] = {"SpeedButton5", "SpeedButton1", "SpeedButton2",
                                              "SpeedButton3", "SpeedButton4", "SpeedButton7",
                                              "SpeedButton6"};

// A TAP image of `size` bytes with version byte `version`.
QByteArray image(int size, int version) {
    // `size` has to be at least 13, since byte 12 is written below. The link tests count the first
    // 20 bytes as header, so image(30, 1) brings 10 bytes of data to a linked file and image(100,
    // 0) brings 80.
    QByteArray b(size, '\x30');
    b.replace(0, 12, "C64-TAPE-RAW");
    b[12] = static_cast<char>(version);
    return b;
}

}  // namespace

// Drives a real window through clicks, keys, drops and close requests, while a fake tool folder
// and scripted dialogs stand in for tape64 and the user. Each test queues its dialog answers
// first, then acts, then checks the list, the recorded dialogs and the files on disk. A click on
// the link button returns only when the job has ended, so a test that has to act during a job sets
// a timer before the click. Helpers look controls up by object name in the current window, which
// therefore has to exist first.
class LinkerWindowTest : public QObject {
    Q_OBJECT

  private:
    // Made in init() and deleted in cleanup(), so no answer, recorded box or file passes from one
    // test or data row to the next.
    FakeToolDir* tools = nullptr;
    ScriptedDialogs* dialogs = nullptr;
    // Holds a pointer to `dialogs` through its context, so it has to be destroyed before them.
    std::unique_ptr<TForm6> window;

    // Opens the window as most tests need it. Without the tool, the folder has no tape64.exe and
    // the window starts with its buttons disabled.
    void open(bool withTool = true, const QString& script = kConvertingTool) {
        // The tool has to be in place before show(), because the window looks for it when it is
        // first shown and does not look again.
        if (withTool) {
            tools->install(QStringLiteral("tape64.exe"), script);
        }
        window = std::make_unique<TForm6>(c64::WindowContext{tools->path(), dialogs});
        window->show();
        // On failure QVERIFY returns from this helper only; the calling test carries on, though it
        // is already marked as failed.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Finds a control of the current window by its object name. The type defaults to the tool
    // button, the usual case; the list, menu, actions and progress bar need theirs spelled out.
    template <typename T = QToolButton>
    T* child(const char* name) const {
        return c64::testing::requireChild<T>(window.get(), name);
    }
    // Looked up afresh on every call, so no pointer to the list of an earlier window is kept.
    QListWidget* list() const { return child<QListWidget>("ListBox1"); }
    // The entries with "/" as the separator: the list shows the system's own
    // (backslashes on Windows).
    QStringList items() const {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i) {
            texts << QDir::fromNativeSeparators(list()->item(i)->text());
        }
        return texts;
    }
    // The selected row, or -1 for none. It asks the selection model and not currentRow(), because
    // Qt keeps the current row apart from the selection: after a removal a row can be current
    // without being selected.
    int selected() const {
        const auto rows = list()->selectionModel()->selectedIndexes();
        return rows.isEmpty() ? -1 : rows.front().row();
    }
    // Opens the window with the focus on the list, for a user without a mouse.
    void openForKeys(bool withTool = true) {
        open(withTool);
        // Keyboard focus takes effect only in the active window, so the activation has to be
        // complete before setFocus() and before the first key is sent.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        list()->setFocus();
    }
    // Fills the list directly, past the window's handlers, so the texts need not name existing
    // files. A negative `select` leaves no line selected.
    void setItems(const QStringList& texts, int select) {
        list()->clear();
        list()->addItems(texts);
        if (select >= 0) {
            list()->setCurrentRow(select);
        }
    }

  private slots:
    // Qt Test runs this before each test function and, for data-driven ones, before each row.
    void init() {
        tools = new FakeToolDir;
        dialogs = new ScriptedDialogs;
    }
    // Runs after each test or row, even a failed one. The window goes first because it still
    // refers to the dialogs and the tool folder.
    void cleanup() {
        window.reset();
        delete dialogs;
        delete tools;
    }

    // Pins down the fixed layout in pixels, the window flags, the button pictures and the pause
    // menu's entries, as they are just after the first show with the tool present.
    void windowAndControls() {
        open();
        QCOMPARE(window->windowTitle(), QStringLiteral("Drunvik"));
        QCOMPARE(window->size(), QSize(339, 277));
        QCOMPARE(window->pos(), QPoint(216, 186));
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);  // no sizing border
        QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);

        QCOMPARE(list()->geometry(), QRect(8, 8, 297, 265));
        QCOMPARE(list()->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list()->count(), 0);
        // The row height can only be measured on an existing item, hence the dummy entry.
        list()->addItem(QStringLiteral("x"));
        QCOMPARE(list()->visualItemRect(list()->item(0)).height(), 13);

        auto* bar = child<QProgressBar>("ProgressBar1");
        // The bar shares the list's left edge and width and ends at the same bottom edge (264 + 9
        // = 8 + 265 = 273). It thus covers the lowest 9 pixels of the list while it shows, and has
        // to be hidden whenever no job runs.
        QCOMPARE(bar->geometry(), QRect(8, 264, 297, 9));
        QVERIFY(bar->isHidden());

        struct Button {
            const char* name;
            QRect place;
            int picture;
        };
        // Listed from top to bottom, which is not the order of the designer names. The last value
        // is the side of the square picture.
        const Button buttons[] = {
            {"SpeedButton2", {312, 8, 23, 22}, 16},   {"SpeedButton4", {312, 40, 23, 22}, 13},
            {"SpeedButton1", {312, 72, 23, 22}, 13},  {"SpeedButton5", {312, 104, 23, 22}, 17},
            {"SpeedButton3", {312, 136, 23, 22}, 16}, {"SpeedButton6", {312, 224, 23, 22}, 16},
            {"SpeedButton7", {312, 248, 23, 22}, 16},
        };
        for (const Button& b : buttons) {
            QToolButton* button = child(b.name);
            QCOMPARE(button->geometry(), b.place);
            QCOMPARE(button->iconSize(), QSize(b.picture, b.picture));
            // The icon has to contain a picture of exactly the displayed size; otherwise Qt would
            // scale it.
            QCOMPARE(button->icon().availableSizes().value(0), QSize(b.picture, b.picture));
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
            // Tab reaches the buttons, but a click does not take the focus, so the list keeps its
            // keys after a mouse click on a button.
            QCOMPARE(button->focusPolicy(), Qt::TabFocus);
            QVERIFY(!button->autoRaise());
            QVERIFY(button->isEnabled());
        }

        auto* menu = child<QMenu>("PopupMenu1");
        QStringList names;
        QStringList captions;
        for (QAction* action : menu->actions()) {
            names << action->objectName();
            captions << action->text();
        }
        // The names serve pauseMenuItems to find the actions, and the order decides which entry
        // the arrow keys reach in buttonsFromTheKeyboard.
        QCOMPARE(names, (QStringList{"N1s1", "N2s1", "N4s1", "N5s1", "N10s1", "N20s1", "N40s1"}));
        QCOMPARE(captions, (QStringList{"1s", "2s", "4s", "5s", "10s", "20s", "40s"}));
        // With the tool present, the first show must not bring up the warning.
        QVERIFY(dialogs->boxes.empty());
    }

    // Tab goes down the list and then the button column, top to bottom.
    void tabOrderFollowsTheLayout() {
        // Nine stops are the list, the seven buttons and the list again. The closing "ListBox1"
        // shows that the chain wraps and that nothing else in the window takes the focus.
        openForKeys();
        QCOMPARE(
            c64::testing::tabWalk(list(), 9),
            (QStringList{"ListBox1", "SpeedButton2", "SpeedButton4", "SpeedButton1", "SpeedButton5",
                         "SpeedButton3", "SpeedButton6", "SpeedButton7", "ListBox1"}));
    }

    // The list's own keys do what the buttons do.
    void listKeys_data() {
        // Keys and modifiers travel as plain ints and are turned back into their Qt types in
        // listKeys(). A `select` or `expectedSelected` of -1 means no selection.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("select");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("expectedSelected");
        const QStringList abc = {"A", "B", "C"};
        const int ctrl = int(Qt::ControlModifier);
        // "B" on row 1 changes places with "A" and ends on row 0. The selection goes with the
        // moved entry, so a second press would move the same entry on.
        QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << ctrl << 1 << QStringList{"B", "A", "C"} << 0;
        QTest::newRow("Ctrl+Up on the first") << int(Qt::Key_Up) << ctrl << 0 << abc << 0;
        QTest::newRow("Ctrl+Down")
            << int(Qt::Key_Down) << ctrl << 1 << QStringList{"A", "C", "B"} << 2;
        QTest::newRow("Ctrl+Down on the last") << int(Qt::Key_Down) << ctrl << 2 << abc << 2;
        // After a removal nothing is selected, so a second Delete would not take the next entry by
        // accident.
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << 1 << QStringList{"A", "C"} << -1;
        QTest::newRow("Delete without selection") << int(Qt::Key_Delete) << 0 << -1 << abc << -1;
        // Without Ctrl the key has to reach the list itself: the selection goes from row 1 to row
        // 0 and the entries stay put.
        QTest::newRow("Up alone moves the selection") << int(Qt::Key_Up) << 0 << 1 << abc << 0;
    }
    void listKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, select);
        QFETCH(QStringList, expected);
        QFETCH(int, expectedSelected);
        openForKeys();
        setItems({"A", "B", "C"}, select);
        QTest::keyClick(list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(items(), expected);
        QCOMPARE(selected(), expectedSelected);
    }

    // Held down, the moves repeat; removing and adding happen once per press.
    void heldKeysRepeatOnlyTheMoves() {
        openForKeys();
        setItems({"A", "B", "C"}, 2);
        const auto held = [this](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            // The last argument marks the press as an auto-repeat. QTest::keyClick sends an
            // ordinary press, so the event is built by hand.
            QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), true);
            QApplication::sendEvent(list(), &press);
        };
        // "C" starts on row 2. The first repeat gives A, C, B and the second C, A, B, with the
        // selection following to row 0.
        held(Qt::Key_Up, Qt::ControlModifier);
        held(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(items(), (QStringList{"C", "A", "B"}));
        QCOMPARE(selected(), 0);
        // "C" is selected, so a Delete that got through would show in the list. A repeated Insert
        // or Ctrl+L would show as a file request; the count of 0 below covers both.
        held(Qt::Key_Delete, Qt::NoModifier);
        held(Qt::Key_Insert, Qt::NoModifier);
        held(Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(items(), (QStringList{"C", "A", "B"}));
        QCOMPARE(dialogs->fileRequests.size(), std::size_t{0});
    }

    // Insert (or Ctrl+O) adds files after the selection, as the add button does.
    void insertKeyAddsFiles() {
        openForKeys();
        const QString a = tools->writeFile(QStringLiteral("a.tap"), image(30, 1));
        const QString b = tools->writeFile(QStringLiteral("b.tap"), image(30, 1));
        // The answer has to be queued before the key press, as the dialog is answered while the
        // key is being handled.
        dialogs->fileAnswers.push_back({a});
        QTest::keyClick(list(), Qt::Key_Insert);
        QCOMPARE(items(), (QStringList{a}));
        dialogs->fileAnswers.push_back({b});
        QTest::keyClick(list(), Qt::Key_O, Qt::ControlModifier);
        // "a" was selected by the first insertion, so "b" goes in after it, on row 1, and becomes
        // the selection in turn.
        QCOMPARE(items(), (QStringList{a, b}));
        QCOMPARE(selected(), 1);
        QCOMPARE(dialogs->fileRequests.size(), std::size_t{2});
        QCOMPARE(dialogs->fileRequests[0].kind, FileDialogRequest::Kind::OpenMany);
    }

    // Every button from the keyboard: Tab to it, then Space or Return.
    void buttonsFromTheKeyboard() {
        openForKeys();
        const QString a = tools->writeFile(QStringLiteral("a.tap"), image(30, 1));
        const QString output = tools->path() + QStringLiteral("linked.tap");
        // Tabs to the named button and presses the key on whatever then has the focus. A failed
        // QVERIFY2 leaves only the lambda, so the test goes on, marked as failed.
        const auto press = [](const char* name, Qt::Key key) {
            QVERIFY2(c64::testing::tabTo(QString::fromLatin1(name)), name);
            QTest::keyClick(QApplication::focusWidget(), key);
        };
        dialogs->fileAnswers.push_back({a});
        press("SpeedButton1", Qt::Key_Space);
        QCOMPARE(items(), (QStringList{a}));

        // The pause menu opens from its button and is worked with the arrows.
        press("SpeedButton5", Qt::Key_Return);
        auto* menu = child<QMenu>("PopupMenu1");
        QTRY_VERIFY(menu->isVisible());
        // The first Down highlights "1s" and the second "2s"; Return then inserts the 2-second
        // pause after the selected file.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(items(), (QStringList{a, ":  2s break"}));
        QCOMPARE(selected(), 1);

        // The new pause on row 1 is selected, so moving up puts it before the file on row 0; the
        // move down that follows restores the order.
        press("SpeedButton2", Qt::Key_Space);
        QCOMPARE(items(), (QStringList{":  2s break", a}));
        QCOMPARE(selected(), 0);
        press("SpeedButton3", Qt::Key_Return);
        QCOMPARE(items(), (QStringList{a, ":  2s break"}));

        dialogs->answerFile(output);
        press("SpeedButton6", Qt::Key_Space);
        // 20 bytes of header, 10 of data from the 30-byte image and 4 for the pause. The file's
        // own header is not copied into the data.
        QCOMPARE(QFileInfo(output).size(), 20 + 10 + 4);

        press("SpeedButton4", Qt::Key_Return);  // the pause, still selected
        QCOMPARE(items(), (QStringList{a}));
    }

    // Ctrl+L on the list starts the link just as the button does. Clearing is worked through its
    // button, reached with Tab.
    void linkAndClearKeys() {
        openForKeys();
        const QString a = tools->writeFile(QStringLiteral("a.tap"), image(30, 1));
        const QString output = tools->path() + QStringLiteral("linked.tap");
        setItems({a, ":  1s break"}, 0);
        dialogs->answerFile(output);
        QTest::keyClick(list(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(dialogs->fileRequests.size(), std::size_t{1});
        QCOMPARE(dialogs->fileRequests[0].kind, FileDialogRequest::Kind::Save);
        // More than header plus file data, which shows that the pause was written as well.
        QVERIFY(QFileInfo(output).size() > 20 + 10);

        // Clearing asks first, and only a Yes empties the list.
        dialogs->confirmAnswers = {Answer::Yes};
        QVERIFY(c64::testing::tabTo(QStringLiteral("SpeedButton7")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(items(), QStringList{});
    }

    // With the tool missing, the keys do nothing, as the buttons do.
    void keysDoNothingWithoutTheTool() {
        // The warning box comes up during the first show, and the scripted dialogs take it; after
        // that the list still has the focus but its keys must change nothing.
        openForKeys(false);
        setItems({"A", "B"}, 1);
        QTest::keyClick(list(), Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(list(), Qt::Key_Delete);
        QTest::keyClick(list(), Qt::Key_Insert);
        QTest::keyClick(list(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(items(), (QStringList{"A", "B"}));
        // Neither Insert nor Ctrl+L may get as far as opening a dialog.
        QVERIFY(dialogs->fileRequests.empty());
        // Disabled buttons are left out of the Tab chain, so the first Tab from the list comes
        // straight back to it.
        QCOMPARE(c64::testing::tabWalk(list(), 2), (QStringList{"ListBox1", "ListBox1"}));
    }

    // The buttons show pictures without text, so the names and descriptions checked here are what
    // a screen reader has to go by.
    void accessibleNames() {
        open();
        struct Named {
            const char* control;
            const char* name;
        };
        const Named named[] = {
            {"ListBox1", "Playlist"},           {"SpeedButton2", "Move up"},
            {"SpeedButton4", "Remove"},         {"SpeedButton1", "Add files"},
            {"SpeedButton5", "Insert a pause"}, {"SpeedButton3", "Move down"},
            {"SpeedButton6", "Link"},           {"SpeedButton7", "Clear list"},
            {"ProgressBar1", "Link progress"},
        };
        for (const Named& n : named) {
            QWidget* widget = child<QWidget>(n.control);
            QCOMPARE(c64::testing::accessibleName(widget), QString::fromLatin1(n.name));
            // The progress bar needs only its name; each button must also have a description.
            if (n.control != QLatin1String("ProgressBar1")) {
                QVERIFY2(!c64::testing::accessibleDescription(widget).isEmpty(), n.control);
            }
        }
        for (QAction* action : child<QMenu>("PopupMenu1")->actions()) {
            QVERIFY(!action->text().isEmpty());
        }
    }

    // TAP files dropped on the list go in at the drop point, several at once,
    // in their order; the first of them is selected.
    void dropsOnTheList_data() {
        QTest::addColumn<int>("line");  // the line under the drop, -1 below the lines
        QTest::addColumn<bool>("lowerHalf");
        QTest::addColumn<QStringList>("expected");
        // "D1" and "D2" stand for the two dropped paths, which are known only once the files have
        // been written; dropsOnTheList() puts them in.
        QTest::newRow("on the first line, upper half")
            << 0 << false << QStringList{"D1", "D2", "A", "B"};
        QTest::newRow("on the first line, lower half")
            << 0 << true << QStringList{"A", "D1", "D2", "B"};
        // The lower half of the last line is the point after it, so this row and the drop below
        // the lines have the same result.
        QTest::newRow("on the last line, lower half")
            << 1 << true << QStringList{"A", "B", "D1", "D2"};
        QTest::newRow("below the lines") << -1 << false << QStringList{"A", "B", "D1", "D2"};
    }
    void dropsOnTheList() {
        QFETCH(int, line);
        QFETCH(bool, lowerHalf);
        QFETCH(QStringList, expected);
        open();
        const QString d1 = tools->writeFile(QStringLiteral("d1.tap"), image(30, 1));
        // The upper-case extension checks that a file is accepted as a TAP file whatever the case
        // of its suffix.
        const QString d2 = tools->writeFile(QStringLiteral("D2.TAP"), image(30, 1));
        setItems({"A", "B"}, -1);
        // With rows 13 pixels high, the two entries end about 26 pixels down, so this point is in
        // the empty part of the list. It is used when `line` is -1.
        QPoint point(40, 100);
        if (line >= 0) {
            const QRect rect = list()->visualItemRect(list()->item(line));
            // The top and bottom edge pixels of the row are clearly in one half or the other,
            // whatever rounding is used for its middle.
            point = QPoint(rect.center().x(), lowerHalf ? rect.bottom() : rect.top());
        }
        // Row rectangles are in viewport coordinates, but dropAt() takes a point of the window.
        point = list()->viewport()->mapTo(window.get(), point);
        const auto data = c64::testing::droppedFiles({d1, d2});
        const c64::testing::DropOutcome outcome = c64::testing::dropAt(window.get(), point, *data);
        // This is the object name Qt gives the viewport of a scroll area: the drop lands on the
        // list's inner widget, not on the list itself.
        QCOMPARE(outcome.target, QStringLiteral("qt_scrollarea_viewport"));
        QVERIFY(outcome.accepted);
        expected.replaceInStrings(QStringLiteral("D1"), d1);
        expected.replaceInStrings(QStringLiteral("D2"), d2);
        QCOMPARE(items(), expected);
        // The first dropped file is selected. For the lower half of the first line the list is A,
        // d1, d2, B, so row 1 is expected.
        QCOMPARE(selected(), static_cast<int>(expected.indexOf(d1)));
    }

    // Each row names the kind of data to drop; refusedDrops() builds the data from that name.
    void refusedDrops_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("text") << "text";
        QTest::newRow("a file that is no TAP image") << "wav";
        QTest::newRow("a TAP file beside another file") << "tap and wav";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("without the tool") << "no tool";
    }
    void refusedDrops() {
        QFETCH(QString, what);
        // In the "no tool" row the data is a proper TAP file, so the missing tool alone is the
        // reason for the refusal.
        open(what != QLatin1String("no tool"));
        const QString tap = tools->writeFile(QStringLiteral("a.tap"), image(30, 1));
        const QString wav = tools->writeFile(QStringLiteral("a.wav"), "RIFF");
        std::unique_ptr<QMimeData> data;
        if (what == QLatin1String("text")) {
            // The text is the path of a real TAP file: dropped text is refused even when it would
            // name a usable one.
            data = c64::testing::droppedText(tap);
        } else if (what == QLatin1String("wav")) {
            data = c64::testing::droppedFiles({wav});
        } else if (what == QLatin1String("tap and wav")) {
            // One unsuitable file rejects the whole drop; the TAP file beside it must not be added
            // on its own.
            data = c64::testing::droppedFiles({tap, wav});
        } else if (what == QLatin1String("folder")) {
            data = c64::testing::droppedFiles({tools->path()});
        } else {
            data = c64::testing::droppedFiles({tap});
        }
        setItems({"A"}, 0);
        const QPoint onList = list()->mapTo(window.get(), QPoint(40, 40));
        QVERIFY(!c64::testing::dropAt(window.get(), onList, *data).accepted);
        // This point is in the button column, in the gap between SpeedButton3 (ending at 158) and
        // SpeedButton6 (starting at 224), so the drop meets the window and no control.
        QVERIFY(!c64::testing::dropAt(window.get(), QPoint(323, 190), *data).accepted);
        QCOMPARE(items(), (QStringList{"A"}));
    }

    // Dropped beside the list (on the button column), files go at the end.
    void dropBesideTheList() {
        open();
        const QString tap = tools->writeFile(QStringLiteral("a.tap"), image(30, 1));
        // "A" is selected on purpose: a drop beside the list ignores the selection and goes to the
        // end, unlike the add button, which inserts after it.
        setItems({"A", "B"}, 0);
        const auto data = c64::testing::droppedFiles({tap});
        const c64::testing::DropOutcome outcome =
            c64::testing::dropAt(window.get(), QPoint(323, 190), *data);
        QCOMPARE(outcome.target, QStringLiteral("Form6"));
        QVERIFY(outcome.accepted);
        QCOMPARE(items(), (QStringList{"A", "B", tap}));
        QCOMPARE(selected(), 2);
    }

    // Checks properties of the pictures rather than exact pixels, so small changes to the drawing
    // do not break the test.
    void drawnPictures() {
        open();
        // The link button has a grey picture of its own for the disabled state.
        QToolButton* link = child("SpeedButton6");
        const QImage normal = link->icon().pixmap(QSize(16, 16), QIcon::Normal).toImage();
        const QImage grey = link->icon().pixmap(QSize(16, 16), QIcon::Disabled).toImage();
        QCOMPARE(grey.size(), QSize(16, 16));
        QVERIFY(normal != grey);
        int greyPixels = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QColor c = grey.pixelColor(x, y);
                if (c.alpha() > 0) {
                    // Equal red, green and blue means a pure grey. Fully transparent pixels are
                    // skipped because their colour is not seen.
                    QVERIFY(c.red() == c.green() && c.green() == c.blue());
                    ++greyPixels;
                }
            }
        }
        // Without a minimum count, an empty picture would pass the grey test. The count is out of
        // 256 pixels.
        QVERIFY(greyPixels > 40);
        // The clear picture is crossed out in red.
        const QImage clear = child("SpeedButton7")->icon().pixmap(QSize(16, 16)).toImage();
        bool red = false;
        for (int y = 0; y < 16 && !red; ++y) {
            for (int x = 0; x < 16 && !red; ++x) {
                const QColor c = clear.pixelColor(x, y);
                // One visible, strongly red pixel is enough; both loops stop at the first one
                // found.
                red = c.alpha() > 0 && c.red() > 150 && c.green() < 60 && c.blue() < 60;
            }
        }
        QVERIFY(red);
    }

    // Sets up its window without open(), because the recorder has to be attached between
    // construction and the first show.
    void toolMissing() {
        c64::testing::EnableRecorder order;
        tools->install(QStringLiteral("other.exe"));  // a folder without tape64
        window = std::make_unique<TForm6>(c64::WindowContext{tools->path(), dialogs});
        // The buttons are disabled during the first show, so a recorder attached after it would
        // miss every change.
        for (const char* name : kButtonsInDisableOrder) {
            order.watch(child(name));
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        QCOMPARE(dialogs->boxes.size(), std::size_t{1});
        QCOMPARE(dialogs->boxes[0].kind, ScriptedDialogs::Box::Kind::Message);
        QCOMPARE(dialogs->boxes[0].caption, QStringLiteral("Warning"));
        // The text is fixed, in English and Polish, and has to match in full.
        QCOMPARE(dialogs->boxes[0].text,
                 QStringLiteral("NO TAPE64.EXE! PROGRAM UNUSABLE! / BRAK PLIKU TAPE64.EXE! NIE "
                                "MOŻNA UŻYĆ PROGRAMU!"));
        QStringList expected;
        for (const char* name : kButtonsInDisableOrder) {
            expected << QString::fromLatin1(name);
            QVERIFY(!child(name)->isEnabled());
        }
        QCOMPARE(order.disabled(), expected);
        // A button switched on at some point, even if it ended up disabled, would show here.
        QVERIFY(order.enabled().isEmpty());
        // Only the buttons are disabled; the list can still be used and keeps the focus.
        QVERIFY(list()->isEnabled());

        // The pause menu cannot be opened, neither by click nor as context menu.
        QTest::mouseClick(child("SpeedButton5"), Qt::LeftButton);
        // A context menu event is a second way to open the pause menu, apart from the click, so it
        // has to be refused separately.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4),
                                child("SpeedButton5")->mapToGlobal(QPoint(4, 4)));
        QCoreApplication::sendEvent(child("SpeedButton5"), &event);
        QVERIFY(!child<QMenu>("PopupMenu1")->isVisible());

        // Shown again: the check is not repeated.
        window->hide();
        // The check belongs to the first show. One box in total shows that showing the window
        // again does not warn again.
        window->show();
        QCOMPARE(dialogs->boxes.size(), std::size_t{1});
    }

    // Of several chosen files, the last goes in after the selected entry and becomes the
    // selection; the others go to the end in the order chosen.
    void addFilesFollowsTheSelection() {
        open();
        const QString t = tools->path();
        for (const char* name : {"A.tap", "B.tap", "C.tap"}) {
            tools->writeFile(QString::fromLatin1(name), image(20, 1));
        }
        setItems({"/t/X.tap", "/t/Y.tap"}, 0);
        // "X" on row 0 is selected, so "C", the last of the three, lands on row 1 before "Y",
        // while "A" and "B" follow at the end. "C" is given without its extension and is completed
        // to "C.tap".
        dialogs->fileAnswers.push_back({t + "A.tap", t + "B.tap", t + "C"});
        QTest::mouseClick(child("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(items(),
                 (QStringList{"/t/X.tap", t + "C.tap", "/t/Y.tap", t + "A.tap", t + "B.tap"}));
        // items() hides the separators, so the raw text is checked here: the list shows paths in
        // the system's own style.
        QCOMPARE(list()->item(1)->text(), QDir::toNativeSeparators(t + "C.tap"));
        QCOMPARE(selected(), 1);
        QCOMPARE(dialogs->fileRequests.size(), std::size_t{1});
        QCOMPARE(dialogs->fileRequests[0].kind, FileDialogRequest::Kind::OpenMany);
        QCOMPARE(dialogs->fileRequests[0].filter, kFilter);
        // The dialog adds no suffix of its own; completing a name is left to the window, which can
        // look for the file first.
        QVERIFY(dialogs->fileRequests[0].defaultSuffix.isEmpty());

        // Cancelled: nothing changes.
        QTest::mouseClick(child("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(items().size(), 5);
        QCOMPARE(selected(), 1);
    }

    void addFilesTakesTypedNames_data() {
        QTest::addColumn<QStringList>("files");  // in the folder
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("missing");  // named in the box, if any
        QTest::newRow("name of an existing file") << QStringList{"a.tap"} << QStringList{"a.tap"}
                                                  << QStringList{"a.tap"} << QStringList{};
        QTest::newRow("name without .tap")
            << QStringList{"a.tap"} << QStringList{"a"} << QStringList{"a.tap"} << QStringList{};
        QTest::newRow("existing file without an extension")
            << QStringList{"b"} << QStringList{"b"} << QStringList{"b.tap"} << QStringList{};
        // An extension other than .tap is kept as typed when the file exists; nothing is added to
        // it.
        QTest::newRow("other extension") << QStringList{"x.t64"} << QStringList{"x.t64"}
                                         << QStringList{"x.t64"} << QStringList{};
        // A mixed answer: "a" is found as "a.tap" and added, while "c" and "d.tap" are reported.
        // Missing names do not hold back the files that were found.
        QTest::newRow("nothing of that name")
            << QStringList{"a.tap"} << QStringList{"a", "c", "d.tap"} << QStringList{"a.tap"}
            << QStringList{"c", "d.tap"};
    }
    // The open dialog takes typed names as they are; the window keeps those
    // whose file exists, itself or with ".tap", and names the others.
    void addFilesTakesTypedNames() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, added);
        QFETCH(QStringList, missing);
        open();
        const QString t = tools->path();
        for (const QString& name : files) {
            tools->writeFile(name, image(20, 1));
        }
        QStringList answer;
        for (const QString& name : chosen) {
            answer << t + name;
        }
        // Names and files live in the same test folder, so each chosen name becomes a full path
        // before it is handed over as the dialog's answer.
        dialogs->fileAnswers.push_back(answer);
        QTest::mouseClick(child("SpeedButton1"), Qt::LeftButton);

        QStringList expected;
        for (const QString& name : added) {
            expected << t + name;
        }
        QCOMPARE(items(), expected);
        if (missing.isEmpty()) {
            QVERIFY(dialogs->boxes.empty());
        } else {
            QStringList names;
            for (const QString& name : missing) {
                names << t + name;
            }
            QCOMPARE(dialogs->boxes.size(), std::size_t{1});
            QCOMPARE(dialogs->boxes[0].kind, ScriptedDialogs::Box::Kind::Error);
            QCOMPARE(dialogs->boxes[0].text,
                     QStringLiteral("File not found:\n") +
                         QDir::toNativeSeparators(names.join(QLatin1Char('\n'))));
        }
    }

    // Destroying the window with its pause menu open hides the menu, which
    // reports it; by then no signal of a control may lead to the window.
    void destructionReachesNoHandler() {
        open();
        auto* menu = child<QMenu>("PopupMenu1");
        QTest::mouseClick(child("SpeedButton5"), Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        // Kept before the destruction, because reset() clears the pointer before it deletes the
        // window, and get() would then give null inside the probe.
        const QObject* form = window.get();
        bool destroying = false;
        bool hidden = false;
        bool stillConnected = false;
        // Runs at the menu's hide event. The probe lives on the stack and outlasts the window,
        // since reset() below runs before the test function ends.
        c64::testing::EventProbe probe(QEvent::Hide, [&] {
            if (destroying) {
                hidden = true;
                // disconnect() returns true only if it found a connection to break, so true means
                // that a signal of the menu could still have reached the half-destroyed window.
                stillConnected = QObject::disconnect(menu, nullptr, form, nullptr);
            }
        });
        menu->installEventFilter(&probe);
        destroying = true;
        window.reset();
        // Proves that the hide event came during the destruction; without it the check below would
        // pass without having tested anything.
        QVERIFY(hidden);
        QVERIFY(!stillConnected);
    }

    // The number is padded to two places, so one-digit pauses have two spaces after the colon (":
    // 1s break") and the others one (": 10s break").
    void pauseMenuItems_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("1s") << "N1s1"
                            << ":  1s break";
        QTest::newRow("2s") << "N2s1"
                            << ":  2s break";
        QTest::newRow("4s") << "N4s1"
                            << ":  4s break";
        QTest::newRow("5s") << "N5s1"
                            << ":  5s break";
        QTest::newRow("10s") << "N10s1"
                             << ": 10s break";
        QTest::newRow("20s") << "N20s1"
                             << ": 20s break";
        QTest::newRow("40s") << "N40s1"
                             << ": 40s break";
    }
    // Triggers the action directly, without opening the menu, so this covers the insertion alone:
    // the pause goes after the selected entry and becomes the selection.
    void pauseMenuItems() {
        QFETCH(QString, action);
        QFETCH(QString, text);
        open();
        setItems({"A", "B"}, 0);
        child<QAction>(action.toLatin1().constData())->trigger();
        QCOMPARE(items(), (QStringList{"A", text, "B"}));
        QCOMPARE(selected(), 1);
    }

    // Follows the pause menu's mask until the menu is shown whole: the parts
    // shown, each a rectangle from the left edge at full height.
    QList<QRect> rollOpen(QMenu* menu) {
        QList<QRect> shown;
        QElapsedTimer clock;
        clock.start();
        // An empty mask means the menu is shown whole, which ends the loop. The limit of 10
        // seconds keeps a roll that never finishes from hanging the test.
        while (!menu->mask().isEmpty() && clock.elapsed() < 10000) {
            const QRegion mask = menu->mask();
            if (mask.rectCount() != 1) {
                // A mask of several rectangles is recorded as an empty QRect, whose height of 0
                // then fails the height check in the caller.
                shown << QRect();
            } else if (shown.isEmpty() || shown.back() != mask.boundingRect()) {
                // A mask seen twice in a row is stored once, which lets the caller demand that
                // every width be greater than the one before.
                shown << mask.boundingRect();
            }
            // Runs the event loop for a moment, so the animation can move on between two looks at
            // the mask.
            QTest::qWait(5);
        }
        return shown;
    }
    // The menu has to be open already when this is called. Its checks return only from here on
    // failure, so callers ask QTest::currentTestFailed() before going on.
    void expectRolledOpenFromLeftToRight(QMenu* menu) {
        QVERIFY(menu->isVisible());
        const QList<QRect> shown = rollOpen(menu);
        // Fails if rollOpen() gave up at its time limit with part of the menu still masked.
        QVERIFY(menu->mask().isEmpty());
        // How many steps are seen depends on the machine's load; the first,
        // a narrow strip at the left edge, always is.
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown.front().width() < menu->width() / 2);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            QCOMPARE(shown[i].topLeft(), QPoint(0, 0));
            QCOMPARE(shown[i].height(), menu->height());
            if (i > 0) {
                // The left edge stays at 0 and the width grows at each step, so the menu opens to
                // the right and never shrinks back.
                QVERIFY(shown[i].width() > shown[i - 1].width());
            }
        }
    }

    // Covers both ways of opening the menu and an opening that is cut short. The menu is hidden
    // between the parts, as each needs an opening that starts from the beginning.
    void pauseMenuOpensAtItsPointsFromLeftToRight() {
        open();
        auto* menu = child<QMenu>("PopupMenu1");
        QTest::mouseClick(child("SpeedButton5"), Qt::LeftButton);
        // The click opens the menu beside the add-files button, 2 pixels right of and 5 below its
        // top-left corner at (312, 72), and not at the clicked button.
        QCOMPARE(menu->pos(), window->mapToGlobal(QPoint(314, 77)));
        expectRolledOpenFromLeftToRight(menu);
        if (QTest::currentTestFailed()) {
            return;
        }
        menu->hide();

        QToolButton* pause = child("SpeedButton5");
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 6),
                                pause->mapToGlobal(QPoint(5, 6)));
        QCoreApplication::sendEvent(pause, &event);
        // As a context menu it opens at the pointer instead, at the screen position that the event
        // carries.
        QCOMPARE(menu->pos(), pause->mapToGlobal(QPoint(5, 6)));
        expectRolledOpenFromLeftToRight(menu);
        if (QTest::currentTestFailed()) {
            return;
        }
        menu->hide();

        // Closed while it opens, it is whole again; the next opening rolls anew.
        QTest::mouseClick(child("SpeedButton5"), Qt::LeftButton);
        // The mask has to be on as soon as the click returns, so the full menu is never seen
        // before the roll starts.
        QVERIFY(!menu->mask().isEmpty());
        menu->hide();
        QVERIFY(menu->mask().isEmpty());
        // An animation still running after the hide would put a mask back within this time.
        QTest::qWait(200);
        QVERIFY(menu->mask().isEmpty());
        QTest::mouseClick(child("SpeedButton5"), Qt::LeftButton);
        expectRolledOpenFromLeftToRight(menu);
        if (QTest::currentTestFailed()) {
            return;
        }
        menu->hide();
    }

    // The same edits as in listKeys, here by mouse. The rows at either end and those without a
    // selection must leave list and selection as they were.
    void editButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("select");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("expectedSelected");
        const QStringList abc = {"A", "B", "C"};
        QTest::newRow("up on first") << "SpeedButton2" << 0 << abc << 0;
        QTest::newRow("up") << "SpeedButton2" << 1 << QStringList{"B", "A", "C"} << 0;
        QTest::newRow("down on last") << "SpeedButton3" << 2 << abc << 2;
        QTest::newRow("down") << "SpeedButton3" << 1 << QStringList{"A", "C", "B"} << 2;
        QTest::newRow("down without selection") << "SpeedButton3" << -1 << abc << -1;
        QTest::newRow("remove without selection") << "SpeedButton4" << -1 << abc << -1;
        // Nothing is selected after a removal, whether the entry was in the middle or, as in the
        // next row, the last one.
        QTest::newRow("remove") << "SpeedButton4" << 1 << QStringList{"A", "C"} << -1;
        QTest::newRow("remove last") << "SpeedButton4" << 2 << QStringList{"A", "B"} << -1;
    }
    void editButtons() {
        QFETCH(QString, button);
        QFETCH(int, select);
        QFETCH(QStringList, expected);
        QFETCH(int, expectedSelected);
        open();
        setItems({"A", "B", "C"}, select);
        QTest::mouseClick(child(button.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(items(), expected);
        QCOMPARE(selected(), expectedSelected);
    }

    // Three clicks take the three answers in turn. Closing the box without choosing counts as No,
    // and the list is emptied only on the third click.
    void clearAsksFirst() {
        open();
        setItems({"A", ":  1s break"}, 1);
        dialogs->confirmAnswers = {Answer::No, Answer::Closed, Answer::Yes};
        QTest::mouseClick(child("SpeedButton7"), Qt::LeftButton);
        QCOMPARE(items(), (QStringList{"A", ":  1s break"}));
        QCOMPARE(dialogs->boxes.at(0).kind, ScriptedDialogs::Box::Kind::Confirm);
        QCOMPARE(dialogs->boxes.at(0).caption, QStringLiteral("Confirm"));
        QCOMPARE(dialogs->boxes.at(0).text, QStringLiteral("Clear list?"));
        QTest::mouseClick(child("SpeedButton7"), Qt::LeftButton);
        QCOMPARE(items().size(), 2);
        QTest::mouseClick(child("SpeedButton7"), Qt::LeftButton);
        QCOMPARE(items(), QStringList{});
    }

    // The file has version byte 0, so the link first has the tool convert it, and then puts the
    // converted file in the original's place in the list.
    void linkConvertsAndReplacesTheItem() {
        open();
        const QString old = tools->writeFile(QStringLiteral("old.tap"), image(100, 0));
        const QString output = tools->path() + QStringLiteral("linked.tap");
        setItems({old, ":  5s break"}, -1);
        dialogs->answerFile(output);
        QTest::mouseClick(child("SpeedButton6"), Qt::LeftButton);

        QCOMPARE(dialogs->fileRequests.size(), std::size_t{1});
        const FileDialogRequest& save = dialogs->fileRequests[0];
        QCOMPARE(save.kind, FileDialogRequest::Kind::Save);
        QCOMPARE(save.filter, kFilter);
        QCOMPARE(save.defaultSuffix, QStringLiteral("TAP"));
        QVERIFY(save.confirmOverwrite);
        QVERIFY(dialogs->boxes.empty());
        // The tool is given "old.tap1" as its output name and the script adds ".tap", which makes
        // "old.tap1.tap". The pause entry is left alone.
        QCOMPARE(items(), (QStringList{old + "1.tap", ":  5s break"}));
        // One header of 20 bytes, 80 of data from the 100-byte image and 4 for the pause.
        QCOMPARE(QFileInfo(output).size(), 20 + 80 + 4);
        QVERIFY(child<QProgressBar>("ProgressBar1")->isHidden());
        QVERIFY(!window->linkInProgress());

        // Cancelling the save dialog does nothing at all.
        QFile::remove(output);
        tools->setScript(QStringLiteral("tape64.exe"), kConvertingTool);
        QTest::mouseClick(child("SpeedButton6"), Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(output));
        QVERIFY(!tools->hasRun(QStringLiteral("tape64.exe")));
    }

    // The image is already version 1, so there is no conversion and the bar's movement comes from
    // writing alone.
    void progressBarAdvancesDuringTheWritePass() {
        open();
        // 12 << 20 is 12,582,912 bytes, large enough for the write pass to leave values between
        // the two ends for the sampler to see.
        const QString big = tools->writeFile(QStringLiteral("big.tap"), image(12 << 20, 1));
        setItems({big}, -1);
        dialogs->answerFile(tools->path() + QStringLiteral("out.tap"));
        auto* bar = child<QProgressBar>("ProgressBar1");
        QList<int> midway;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            if (bar->isVisible() && bar->value() > 0 && bar->value() < bar->maximum()) {
                midway << bar->value();
            }
        });
        // An interval of 0 fires whenever the event loop is otherwise idle. The sampler gets its
        // turns inside the click below, while the job lets events through.
        sampler.start(0);
        QTest::mouseClick(child("SpeedButton6"), Qt::LeftButton);
        sampler.stop();
        QVERIFY(dialogs->boxes.empty());
        QVERIFY(!midway.isEmpty());
        QVERIFY(bar->isHidden());
        // The bar goes back to 0 when hidden, so the next job does not start from the old value.
        QCOMPARE(bar->value(), 0);
    }

    // Tries every edit, a second link and a close request while a conversion is held up, then lets
    // the job finish and checks that only the link itself has changed anything.
    void editsCloseAndSecondLinkWaitForTheJob() {
        // The conversion waits until the test has done its edits.
        open(true, QStringLiteral("waitfile $opt(-i:).go\n") + kConvertingTool);
        const QString old = tools->writeFile(QStringLiteral("old.tap"), image(100, 0));
        const QString b = tools->writeFile(QStringLiteral("B.tap"), image(30, 1));
        const QString c = tools->writeFile(QStringLiteral("C.tap"), image(40, 1));
        setItems({old, b, c}, 1);
        dialogs->answerFile(tools->path() + QStringLiteral("out.tap"));
        // Answers that would be used if an edit got through.
        dialogs->fileAnswers.push_back({"/t/new.tap"});
        dialogs->fileAnswers.push_back({tools->path() + QStringLiteral("second.tap")});
        dialogs->confirmAnswers = {Answer::Yes};

        bool duringJob = false;
        bool barShown = false;
        bool closeRefused = false;
        // Starts as true, so the test fails if the timer never fires; the other flags start as
        // false for the same reason.
        bool menuOpened = true;
        // Fires during the click further down, in the event loop that runs while the link job
        // waits for the tool.
        QTimer::singleShot(300, this, [&] {
            duringJob = window->linkInProgress();
            barShown = child<QProgressBar>("ProgressBar1")->isVisible();
            QTest::mouseClick(child("SpeedButton5"), Qt::LeftButton);
            menuOpened = child<QMenu>("PopupMenu1")->isVisible();
            for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4",
                                     "SpeedButton7", "SpeedButton6"}) {
                QTest::mouseClick(child(name), Qt::LeftButton);
            }
            // The menu cannot be opened now, so its action is triggered directly: the insertion
            // has to be refused by itself as well.
            child<QAction>("N40s1")->trigger();
            closeRefused = !window->close() && window->isVisible();
            // Releases the tool, which waits for this file. It has to come last, since the job
            // could end at any time after it.
            tools->writeFile(QStringLiteral("old.tap.go"), {});
        });
        QTest::mouseClick(child("SpeedButton6"), Qt::LeftButton);

        QVERIFY(duringJob);
        QVERIFY(barShown);
        QVERIFY(closeRefused);
        QVERIFY(!menuOpened);
        // Only the save request of the first link. The queued answers were not used, so neither
        // the add button nor the second link got as far as a dialog.
        QCOMPARE(dialogs->fileRequests.size(), std::size_t{1});
        QVERIFY(dialogs->boxes.empty());
        QCOMPARE(items(), (QStringList{old + "1.tap", b, c}));
        // 20 bytes of header, then 80, 10 and 20 bytes of data from the images of 100, 30 and 40
        // bytes.
        QCOMPARE(QFileInfo(tools->path() + QStringLiteral("out.tap")).size(), 20 + 80 + 10 + 20);
        QVERIFY(!QFileInfo::exists(tools->path() + QStringLiteral("second.tap")));
        // The close request takes effect once the job has ended.
        QTRY_VERIFY(!window->isVisible());
    }

    // A second close request during a conversion asks whether to stop it. Yes
    // stops tape64 (killed here, as it ignores the request to terminate), the
    // job ends without writing or reporting anything, and the window closes;
    // No lets the job finish, and the window closes after it.
    void secondCloseAsksToStopTheConversion_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("stop");  // the answer: Yes or No
        // This tool writes a partial result, ignores the request to terminate and never ends, so
        // the job can finish only if the tool is killed.
        QTest::newRow("yes stops a tool that ignores terminate")
            << QStringLiteral("write $opt(-or:).tap|half\nignoreterm\nhang\n") << true;
        QTest::newRow("no waits for the job")
            << QStringLiteral("waitfile $opt(-i:).go\n") + kConvertingTool << false;
    }
    void secondCloseAsksToStopTheConversion() {
        QFETCH(QString, script);
        QFETCH(bool, stop);
        open(true, script);
        c64::drunvik::LinkTimings timings;
        // Shortens the wait between asking the tool to terminate and killing it, so that the row
        // ends quickly.
        timings.stopGrace = std::chrono::milliseconds(200);  // the tool ignores the request
        window->setLinkTimings(timings);
        const QString old = tools->writeFile(QStringLiteral("old.tap"), image(100, 0));
        const QString b = tools->writeFile(QStringLiteral("B.tap"), image(30, 1));
        // The output file exists beforehand, which lets the test tell a stopped job, where it must
        // stay untouched, from a finished one.
        const QString output = tools->writeFile(QStringLiteral("out.tap"), "keep me");
        setItems({old, b}, -1);
        dialogs->answerFile(output);
        // A single answer is enough, because the first close request asks nothing; the box count
        // below confirms it.
        dialogs->confirmAnswers = {stop ? Answer::Yes : Answer::No};
        std::vector<bool> closed;
        // The conversion is under way when the timer fires, and waits (where
        // it is not stopped) until both close requests have been made.
        QTimer::singleShot(300, this, [&] {
            closed.push_back(window->close());
            closed.push_back(window->close());
            tools->writeFile(QStringLiteral("old.tap.go"), {});
        });
        QTest::mouseClick(child("SpeedButton6"), Qt::LeftButton);

        // Both requests are turned down at first, even after a Yes: the window stays until the job
        // has ended and closes only then.
        QCOMPARE(closed, (std::vector<bool>{false, false}));
        QCOMPARE(dialogs->boxes.size(), std::size_t{1});
        QCOMPARE(dialogs->boxes[0].kind, ScriptedDialogs::Box::Kind::Confirm);
        QCOMPARE(dialogs->boxes[0].caption, QStringLiteral("Confirm"));
        QCOMPARE(dialogs->boxes[0].text,
                 QStringLiteral("TAPE64.EXE IS STILL CONVERTING. STOP IT AND CLOSE THE WINDOW? / "
                                "TAPE64.EXE WCIĄŻ KONWERTUJE. ZATRZYMAĆ GO I ZAMKNĄĆ OKNO?"));
        QVERIFY(!window->linkInProgress());
        if (!stop) {
            QCOMPARE(items(), (QStringList{old + "1.tap", b}));
            // 20 bytes of header, 80 from the converted file and 10 from the second. After No, the
            // link is completed as if no one had asked.
            QCOMPARE(QFileInfo(output).size(), 20 + 80 + 10);
        } else {
            // The stopped conversion must leave the original entry in the list, not the name of a
            // converted file that was never completed.
            QCOMPARE(items(), (QStringList{old, b}));
            QFile kept(output);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("keep me"));
            QVERIFY(!QFileInfo::exists(old + "1.tap"));
            // Nothing the tool wrote is left beside the files.
            QCOMPARE(QDir(tools->path())
                         .entryList({QStringLiteral(".*")},
                                    QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList());
        }
        QTRY_VERIFY(!window->isVisible());
    }

    // The only entry names a file that does not exist. The job has to report it, leave the
    // existing output as it was and bring the window back to its idle state.
    void failedLinkIsReportedWithTheApplicationTitle() {
        open();
        const QString missing = tools->path() + QStringLiteral("gone.tap");
        const QString output = tools->writeFile(QStringLiteral("out.tap"), "keep me");
        setItems({missing}, -1);
        dialogs->answerFile(output);
        QTest::mouseClick(child("SpeedButton6"), Qt::LeftButton);
        QCOMPARE(dialogs->boxes.size(), std::size_t{1});
        QCOMPARE(dialogs->boxes[0].kind, ScriptedDialogs::Box::Kind::Error);
        // Spelled out instead of using kApplicationTitle, so a change to that constant has to be
        // confirmed here.
        QCOMPARE(dialogs->boxes[0].caption, QStringLiteral("Mirrowend v.0.3"));
        QVERIFY2(dialogs->boxes[0].text.contains(QDir::toNativeSeparators(missing)),
                 qPrintable(dialogs->boxes[0].text));
        QFile kept(output);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep me"));
        QVERIFY(child<QProgressBar>("ProgressBar1")->isHidden());
        QVERIFY(!window->linkInProgress());
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots as
// tests. The .moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_MAIN(LinkerWindowTest)
#include "linker_window_test.moc"

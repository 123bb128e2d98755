// SPDX-License-Identifier: GPL-2.0-or-later
#include "dialogs.h"

#include "scripted_dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace c64 {
namespace {

using testing::ScriptedDialogs;

// The list as one readable text, for comparisons that print well.
std::string joined(const QStringList& list) {
    // A list of one file gives just its path, so the tests below can compare a dialog's answer
    // with a single path.
    return list.join(QStringLiteral(" | ")).toStdString();
}

// One row of the filter table. The name becomes the end of the test's name, so it may hold only
// letters, digits and underscores.
struct FilterCase {
    const char* name;
    QString filter;
    QStringList expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FilterCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FilterCase& c, std::ostream* out) {
    *out << c.name;
}

class NameFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(NameFilterTest, PairsBecomeQtFilters) {
    EXPECT_EQ(joined(nameFiltersFromPairs(GetParam().filter)), joined(GetParam().expected));
}

// In the several_patterns row, "*.T64; *.p00;;*.Prg" shows four rules at once: the blank after a
// semicolon is trimmed, the empty entry between two semicolons is dropped, "*.T64" and "*.Prg"
// each gain a lower-case twin, and "*.p00", which is lower case already, is listed once.
INSTANTIATE_TEST_SUITE_P(
    Filters, NameFilterTest,
    ::testing::Values(
        FilterCase{"both_cases_and_every_file",
                   QStringLiteral("WAVe|*.WAV|TAP|*.TAP|All files|*.*"),
                   {QStringLiteral("WAVe (*.WAV *.wav)"), QStringLiteral("TAP (*.TAP *.tap)"),
                    QStringLiteral("All files (*)")}},
        FilterCase{"description_that_shows_its_pattern",
                   QStringLiteral("Cartridge images (*.CRT)|*.CRT|All files |*.*"),
                   {QStringLiteral("Cartridge images (*.CRT) (*.CRT *.crt)"),
                    QStringLiteral("All files (*)")}},
        FilterCase{"pattern_as_description",
                   QStringLiteral("TAP v.1|*.TAP|*.*|*.*"),
                   {QStringLiteral("TAP v.1 (*.TAP *.tap)"), QStringLiteral("*.* (*)")}},
        FilterCase{"several_patterns",
                   QStringLiteral("Images|*.T64; *.p00;;*.Prg"),
                   {QStringLiteral("Images (*.T64 *.t64 *.p00 *.Prg *.prg)")}},
        FilterCase{"description_without_pattern_is_dropped",
                   QStringLiteral("PRG|*.PRG|Odd"),
                   {QStringLiteral("PRG (*.PRG *.prg)")}},
        FilterCase{"empty", QString(), {}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// A folder with a file without a dot, a file with the suffix, and a subfolder.
class DialogFilesTest : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running, so no test works on a half-built
    // folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Opening for writing is enough to create each file, and it stays empty. The QFile closes
        // at the end of each round, before any dialog looks at the folder.
        for (const char* name : {"game", "crunched.PRG"}) {
            QFile file(path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    }
    // Joins with a forward slash on every platform, the separator Qt uses in the paths it returns,
    // so results can be compared as plain text.
    QString path(const char* name) const { return dir.path() + QLatin1Char('/') + name; }

    // Each test gets its own fixture and so its own folder, which is removed with its contents
    // when the fixture goes. Files created by one test never reach another.
    QTemporaryDir dir;
};

// The order of the checks matters: "game" has no dot but exists, so it stays as it is, while
// "crunched" does not exist and becomes "crunched.PRG". "new.bin" does not exist either, but its
// dot keeps the suffix away.
TEST_F(DialogFilesTest, OpenChoiceKeepsAnExistingFileAndCompletesANewName) {
    const QString prg = QStringLiteral("PRG");
    EXPECT_EQ(openDialogChoice(path("game"), prg), path("game"));
    EXPECT_EQ(openDialogChoice(path("crunched"), prg), path("crunched.PRG"));
    EXPECT_EQ(openDialogChoice(path("new"), prg), path("new.PRG"));
    EXPECT_EQ(openDialogChoice(path("new.bin"), prg), path("new.bin"));
    // An existing folder counts as existing too, so it gets no suffix.
    EXPECT_EQ(openDialogChoice(path("sub"), prg), path("sub"));
    EXPECT_EQ(openDialogChoice(path("new"), QString()), path("new"));
    // An empty choice must stay empty. With the suffix added it would look like a file named
    // ".PRG" instead of a cancelled dialog.
    EXPECT_EQ(openDialogChoice(QString(), prg), QString());
}

// The three spellings of the subfolder must come out as one text: a trailing slash is cut and
// "sub/../sub" is reduced to "sub". A plain file is refused just like a missing path.
TEST_F(DialogFilesTest, FolderPickerGivesOnlyAnExistingFolder) {
    EXPECT_EQ(existingFolder(path("sub")), path("sub"));
    EXPECT_EQ(existingFolder(path("sub") + QStringLiteral("/")), path("sub"));
    EXPECT_EQ(existingFolder(path("sub") + QStringLiteral("/../sub")), path("sub"));
    EXPECT_EQ(existingFolder(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(existingFolder(path("game")), QString());
    EXPECT_EQ(existingFolder(path("missing")), QString());
    EXPECT_EQ(existingFolder(QString()), QString());
}

// Acts on the next modal dialog of type `Dialog` once it is shown. Gives up
// after five seconds, closing whatever modal dialog is open, so a fault
// fails the test instead of hanging it.
template <typename Dialog>
void whenShown(const std::function<void(Dialog*)>& act) {
    // The timer has no parent and frees itself in both branches that end the polling. It must be
    // started before the dialog opens, because showing a modal dialog blocks the caller; the
    // dialog's own event loop then delivers the ticks.
    auto* poll = new QTimer;
    // The lambda is not mutable and could not change a counter captured by value, so it counts
    // through a shared pointer.
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, tries] {
        // A modal dialog of another type makes the cast give null and only costs a try. That lets
        // one call wait for a file dialog and another for the message box that follows it, both at
        // the same time.
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->isVisible()) {
            // The timer stops before the action runs, because an action may handle events while it
            // waits. A tick arriving then would run the action a second time on the same dialog.
            poll->stop();
            poll->deleteLater();
            act(dialog);
        } else if (++*tries > 500) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no dialog of the awaited kind was shown";
            // Rejecting the dialog ends its event loop, so the blocked call in the test returns as
            // if the user had cancelled.
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                other->reject();
            }
        }
    });
    // A tick each 10 ms and a limit of 500 tries make up the five seconds.
    poll->start(10);
}

// Handles events until `condition` holds, as a QTRY_ macro would, but fails
// the GoogleTest test (whose failures Qt Test's macros do not reach) and
// closes `dialog` when it does not come within the deadline.
template <typename Condition>
bool waitInDialog(QDialog* dialog, Condition condition, const char* what) {
    // Events go on being handled during the wait, at most ten seconds, so the dialog can finish
    // its background work. A plain sleep would stop the very thing waited for.
    if (QTest::qWaitFor(condition, 10000)) {
        return true;
    }
    ADD_FAILURE() << "the dialog never came to this: " << what;
    // After this the dialog is closed, so a caller that gets false must return at once and not go
    // on using it.
    dialog->reject();
    return false;
}

// Types a name into the real (widget) file dialog and presses its OK, once
// the dialog lists its folder (as a user would see it before typing).
void typeIntoFileDialog(const QString& name) {
    // The name is captured by value because this function returns before the dialog exists. The
    // dialog type is spelled out since it cannot be deduced from a lambda.
    whenShown<QFileDialog>([name](QFileDialog* dialog) {
        // "listView" and "fileNameEdit" are object names inside Qt's own widget dialog. A native
        // platform dialog has no such children to find.
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        // The file model reads the folder in the background, so the row count below the view's
        // root stays at zero until the first entries arrive.
        if (!waitInDialog(
                dialog, [list] { return list->model()->rowCount(list->rootIndex()) > 0; },
                "the folder listed")) {
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        dialog->activateWindow();
        // The field must really hold the focus before the text is set: while it does, the dialog
        // does not replace its text with the name selected in the list.
        edit->setFocus();
        if (!waitInDialog(
                dialog, [edit] { return edit->hasFocus(); }, "the name field focused")) {
            return;
        }
        // Setting the text replaces a name the dialog has put there and, unlike typed keys, does
        // not open the completer's list.
        edit->setText(name);
        // The call is queued so that this handler returns first and accepting, which may open a
        // question box, runs from the event loop. It goes by name because QFileDialog makes accept
        // protected.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
}

// The default suffix must not win over a real file: "game" exists without a dot and is given
// unchanged, while "new" has no file and comes back as "new.PRG".
TEST_F(DialogFilesTest, RealOpenDialogGivesAnExistingFileAsChosen) {
    QtDialogHost host;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.filter = QStringLiteral("Commodore PRG|*.PRG|All files|*.*");
    request.defaultSuffix = QStringLiteral("PRG");
    // The initial path also sets the folder the dialog opens in, so the bare names typed below are
    // looked up in the test folder.
    request.initialPath = path("crunched.PRG");
    typeIntoFileDialog(QStringLiteral("game"));
    EXPECT_EQ(joined(host.fileDialog(nullptr, request)), path("game").toStdString());
    typeIntoFileDialog(QStringLiteral("new"));
    EXPECT_EQ(joined(host.fileDialog(nullptr, request)), path("new.PRG").toStdString());
}

TEST_F(DialogFilesTest, RealSaveDialogAddsTheSuffixAndAsksBeforeOverwriting) {
    QtDialogHost host;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.filter = QStringLiteral("C64 PRG|*.PRG|All files|*.*");
    request.defaultSuffix = QStringLiteral("PRG");
    request.confirmOverwrite = true;
    request.initialPath = path("game");
    // The handler below fills this by reference. It runs while the dialog call blocks, so the
    // variable outlives its use.
    QString asked;
    // "crunched" becomes the existing "crunched.PRG": the dialog asks, the answer is yes.
    typeIntoFileDialog(QStringLiteral("crunched"));
    // This is armed before the file dialog opens, since nothing here can run once it blocks. Until
    // the box appears its ticks find only the file dialog and pass it by.
    whenShown<QMessageBox>([&asked](QMessageBox* box) {
        asked = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(joined(host.fileDialog(nullptr, request)), path("crunched.PRG").toStdString());
    EXPECT_TRUE(asked.contains(QStringLiteral("crunched.PRG"))) << asked.toStdString();

    // No box is awaited this time: "fresh.PRG" does not exist, so there is nothing to ask about.
    typeIntoFileDialog(QStringLiteral("fresh"));
    EXPECT_EQ(joined(host.fileDialog(nullptr, request)), path("fresh.PRG").toStdString());
}

// Types `name` into the real file dialog key by key, as the keyboard would
// deliver it: to the name completer's list while that is open, else to the
// name field. Then presses Enter the same way. `listOpen` tells whether the
// completer's list was open at the Enter.
void typeAndPressEnter(const QString& name, bool* listOpen) {
    // The flag's address is kept until the dialog is shown, so the caller's variable must live
    // until the dialog call returns.
    whenShown<QFileDialog>([name, listOpen](QFileDialog* dialog) {
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        if (!waitInDialog(
                dialog, [list] { return list->model()->rowCount(list->rootIndex()) > 0; },
                "the folder listed")) {
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        dialog->activateWindow();
        edit->setFocus();
        if (!waitInDialog(
                dialog, [edit] { return edit->hasFocus(); }, "the name field focused")) {
            return;
        }
        // The dialog may open with its last choice in the field. With the text selected, the first
        // key replaces it instead of adding to it.
        edit->selectAll();
        // The receiver is looked up anew for each key, because the completer's list can open or
        // close between two keys and takes the keyboard while it is open.
        auto target = [edit]() -> QWidget* {
            QWidget* popup = QApplication::activePopupWidget();
            return popup != nullptr ? popup : edit;
        };
        for (const QChar c : name) {
            QTest::keyClicks(target(), QString(c));
        }
        // The completer fills its list from the file model in the background.
        *listOpen =
            QTest::qWaitFor([edit] { return edit->completer()->popup()->isVisible(); }, 5000);
        // The target is asked once more, since the wait above may just have opened the list. Enter
        // then has to pass through the list and still accept the dialog.
        QTest::keyClick(target(), Qt::Key_Return);
        // A simulated key is handled before the call returns, so a dialog still visible here did
        // not take the Enter. Rejecting it lets the test go on to its comparison.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "Enter left the dialog open, its name field holding \""
                          << edit->text().toStdString() << '"';
            dialog->reject();
        }
    });
}

// One row of the typed path table. Both names are relative and get the test folder put in front,
// so what is typed is always a full path.
struct TypedCase {
    const char* name;
    FileDialogRequest::Kind kind;
    const char* typed;     // in the test folder
    const char* expected;  // what the dialog gives
};

void PrintTo(const TypedCase& c, std::ostream* out) {
    *out << c.name;
}

// DialogFilesTest already derives from the GoogleTest base class, so only the parameter interface
// is added. Using TestWithParam here would bring in that base a second time.
class TypedPathTest : public DialogFilesTest, public ::testing::WithParamInterface<TypedCase> {};

// A full path typed and Enter pressed choose that file, the first time and
// again when the dialog opens in that folder with its last choice selected
// and the completer's list open over the field.
TEST_P(TypedPathTest, TypedPathAndEnterChooseItEveryTime) {
    const TypedCase& c = GetParam();
    // "ab.tap" shares its first letter with "a.tap", so a typed "a" has two matches in the
    // completer's list and neither may replace what was typed.
    for (const char* name : {"a.tap", "ab.tap", "b.tap"}) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QtDialogHost host;
    FileDialogRequest request;
    request.kind = c.kind;
    // The request sets no default suffix, which is why the typed "a" is expected back as "a" and
    // not as "a.tap".
    request.filter = QStringLiteral("C64 TAPe RAW (*.TAP)|*.TAP|All|*.*");
    bool listOpen = false;
    // The first round opens without a last choice. Whether the completer's list was open is not
    // checked here, only in the later rounds.
    typeAndPressEnter(path("b.tap"), &listOpen);
    EXPECT_EQ(joined(host.fileDialog(nullptr, request)), path("b.tap").toStdString());

    request.initialPath = path("b.tap");
    // Rounds two and three send the same request, so the third shows that the dialog before it
    // left nothing behind that changes the answer.
    for (int round = 2; round <= 3; ++round) {
        SCOPED_TRACE(round);
        typeAndPressEnter(path(c.typed), &listOpen);
        EXPECT_EQ(joined(host.fileDialog(nullptr, request)), path(c.expected).toStdString());
        // Without this check a round could pass with the list closed and never try the case the
        // test is for.
        EXPECT_TRUE(listOpen);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, TypedPathTest,
    ::testing::Values(TypedCase{"open", FileDialogRequest::Kind::Open, "a.tap", "a.tap"},
                      TypedCase{"open_several", FileDialogRequest::Kind::OpenMany, "a.tap",
                                "a.tap"},
                      // Such a name is the caller's to check ("a" + ".tap" exists).
                      TypedCase{"open_several_a_name_that_does_not_exist",
                                FileDialogRequest::Kind::OpenMany, "a", "a"},
                      TypedCase{"save", FileDialogRequest::Kind::Save, "a.tap", "a.tap"}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

// Chooses files with the mouse in the real file dialog's folder view, as a
// user does: a double-click on one file, or clicks on each (Ctrl held after
// the first) and then the dialog's accept button. The clicks go to the view
// the dialog shows (the list, or the detail view that Qt's saved settings may
// choose), in the active dialog, as the user's do: a hidden view would leave
// the name field its focus and its text.
void chooseInList(const QStringList& paths, bool doubleClick) {
    whenShown<QFileDialog>([paths, doubleClick](QFileDialog* dialog) {
        QAbstractItemView* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        if (!view->isVisible()) {
            view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        }
        ASSERT_TRUE(view != nullptr && view->isVisible());
        // Paths are turned into rows with the model's own index lookup, so the view has to sit
        // directly on the file system model and not on a proxy.
        auto* model = qobject_cast<QFileSystemModel*>(view->model());
        ASSERT_NE(model, nullptr);
        dialog->activateWindow();
        if (!waitInDialog(
                dialog, [dialog] { return dialog->isActiveWindow(); }, "the dialog active")) {
            return;
        }
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const QString path = paths[i];
            // The file can be known to the model before the view has laid it out, so both are
            // awaited. The index is looked up again each time because rows move while the folder
            // is still being read and sorted.
            if (!waitInDialog(
                    dialog,
                    [model, view, path] {
                        const QModelIndex row = model->index(path);
                        return row.isValid() && view->visualRect(row).isValid();
                    },
                    "the file listed")) {
                return;
            }
            // The rectangle is in viewport coordinates, so the clicks go to the viewport and not
            // to the view around it.
            const QPoint at = view->visualRect(model->index(path)).center();
            // The plain first click clears what the dialog had selected on opening, such as the
            // last choice. Ctrl on the later clicks adds to the selection; without it only the
            // last file would stay chosen.
            const Qt::KeyboardModifiers modifiers =
                i == 0 ? Qt::NoModifier : Qt::KeyboardModifiers(Qt::ControlModifier);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at);
            // A double-click accepts the dialog by itself, so callers pass a single path with it
            // and the button below is left alone.
            if (doubleClick) {
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, modifiers, at);
            }
        }
        if (!doubleClick) {
            auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            for (QAbstractButton* button : box->buttons()) {
                // The button is found by its role, because its text depends on the kind of dialog
                // and on the language.
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                    button->click();
                }
            }
        }
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog->reject();
        }
    });
}

// One row of the odd name table. A row with no files names one that does not exist yet, as the new
// names in the save rows do.
struct OddNameCase {
    const char* name;
    FileDialogRequest::Kind kind;
    QStringList files;  // in the test folder, chosen in the list; typed when `typed` is set
    bool doubleClick;
    const char* typed;     // a name typed into the field instead, or nullptr
    QStringList expected;  // in the test folder
};

void PrintTo(const OddNameCase& c, std::ostream* out) {
    *out << c.name;
}

class OddNameTest : public DialogFilesTest, public ::testing::WithParamInterface<OddNameCase> {};

// The file chosen or typed is the file given, whatever its name holds.
TEST_P(OddNameTest, TheNameIsTakenWhole) {
    const OddNameCase& c = GetParam();
#ifdef _WIN32
    if (std::any_of(c.files.begin(), c.files.end(),
                    [](const QString& name) { return name.contains(u'"'); })) {
        GTEST_SKIP() << "a Windows file name cannot hold a double quote";
    }
#endif
    for (const QString& name : c.files) {
        QFile file(dir.path() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QtDialogHost host;
    FileDialogRequest request;
    request.kind = c.kind;
    request.filter = QStringLiteral("All files|*.*");
    request.initialPath = path("game");  // selected in the list when the dialog opens
    // Only the save rows get a suffix. It is added to a name without a dot, so -a "b" becomes -a
    // "b".T64, while a"b.t64 stays as typed.
    if (c.kind == FileDialogRequest::Kind::Save) {
        request.defaultSuffix = QStringLiteral("T64");
    }
    QStringList expected;
    for (const QString& name : c.expected) {
        expected << dir.path() + QLatin1Char('/') + name;
    }
    // A typed name takes the place of the clicks. The files of the row still exist then, so the
    // dialog can match the name against them.
    if (c.typed != nullptr) {
        typeIntoFileDialog(QString::fromUtf8(c.typed));
    } else {
        QStringList paths;
        for (const QString& name : c.files) {
            paths << dir.path() + QLatin1Char('/') + name;
        }
        chooseInList(paths, c.doubleClick);
    }
    // The lists are compared as text, so the order counts too: two clicked files must come back in
    // the order they were clicked.
    EXPECT_EQ(joined(host.fileDialog(nullptr, request)), joined(expected));
}

// A blank, a double quote and an apostrophe in one name. The double quote is the hard one, as the
// dialog also uses it to part several names in its field.
const QString kQuoted = QStringLiteral("a q\"uo'te.prg");

// Two rows look alike but differ in result: "x" y.tap is the name of one existing file and is
// given whole, while "x.tap" "y.tap" is a list and gives two files. In the last row the leading
// blank is part of the name and must not be trimmed.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, OddNameTest,
    ::testing::Values(OddNameCase{"open_double_click",
                                  FileDialogRequest::Kind::Open,
                                  {kQuoted},
                                  true,
                                  nullptr,
                                  {kQuoted}},
                      OddNameCase{"open_click_and_open",
                                  FileDialogRequest::Kind::Open,
                                  {kQuoted},
                                  false,
                                  nullptr,
                                  {kQuoted}},
                      OddNameCase{"open_typed",
                                  FileDialogRequest::Kind::Open,
                                  {kQuoted},
                                  false,
                                  "a q\"uo'te.prg",
                                  {kQuoted}},
                      OddNameCase{"open_several_double_click",
                                  FileDialogRequest::Kind::OpenMany,
                                  {QStringLiteral("a q\"uo'te.tap")},
                                  true,
                                  nullptr,
                                  {QStringLiteral("a q\"uo'te.tap")}},
                      OddNameCase{"open_several_two_chosen",
                                  FileDialogRequest::Kind::OpenMany,
                                  {QStringLiteral("a q\"uo'te.tap"), QStringLiteral("-b .tap")},
                                  false,
                                  nullptr,
                                  {QStringLiteral("a q\"uo'te.tap"), QStringLiteral("-b .tap")}},
                      OddNameCase{"open_several_typed",
                                  FileDialogRequest::Kind::OpenMany,
                                  {QStringLiteral("\"x\" y.tap")},
                                  false,
                                  "\"x\" y.tap",
                                  {QStringLiteral("\"x\" y.tap")}},
                      // Several quoted names typed, as Qt writes a choice of several files.
                      OddNameCase{"open_several_typed_as_a_list",
                                  FileDialogRequest::Kind::OpenMany,
                                  {QStringLiteral("x.tap"), QStringLiteral("y.tap")},
                                  false,
                                  "\"x.tap\" \"y.tap\"",
                                  {QStringLiteral("x.tap"), QStringLiteral("y.tap")}},
                      OddNameCase{"save_typed_new",
                                  FileDialogRequest::Kind::Save,
                                  {},
                                  false,
                                  "a\"b.t64",
                                  {QStringLiteral("a\"b.t64")}},
                      OddNameCase{"save_typed_new_without_suffix",
                                  FileDialogRequest::Kind::Save,
                                  {},
                                  false,
                                  "-a \"b\"",
                                  {QStringLiteral("-a \"b\".T64")}},
                      OddNameCase{"save_typed_blank_first",
                                  FileDialogRequest::Kind::Save,
                                  {},
                                  false,
                                  " lead.t64",
                                  {QStringLiteral(" lead.t64")}}),
    [](const ::testing::TestParamInfo<OddNameCase>& info) { return std::string(info.param.name); });

// Velmora's case: a full path typed into the save dialog.
TEST_F(DialogFilesTest, RealSaveDialogTakesATypedPathWithAQuote) {
    // The folder must exist for the typed path to be accepted. The file in it does not, and its
    // name already has a suffix.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
    QtDialogHost host;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.filter = QStringLiteral("T64|*.T64|All|*.*");
    request.initialPath = path("game");
    typeIntoFileDialog(path("out/a\"b.t64"));
    EXPECT_EQ(joined(host.fileDialog(nullptr, request)), path("out/a\"b.t64").toStdString());
}

// An existing file with a quote, chosen in a save dialog: the question names
// it whole, and a yes gives it.
TEST_F(DialogFilesTest, RealSaveDialogAsksAboutTheChosenFileByItsWholeName) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows file name cannot hold a double quote";
#endif
    const QString name = QStringLiteral("old \"one\".t64");
    {
        // The inner block closes the file before the dialog opens.
        QFile file(dir.path() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QtDialogHost host;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.filter = QStringLiteral("T64|*.T64|All|*.*");
    request.defaultSuffix = QStringLiteral("T64");
    request.confirmOverwrite = true;
    request.initialPath = path("game");
    QString asked;
    chooseInList({dir.path() + QLatin1Char('/') + name}, true);
    whenShown<QMessageBox>([&asked](QMessageBox* box) {
        asked = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(joined(host.fileDialog(nullptr, request)),
              (dir.path() + QLatin1Char('/') + name).toStdString());
    // The whole name is looked for, quotes included, so a question that cut it at the first quote
    // would fail here.
    EXPECT_TRUE(asked.contains(name)) << asked.toStdString();
}

// The scripted host answers from a queue and records each request, so the test sees both what the
// dialog returns and what it asked for.
TEST(FileDialogTest, OpensWithTheFileChosenLastInIt) {
    ScriptedDialogs host;
    FileDialog dialog(FileDialogRequest::Kind::Save, QStringLiteral("TAP|*.TAP|All|*.*"),
                      QStringLiteral("TAP"), true);
    dialog.setFilterIndex(2);
    host.answerFile(QStringLiteral("/a/one.tap"));
    host.cancelFile();
    host.answerFile(QStringLiteral("/b/two.tap"));
    EXPECT_EQ(dialog.execOne(host, nullptr), QStringLiteral("/a/one.tap"));
    EXPECT_EQ(dialog.execOne(host, nullptr), QString());  // cancelled: the memory stays
    EXPECT_EQ(dialog.execOne(host, nullptr), QStringLiteral("/b/two.tap"));
    EXPECT_EQ(dialog.lastPath(), QStringLiteral("/b/two.tap"));

    // This has to stop the test on failure, because the lines below index into the list.
    ASSERT_EQ(host.fileRequests.size(), 3u);
    const FileDialogRequest& first = host.fileRequests[0];
    EXPECT_EQ(first.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(first.filter, QStringLiteral("TAP|*.TAP|All|*.*"));
    EXPECT_EQ(first.filterIndex, 2);
    EXPECT_EQ(first.defaultSuffix, QStringLiteral("TAP"));
    EXPECT_TRUE(first.confirmOverwrite);
    EXPECT_EQ(first.initialPath, QString());
    EXPECT_EQ(host.fileRequests[1].initialPath, QStringLiteral("/a/one.tap"));
    // The third request still opens with the first file, since the cancelled one in between did
    // not clear the memory.
    EXPECT_EQ(host.fileRequests[2].initialPath, QStringLiteral("/a/one.tap"));
}

TEST(FileDialogTest, SeveralFilesRememberTheFirst) {
    ScriptedDialogs host;
    FileDialog dialog(FileDialogRequest::Kind::OpenMany, QStringLiteral("TAP|*.TAP"));
    // One answer holding two files, not two answers: a single call to exec returns them both.
    host.fileAnswers.push_back({QStringLiteral("/x/1.tap"), QStringLiteral("/x/2.tap")});
    EXPECT_EQ(dialog.exec(host, nullptr),
              (QStringList{QStringLiteral("/x/1.tap"), QStringLiteral("/x/2.tap")}));
    EXPECT_EQ(dialog.lastPath(), QStringLiteral("/x/1.tap"));
}

TEST(FolderDialogTest, OpensWithTheFolderChosenLast) {
    ScriptedDialogs host;
    FolderDialog dialog;
    // The empty string in the middle stands for a cancelled picker, so the third request must
    // start from "/first" again.
    host.folderAnswers = {QStringLiteral("/first"), QString(), QStringLiteral("/second")};
    EXPECT_EQ(dialog.exec(host, nullptr), QStringLiteral("/first"));
    EXPECT_EQ(dialog.exec(host, nullptr), QString());
    EXPECT_EQ(dialog.exec(host, nullptr), QStringLiteral("/second"));
    EXPECT_EQ(dialog.lastFolder(), QStringLiteral("/second"));
    EXPECT_EQ(host.folderRequests, (std::vector<QString>{QString(), QStringLiteral("/first"),
                                                         QStringLiteral("/first")}));
}

}  // namespace
}  // namespace c64

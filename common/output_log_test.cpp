// SPDX-License-Identifier: GPL-2.0-or-later
#include "output_log.h"

#include "scripted_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace c64 {
namespace {

using Lines = std::vector<QByteArray>;

// lineCount() writes pending appends to the pane first, so the count taken here already covers
// them and holds for the whole loop. Reading a log through this helper therefore flushes it, which
// matters in tests that want lines to stay pending.
Lines linesOf(OutputLog& log) {
    Lines lines;
    const int count = log.lineCount();
    for (int i = 0; i < count; ++i) {
        lines.push_back(log.line(i));
    }
    return lines;
}

// Only queues the lines: they wait until a read, a flush() or the log's timer writes them to the
// pane. Tests that go on to work with cursor positions flush first.
void append(OutputLog& log, const Lines& lines) {
    for (const QByteArray& l : lines) {
        log.appendLine(l);
    }
}

// Makes the pane editable and shows it holding the line "tool line", the
// cursor at the end, where a user types.
void showEditableWithToolLine(OutputLog& log) {
    // The flush has to come before moveCursor(), which is the text pane's own and would otherwise
    // act on an empty document. The pane then holds "tool line\n", so End is the empty paragraph
    // after the newline and typed text starts a line of its own.
    log.setReadOnly(false);
    log.show();
    append(log, {"tool line"});
    log.flush();
    log.moveCursor(QTextCursor::End);
}

// Selects the pane's text from one position to another, as a user would.
void select(OutputLog& log, int from, int to) {
    // Positions count characters in the document, with one for each line break, whatever lineEnd()
    // is. `from` becomes the anchor and `to` the cursor. textCursor() returns a copy, so the
    // selection takes effect only through setTextCursor(). Nothing here writes pending lines; they
    // must already be in the pane.
    QTextCursor cursor = log.textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    log.setTextCursor(cursor);
}

// The clipboard is shared by the whole application and outlives a single test, so tests that
// expect empty text put "old" there first to prove that it was replaced.
QString clipboardText() {
    return QGuiApplication::clipboard()->text();
}

// Empty lines are the delicate case here: an empty log and a log holding one empty line must be
// told apart, which the newline after each line makes possible ("" against "\n").
TEST(OutputLogTest, AppendReadReplaceClear) {
    OutputLog log;
    EXPECT_EQ(log.lineCount(), 0);
    append(log, {"first", "", "third"});
    EXPECT_EQ(linesOf(log), (Lines{"first", "", "third"}));

    log.replaceLine(1, "second");
    log.replaceLine(2, "");
    EXPECT_EQ(linesOf(log), (Lines{"first", "second", ""}));

    // Out of range: nothing read, nothing changed.
    EXPECT_EQ(log.line(3), QByteArray());
    EXPECT_EQ(log.line(-1), QByteArray());
    log.replaceLine(3, "x");
    log.replaceLine(-1, "x");
    EXPECT_EQ(linesOf(log), (Lines{"first", "second", ""}));

    log.clearLog();
    EXPECT_EQ(log.lineCount(), 0);
    // One empty line in an empty log must raise the count from 0 to 1, and a second one must add
    // to it instead of merging with the first.
    log.appendLine("");
    EXPECT_EQ(linesOf(log), (Lines{""}));
    log.appendLine("");
    log.appendLine("after");
    EXPECT_EQ(linesOf(log), (Lines{"", "", "after"}));
}

TEST(OutputLogTest, BatchedLinesKeepTheirOrderAndReadsSeeThem) {
    OutputLog log;
    // The loop never returns to the event loop, so the flush timer cannot fire and all 1000 lines
    // are still queued when lineCount() is called.
    for (int i = 0; i < 1000; ++i) {
        log.appendLine(QByteArray::number(i));
    }
    // No event has been handled: the lines are still pending, yet visible.
    EXPECT_EQ(log.lineCount(), 1000);
    EXPECT_EQ(log.line(999), "999");
    log.appendLine("a");
    log.replaceLine(1000, "b");
    log.appendLine("c");
    // Takes both the lines in the pane and the "c" still waiting; were the queue to survive, "c"
    // would turn up ahead of "d" and line(1) would be "d".
    log.clearLog();
    log.appendLine("d");
    log.appendLine("e");
    EXPECT_EQ(log.line(1), "e");
    log.replaceLine(0, "D");
    log.appendLine("f");
    EXPECT_EQ(linesOf(log), (Lines{"D", "e", "f"}));

    // Without any read, pending lines reach the pane on their own.
    log.appendLine("g");
    // toPlainText() belongs to the base class and does not flush, so unlike linesOf() it shows
    // only what has really reached the pane. The wait runs the event loop, which lets the timer do
    // the writing.
    const QString expected = QStringLiteral("D\ne\nf\ng\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.toPlainText() == expected; }, 5000));
    // Repeats the condition waited for, because a failure here prints the text the pane holds,
    // while the wait alone reports just false.
    EXPECT_EQ(log.toPlainText(), expected);
}

// An addition can land in different places: in an empty log, on a line still queued, or on a line
// already in the pane. The reads between the calls flush, and so decide which of these the next
// addition meets.
TEST(OutputLogTest, ExtendingTheLastLine) {
    OutputLog log;
    log.extendLastLine("..a");  // an empty log: the only line
    EXPECT_EQ(linesOf(log), (Lines{"..a"}));
    log.appendLine("x");
    log.extendLastLine("..1");  // onto a line still pending
    EXPECT_EQ(log.lineCount(), 2);
    EXPECT_EQ(log.line(1), "x..1");
    // The lineCount() and line() calls above moved "x..1" into the pane, so these two additions
    // are held apart from the queue. They have to be written before the "y" queued next, or
    // "..2..3" would end up on the wrong line.
    log.extendLastLine("..2");  // onto a line in the pane
    log.extendLastLine("..3");
    log.appendLine("y");
    log.extendLastLine("..4");
    // Adding nothing to an existing line changes nothing, in contrast to the empty addition after
    // clearLog() below, which creates a line.
    log.extendLastLine("");
    EXPECT_EQ(linesOf(log), (Lines{"..a", "x..1..2..3", "y..4"}));
    log.extendLastLine("..5");
    log.replaceLine(0, "A");
    EXPECT_EQ(linesOf(log), (Lines{"A", "x..1..2..3", "y..4..5"}));

    log.extendLastLine("..6");
    log.clearLog();  // takes what is pending with it
    // In an empty log even an empty addition becomes the only line, so the count goes to 1. The
    // "..7" that follows then extends this empty line and starts no second one.
    log.extendLastLine("");
    EXPECT_EQ(linesOf(log), (Lines{""}));
    log.extendLastLine("..7");
    EXPECT_EQ(linesOf(log), (Lines{"..7"}));

    // Without any read, the additions reach the pane on their own.
    log.extendLastLine("..8");
    const QString expected = QStringLiteral("..7..8\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.toPlainText() == expected; }, 5000));
    EXPECT_EQ(log.toPlainText(), expected);
}

// The key press must write the waiting "..1" first. The cursor stands in the empty paragraph after
// "tool line", so the addition goes in before it and the typed text stays on its own line.
TEST(OutputLogTest, TypingComesAfterTheAdditionsBeforeIt) {
    OutputLog log;
    showEditableWithToolLine(log);
    log.extendLastLine("..1");
    QTest::keyClicks(&log, QStringLiteral("typed"));
    EXPECT_EQ(linesOf(log), (Lines{"tool line..1", "typed"}));
    // A last line typed without its newline is the line that grows.
    log.extendLastLine("..2");
    EXPECT_EQ(linesOf(log), (Lines{"tool line..1", "typed..2"}));
}

// The limit applies to a run of characters without a blank, not to the length of a line. The test
// approaches it both by many small additions and by whole lines, just at and just over the limit.
TEST(OutputLogTest, ALongRunWithoutBlanksWrapsAnywhereUntilCleared) {
    OutputLog log;
    // Kept from the fresh pane, so that the checks compare with whatever mode it starts in and
    // clearLog() is shown to bring that mode back.
    const QTextOption::WrapMode words = log.wordWrapMode();
    // A progress counter's fragments end in blanks: words stay whole.
    QByteArray counted;
    // The longest run here is a piece such as "..2999", 6 characters, since the blank at its end
    // starts the count afresh. The line as a whole grows far beyond 8192 characters and must still
    // wrap at words.
    for (int i = 0; i < 3000; ++i) {
        const QByteArray piece = ".." + QByteArray::number(i) + ' ';
        log.extendLastLine(piece);
        counted += piece;
    }
    log.flush();
    EXPECT_EQ(log.wordWrapMode(), words);

    // Numbers one a line leave no blank: past the limit the pane wraps anywhere.
    log.appendLine("1");
    QByteArray joined = "1";
    // Stops with the first piece that takes the line past 8192 characters. The "1" appended as a
    // line of its own belongs to the same run, so the count has to begin with the text already
    // there.
    for (int i = 2; joined.size() <= OutputLog::kLongestWrappedRun; ++i) {
        const QByteArray piece = ".." + QByteArray::number(i);
        log.extendLastLine(piece);
        joined += piece;
    }
    // Nothing has been flushed since the line was appended, and wordWrapMode() does not flush
    // either, so the switch has to happen as the text is added, before the pane would have to lay
    // it out.
    EXPECT_EQ(log.wordWrapMode(), QTextOption::WrapAnywhere);
    EXPECT_EQ(linesOf(log), (Lines{counted, joined}));
    log.clearLog();
    EXPECT_EQ(log.wordWrapMode(), words);

    // A line appended whole counts the same: output without line ends
    // arrives as long lines.
    const QByteArray words20k = QByteArray("word ").repeated(4000);
    log.appendLine(words20k);
    // Exactly 8192 characters is still allowed; the mode changes only with a run longer than the
    // limit.
    log.appendLine(QByteArray(OutputLog::kLongestWrappedRun, 'y'));
    log.flush();
    EXPECT_EQ(log.wordWrapMode(), words);
    // The run of 8193 comes after "x ", so it is found although it does not start the line.
    const QByteArray unbroken = "x " + QByteArray(OutputLog::kLongestWrappedRun + 1, 'y');
    log.appendLine(unbroken);
    EXPECT_EQ(log.wordWrapMode(), QTextOption::WrapAnywhere);
    EXPECT_EQ(linesOf(log),
              (Lines{words20k, QByteArray(OutputLog::kLongestWrappedRun, 'y'), unbroken}));
}

TEST(OutputLogTest, SelectionCopyJoinsLinesWithThePlatformsLineEnd) {
    OutputLog log;
    append(log, {"alpha", "beta", "", "gamma"});
    log.flush();
    // The document is "alpha\nbeta\n\ngamma\n": "beta" starts at 6, the empty line is at 11 and
    // "gamma" starts at 12. Positions 2 to 13 thus span three line breaks, two of them in a row
    // around the empty line.
    select(log, 2, 13);  // "pha", "beta", "", "g"
    log.copySelectionToClipboard();
    const QString end = OutputLog::lineEnd();
#ifdef _WIN32
    EXPECT_EQ(end, QStringLiteral("\r\n"));
#else
    EXPECT_EQ(end, QStringLiteral("\n"));
#endif
    EXPECT_EQ(clipboardText(), QStringLiteral("pha") + end + "beta" + end + end + "g");
    // With a selection present this must copy the same text as the plain selection copy and not
    // fall back to the whole log.
    log.copySelectionOrWholeToClipboard();
    EXPECT_EQ(clipboardText(), QStringLiteral("pha") + end + "beta" + end + end + "g");

    select(log, 6, 10);  // within one line
    log.copySelectionToClipboard();
    EXPECT_EQ(clipboardText(), QStringLiteral("beta"));
}

TEST(OutputLogTest, EmptySelectionCopiesEmptyTextOrTheWholeLog) {
    OutputLog log;
    append(log, {"alpha", "", "gamma"});
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    log.copySelectionToClipboard();
    EXPECT_EQ(clipboardText(), QString());

    log.copySelectionOrWholeToClipboard();
    const QString end = OutputLog::lineEnd();
    // The whole log ends with a line end after its last line too, while a copied selection has
    // line ends only between lines.
    EXPECT_EQ(clipboardText(), QStringLiteral("alpha") + end + end + "gamma" + end);

    OutputLog empty;
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    empty.copySelectionOrWholeToClipboard();
    EXPECT_EQ(clipboardText(), QString());
}

TEST(OutputLogTest, EditablePaneCountsWhatTheUserTyped) {
    OutputLog log;
    showEditableWithToolLine(log);
    QTest::keyClicks(&log, QStringLiteral("typed"));
    // A last line typed without its newline is a line.
    EXPECT_EQ(linesOf(log), (Lines{"tool line", "typed"}));
    log.copySelectionOrWholeToClipboard();
    EXPECT_EQ(clipboardText(),
              QStringLiteral("tool line") + OutputLog::lineEnd() + "typed" + OutputLog::lineEnd());

    // "typed" has no newline after it yet. The append has to end that line first, or the result
    // would be "typednext".
    log.appendLine("next");
    EXPECT_EQ(linesOf(log), (Lines{"tool line", "typed", "next"}));

    // Typing inside a line, and a line break typed by the user.
    log.moveCursor(QTextCursor::Start);
    QTest::keyClicks(&log, QStringLiteral("my "));
    log.moveCursor(QTextCursor::End);
    QTest::keyClicks(&log, QStringLiteral("a"));
    QTest::keyClick(&log, Qt::Key_Return);
    QTest::keyClicks(&log, QStringLiteral("b"));
    // Shift+Enter breaks the line as Enter does.
    QTest::keyClick(&log, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&log, QStringLiteral("c"));
    EXPECT_EQ(linesOf(log), (Lines{"my tool line", "typed", "next", "a", "b", "c"}));
    log.replaceLine(4, "B");
    log.appendLine("d");
    EXPECT_EQ(linesOf(log), (Lines{"my tool line", "typed", "next", "a", "B", "c", "d"}));
    // Replaces "my" with a line break, leaving an empty first line and " tool line", which keeps
    // its leading blank.
    select(log, 0, 2);
    QTest::keyClick(&log, Qt::Key_Enter, Qt::ShiftModifier);  // replaces the selection
    EXPECT_EQ(linesOf(log), (Lines{"", " tool line", "typed", "next", "a", "B", "c", "d"}));
}

TEST(OutputLogTest, EightBitTextRoundTrips) {
    OutputLog log;
    // The bytes E2 80 A8 are the line separator U+2028 in UTF-8. Unlike the paragraph separator of
    // the next test it does not end a paragraph, so it must come back unchanged.
    const Lines lines = {
        "Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 g\xc4\x99\xc5\x9bl\xc4\x85 ja\xc5\xba\xc5\x84",
        "tab\there", "\xe2\x80\xa8 line separator", "~!@#$%^&*()"};
    append(log, lines);
    EXPECT_EQ(linesOf(log), lines);
    log.replaceLine(0, lines[1]);
    EXPECT_EQ(log.line(0), lines[1]);
}

TEST(OutputLogTest, TextThatWouldBreakAParagraphStaysOneLine) {
    // A file name may hold a newline; a locale may decode bytes to a
    // paragraph separator. Neither may split a log line in two.
    OutputLog log;
    append(log, {"a\nb", "c\rd",
                 "e\xe2\x80\xa9"
                 "f",
                 "g"});
    log.replaceLine(3, "h\r\ni");
    const Lines lines = linesOf(log);
    // An assertion that ends the test, since the checks below index the lines and a split or lost
    // line would shift them or run past the end.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[0].startsWith('a') && lines[0].endsWith('b'));
    // Only the ends are compared, because what lies between depends on how the locale decodes the
    // three bytes.
    EXPECT_TRUE(lines[2].startsWith('e') && lines[2].endsWith('f'));
    EXPECT_TRUE(lines[3].startsWith('h') && lines[3].endsWith('i'));
    EXPECT_FALSE(lines[1].contains('\r'));
}

TEST(OutputLogTest, LongLinesWrapButStayOneLine) {
    OutputLog log;
    log.resize(300, 200);
    log.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
    // 2000 characters without a blank are too wide for a pane of 300 pixels but well under
    // kLongestWrappedRun, so the line has to break inside the word while the pane keeps its usual
    // wrap mode.
    const QByteArray longLine(2000, 'w');
    append(log, {"short", longLine, "after"});
    log.flush();
    EXPECT_EQ(linesOf(log), (Lines{"short", longLine, "after"}));
    // Each log line is one paragraph, so block 1 is the long line. Its layout is filled in only as
    // the pane lays out its text, hence the wait for more than one laid-out line.
    const QTextBlock block = log.document()->findBlockByNumber(1);
    ASSERT_NE(block.layout(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return block.layout()->lineCount() > 1; }, 5000));
    EXPECT_GT(block.layout()->lineCount(), 1);
}

TEST(OutputLogTest, FollowsTheEndUnlessScrolledAway) {
    OutputLog log;
    log.resize(300, 200);
    log.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
    for (int i = 0; i < 500; ++i) {
        log.appendLine(QByteArray::number(i));
    }
    QScrollBar* bar = log.verticalScrollBar();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }, 5000));
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(0);
    for (int i = 0; i < 100; ++i) {
        log.appendLine("more");
    }
    // Once the pane holds them, the view is still where the user left it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.document()->blockCount() >= 600; }, 5000));
    EXPECT_GE(log.document()->blockCount(), 600);
    EXPECT_EQ(bar->value(), 0);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // The marker text keeps a missing file apart from an empty one when contents are compared.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

// The texts of a menu's entries; "-" for a separator, the shortcut's '&' left out.
QStringList entryTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-")
                                        : QString(action->text()).remove(u'&'));
    }
    return texts;
}

// Compares the text as it stands, with any '&' or shortcut part, unlike entryTexts(). Gives null
// when no entry matches, so callers check before triggering it.
QAction* entry(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

TEST(OutputLogTest, ContextMenuEndsWithSaveFindAndTheAddedEntries) {
    OutputLog log;
    QAction map(QStringLiteral("Show the tape's map"));
    log.addContextAction(&map);
    {
        auto* gone = new QAction(QStringLiteral("Gone"));
        log.addContextAction(gone);
        // The log holds added entries through QPointer, which turns null on deletion, so the menu
        // built later can skip this one.
        delete gone;  // an entry deleted by its owner is left out
    }
    log.resize(300, 200);
    log.show();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            log.mapToGlobal(QPoint(10, 10)));
    // Sent to the viewport, where a real right click arrives; the scroll area passes it on to the
    // pane's contextMenuEvent(). The menu has to open without blocking, or the test could not go
    // on to inspect it.
    QApplication::sendEvent(log.viewport(), &event);
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr);
    const QStringList texts = entryTexts(*shown);
    ASSERT_GE(texts.size(), 6);
    // The pane's own entries stay ("Copy\tCtrl+C").
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
        return t.startsWith(QStringLiteral("Copy"));
    })) << texts.join(u'|').toStdString();
    // Compared from the end, since the text pane's own entries before these vary with platform and
    // Qt.
    EXPECT_EQ(texts.mid(texts.size() - 5),
              (QStringList{"-", QStringLiteral("Save As…"), "Find", "-", "Show the tape's map"}));
    shown->close();

    OutputLog plain;
    std::unique_ptr<QMenu> menu(plain.createContextMenu(QPoint()));
    // Without added entries the menu ends at "Find", with no separator left dangling after it.
    EXPECT_EQ(entryTexts(*menu).mid(entryTexts(*menu).size() - 3),
              (QStringList{"-", QStringLiteral("Save As…"), "Find"}));
}

TEST(OutputLogTest, SaveAsWritesTheLogsBytesAsShown) {
    QTemporaryDir dir;
    // Declared before the log, and so destroyed after it, because the log keeps only a plain
    // pointer to its dialog host.
    testing::ScriptedDialogs dialogs;
    OutputLog log;
    log.setDialogHost(&dialogs);
    // Encoded with the locale in use, so the bytes are ones the log can decode and give back
    // whatever that locale is.
    const QByteArray eightBit = QStringLiteral("Zażółć gęślą jaźń").toLocal8Bit();
    append(log, {"alpha", eightBit, "", "a\rb"});
    const QByteArray end = OutputLog::lineEnd().toLatin1();
    // The CR appended in "a\rb" is expected as the replacement mark U+FFFD: the file gets what the
    // pane shows, not the bytes first appended.
    const QByteArray expected =
        "alpha" + end + eightBit + end + end + QStringLiteral("a\uFFFDb").toLocal8Bit() + end;

    const QString path = dir.filePath(QStringLiteral("log.txt"));
    QFile::remove(path);
    {
        // The inner scope closes the old file before the save. Its 1000 bytes are longer than the
        // new content, so a write that did not replace the file would leave some of them at the
        // end.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(1000, 'x'));  // replaced whole, not overwritten in part
    }
    dialogs.answerFile(path);
    std::unique_ptr<QMenu> menu(log.createContextMenu(QPoint()));
    QAction* saveAs = entry(*menu, QStringLiteral("Save As…"));
    ASSERT_NE(saveAs, nullptr);
    saveAs->trigger();
    EXPECT_EQ(fileBytes(path), expected);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_TRUE(dialogs.fileRequests[0].confirmOverwrite);
    EXPECT_EQ(dialogs.fileRequests[0].defaultSuffix, QStringLiteral("txt"));
    EXPECT_TRUE(dialogs.boxes.empty());

    // Cancelled: nothing written. The dialog opens with the file chosen last.
    log.appendLine("more");
    dialogs.cancelFile();
    EXPECT_FALSE(log.saveAs());
    // Still the earlier content, without the "more" appended since: cancelling must leave the
    // existing file alone.
    EXPECT_EQ(fileBytes(path), expected);
    EXPECT_EQ(dialogs.fileRequests.back().initialPath, path);

    // A file that cannot be written: an error box, and no file.
    const QString nowhere = dir.filePath(QStringLiteral("missing/log.txt"));
    dialogs.answerFile(nowhere);
    EXPECT_FALSE(log.saveAs());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, testing::ScriptedDialogs::Box::Kind::Error);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("log.txt")));
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST(OutputLogTest, FindGoesRoundCaseInsensitively) {
    OutputLog log;
    append(log, {"Alpha beta", "gamma ALPHA", "delta alpha"});
    using D = OutputLog::FindDirection;
    struct Step {
        D direction;
        int line;
        int column;
    };
    // From the start: each match in turn, round from the last to the first, and back.
    const std::vector<Step> steps{{D::Forward, 0, 0},  {D::Forward, 1, 6},  {D::Forward, 2, 6},
                                  {D::Forward, 0, 0},  {D::Backward, 2, 6}, {D::Backward, 1, 6},
                                  {D::Backward, 0, 0}, {D::Backward, 2, 6}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ASSERT_TRUE(log.find(QStringLiteral("alpha"), steps[i].direction)) << "step " << i;
        const QTextCursor cursor = log.textCursor();
        EXPECT_EQ(cursor.block().blockNumber(), steps[i].line) << "step " << i;
        EXPECT_EQ(cursor.selectionStart() - cursor.block().position(), steps[i].column)
            << "step " << i;
        EXPECT_EQ(cursor.selectedText().toLower(), QStringLiteral("alpha")) << "step " << i;
    }
    // Nothing found: the selection stays.
    EXPECT_FALSE(log.find(QStringLiteral("zeta")));
    EXPECT_FALSE(log.find(QString()));
    EXPECT_EQ(log.textCursor().block().blockNumber(), 2);
    EXPECT_EQ(log.textCursor().selectedText(), QStringLiteral("alpha"));
    // A match across lines is not one.
    EXPECT_FALSE(log.find(QStringLiteral("beta gamma")));
}

TEST(OutputLogTest, CtrlFOpensTheFindBoxAndF3FindsOn) {
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* log = new OutputLog(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    layout->addWidget(log);
    append(*log, {"one match", "two MATCH", "three"});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    log->find(QStringLiteral("match"));  // the selection fills the box
    // Keys go to a sibling of the log from here on, which shows that the shortcuts work across the
    // window and not just with the focus in the pane.
    field->setFocus();

    QTest::keyClick(field, Qt::Key_F, Qt::ControlModifier);
    QDialog* box = log->findBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Find"));
    // The box's widgets are looked up by object name, so renaming them in the find box breaks this
    // test.
    auto* text = box->findChild<QLineEdit*>(QStringLiteral("FindText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("match"));

    // Find Next from the box, F3 and Shift+F3 in the window.
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("FindNext")), Qt::LeftButton);
    EXPECT_EQ(log->textCursor().block().blockNumber(), 1);
    QTest::keyClick(field, Qt::Key_F3);
    EXPECT_EQ(log->textCursor().block().blockNumber(), 0);
    QTest::keyClick(field, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(log->textCursor().block().blockNumber(), 1);

    auto* result = box->findChild<QLabel*>(QStringLiteral("FindResult"));
    ASSERT_NE(result, nullptr);
    // The searches so far succeeded, so no message may be showing before the failing one below.
    EXPECT_TRUE(result->text().isEmpty());
    text->setText(QStringLiteral("four"));
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("FindPrevious")), Qt::LeftButton);
    EXPECT_EQ(result->text(), QStringLiteral("Not found"));
    EXPECT_EQ(log->textCursor().block().blockNumber(), 1);
}

}  // namespace
}  // namespace c64

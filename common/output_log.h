// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "dialogs.h"

#include <QByteArray>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;

namespace c64 {

// The output log: an ordered list of 8-bit text lines shown in a multi-line
// pane. Lines are decoded for display with the system's locale and encoded
// back when read. Long lines wrap in the pane; a log line is always one
// paragraph, so wrapping never splits it.
//
// Appends, and additions to the last line, are collected and written to the
// pane in batches, in order; every other operation, and the user's typing,
// first writes what is pending, so reads always see every line appended
// before them. In an editable pane the operations work on what the pane
// shows, the user's typing included.
//
// The pane's text is the lines, each followed by a newline, as a multi-line
// edit holds them; a last paragraph without its newline (typed by the user)
// counts as a line too. Characters that would break a paragraph (CR, LF, the
// paragraph separator) are shown as replacement marks, so a line stays one.
//
// Lines wrap at word boundaries, and a word wider than the pane anywhere.
// Qt lays such a word out in time that grows with the square of its length
// (output without line ends comes as lines of 64 KiB, and joining onto the
// last line can grow one without bound), so once a line holds a run of more
// than kLongestWrappedRun characters without a blank the pane wraps
// anywhere, until the log is cleared.
//
// Copies and saves end lines as the platform does (lineEnd()). The pane's
// context menu adds "Save As…" (the log's bytes to a file chosen through the
// window's dialogs) and "Find" (also Ctrl+F anywhere in the window, F3 and
// Shift+F3 for the next and previous match) to the text pane's own entries,
// and after them the entries added with addContextAction().
class OutputLog : public QPlainTextEdit {
    Q_OBJECT
  public:
    static constexpr qsizetype kLongestWrappedRun = 8192;

    explicit OutputLog(QWidget* parent = nullptr);

    void appendLine(const QByteArray& line);
    // Adds `text` to the end of the last line; in an empty log it becomes the
    // only line. Costs what `text` costs, however long the line has grown: a
    // line still pending grows where it waits, one already in the pane gets
    // the addition with the next batch.
    void extendLastLine(const QByteArray& text);
    int lineCount();
    QByteArray line(int index);
    void replaceLine(int index, const QByteArray& text);
    void clearLog();

    // How copied and saved lines end: CR LF on Windows, LF elsewhere.
    static QString lineEnd();

    // The selected text with lineEnd() between lines; empty when nothing is selected.
    QString selectedLogText();
    // Every line, each followed by lineEnd().
    QString wholeLogText();
    // The log's lines as its bytes, each followed by lineEnd(); what Save As writes.
    QByteArray logBytes();

    // Selection copy: the selection, possibly empty, replaces the clipboard.
    void copySelectionToClipboard();
    // Selection-or-whole copy: the selection, or the whole log when nothing is selected.
    void copySelectionOrWholeToClipboard();

    // Writes pending appends to the pane now.
    void flush();

    // Adds an entry to the end of the pane's context menu, after a separator
    // that sets the added entries apart. The caller keeps the action.
    void addContextAction(QAction* action);
    // The context menu shown at `position` (in the pane's viewport): the text
    // pane's own entries, this log's, then the added ones. The caller owns it.
    QMenu* createContextMenu(const QPoint& position);

    // The dialogs Save As uses; without one, those of the window holding the
    // log (a WindowBase).
    void setDialogHost(DialogHost* host) { dialogs_ = host; }
    // Asks for a file name and writes logBytes() to it, replacing the file
    // only once the whole log is written; a failure is shown in an error box.
    // False when cancelled or failed.
    bool saveAs();

    enum class FindDirection { Forward, Backward };
    // Selects the next (or previous) match of `text` after (before) the
    // cursor, case-insensitively, going on from the other end when there is
    // none; false, and the selection left alone, when the log holds none.
    bool find(const QString& text, FindDirection direction = FindDirection::Forward);
    // Opens the find box ("Find"), holding the selected text when that is one line.
    void showFind();
    // The find box, when it has been opened.
    QDialog* findBox() const { return findBox_; }

  protected:
    // Shift+Enter breaks the line as Enter does: a break inside a paragraph
    // would show two lines where the log holds one.
    void keyPressEvent(QKeyEvent* event) override;
    // What the user types or pastes lands after the text that came before it.
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    static QString decode(const QByteArray& bytes);
    // The last line, additions to it not yet written left out.
    QString lastLineText() const;
    // Follows the run without a blank at the end of the last line as
    // `addition` is added to it.
    void trackRun(const QString& addition);
    // Whether an appended line holds such a run itself.
    void checkRuns(const QString& line);
    void wrapAnywhere();
    static QByteArray encode(const QString& text);
    DialogHost* dialogHost() const;
    // Finds the find box's text again; F3 and Shift+F3.
    void findAgain(FindDirection direction);

    QStringList pending_;
    // An addition to the pane's last line, written before pending_.
    QString lastLineAddition_;
    bool lastLineExtended_ = false;
    qsizetype lastLineRun_ = 0;  // -1: not counted since the last line was appended
    bool wrapAnywhere_ = false;
    QTimer flushTimer_;

    DialogHost* dialogs_ = nullptr;
    FileDialog saveDialog_;
    QAction* saveAsAction_;
    QAction* findAction_;
    QList<QPointer<QAction>> contextActions_;
    QDialog* findBox_ = nullptr;
    QLineEdit* findText_ = nullptr;
    QLabel* findResult_ = nullptr;
};

}  // namespace c64

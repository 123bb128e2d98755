// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

class QAction;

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

    // The selected text with CR LF between lines; empty when nothing is selected.
    QString selectedLogText();
    // Every line, each followed by CR LF.
    QString wholeLogText();

    // Selection copy: the selection, possibly empty, replaces the clipboard.
    void copySelectionToClipboard();
    // Selection-or-whole copy: the selection, or the whole log when nothing is selected.
    void copySelectionOrWholeToClipboard();

    // Writes pending appends to the pane now.
    void flush();

    // Adds `action` to the pane's context menu: the standard entries, a
    // separator, then the actions added, in order. The caller keeps it.
    void addContextAction(QAction* action);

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

    QStringList pending_;
    // An addition to the pane's last line, written before pending_.
    QString lastLineAddition_;
    bool lastLineExtended_ = false;
    qsizetype lastLineRun_ = 0;  // -1: not counted since the last line was appended
    bool wrapAnywhere_ = false;
    QTimer flushTimer_;
    QList<QAction*> contextActions_;
};

}  // namespace c64

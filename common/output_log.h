// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

namespace c64 {

// The output log: an ordered list of 8-bit text lines shown in a multi-line
// pane. Lines are decoded for display with the system's locale and encoded
// back when read. Long lines wrap in the pane; a log line is always one
// paragraph, so wrapping never splits it.
//
// Appends are collected and written to the pane in batches, in order; every
// other operation first writes what is pending, so reads always see every
// line appended before them. In an editable pane the operations work on what
// the pane shows, the user's typing included.
//
// The pane's text is the lines, each followed by a newline, as a multi-line
// edit holds them; a last paragraph without its newline (typed by the user)
// counts as a line too. Characters that would break a paragraph (CR, LF, the
// paragraph separator) are shown as replacement marks, so a line stays one.
class OutputLog : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit OutputLog(QWidget* parent = nullptr);

    void appendLine(const QByteArray& line);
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

  protected:
    // Shift+Enter breaks the line as Enter does: a break inside a paragraph
    // would show two lines where the log holds one.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    static QString decode(const QByteArray& bytes);
    static QByteArray encode(const QString& text);

    QStringList pending_;
    QTimer flushTimer_;
};

}  // namespace c64

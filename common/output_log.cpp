// SPDX-License-Identifier: GPL-2.0-or-later
#include "output_log.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace c64 {

namespace {
// Interval at which batched lines reach the pane while a tool prints. After a
// batch that added to a last line already in the pane, which is laid out
// again as a whole, the next one waits twice as long as that batch took, so
// a very long line growing keeps laying out to a third of the time.
constexpr int kFlushIntervalMs = 40;
constexpr int kLongestFlushIntervalMs = 1000;
}  // namespace

OutputLog::OutputLog(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUndoRedoEnabled(false);
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFlushIntervalMs);
    connect(&flushTimer_, &QTimer::timeout, this, &OutputLog::flush);
}

QString OutputLog::decode(const QByteArray& bytes) {
    QString text = QString::fromLocal8Bit(bytes);
    // Characters that the pane takes as a paragraph (or frame) break would
    // split one log line into several; they are shown as replacement marks.
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == QChar::ParagraphSeparator || u == 0xFDD0 ||
            u == 0xFDD1) {
            c = QChar::ReplacementCharacter;
        }
    }
    return text;
}

QByteArray OutputLog::encode(const QString& text) {
    return text.toLocal8Bit();
}

QString OutputLog::lastLineText() const {
    if (!pending_.isEmpty()) {
        return pending_.last();
    }
    const QTextBlock last = document()->lastBlock();
    if (last.length() > 1) {
        return last.text();
    }
    const QTextBlock line = last.previous();
    return line.isValid() ? line.text() : QString();
}

void OutputLog::trackRun(const QString& addition) {
    if (lastLineRun_ < 0) {
        // Counted once, when the first addition comes.
        const QString line = lastLineText();
        qsizetype i = line.size();
        while (i > 0 && !line[i - 1].isSpace()) {
            --i;
        }
        lastLineRun_ = line.size() - i;
    }
    for (const QChar c : addition) {
        lastLineRun_ = c.isSpace() ? 0 : lastLineRun_ + 1;
        if (lastLineRun_ > kLongestWrappedRun) {
            wrapAnywhere();
        }
    }
}

void OutputLog::checkRuns(const QString& line) {
    // Only a line longer than the limit can hold such a run.
    if (wrapAnywhere_ || line.size() <= kLongestWrappedRun) {
        return;
    }
    qsizetype run = 0;
    for (const QChar c : line) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongestWrappedRun) {
            wrapAnywhere();
            return;
        }
    }
}

void OutputLog::wrapAnywhere() {
    if (!wrapAnywhere_) {
        wrapAnywhere_ = true;
        setWordWrapMode(QTextOption::WrapAnywhere);
    }
}

void OutputLog::appendLine(const QByteArray& line) {
    pending_.append(decode(line));
    checkRuns(pending_.last());
    lastLineRun_ = -1;
    if (!flushTimer_.isActive()) {
        flushTimer_.start();
    }
}

void OutputLog::extendLastLine(const QByteArray& text) {
    const QString addition = decode(text);
    trackRun(addition);
    if (!pending_.isEmpty()) {
        pending_.last() += addition;
    } else {
        lastLineAddition_ += addition;
        lastLineExtended_ = true;
    }
    if (!flushTimer_.isActive()) {
        flushTimer_.start();
    }
}

void OutputLog::flush() {
    flushTimer_.stop();
    if (pending_.isEmpty() && !lastLineExtended_) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();

    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    int interval = kFlushIntervalMs;
    if (lastLineExtended_) {
        // A change within one paragraph lays it out again at once, when it
        // was laid out before; that is what the next interval follows.
        QElapsedTimer clock;
        clock.start();
        // The last line is the last paragraph when the user typed it without
        // its newline, else the one before the empty last paragraph; in an
        // empty log the addition becomes the only line.
        const QTextBlock last = doc->lastBlock();
        if (last.length() > 1) {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(lastLineAddition_);
        } else if (const QTextBlock line = last.previous(); line.isValid()) {
            cursor.setPosition(line.position() + line.length() - 1);
            cursor.insertText(lastLineAddition_);
        } else {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(lastLineAddition_ + QLatin1Char('\n'));
        }
        lastLineAddition_.clear();
        lastLineExtended_ = false;
        const auto took =
            static_cast<int>(std::min<qint64>(clock.elapsed(), kLongestFlushIntervalMs));
        interval = std::clamp(2 * took, kFlushIntervalMs, kLongestFlushIntervalMs);
    }

    if (!pending_.isEmpty()) {
        QString text;
        // A last paragraph typed without its newline becomes a line of its own.
        if (doc->lastBlock().length() > 1) {
            text += QLatin1Char('\n');
        }
        qsizetype size = text.size();
        for (const QString& l : pending_) {
            size += l.size() + 1;
        }
        text.reserve(size);
        for (const QString& l : pending_) {
            text += l;
            text += QLatin1Char('\n');
        }
        pending_.clear();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }
    if (atEnd) {
        bar->setValue(bar->maximum());
    }
    flushTimer_.setInterval(interval);
}

void OutputLog::addContextAction(QAction* action) {
    contextActions_.append(action);
}

void OutputLog::contextMenuEvent(QContextMenuEvent* event) {
    flush();
    QMenu* menu = createStandardContextMenu(event->pos());
    if (!contextActions_.isEmpty()) {
        menu->addSeparator();
        menu->addActions(contextActions_);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void OutputLog::keyPressEvent(QKeyEvent* event) {
    flush();
    if (event->matches(QKeySequence::InsertLineSeparator) && !isReadOnly()) {
        QTextCursor cursor = textCursor();
        cursor.insertBlock();
        setTextCursor(cursor);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void OutputLog::inputMethodEvent(QInputMethodEvent* event) {
    flush();
    QPlainTextEdit::inputMethodEvent(event);
}

void OutputLog::insertFromMimeData(const QMimeData* source) {
    flush();
    QPlainTextEdit::insertFromMimeData(source);
}

int OutputLog::lineCount() {
    flush();
    const QTextDocument* doc = document();
    const int blocks = doc->blockCount();
    return doc->lastBlock().text().isEmpty() ? blocks - 1 : blocks;
}

QByteArray OutputLog::line(int index) {
    flush();
    if (index < 0 || index >= lineCount()) {
        return {};
    }
    return encode(document()->findBlockByNumber(index).text());
}

void OutputLog::replaceLine(int index, const QByteArray& text) {
    flush();
    if (index < 0 || index >= lineCount()) {
        return;
    }
    QTextBlock block = document()->findBlockByNumber(index);
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(decode(text));
}

void OutputLog::clearLog() {
    pending_.clear();
    lastLineAddition_.clear();
    lastLineExtended_ = false;
    lastLineRun_ = 0;
    flushTimer_.stop();
    clear();
    if (wrapAnywhere_) {
        wrapAnywhere_ = false;
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
}

QString OutputLog::selectedLogText() {
    flush();
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

QString OutputLog::wholeLogText() {
    const int count = lineCount();
    QString text;
    QTextBlock block = document()->begin();
    for (int i = 0; i < count && block.isValid(); ++i, block = block.next()) {
        text += block.text();
        text += QStringLiteral("\r\n");
    }
    return text;
}

void OutputLog::copySelectionToClipboard() {
    QGuiApplication::clipboard()->setText(selectedLogText());
}

void OutputLog::copySelectionOrWholeToClipboard() {
    const QString selection = selectedLogText();
    QGuiApplication::clipboard()->setText(selection.isEmpty() ? wholeLogText() : selection);
}

}  // namespace c64

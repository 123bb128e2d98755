// SPDX-License-Identifier: GPL-2.0-or-later
#include "output_log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace c64 {

namespace {
// Interval at which batched lines reach the pane while a tool prints.
constexpr int kFlushIntervalMs = 40;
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

void OutputLog::appendLine(const QByteArray& line) {
    pending_.append(decode(line));
    if (!flushTimer_.isActive()) {
        flushTimer_.start();
    }
}

void OutputLog::flush() {
    flushTimer_.stop();
    if (pending_.isEmpty()) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();

    QString text;
    QTextDocument* doc = document();
    // A last paragraph typed without its newline becomes a line of its own.
    if (!doc->lastBlock().text().isEmpty()) {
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

    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    if (atEnd) {
        bar->setValue(bar->maximum());
    }
}

void OutputLog::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::InsertLineSeparator) && !isReadOnly()) {
        flush();
        QTextCursor cursor = textCursor();
        cursor.insertBlock();
        setTextCursor(cursor);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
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
    flushTimer_.stop();
    clear();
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

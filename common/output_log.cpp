// SPDX-License-Identifier: GPL-2.0-or-later
#include "output_log.h"

#include "window_base.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace c64 {

namespace {
// Interval at which batched lines reach the pane while a tool prints. After a
// batch that added to a last line already in the pane, which is laid out
// again as a whole, the next one waits twice as long as that batch took, so
// a very long line growing keeps laying out to a third of the time.
constexpr int kFlushIntervalMs = 40;
// Caps the wait after a slow batch: one of 300 ms is followed by 600 ms, one of 500 ms or more by
// a second.
constexpr int kLongestFlushIntervalMs = 1000;
}  // namespace

OutputLog::OutputLog(QWidget* parent)
    : QPlainTextEdit(parent),
      saveDialog_(FileDialogRequest::Kind::Save,
                  QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"),
                  QStringLiteral("txt"), true),
      saveAsAction_(new QAction(QStringLiteral("Save As…"), this)),
      findAction_(new QAction(QStringLiteral("Find"), this)) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without this the document would keep undo steps for all the output inserted into it.
    setUndoRedoEnabled(false);
    // Single shot: the first text queued arms the timer, and flush() takes whatever has gathered
    // by then.
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFlushIntervalMs);
    connect(&flushTimer_, &QTimer::timeout, this, &OutputLog::flush);

    connect(saveAsAction_, &QAction::triggered, this, &OutputLog::saveAs);
    // Ctrl+F, F3 and Shift+F3 anywhere in the window.
    findAction_->setShortcut(QKeySequence::Find);
    findAction_->setShortcutContext(Qt::WindowShortcut);
    connect(findAction_, &QAction::triggered, this, &OutputLog::showFind);
    // A shortcut works only while its action belongs to a widget, so each one is added to the
    // pane. showFind() hands the same list on to its box.
    addAction(findAction_);
    auto* next = new QAction(this);
    next->setShortcut(QKeySequence::FindNext);
    next->setShortcutContext(Qt::WindowShortcut);
    connect(next, &QAction::triggered, this, [this] { findAgain(FindDirection::Forward); });
    addAction(next);
    auto* previous = new QAction(this);
    previous->setShortcut(QKeySequence::FindPrevious);
    previous->setShortcutContext(Qt::WindowShortcut);
    connect(previous, &QAction::triggered, this, [this] { findAgain(FindDirection::Backward); });
    addAction(previous);
}

// Breaks are replaced one for one, so the text keeps its length and one appended line stays one
// paragraph, which the line numbers of line() and replaceLine() rest on.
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

// Goes back to the 8-bit code page. A break that decode() replaced is not restored: its
// replacement character is what gets encoded.
QByteArray OutputLog::encode(const QString& text) {
    return text.toLocal8Bit();
}

// The newest line is in the queue if anything waits there, else in the document. Text waiting in
// lastLineAddition_ is not included; trackRun() asks before the first addition to an appended
// line, when there is none.
QString OutputLog::lastLineText() const {
    if (!pending_.isEmpty()) {
        return pending_.last();
    }
    const QTextBlock last = document()->lastBlock();
    // A block's length counts its paragraph separator, so an empty one has length 1. An empty last
    // paragraph only follows the final newline, and the line before it is the last one.
    if (last.length() > 1) {
        return last.text();
    }
    const QTextBlock line = last.previous();
    return line.isValid() ? line.text() : QString();
}

// Keeps the number of characters since the last space at the end of the last line, so each
// addition costs only its own length. After "ab cd" the run is 2; adding "ef g" takes it to 3, 4,
// 0 and 1. A negative value means not counted yet.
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

// Checks a newly appended line as a whole; text added to it later is followed by trackRun().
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

// The mode holds for the whole pane, not for one line, and stays until clearLog() brings word
// wrapping back.
void OutputLog::wrapAnywhere() {
    if (!wrapAnywhere_) {
        wrapAnywhere_ = true;
        setWordWrapMode(QTextOption::WrapAnywhere);
    }
}

void OutputLog::appendLine(const QByteArray& line) {
    pending_.append(decode(line));
    checkRuns(pending_.last());
    // The old count belonged to the previous line. The new one is counted only if an addition
    // comes, so lines that are never extended need no scan for it.
    lastLineRun_ = -1;
    // A running timer is left alone: restarting it with each line would put the flush off for as
    // long as output keeps coming quickly.
    if (!flushTimer_.isActive()) {
        flushTimer_.start();
    }
}

void OutputLog::extendLastLine(const QByteArray& text) {
    const QString addition = decode(text);
    // Must come before the text is joined on, as the first count reads the last line itself. With
    // "ab" and the addition "cd" the run is 2, then 4; joined first, it would be 4, then 6.
    trackRun(addition);
    if (!pending_.isEmpty()) {
        pending_.last() += addition;
    } else {
        lastLineAddition_ += addition;
        // Kept apart from the text because an addition may be empty: in an empty log even that
        // makes a line.
        lastLineExtended_ = true;
    }
    if (!flushTimer_.isActive()) {
        flushTimer_.start();
    }
}

// Moves all queued text into the document. The timer calls it, and so do the methods that read or
// edit the document, which would otherwise miss lines still waiting.
void OutputLog::flush() {
    flushTimer_.stop();
    if (pending_.isEmpty() && !lastLineExtended_) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    // Read before inserting, since new lines raise the maximum. A user who has scrolled up is not
    // pulled back to the end.
    const bool atEnd = bar->value() >= bar->maximum();

    QTextDocument* doc = document();
    // A separate cursor, because inserting through the user's own would replace the selected text.
    QTextCursor cursor(doc);
    int interval = kFlushIntervalMs;
    // The addition goes in before the queued lines: it was stored while the queue was empty, so it
    // belongs to the line they follow.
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
            // The place just before the paragraph separator: a block at 10 holding "abc" has
            // length 4, which gives 13, right after the "c".
            cursor.setPosition(line.position() + line.length() - 1);
            cursor.insertText(lastLineAddition_);
        } else {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(lastLineAddition_ + QLatin1Char('\n'));
        }
        lastLineAddition_.clear();
        lastLineExtended_ = false;
        // Capped before it is narrowed to int, so doubling cannot overflow. A batch of 5 ms keeps
        // the 40 ms interval, 100 ms gives 200, and 800 ms gives 1000.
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
        // The size is summed first so that the joined text is allocated once.
        qsizetype size = text.size();
        for (const QString& l : pending_) {
            size += l.size() + 1;
        }
        text.reserve(size);
        for (const QString& l : pending_) {
            text += l;
            text += QLatin1Char('\n');
        }
        // Emptied before the insertion, so that a flush() set off by the document's change signals
        // finds no lines to insert a second time.
        pending_.clear();
        cursor.movePosition(QTextCursor::End);
        // One insertion for the whole batch. Its closing newline leaves the empty last paragraph
        // that lineCount() leaves out.
        cursor.insertText(text);
    }
    if (atEnd) {
        bar->setValue(bar->maximum());
    }
    // The timer is stopped, so this only sets the wait for the next start. A batch that extended
    // no line goes back to the short interval.
    flushTimer_.setInterval(interval);
}

void OutputLog::keyPressEvent(QKeyEvent* event) {
    // Queued output goes in first, so the key acts on the complete log.
    flush();
    // By default this key puts a line separator inside the paragraph. A new block makes it a line
    // of its own, which lineCount() and line() can count.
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

// The empty paragraph after the final newline is no line: "a\nb\n" has three blocks and two lines,
// and an empty log has one block and none. A last line typed without its newline counts.
int OutputLog::lineCount() {
    flush();
    const QTextDocument* doc = document();
    const int blocks = doc->blockCount();
    return doc->lastBlock().text().isEmpty() ? blocks - 1 : blocks;
}

// An index out of range gives empty bytes, just as an empty line does; compare with lineCount() to
// tell them apart.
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
    // The selection stops before the paragraph separator, and decode() lets no newline through, so
    // the number of lines stays the same.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(decode(text));
}

// Queued text is dropped too, or it would turn up in the emptied pane at the next flush.
void OutputLog::clearLog() {
    pending_.clear();
    lastLineAddition_.clear();
    lastLineExtended_ = false;
    lastLineRun_ = 0;
    flushTimer_.stop();
    clear();
    // Done after clear(), so there is no old text to wrap again.
    if (wrapAnywhere_) {
        wrapAnywhere_ = false;
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
}

QString OutputLog::lineEnd() {
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

QString OutputLog::selectedLogText() {
    flush();
    QString text = textCursor().selectedText();
    // selectedText() gives paragraph breaks as U+2029 and line breaks as U+2028, not as newlines.
    text.replace(QChar::ParagraphSeparator, lineEnd());
    text.replace(QChar::LineSeparator, lineEnd());
    return text;
}

QString OutputLog::wholeLogText() {
    // lineCount() flushes, so it has to run before the walk starts. Each line gets a line end,
    // also a last one typed without it.
    const int count = lineCount();
    QString text;
    QTextBlock block = document()->begin();
    for (int i = 0; i < count && block.isValid(); ++i, block = block.next()) {
        text += block.text();
        text += lineEnd();
    }
    return text;
}

QByteArray OutputLog::logBytes() {
    const int count = lineCount();
    // saveAs() opens its file without text mode, so these line ends reach it unchanged.
    const QByteArray end = encode(lineEnd());
    QByteArray bytes;
    QTextBlock block = document()->begin();
    for (int i = 0; i < count && block.isValid(); ++i, block = block.next()) {
        bytes += encode(block.text());
        bytes += end;
    }
    return bytes;
}

// With nothing selected this sets empty text; copySelectionOrWholeToClipboard() takes the whole
// log instead.
void OutputLog::copySelectionToClipboard() {
    QGuiApplication::clipboard()->setText(selectedLogText());
}

void OutputLog::copySelectionOrWholeToClipboard() {
    const QString selection = selectedLogText();
    QGuiApplication::clipboard()->setText(selection.isEmpty() ? wholeLogText() : selection);
}

void OutputLog::addContextAction(QAction* action) {
    contextActions_.append(action);
}

// Builds a new menu on each call, and the caller has to see to its deletion.
QMenu* OutputLog::createContextMenu(const QPoint& position) {
    QMenu* menu = createStandardContextMenu(position);
    menu->addSeparator();
    menu->addAction(saveAsAction_);
    menu->addAction(findAction_);
    bool separated = false;
    for (const QPointer<QAction>& action : contextActions_) {
        // The pointer turns null when its action is deleted elsewhere, so such an entry is
        // skipped.
        if (action.isNull()) {
            continue;
        }
        // The separator waits for the first action still alive, so the menu never ends in a bare
        // one.
        if (!separated) {
            menu->addSeparator();
            separated = true;
        }
        menu->addAction(action);
    }
    return menu;
}

void OutputLog::contextMenuEvent(QContextMenuEvent* event) {
    flush();
    QMenu* menu = createContextMenu(event->pos());
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// A host set in dialogs_ goes first, then that of the nearest WindowBase among the parents. With
// neither the result is null, and saveAs() returns false without a message.
DialogHost* OutputLog::dialogHost() const {
    if (dialogs_ != nullptr) {
        return dialogs_;
    }
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* base = qobject_cast<WindowBase*>(w)) {
            return &base->dialogs();
        }
    }
    return nullptr;
}

// Returns false both when the user cancels and when writing fails; only a failure shows an error.
bool OutputLog::saveAs() {
    DialogHost* host = dialogHost();
    if (host == nullptr) {
        return false;
    }
    const QString path = saveDialog_.execOne(*host, window());
    if (path.isEmpty()) {
        return false;
    }
    // Taken after the dialog has answered, so lines that came while it was open are saved too.
    const QByteArray bytes = logBytes();
    QSaveFile file(path);
    // QSaveFile replaces the target only in commit(), so a failed or short write leaves an
    // existing file as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
        return true;
    }
    host->error(window(), QStringLiteral("Save As"),
                QStringLiteral("The log could not be saved as %1:\n%2")
                    .arg(QDir::toNativeSeparators(path), file.errorString()));
    return false;
}

// Ignores case, as no flag asks otherwise, and moves the selection to the match. If there is none,
// the selection stays.
bool OutputLog::find(const QString& text, FindDirection direction) {
    flush();
    if (text.isEmpty()) {
        return false;
    }
    const QTextDocument::FindFlags flags = direction == FindDirection::Backward
                                               ? QTextDocument::FindBackward
                                               : QTextDocument::FindFlags();
    QTextCursor from = textCursor();
    // Backward from the start of the selection, so the match selected now is passed.
    if (direction == FindDirection::Backward) {
        from.setPosition(from.selectionStart());
    }
    QTextCursor found = document()->find(text, from, flags);
    if (found.isNull()) {
        // On from the other end.
        QTextCursor end(document());
        end.movePosition(direction == FindDirection::Backward ? QTextCursor::End
                                                              : QTextCursor::Start);
        found = document()->find(text, end, flags);
    }
    // Null only if the text is nowhere in the log: when the selected match is the only one, the
    // second search finds it again and the result is true.
    if (found.isNull()) {
        return false;
    }
    setTextCursor(found);
    return true;
}

void OutputLog::showFind() {
    // Built on first use and then kept, so its text is still there for F3 after the box is closed.
    if (findBox_ == nullptr) {
        findBox_ = new QDialog(this, Qt::Tool);
        findBox_->setObjectName(QStringLiteral("FindBox"));
        findBox_->setWindowTitle(QStringLiteral("Find"));
        findText_ = new QLineEdit(findBox_);
        findText_->setObjectName(QStringLiteral("FindText"));
        auto* label = new QLabel(QStringLiteral("Find what:"), findBox_);
        label->setBuddy(findText_);
        auto* next = new QPushButton(QStringLiteral("Find Next"), findBox_);
        next->setObjectName(QStringLiteral("FindNext"));
        // Return in the text field then presses Find Next.
        next->setDefault(true);
        auto* previous = new QPushButton(QStringLiteral("Find Previous"), findBox_);
        previous->setObjectName(QStringLiteral("FindPrevious"));
        auto* close = new QPushButton(QStringLiteral("Close"), findBox_);
        findResult_ = new QLabel(findBox_);
        findResult_->setObjectName(QStringLiteral("FindResult"));

        auto* row = new QHBoxLayout;
        row->addWidget(label);
        row->addWidget(findText_, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(findResult_, 1);
        buttons->addWidget(next);
        buttons->addWidget(previous);
        buttons->addWidget(close);
        auto* layout = new QVBoxLayout(findBox_);
        layout->addLayout(row);
        layout->addLayout(buttons);

        // The box's own F3 and Shift+F3, and the window's while it has the focus.
        findBox_->addActions(actions());
        connect(next, &QPushButton::clicked, this, [this] { findAgain(FindDirection::Forward); });
        connect(previous, &QPushButton::clicked, this,
                [this] { findAgain(FindDirection::Backward); });
        connect(close, &QPushButton::clicked, findBox_, &QDialog::close);
        // textEdited comes only from typing, not from the setText() below, so the result is also
        // cleared by hand there.
        connect(findText_, &QLineEdit::textEdited, findResult_, &QLabel::clear);
    }
    const QString selection = textCursor().selectedText();
    // The search works within one paragraph, so a selection across lines could not match and the
    // previous text is kept.
    if (!selection.isEmpty() && !selection.contains(QChar::ParagraphSeparator)) {
        findText_->setText(selection);
    }
    findResult_->clear();
    findText_->selectAll();
    findBox_->show();
    findBox_->raise();
    findBox_->activateWindow();
    findText_->setFocus();
}

void OutputLog::findAgain(FindDirection direction) {
    // findResult_ is created together with findText_, so this one test covers both.
    if (findText_ == nullptr || findText_->text().isEmpty()) {
        showFind();
        return;
    }
    const bool found = find(findText_->text(), direction);
    findResult_->setText(found ? QString() : QStringLiteral("Not found"));
}

}  // namespace c64

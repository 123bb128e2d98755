// SPDX-License-Identifier: GPL-2.0-or-later
#include "window_probe.h"

#include "output_log.h"

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWidget>

namespace c64::testing {

// Reads and drives widgets for tests through Qt's own events and focus handling. Log lines are
// fetched as bytes first and decoded in a second step. The Tab helpers send each key to the widget
// that holds the focus at that moment, so they depend on the window being able to hold it. For
// drops, the caller makes the data with droppedFiles() or droppedText() and keeps it alive while
// dropAt() sends the events.
QByteArrayList logBytes(OutputLog& log) {
    QByteArrayList lines;
    const int count = log.lineCount();
    for (int i = 0; i < count; ++i) {
        lines << log.line(i);
    }
    return lines;
}

QStringList logLines(OutputLog& log) {
    QStringList lines;
    for (const QByteArray& line : logBytes(log)) {
        // Decoding can replace bytes that are invalid in the local encoding; compare through
        // logBytes() where the exact bytes matter.
        lines << QString::fromLocal8Bit(line);
    }
    return lines;
}

void EnableRecorder::watch(QWidget* widget) {
    widget->installEventFilter(this);
}

bool EnableRecorder::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends this event after the state has changed, so isEnabled() below gives the new state.
    if (event->type() == QEvent::EnabledChange) {
        const auto* widget = static_cast<QWidget*>(watched);
        (widget->isEnabled() ? enabled_ : disabled_) << widget->objectName();
    }
    return false;
}

QStringList tabWalk(QWidget* start, int steps) {
    start->setFocus();
    QStringList walked;
    // Each name is noted before its key press: 3 steps give `start` and the next two widgets, and
    // where the third press lands is not recorded.
    for (int i = 0; i < steps; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) {
            // An empty last entry marks that the focus was lost; the list may then be shorter than
            // `steps`.
            walked << QString();
            break;
        }
        walked << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return walked;
}

bool tabTo(const QString& name, int limit) {
    // The bound is inclusive so that the widget reached by press number `limit` is still checked:
    // with 2, names are compared at the start, after one press and after two.
    for (int i = 0; i <= limit; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) {
            return false;
        }
        if (focus->objectName() == name) {
            return true;
        }
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return false;
}

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

QString accessibleDescription(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Description) : QString();
}

DropOutcome dropAt(QWidget* window, const QPoint& position, const QMimeData& data) {
    QWidget* target = window->childAt(position);
    if (target == nullptr) {
        target = window;
    }
    while (target != nullptr && !target->acceptDrops()) {
        target = target->parentWidget();
    }
    DropOutcome outcome;
    if (target == nullptr) {
        return outcome;
    }
    // Set before any event is sent, so a refused drop still has a target name to report.
    outcome.target = target->objectName();
    const QPointF local = target->mapFrom(window, position);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(local.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return outcome;
    }
    QDragMoveEvent move(local.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted()) {
        return outcome;
    }
    // The button counts as released by the time of the drop, hence no button here.
    QDropEvent drop(local, actions, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    outcome.accepted = drop.isAccepted();
    return outcome;
}

std::unique_ptr<QMimeData> droppedFiles(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    QStringList addresses;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
        addresses << urls.back().toString();
    }
    data->setUrls(urls);
    // File managers offer the addresses as text too; a line edit would take that.
    data->setText(addresses.join(QLatin1Char('\n')));
    return data;
}

std::unique_ptr<QMimeData> droppedText(const QString& text) {
    auto data = std::make_unique<QMimeData>();
    // No URL list is set, so hasUrls() is false for this data.
    data->setText(text);
    return data;
}

}  // namespace c64::testing

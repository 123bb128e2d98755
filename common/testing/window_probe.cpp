// SPDX-License-Identifier: GPL-2.0-or-later
#include "window_probe.h"

#include "output_log.h"

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

namespace c64::testing {

// Reads the line count once, then copies line by line; logLines() decodes this same copy, so both
// give the lines in the same order.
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
        lines << QString::fromLocal8Bit(line);
    }
    return lines;
}

void EnableRecorder::watch(QWidget* widget) {
    widget->installEventFilter(this);
}

bool EnableRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // Qt sends EnabledChange after the state has changed, so isEnabled() already gives the new
        // state and picks the list.
        const auto* widget = static_cast<QWidget*>(watched);
        (widget->isEnabled() ? enabled_ : disabled_) << widget->objectName();
    }
    // False lets the event go on to the widget, which is only observed.
    return false;
}

QStringList tabWalk(QWidget* start, int steps) {
    start->setFocus();
    QStringList walked;
    for (int i = 0; i < steps; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) {
            // A lost focus ends the walk early with a null string as its last entry.
            walked << QString();
            break;
        }
        walked << focus->objectName();
        // The focus after the last press isn't recorded: 3 steps give `start` and its two
        // successors.
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return walked;
}

}  // namespace c64::testing

#include "window_probe.h"

#include "output_log.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace c64::testing {

QStringList logLines(OutputLog& log) {
    QStringList lines;
    const int count = log.lineCount();
    for (int i = 0; i < count; ++i) {
        lines << QString::fromLocal8Bit(log.line(i));
    }
    return lines;
}

QStringList tabWalk(QWidget* start, int steps) {
    start->setFocus();
    QStringList walked;
    for (int i = 0; i < steps; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) {
            walked << QString();
            break;
        }
        walked << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return walked;
}

}  // namespace c64::testing

#pragma once

#include <QObject>
#include <QStringList>
#include <QtGlobal>

class QWidget;

namespace c64 {
class OutputLog;
}

namespace c64::testing {

// The child control of that object name; a test cannot go on without it.
template <typename T>
T* requireChild(const QObject* parent, const char* name) {
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) {
        qFatal("no control %s", name);
    }
    return widget;
}

// The log's lines, decoded as the pane shows them.
QStringList logLines(OutputLog& log);

// Presses Tab `steps` times starting from `start` (which gets the focus
// first) and gives the object names of the widgets that held the focus, in
// order, `start` first.
QStringList tabWalk(QWidget* start, int steps);

}  // namespace c64::testing

#pragma once

#include <QStringList>

class QWidget;

namespace c64 {
class OutputLog;
}

namespace c64::testing {

// The log's lines, decoded as the pane shows them.
QStringList logLines(OutputLog& log);

// Presses Tab `steps` times starting from `start` (which gets the focus
// first) and gives the object names of the widgets that held the focus, in
// order, `start` first.
QStringList tabWalk(QWidget* start, int steps);

}  // namespace c64::testing

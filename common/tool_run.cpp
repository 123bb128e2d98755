// SPDX-License-Identifier: GPL-2.0-or-later
#include "tool_run.h"

#include "console_runner.h"

#include <QEventLoop>
#include <QThread>

namespace c64 {

void runToolAndWait(ConsoleRunner& runner, const Command& command, bool& done) {
    if (command.empty()) {
        return;  // the runner would start nothing and never report an end
    }
    runner.setCommand(command);
    done = false;
    QEventLoop loop;
    // Queued, so the window's own termination handler (connected earlier) has
    // run before the loop looks at the flag again.
    const auto connection = QObject::connect(&runner, &ConsoleRunner::terminated, &loop,
                                             &QEventLoop::quit, Qt::QueuedConnection);
    runner.start();
    while (!done) {
        loop.exec();
    }
    QObject::disconnect(connection);
    // A fixed 10 ms pause before the caller writes its closing lines, kept at
    // the value the front ends have always used: the tool's output file may
    // still be being released by the system when the process has just ended.
    QThread::msleep(10);
}

}  // namespace c64

#include "tool_run.h"

#include "console_runner.h"

#include <QEventLoop>
#include <QThread>

namespace c64 {

void runToolAndWait(ConsoleRunner& runner, const Command& command, std::atomic<bool>& done) {
    if (command.empty()) {
        return;  // the runner would start nothing and never report an end
    }
    runner.setCommand(command);
    done.store(false);
    QEventLoop loop;
    // Queued, so the window's own termination handler (connected earlier) has
    // run before the loop looks at the flag again.
    const auto connection = QObject::connect(&runner, &ConsoleRunner::terminated, &loop,
                                             &QEventLoop::quit, Qt::QueuedConnection);
    runner.start();
    while (!done.load()) {
        loop.exec();
    }
    QObject::disconnect(connection);
    QThread::msleep(10);
}

}  // namespace c64

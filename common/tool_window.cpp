// SPDX-License-Identifier: GPL-2.0-or-later
#include "tool_window.h"

#include "tool_run.h"

namespace c64 {

// Ties a tool's run to the window. The constructor connects the runner's end to the handler that
// sets the done flag, and runTool blocks in an event loop until it is set. That connection must
// exist before a run, since nothing else here sets the flag.
ToolWindow::ToolWindow(const WindowContext& context, QWidget* parent)
    : WindowBase(context, parent) {
    runner_.setObjectName(QStringLiteral("DosCommand1"));
    runner_.setToolDirectory(toolDirectory());
    connect(&runner_, &ConsoleRunner::terminated, this, &ToolWindow::onRunnerTerminated);
    setStopAction([this] { runner_.stop(); });
    setStopQuestion(QStringLiteral("Confirm"),
                    QStringLiteral("The tool is still running. Stop it and close the window?"));
}

void ToolWindow::runTool(const Command& command) {
    runToolAndWait(runner_, command, done_);
}

QByteArray ToolWindow::runFailureLine(const QString& toolName) const {
    const ToolEnd& end = runner_.lastEnd();
    switch (end.kind) {
        case ToolEnd::Kind::Crashed:
            return QStringLiteral("%1 crashed (%2)")
                .arg(toolName, crashDescription(end.code))
                .toLocal8Bit();
        case ToolEnd::Kind::NotStarted:
            return QStringLiteral("%1 could not be run (%2)")
                .arg(toolName, end.error)
                .toLocal8Bit();
        // Covers exits with a nonzero code too, so such a run gets no failure line.
        default:
            return {};
    }
}

}  // namespace c64

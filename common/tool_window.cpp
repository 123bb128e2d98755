// SPDX-License-Identifier: GPL-2.0-or-later
#include "tool_window.h"

#include "tool_run.h"

namespace c64 {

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

}  // namespace c64

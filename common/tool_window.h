// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "command.h"
#include "console_runner.h"
#include "window_base.h"

namespace c64 {

// Base of the front-end windows that run a console tool: the window base plus
// the tool runner (`DosCommand1`) and the done flag. A start handler opens a
// StartScope (one run at a time; a close request waits until the handler has
// written its closing lines) and calls runTool. A second close request during
// a run asks whether to stop the tool; Yes ends it (terminate, then kill after
// a grace period), the handler writes its closing lines and the window closes.
class ToolWindow : public WindowBase {
    Q_OBJECT
  public:
    explicit ToolWindow(const WindowContext& context, QWidget* parent = nullptr);

    ConsoleRunner* runner() { return &runner_; }
    // True from the start of a start handler until it has returned.
    bool startInProgress() const { return busy(); }

  protected:
    // A start handler's busy scope.
    using StartScope = BusyScope;

    // The tool-run loop with this window's runner and done flag.
    void runTool(const Command& command);
    // After runTool: a line that says the tool crashed ("PUCRUNCH.EXE crashed
    // (signal 11: Segmentation fault)") or could not be run, with the tool
    // named as `toolName`; empty after any other end. A window writes it
    // before its closing lines, so a failure does not read as success.
    QByteArray runFailureLine(const QString& toolName) const;

  private:
    // Termination handler: sets the done flag.
    void onRunnerTerminated() { done_ = true; }

    ConsoleRunner runner_;
    bool done_ = false;
};

}  // namespace c64

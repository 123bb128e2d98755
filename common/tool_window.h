#pragma once

#include "command.h"
#include "console_runner.h"
#include "dialogs.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <atomic>

namespace c64 {

// Where a window finds its tool and how it shows dialogs. Programs pass the
// executable's folder and the real dialogs; tests pass a temporary folder and
// scripted answers.
struct WindowContext {
    QString toolDirectory;
    DialogHost* dialogs = nullptr;
};

// Base of the front-end windows: owns the console tool runner (`DosCommand1`)
// and the done flag, serves one run at a time and defers a close request
// until the start handler that runs a tool has written its closing lines.
class ToolWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ToolWindow(const WindowContext& context, QWidget* parent = nullptr);

    ConsoleRunner* runner() { return &runner_; }
    // True from the start of a start handler until it has returned.
    bool startInProgress() const { return startInProgress_; }
    bool closePending() const { return closePending_; }

  protected:
    // Marks a start handler in progress for its lifetime; `active()` is false
    // (and the handler must return at once) when another one is in progress.
    // When it ends, a close request made meanwhile takes effect.
    class StartScope {
      public:
        explicit StartScope(ToolWindow& window);
        ~StartScope();
        StartScope(const StartScope&) = delete;
        StartScope& operator=(const StartScope&) = delete;
        bool active() const { return active_; }

      private:
        ToolWindow& window_;
        bool active_;
    };

    // The tool-run loop with this window's runner and done flag.
    void runTool(const Command& command);
    // Termination handler: sets the done flag.
    void DosCommand1Terminated() { done_.store(true); }

    // The missing-tool warning: a modal box, then each control disabled in order.
    void missingToolWarning(const QString& caption, const QString& text,
                            const QList<QWidget*>& controls);

    DialogHost& dialogs() { return *context_.dialogs; }
    const QString& toolDirectory() const { return context_.toolDirectory; }

    void closeEvent(QCloseEvent* event) override;

  private:
    WindowContext context_;
    ConsoleRunner runner_;
    std::atomic<bool> done_{false};
    bool startInProgress_ = false;
    bool closePending_ = false;
};

}  // namespace c64

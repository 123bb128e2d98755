#include "tool_window.h"

#include "tool_run.h"

#include <QCloseEvent>
#include <QTimer>

namespace c64 {

ToolWindow::ToolWindow(const WindowContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    runner_.setObjectName(QStringLiteral("DosCommand1"));
    runner_.setToolDirectory(context_.toolDirectory);
    connect(&runner_, &ConsoleRunner::terminated, this, [this] { DosCommand1Terminated(); });
}

ToolWindow::StartScope::StartScope(ToolWindow& window)
    : window_(window), active_(!window.startInProgress_) {
    if (active_) {
        window_.startInProgress_ = true;
    }
}

ToolWindow::StartScope::~StartScope() {
    if (!active_) {
        return;
    }
    window_.startInProgress_ = false;
    if (window_.closePending_) {
        window_.closePending_ = false;
        QTimer::singleShot(0, &window_, &QWidget::close);
    }
}

void ToolWindow::runTool(const Command& command) {
    runToolAndWait(runner_, command, done_);
}

void ToolWindow::missingToolWarning(const QString& caption, const QString& text,
                                    const QList<QWidget*>& controls) {
    dialogs().message(this, caption, text);
    for (QWidget* control : controls) {
        control->setEnabled(false);
    }
}

void ToolWindow::closeEvent(QCloseEvent* event) {
    if (startInProgress_) {
        closePending_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace c64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "window_base.h"

#include "dialogs.h"
#include "window_look.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QTimer>

namespace c64 {

// Serves long work and window closing from one set of flags. A BusyScope sets busy_, and
// closeEvent refuses to close while it is set, noting the request in closePending_. The scope's
// end queues the close again, unless askToStop has its question open and queues it instead.
WindowBase::WindowBase(const WindowContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {}

WindowBase::~WindowBase() {
    detachControls();
}

void WindowBase::detachControls() {
    // The search is recursive, so controls nested in other widgets are detached too.
    for (QObject* child : findChildren<QObject*>()) {
        child->disconnect(this);
    }
}

WindowBase::BusyScope::BusyScope(WindowBase& window) : window_(window), active_(!window.busy_) {
    if (active_) {
        window_.busy_ = true;
    }
}

WindowBase::BusyScope::~BusyScope() {
    // A refused inner scope must leave the flags to the outer one, whose work is still running.
    if (!active_) {
        return;
    }
    window_.busy_ = false;
    window_.stopping_ = false;
    if (window_.closePending_ && !window_.asking_) {
        window_.closePending_ = false;
        // Queued so that the handler owning the scope returns before the window closes; the timer
        // lapses if the window is destroyed first.
        QTimer::singleShot(0, &window_, &QWidget::close);
    }
}

void WindowBase::missingToolWarning(const QString& caption, const QString& text,
                                    const QList<QWidget*>& controls) {
    dialogs().message(this, caption, text);
    for (QWidget* control : controls) {
        control->setEnabled(false);
    }
}

void WindowBase::setFixedFrame(const QString& caption, int width, int height, int left, int top,
                               TitleButtons buttons) {
    setFixedWindowFrame(this, caption, width, height, left, top);
    if (buttons == TitleButtons::CloseOnly) {
        // Changing the flags hides a window that is already visible, so set the frame before
        // showing it.
        setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint);
        move(left, top);  // a change of flags may place the window anew
    }
}

void WindowBase::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown_) {
        // Set before the hook, so that a show event arriving during it cannot run it again.
        shown_ = true;
        firstShow();
    }
}

void WindowBase::closeEvent(QCloseEvent* event) {
    // Tested before busy_, because the work may end under the open box and the window would then
    // close beneath it.
    if (asking_) {
        event->ignore();  // the open question decides
        return;
    }
    if (busy_) {
        event->ignore();
        if (closePending_ && stop_ && !stopping_) {
            askToStop();
        }
        closePending_ = true;
        return;
    }
    QWidget::closeEvent(event);
}

void WindowBase::askToStop() {
    asking_ = true;
    const Answer answer = dialogs().confirm(this, stopCaption_, stopText_);
    asking_ = false;
    if (!busy_) {
        // The work ended while the box was open: the close request stands.
        closePending_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    if (answer == Answer::Yes) {
        stopping_ = true;  // further requests wait for the stop
        stop_();
    }
}

}  // namespace c64

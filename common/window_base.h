// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "dialogs.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace c64 {

// Where a window finds its tool and how it shows dialogs. Programs pass the
// executable's folder and the real dialogs; tests pass a temporary folder and
// scripted answers.
struct WindowContext {
    QString toolDirectory;
    DialogHost* dialogs = nullptr;
};

// Base of the four program windows, without a tool runner: holds the context,
// serves one piece of long work at a time (a busy scope) and defers a close
// request made meanwhile until that work has ended, runs a hook the first time
// the window is shown, shows the missing-tool warning and gives the window its
// fixed frame.
//
// A second close request during the same work, in a window that can stop
// its work, asks whether to stop it; Yes stops it, and the window closes once
// the work has ended as it does after any work. No, or a box closed
// otherwise, leaves the first request waiting.
class WindowBase : public QWidget {
    Q_OBJECT
  public:
    explicit WindowBase(const WindowContext& context, QWidget* parent = nullptr);
    // Detaches the controls (see detachControls) before QWidget's destructor
    // closes the window.
    ~WindowBase() override;

    // True while a busy scope is open.
    bool busy() const { return busy_; }
    // True when a close was requested while busy; it takes effect when the
    // scope ends.
    bool closePending() const { return closePending_; }
    // The window's dialogs (its log's Save As uses them too).
    DialogHost& dialogs() { return *context_.dialogs; }

  protected:
    // How the window's work is stopped on the user's request; the work must
    // then end soon by itself (a tool run ends when its tool has gone).
    // Without one, close requests during work only wait.
    void setStopAction(std::function<void()> stop) { stop_ = std::move(stop); }
    // The caption and text of the box that asks whether to stop the work, in
    // the window's language.
    void setStopQuestion(const QString& caption, const QString& text) {
        stopCaption_ = caption;
        stopText_ = text;
    }

    // Marks the window busy for its lifetime; `active()` is false (and the
    // handler must return at once) when the window was busy already. When it
    // ends, a close request made meanwhile takes effect.
    class BusyScope {
      public:
        explicit BusyScope(WindowBase& window);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
        bool active() const { return active_; }

      private:
        WindowBase& window_;
        bool active_;
    };

    // A handler for a control's signal that does nothing while the window is
    // busy: `connect(button, &QToolButton::clicked, this, unlessBusy(&W::act))`.
    // The signal's arguments are dropped.
    template <typename W>
    auto unlessBusy(void (W::*handler)()) {
        return unlessBusy([this, handler] { (static_cast<W*>(this)->*handler)(); });
    }
    template <typename Handler>
    auto unlessBusy(Handler handler) {
        return [this, handler] {
            if (!busy_) {
                handler();
            }
        };
    }

    // Disconnects every signal of the window's child objects from the window.
    // QWidget's destructor closes the window, and controls react to that (a
    // line edit loses the focus and finishes its editing, a menu is hidden)
    // with signals that would reach handlers of an object already partly
    // destroyed. The base does this in its own destructor, which runs after
    // the derived members are gone; a window whose members or handlers must
    // not be reached while it is destroyed calls it first in its destructor.
    void detachControls();

    // Runs once, right after the window is first shown (the tool check).
    virtual void firstShow() {}

    // The missing-tool warning: a modal box, then each control disabled in order.
    void missingToolWarning(const QString& caption, const QString& text,
                            const QList<QWidget*>& controls);

    // Which buttons the fixed frame's title bar has besides the system menu.
    enum class TitleButtons { MinimiseAndClose, CloseOnly };
    // Fixed client size, first screen position and caption; never maximised.
    // CloseOnly gives a fixed dialog frame without a minimise button.
    void setFixedFrame(const QString& caption, int width, int height, int left, int top,
                       TitleButtons buttons = TitleButtons::MinimiseAndClose);

    const QString& toolDirectory() const { return context_.toolDirectory; }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void askToStop();

    WindowContext context_;
    bool busy_ = false;
    bool closePending_ = false;
    bool shown_ = false;
    bool asking_ = false;    // the stop question is open
    bool stopping_ = false;  // the user chose to stop the current work
    std::function<void()> stop_;
    QString stopCaption_ = QStringLiteral("Confirm");
    QString stopText_ =
        QStringLiteral("The work is still in progress. Stop it and close the window?");
};

}  // namespace c64

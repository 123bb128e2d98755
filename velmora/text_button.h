// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QLabel>

namespace c64::velmora {

// A static text used as a button: a fixed-size text with a lowered bevel that
// looks flat at rest and pressed while a mouse button is held on it. A click
// is raised when the left button is released over it, before the flat look
// comes back, so the pressed look lasts as long as the click's action. It
// takes the focus from the keyboard only (Tab), shows it with a focus frame
// inside the bevel, and is pressed there with Space (click on release) or
// Return; screen readers see a button.
class TextButton : public QLabel {
    Q_OBJECT
  public:
    enum class Look { Flat, Pressed };

    explicit TextButton(const QString& text, QWidget* parent = nullptr);

    Look look() const { return look_; }

    // Takes away the click, the pressed look and the focus for good;
    // releasing still brings back the flat look.
    void detachActions();
    bool actionsDetached() const { return detached_; }

    // While held, the pressed look stays whatever the mouse does (a run that
    // one click started is still going on).
    void setHeld(bool held);

    // A click as the keyboard or an assistive tool gives it: the pressed look
    // for the click's action, then the flat look unless held.
    void click();

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void setLook(Look look);

    Look look_ = Look::Flat;
    bool detached_ = false;
    bool held_ = false;
    bool spaceDown_ = false;  // Space pressed on the button, not yet released
};

}  // namespace c64::velmora

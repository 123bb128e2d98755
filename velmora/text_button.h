// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QLabel>

namespace c64::velmora {

// A static text used as a button: a fixed-size text with a lowered bevel that
// looks flat at rest and pressed while a mouse button is held on it. A click
// is raised when the left button is released over it, before the flat look
// comes back, so the pressed look lasts as long as the click's action. It
// takes no keyboard focus.
class TextButton : public QLabel {
    Q_OBJECT
  public:
    enum class Look { Flat, Pressed };

    explicit TextButton(const QString& text, QWidget* parent = nullptr);

    Look look() const { return look_; }

    // Takes away the click and the pressed look for good; releasing still
    // brings back the flat look.
    void detachActions() { detached_ = true; }
    bool actionsDetached() const { return detached_; }

    // While held, the pressed look stays whatever the mouse does (a run that
    // one click started is still going on).
    void setHeld(bool held);

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void setLook(Look look);

    Look look_ = Look::Flat;
    bool detached_ = false;
    bool held_ = false;
};

}  // namespace c64::velmora

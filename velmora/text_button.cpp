// SPDX-License-Identifier: GPL-2.0-or-later
#include "text_button.h"

#include <QMouseEvent>

namespace c64::velmora {

TextButton::TextButton(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAutoFillBackground(true);
    setLook(Look::Flat);
}

void TextButton::setLook(Look look) {
    look_ = look;
    // Flat: a single plain line around a lowered inner edge; pressed: a sunken panel.
    if (look == Look::Flat) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
    }
}

void TextButton::setHeld(bool held) {
    held_ = held;
    setLook(held ? Look::Pressed : Look::Flat);
}

// Any mouse button gives the pressed look, while a click needs the left one on release.
void TextButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!detached_) {
        setLook(Look::Pressed);
    }
}

void TextButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The pointer must still be over the label, so dragging off before letting go cancels the
    // click.
    if (!detached_ && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    // Tested after clicked() has returned, because a directly connected slot may have changed
    // held_ meanwhile; a hold still in force keeps the pressed look.
    if (!held_) {
        setLook(Look::Flat);
    }
}

}  // namespace c64::velmora

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

class QAbstractButton;
class QButtonGroup;
class QPainter;
class QRect;
class QWidget;

namespace c64 {

// Return and Enter on the focused `button` click it, as Space does: a
// window's buttons are not a dialog's, so Qt gives them no Return of their own.
void clickOnReturn(QAbstractButton* button);

// Whether a key press is Return or Enter without modifiers (keypad Enter
// included): the key that activates a focused button.
bool isActivationKey(int key, Qt::KeyboardModifiers modifiers);

// The style's keyboard-focus frame inside `rect`, for controls that draw
// themselves (text buttons); drawn only while `widget` has the focus.
void paintFocusFrame(QWidget* widget, QPainter& painter, const QRect& rect);

// Makes the checked button of an exclusive group its one Tab stop (the first
// button while none is checked), kept so as the choice changes: Tab lands on
// the current choice and the arrow keys move from there. The others still
// take the focus from a click.
void tabStopAtChecked(QButtonGroup* group);

// The name and description a screen reader gives `widget`.
void describe(QWidget* widget, const QString& name, const QString& description = {});

}  // namespace c64

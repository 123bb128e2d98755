// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPixmap>

// The small pictures of the linker's buttons, drawn in code. Each is the size
// the button shows it at, so nothing is scaled.
namespace c64::drunvik::pictures {

QPixmap upArrow();    // 16 x 16
QPixmap downArrow();  // 16 x 16
QPixmap plus();       // 13 x 13
QPixmap minus();      // 13 x 13
// A small item with an arrow pointing into the gap below it; 17 x 17.
QPixmap pause();
// Two stacked squares joined into one; 16 x 16, and its grey disabled form.
QPixmap link();
QPixmap linkDisabled();
// A sheet crossed out in red; 16 x 16.
QPixmap clear();

}  // namespace c64::drunvik::pictures

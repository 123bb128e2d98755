// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QFont>
#include <QList>
#include <QString>

class QWidget;

namespace c64 {

// The font a window was laid out with, at a pixel size. Where that face is
// not installed, a face of the same metrics is used, or else the system face
// narrowed a little: the fixed control sizes were measured with a narrow font.
// `fixedPitch` picks the system's fixed-pitch face, unnarrowed, as the last resort.
QFont designFont(const QString& family, int pixelSize, bool fixedPitch = false);

// Narrows a substitute face until `sample` is at most `width` pixels wide, as
// it is in the face the layout was drawn for; never widens it.
QFont narrowedToFit(QFont font, const QString& sample, int width);

// A caption that must fit in `width` pixels, as it does in the face the
// window was laid out with.
struct CaptionFit {
    QString caption;
    int width = 0;
};

// The front ends' window face, "MS Sans Serif" at 11 pixels. Where a stand-in
// face is used, it is narrowed until every caption of `fits` fits its width:
// the controls were sized for the captions in the design face.
QFont windowFont(const QList<CaptionFit>& fits);

// Gives a main window its fixed client size, screen position and title bar
// (system menu, minimise and close; no maximise), with a border that cannot
// be dragged to another size.
void setFixedWindowFrame(QWidget* window, const QString& caption, int width, int height, int left,
                         int top);

// Ties the program to its installed menu entry and icon (`id` is the entry's
// name without ".desktop", e.g. "org.c64prep.Velmora"); an icon that is not
// installed leaves the platform's default.
void setDesktopIdentity(const QString& id);

}  // namespace c64

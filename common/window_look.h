#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>

#include <string>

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

// Gives a main window its fixed client size, screen position and title bar
// (system menu, minimise and close; no maximise).
void setFixedWindowFrame(QWidget* window, const QString& caption, int width, int height, int left,
                         int top);

// 8-bit text of the system's code page, as command lines and log lines hold it.
std::string toLocal8Bit(const QString& text);
QByteArray toBytes(const std::string& text);

}  // namespace c64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "pictures.h"

#include <QPainter>
#include <QPolygon>

#include <functional>

namespace c64::drunvik::pictures {

namespace {

const QColor kOutline(0, 0, 0);
const QColor kArrow(0, 0, 128);
const QColor kItem(255, 255, 255);
const QColor kRed(220, 0, 0);

// A transparent picture of `size` pixels painted by `draw`, without
// antialiasing so every pixel is either set or not.
QPixmap drawn(int size, const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    draw(painter);
    return pixmap;
}

// An arrow pointing up (or down, mirrored) with a stem, in a 16 x 16 square.
QPixmap arrow(bool up) {
    return drawn(16, [up](QPainter& p) {
        QPolygon shape({{7, 2}, {13, 8}, {10, 8}, {10, 13}, {5, 13}, {5, 8}, {2, 8}});
        if (!up) {
            for (QPoint& point : shape) {
                point.setY(15 - point.y());
            }
        }
        p.setPen(kOutline);
        p.setBrush(kArrow);
        p.drawPolygon(shape);
    });
}

void drawLink(QPainter& p, const QColor& outline, const QColor& top, const QColor& bottom,
              const QColor& joined) {
    p.setPen(outline);
    p.setBrush(top);
    p.drawRect(1, 1, 5, 5);
    p.setBrush(bottom);
    p.drawRect(1, 9, 5, 5);
    p.drawLine(7, 3, 9, 5);
    p.drawLine(7, 11, 9, 9);
    p.setBrush(joined);
    p.drawRect(10, 3, 4, 8);
}

}  // namespace

QPixmap upArrow() {
    return arrow(true);
}
QPixmap downArrow() {
    return arrow(false);
}

QPixmap plus() {
    return drawn(13, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kOutline);
        p.drawRect(5, 1, 3, 11);
        p.drawRect(1, 5, 11, 3);
    });
}

QPixmap minus() {
    return drawn(13, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kOutline);
        p.drawRect(1, 5, 11, 3);
    });
}

QPixmap pause() {
    return drawn(17, [](QPainter& p) {
        // Two list lines with a gap between them...
        p.setPen(kOutline);
        p.setBrush(kItem);
        p.drawRect(8, 1, 7, 4);
        p.drawRect(8, 11, 7, 4);
        // ...and a small item whose arrow points into the gap, its head clear
        // of both lines.
        p.setBrush(kArrow);
        p.drawRect(1, 6, 3, 4);
        p.drawLine(5, 8, 8, 8);
        p.setPen(kArrow);
        p.drawPolygon(QPolygon({{9, 6}, {11, 8}, {9, 10}}));
    });
}

QPixmap link() {
    return drawn(16, [](QPainter& p) {
        drawLink(p, kOutline, QColor(255, 255, 0), QColor(0, 160, 255), QColor(0, 160, 0));
    });
}

QPixmap linkDisabled() {
    return drawn(16, [](QPainter& p) {
        drawLink(p, QColor(128, 128, 128), QColor(192, 192, 192), QColor(192, 192, 192),
                 QColor(160, 160, 160));
    });
}

QPixmap clear() {
    return drawn(16, [](QPainter& p) {
        p.setPen(kOutline);
        p.setBrush(kItem);
        p.drawPolygon(QPolygon({{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}}));
        p.drawLine(10, 1, 10, 4);
        p.drawLine(10, 4, 13, 4);
        p.setPen(QPen(kRed, 2));
        p.drawLine(2, 3, 14, 15);
        p.drawLine(14, 3, 2, 15);
    });
}

}  // namespace c64::drunvik::pictures

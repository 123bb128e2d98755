// SPDX-License-Identifier: GPL-2.0-or-later
#include "window_look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QStringList>
#include <QWidget>

namespace c64 {

// Chooses fonts for fixed-size layouts and fixes the window's frame and identity. windowFont asks
// designFont for the layout's face and, when it gets a substitute, passes it through narrowedToFit
// once per caption. The frame and identity functions work on their own and share no state with the
// font code.
QFont designFont(const QString& family, int pixelSize, bool fixedPitch) {
    const QStringList installed = QFontDatabase::families();
    const QStringList candidates =
        fixedPitch
            ? QStringList{family, QStringLiteral("Liberation Mono"),
                          QStringLiteral("DejaVu Sans Mono")}
            : QStringList{family, QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                          QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")};
    // The requested family comes first, so a substitute is taken only when it is missing. A face
    // found here keeps its normal width.
    for (const QString& candidate : candidates) {
        if (installed.contains(candidate, Qt::CaseInsensitive)) {
            QFont font(candidate);
            font.setPixelSize(pixelSize);
            return font;
        }
    }
    QFont font =
        fixedPitch ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font();
    // Replaces whatever size the system font came with.
    font.setPixelSize(pixelSize);
    if (!fixedPitch) {
        // A condensed variant of a fixed-pitch face may not be fixed-pitch.
        font.setStretch(QFont::SemiCondensed);
    }
    return font;
}

QFont narrowedToFit(QFont font, const QString& sample, int width) {
    constexpr int kNarrowest = 60;
    // An unset stretch reads as 0 and counts as 100, while designFont's semi-condensed fallback
    // starts at 87. Each step takes off one percent and measures again; at 60 the loop gives up,
    // so a very long sample may still be too wide.
    for (int stretch = font.stretch() > 0 ? font.stretch() : 100;
         stretch > kNarrowest && QFontMetrics(font).horizontalAdvance(sample) > width;) {
        font.setStretch(--stretch);
    }
    return font;
}

QFont windowFont(const QList<CaptionFit>& fits) {
    const QString face = QStringLiteral("MS Sans Serif");
    QFont font = designFont(face, 11);
    // designFont names the font after the candidate it found, so an equal name means the design
    // face itself, which needs no narrowing.
    if (font.family() == face) {
        return font;
    }
    for (const CaptionFit& fit : fits) {
        // Each caption starts from the stretch the previous one left, so earlier captions still
        // fit: if one needs 80 and the next 84, the result stays 80.
        font = narrowedToFit(font, fit.caption, fit.width);
    }
    return font;
}

void setFixedWindowFrame(QWidget* window, const QString& caption, int width, int height, int left,
                         int top) {
    window->setWindowTitle(caption);
    // On Windows a fixed size alone still gives the window a sizing border,
    // which a window manager (Wine's) lets the user drag and maximise with;
    // the fixed-size hint gives it the fixed border without either.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The size excludes the title bar and border, while the position below is that of the outer
    // frame.
    window->setFixedSize(width, height);
    window->move(left, top);
}

void setDesktopIdentity(const QString& id) {
    QGuiApplication::setDesktopFileName(id);
    const QIcon icon = QIcon::fromTheme(id);
    // A theme without this icon gives a null one, which must not replace the default.
    if (!icon.isNull()) {
        QApplication::setWindowIcon(icon);
    }
}

}  // namespace c64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "dialogs.h"
#include "linker_window.h"
#include "qt_translations.h"
#include "tool_dir.h"
#include "window_look.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt's own texts (file dialogs, Yes/No) in the system's language.
    c64::installQtTranslations();
    c64::setDesktopIdentity(QStringLiteral("org.c64prep.Drunvik"));
    QApplication::setApplicationName(QString::fromLatin1(c64::drunvik::kApplicationTitle));
    // The window animates the opening of its pause menu itself, from left to
    // right; the style's own menu effects would add a second, diagonal one.
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
    QApplication::setEffectEnabled(Qt::UI_FadeMenu, false);

    c64::QtDialogHost dialogs;
    c64::drunvik::TForm6 window({c64::applicationToolDirectory(), &dialogs});
    window.show();
    return app.exec();
}

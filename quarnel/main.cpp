// SPDX-License-Identifier: GPL-2.0-or-later
#include "cruncher_window.h"
#include "dialogs.h"
#include "qt_translations.h"
#include "tool_dir.h"
#include "window_look.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt's own texts (file dialogs, Yes/No) in the system's language.
    c64::installQtTranslations();
    c64::setDesktopIdentity(QStringLiteral("org.c64prep.Quarnel"));
    QApplication::setApplicationName(QStringLiteral("Quarnel"));
    c64::QtDialogHost dialogs;
    c64::quarnel::TForm3 window(c64::WindowContext{c64::applicationToolDirectory(), &dialogs});
    window.show();
    return app.exec();
}

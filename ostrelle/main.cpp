// SPDX-License-Identifier: GPL-2.0-or-later
#include "converter_window.h"
#include "dialogs.h"
#include "qt_translations.h"
#include "tool_dir.h"
#include "window_look.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt's own texts (file dialogs, Yes/No) in the system's language.
    c64::installQtTranslations();
    c64::setDesktopIdentity(QStringLiteral("org.c64prep.Ostrelle"));
    // The name only: a display name would be added to every window title,
    // the warning box's "Warinig" included.
    QApplication::setApplicationName(QStringLiteral("Ostrelle"));

    c64::QtDialogHost dialogs;
    // The tool check runs here, so its warning comes before the window.
    c64::ostrelle::TForm4 window(c64::WindowContext{c64::applicationToolDirectory(), &dialogs});
    window.show();
    return app.exec();
}

// SPDX-License-Identifier: GPL-2.0-or-later
#include "dialogs.h"
#include "qt_translations.h"
#include "tape_window.h"
#include "tool_dir.h"
#include "window_look.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt's own texts (file dialogs, Yes/No) in the system's language.
    c64::installQtTranslations();
    c64::setDesktopIdentity(QStringLiteral("org.c64prep.Velmora"));
    // The application title. No display name: Qt would add it to the title of
    // every box ("Warning — Velmora").
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    c64::QtDialogHost dialogs;
    c64::velmora::TForm5 window(c64::WindowContext{c64::applicationToolDirectory(), &dialogs});
    window.show();
    return QApplication::exec();
}

#include "dialogs.h"
#include "linker_window.h"
#include "tool_dir.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(c64::drunvik::kApplicationTitle));
    // The pause menu slides open.
    QApplication::setEffectEnabled(Qt::UI_General);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu);

    c64::QtDialogHost dialogs;
    c64::drunvik::TForm6 window({c64::applicationToolDirectory(), &dialogs});
    window.show();
    return app.exec();
}

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QLocale>

class QTranslator;

namespace c64 {

// Installs Qt's own translations (file dialogs, the standard buttons of
// message boxes, the text panes' context menus) for `locale`: the copy
// compiled into the program where the build bundles one (Windows), else the
// one of the installed Qt. The programs' own texts are not translated. Gives
// the installed translator, owned by the application, or nullptr when Qt has
// none for the locale (the C locale, or a language Qt is not translated to).
QTranslator* installQtTranslations(const QLocale& locale = QLocale());

}  // namespace c64

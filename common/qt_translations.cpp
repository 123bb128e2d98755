// SPDX-License-Identifier: GPL-2.0-or-later
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

namespace c64 {

// Tries one translator on each folder in turn and installs it at the first successful load. Its
// parent is the application, which must therefore exist before this call.
QTranslator* installQtTranslations(const QLocale& locale) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    // The bundled copy first (see common/CMakeLists.txt).
    const QStringList folders{QStringLiteral(":/qt-translations"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        // For a Polish locale this finds names such as qtbase_pl.
        if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return translator;
        }
    }
    delete translator;
    return nullptr;
}

}  // namespace c64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "window_look.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace c64 {
namespace {

// An installed program finds its icon through the icon theme, as the menu
// entry does; a program run from the build folder has none and keeps the
// platform's default.
TEST(DesktopIdentity, NamesTheMenuEntryAndTakesTheInstalledIcon) {
    QTemporaryDir icons;
    ASSERT_TRUE(icons.isValid());
    const QString theme = icons.path() + QStringLiteral("/hicolor");
    ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/48x48/apps")));
    QFile index(theme + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // Directories must name the icon folder, or the theme lookup does not search it.
    index.write(
        "[Icon Theme]\nName=hicolor\nDirectories=48x48/apps\n\n"
        "[48x48/apps]\nSize=48\nType=Fixed\n");
    // Closing flushes the index to disk before the lookup reads it.
    index.close();
    QImage picture(48, 48, QImage::Format_ARGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(theme + QStringLiteral("/48x48/apps/org.example.Tapes.png")));

    // These settings are shared by the whole process, so they are kept for restoring at the end.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({icons.path()});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    // Starting with no icon lets isNull() show whether setDesktopIdentity set one.
    QApplication::setWindowIcon(QIcon());

    // The missing id goes first: a failed lookup keeps the current icon, so after Tapes the null
    // check would fail.
    setDesktopIdentity(QStringLiteral("org.example.Missing"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.example.Missing"));
    EXPECT_TRUE(QApplication::windowIcon().isNull());

    setDesktopIdentity(QStringLiteral("org.example.Tapes"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.example.Tapes"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());

    // Every ASSERT comes before the settings change and EXPECT does not return, so a failed check
    // still reaches this restore.
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
    QApplication::setWindowIcon(QIcon());
}

}  // namespace
}  // namespace c64

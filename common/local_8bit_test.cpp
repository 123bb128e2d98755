// SPDX-License-Identifier: GPL-2.0-or-later
#include "local_8bit.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace c64 {
namespace {

// "Użytkownik Żółw Moduł" as a console tool of a Polish Windows writes it
// (code page 1250), and as one under a Latin-2 locale writes it.
const QByteArray kCp1250("U\xBFytkownik \xAF\xF3\xB3w Modu\xB3");
const QByteArray kLatin2("U\xBFytkownik \xAF\xF3\xB3w Modu\xB3");
const QString kPolish = QString::fromUtf8("Użytkownik Żółw Moduł");

TEST(ToolText, UnchangedWhereTheToolWritesThisProgramsCodePage) {
    // ASCII, and UTF-8 as tape64 writes it on Windows.
    const QByteArray utf8 = kPolish.toUtf8();
    EXPECT_EQ(toolTextTo8Bit(QByteArrayView("Converted x.crt"), ToolCodePage::System),
              QByteArray("Converted x.crt"));
    EXPECT_EQ(fromLocal8Bit(toolTextTo8Bit(utf8, ToolCodePage::Utf8OnWindows).toStdString()),
              kPolish);
}

#ifdef _WIN32

TEST(ToolText, PolishCodePageDecoded) {
    EXPECT_EQ(fromCodePage(kCp1250, 1250), kPolish);
    EXPECT_EQ(fromCodePage(QByteArray(), 1250), QString());
}

// The tests run in the programs' code page (their manifest), so the system's
// must be found another way than GetACP().
TEST(ToolText, SystemCodePageIsNotTheManifests) {
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
    unsigned locale = 0;
    GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                   reinterpret_cast<LPWSTR>(&locale), sizeof locale / sizeof(wchar_t));
    // The system's locale's; a system set to UTF-8 for all programs would
    // give 65001 here, rightly, and fail this comparison.
    EXPECT_EQ(systemAnsiCodePage(), locale);
}

// A console tool's lines on a Polish system (scripts/windows.sh runs the
// tests with its ANSI code page 1250 too).
TEST(ToolText, PolishSystemsToolLinesShown) {
    if (systemAnsiCodePage() != 1250) {
        GTEST_SKIP() << "the system's ANSI code page is " << systemAnsiCodePage() << ", not 1250";
    }
    EXPECT_EQ(fromLocal8Bit(toolTextTo8Bit(kCp1250, ToolCodePage::System).toStdString()), kPolish);
}

#else

TEST(ToolText, LocalesCharacterSetDecoded) {
    EXPECT_EQ(fromCharset(kCp1250, "CP1250"), kPolish);
    EXPECT_EQ(fromCharset(kLatin2, "ISO-8859-2"), kPolish);
    // A byte that is no character of the set: a replacement character, the
    // rest kept.
    EXPECT_EQ(fromCharset(QByteArray("a\xFF"
                                     "b"),
                          "UTF-8"),
              QString::fromUtf8("a\xEF\xBF\xBD"
                                "b"));
}

#endif

}  // namespace
}  // namespace c64

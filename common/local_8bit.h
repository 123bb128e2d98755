// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace c64 {

// Text in the system's 8-bit code page, as command lines, paths and log lines
// hold it. The windows convert at these calls only, so what a control shows
// and what the logic reads are always the same bytes. On Windows the programs'
// manifest makes that code page UTF-8.
std::string toLocal8Bit(const QString& text);
QString fromLocal8Bit(std::string_view text);

// The same bytes in Qt's byte array, as the log pane takes them.
QByteArray toBytes(std::string_view text);

// The path of a file name as the windows hold it: wide on Windows, so every
// character of the name is kept; the file-name bytes elsewhere.
std::filesystem::path filePath(const QString& name);

// The code page a console tool writes its output in.
enum class ToolCodePage {
    // The system's: on Windows its ANSI code page, which a console program
    // without a manifest of its own writes in (cartconv, pucrunch); elsewhere
    // the locale's character set.
    System,
    // UTF-8 on Windows, as tape64 and tapegen write there; elsewhere the
    // locale's, as they print file names as they are.
    Utf8OnWindows,
};

// Windows: the system's ANSI code page, the one programs without a manifest
// of their own get. GetACP() does not tell it in this program, whose manifest
// makes its own code page UTF-8 (65001). 0 elsewhere.
unsigned systemAnsiCodePage();

// A tool's output in `codePage` as this program's 8-bit text. Bytes that the
// code page has no character for become replacement characters.
QByteArray toolTextTo8Bit(QByteArrayView text, ToolCodePage codePage);

#ifdef _WIN32
// `text` in the Windows code page `codePage`, decoded.
QString fromCodePage(QByteArrayView text, unsigned codePage);
#else
// `text` in the character set `charset` (an iconv name), decoded; `charset`
// names the locale's with nullptr.
QString fromCharset(QByteArrayView text, const char* charset = nullptr);
#endif

}  // namespace c64

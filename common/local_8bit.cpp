// SPDX-License-Identifier: GPL-2.0-or-later
#include "local_8bit.h"

#include <QFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>

#include <iconv.h>
#include <cerrno>
#include <cstring>
#endif

namespace c64 {

std::string toLocal8Bit(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// The size goes along because a view need not end in a NUL.
QString fromLocal8Bit(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// Copies the bytes, so the result may outlive what `text` points to.
QByteArray toBytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::filesystem::path filePath(const QString& name) {
#ifdef Q_OS_WIN
    return std::filesystem::path(name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

#ifdef _WIN32

namespace {

// The value the system keeps for its non-Unicode programs; also right when
// the system itself is set to UTF-8.
unsigned registryAnsiCodePage() {
    wchar_t value[16] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage",
                     L"ACP", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return 0;
    }
    return static_cast<unsigned>(wcstoul(value, nullptr, 10));
}

// The default ANSI code page of the system's locale.
unsigned localeAnsiCodePage() {
    DWORD codePage = 0;
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&codePage),
                       sizeof codePage / sizeof(wchar_t)) == 0) {
        return 0;
    }
    return codePage;
}

unsigned findSystemAnsiCodePage() {
    for (const unsigned codePage : {registryAnsiCodePage(), localeAnsiCodePage()}) {
        if (codePage != 0 && IsValidCodePage(codePage)) {
            return codePage;
        }
    }
    return GetACP();
}

}  // namespace

unsigned systemAnsiCodePage() {
    static const unsigned codePage = findSystemAnsiCodePage();
    return codePage;
}

QString fromCodePage(QByteArrayView text, unsigned codePage) {
    if (text.isEmpty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return QString::fromStdWString(wide);
}

QByteArray toolTextTo8Bit(QByteArrayView text, ToolCodePage codePage) {
    const unsigned from = codePage == ToolCodePage::System ? systemAnsiCodePage() : CP_UTF8;
    if (from == GetACP()) {
        return text.toByteArray();  // already this program's code page
    }
    return fromCodePage(text, from).toLocal8Bit();
}

#else

unsigned systemAnsiCodePage() {
    return 0;
}

QString fromCharset(QByteArrayView text, const char* charset) {
    if (charset == nullptr) {
        charset = nl_langinfo(CODESET);
    }
    const iconv_t converter = iconv_open("UTF-8", charset);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return QString::fromUtf8(text);
    }
    QByteArray utf8;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = static_cast<std::size_t>(text.size());
    char buffer[1024];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
        utf8.append(buffer, static_cast<qsizetype>(out - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A byte the character set has no character for, or a cut one at the end.
            utf8.append("\xEF\xBF\xBD");
            ++in;
            --inLeft;
        }
    }
    iconv_close(converter);
    return QString::fromUtf8(utf8);
}

QByteArray toolTextTo8Bit(QByteArrayView text, ToolCodePage) {
    // This program's 8-bit text is UTF-8 (Qt's); a tool in the C locale
    // writes its bytes as they are, which Qt takes as UTF-8 too.
    const char* charset = nl_langinfo(CODESET);
    if (std::strcmp(charset, "UTF-8") == 0 || std::strcmp(charset, "ANSI_X3.4-1968") == 0) {
        return text.toByteArray();
    }
    return fromCharset(text, charset).toLocal8Bit();
}

#endif

}  // namespace c64

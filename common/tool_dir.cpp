// SPDX-License-Identifier: GPL-2.0-or-later
#include "tool_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace c64 {

QString applicationToolDirectory() {
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/'))) {
        dir += QLatin1Char('/');
    }
    return dir;
}

QString platformToolFileName(const QString& windowsFileName) {
#ifdef Q_OS_WIN
    // A bare name without a suffix means the ".exe" file, as when the system
    // searches for a program.
    if (!windowsFileName.isEmpty() && QFileInfo(windowsFileName).suffix().isEmpty()) {
        return windowsFileName + QLatin1String(".exe");
    }
    return windowsFileName;
#else
    if (windowsFileName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        return windowsFileName.left(windowsFileName.size() - 4);
    }
    return windowsFileName;
#endif
}

// Only an absolute tool folder is used: an empty or relative one would mean
// the current folder.
static bool usableToolDirectory(const QString& dir) {
    return !dir.isEmpty() && QDir::isAbsolutePath(dir);
}

static QString withSeparator(const QString& dir) {
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QDir::separator())) {
        return dir;
    }
    return dir + QLatin1Char('/');
}

static bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The PATH entries that are searched: absolute folders only, since an empty
// or relative entry would mean the current folder.
static QString findOnPath(const QString& name) {
    const QString path = QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH"));
    for (const QString& entry : path.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        if (QDir::isRelativePath(entry)) {
            continue;
        }
        const QString candidate = withSeparator(entry) + name;
        if (isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

bool toolPresent(const QString& toolDirectory, const QString& windowsFileName) {
    const QString name = platformToolFileName(windowsFileName);
    if (usableToolDirectory(toolDirectory) &&
        QFileInfo(withSeparator(toolDirectory) + name).isFile()) {
        return true;
    }
#ifdef Q_OS_WIN
    return false;
#else
    // Only where the runner would start it from: a plain name, an executable
    // file in an absolute PATH folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        return false;
    }
    return !findOnPath(name).isEmpty();
#endif
}

QString resolveProgram(const QString& toolDirectory, const std::string& program) {
    if (program.empty()) {
        return {};
    }
    const QString name = platformToolFileName(QString::fromLocal8Bit(program));
    if (name.contains(QLatin1Char('/')) || name.contains(QDir::separator())) {
        return isExecutableFile(name) ? QFileInfo(name).absoluteFilePath() : QString();
    }
    if (usableToolDirectory(toolDirectory)) {
        const QString candidate = withSeparator(toolDirectory) + name;
        if (isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return findOnPath(name);
}

}  // namespace c64

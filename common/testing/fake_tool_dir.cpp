// SPDX-License-Identifier: GPL-2.0-or-later
#include "fake_tool_dir.h"

#include "test_files.h"
#include "tool_dir.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace c64::testing {

// Keeps up to three files side by side for each tool: the executable copy, a ".script" file
// written here, and an ".args" file whose presence counts as proof of a run. Setting a script
// removes ".args", so hasRun and lastArguments speak of runs since the latest script. Setup
// failures throw.
FakeToolDir::FakeToolDir() {
    if (!dir_.isValid()) {
        throw std::runtime_error("cannot create a temporary tool folder");
    }
}

QString FakeToolDir::path() const {
    return dir_.path() + QLatin1Char('/');
}

QString FakeToolDir::toolPath(const QString& windowsName) const {
    return path() + platformToolFileName(windowsName);
}

void FakeToolDir::install(const QString& windowsName, const QString& script) {
    const QString target = toolPath(windowsName);
    // QFile::copy refuses to overwrite, so an earlier install has to go first.
    QFile::remove(target);
    if (!QFile::copy(QStringLiteral(FAKE_TOOL_PATH), target)) {
        throw std::runtime_error("cannot copy the fake tool");
    }
    // The copy takes over its source's permissions; the owner needs execute to run it and write to
    // replace it.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setScript(windowsName, script);
}

void FakeToolDir::setScript(const QString& windowsName, const QString& script) {
    QFile file(toolPath(windowsName) + QStringLiteral(".script"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write the fake tool's script");
    }
    file.write(script.toUtf8());
    // Without this, a run under the previous script would still count.
    QFile::remove(toolPath(windowsName) + QStringLiteral(".args"));
}

bool FakeToolDir::hasRun(const QString& windowsName) const {
    return QFileInfo::exists(toolPath(windowsName) + QStringLiteral(".args"));
}

std::vector<std::string> FakeToolDir::lastArguments(const QString& windowsName) const {
    QFile file(toolPath(windowsName) + QStringLiteral(".args"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray data = file.readAll();
    // Each argument is followed by a zero byte.
    std::vector<std::string> args;
    // The bytes "-i:a\0\0" give "-i:a" and an empty argument; text after the last zero byte is
    // dropped.
    std::string current;
    for (char c : data) {
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return args;
}

QString FakeToolDir::writeFile(const QString& name, const QByteArray& data) const {
    const QString full = path() + name;
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write a test file");
    }
    file.write(data);
    return full;
}

QString FakeToolDir::polishFolder() const {
    const QString folder = path() + QString::fromUtf8(polish::kFolder) + QLatin1Char('/');
    // mkpath also succeeds when the folder already exists, so repeated calls give the same path.
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error("cannot make the Polish folder");
    }
    return folder;
}

}  // namespace c64::testing

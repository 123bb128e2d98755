// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <string>
#include <vector>

namespace c64::testing {

// A temporary tool folder for tests. `install` copies the scriptable fake
// console tool into it under the name a program looks for (".exe" dropped
// where the platform does) together with the script it will run.
class FakeToolDir {
  public:
    FakeToolDir();

    // The folder, with a trailing separator.
    QString path() const;
    // Installs the fake tool as `windowsName` ("tape64.exe") with `script`.
    void install(const QString& windowsName, const QString& script = {});
    // Replaces the script of an installed tool.
    void setScript(const QString& windowsName, const QString& script);
    // The arguments of the tool's last run (program name excluded); empty
    // when it has not run.
    std::vector<std::string> lastArguments(const QString& windowsName) const;
    bool hasRun(const QString& windowsName) const;
    // Writes a file into the folder and gives its full path.
    QString writeFile(const QString& name, const QByteArray& data) const;
    // A folder with Polish letters inside this one (polish::kFolder in
    // test_files.h), made on first use, with a trailing separator: the
    // user's files of a test that names them as a Polish user's are.
    QString polishFolder() const;

  private:
    QString toolPath(const QString& windowsName) const;
    QTemporaryDir dir_;
};

// Sets PATH for the life of the guard: a tool looked for on the PATH is
// looked for there only.
class PathGuard {
  public:
    explicit PathGuard(const QByteArray& path) : saved_(qgetenv("PATH")) { qputenv("PATH", path); }
    ~PathGuard() { qputenv("PATH", saved_); }
    PathGuard(const PathGuard&) = delete;
    PathGuard& operator=(const PathGuard&) = delete;

  private:
    QByteArray saved_;
};

}  // namespace c64::testing

// SPDX-License-Identifier: GPL-2.0-or-later
#include "tool_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace c64 {
namespace {

// Two temporary folders: a tool folder and a folder that is put on the PATH.
// PATH and the current folder are restored afterwards.
class ToolDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(toolDir_.isValid());
        ASSERT_TRUE(pathDir_.isValid());
        ASSERT_TRUE(currentDir_.isValid());
        savedPath_ = qgetenv("PATH");
        savedCurrent_ = QDir::currentPath();
        // The old value is saved before this line replaces it. pathDir_ comes first, so a file
        // placed there wins over one of the same name in the system folders.
        qputenv("PATH",
                pathList({pathDir_.path(), QStringLiteral("/usr/bin"), QStringLiteral("/bin")}));
    }
    void TearDown() override {
        qputenv("PATH", savedPath_);
        // The current folder may be currentDir_ at this point. It has to be left before the
        // fixture's members are destroyed, since Windows does not remove a folder that is some
        // process's current one.
        QDir::setCurrent(savedCurrent_);
    }

    // The tool's file: "tool", or "tool.exe" on Windows, where the suffix makes
    // a file a program.
    static QString tool(const QTemporaryDir& dir) {
        // The path is put together as resolveProgram() does it, folder, '/' and platform name, so
        // the tests can compare its result as a plain string.
        return dir.path() + QLatin1Char('/') + platformToolFileName(QStringLiteral("tool"));
    }

    // A PATH value with this platform's list separator.
    static QByteArray pathList(const QStringList& folders) {
        // An empty string in the list becomes an empty entry: ".", "", "tool" gives ".::tool"
        // where the separator is a colon.
        return folders.join(QDir::listSeparator()).toLocal8Bit();
    }

    // A failed ASSERT here only leaves this helper; the calling test goes on. Calling it again for
    // the same path rewrites the file and sets its permissions anew.
    static void makeFile(const QString& path, bool executable) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable) {
            permissions |= QFile::ExeOwner;
        }
        // setPermissions() replaces the whole set, so a file made with `executable` false has no
        // execute permission even if it had one before.
        ASSERT_TRUE(QFile::setPermissions(path, permissions));
    }

    QString toolFolder() const { return toolDir_.path() + QLatin1Char('/'); }

    QTemporaryDir toolDir_;
    QTemporaryDir pathDir_;
    // Made the current folder by the tests that plant a tool in it and then expect that it is not
    // found.
    QTemporaryDir currentDir_;
    QByteArray savedPath_;
    QString savedCurrent_;
};

#ifdef Q_OS_WIN
TEST(ToolFileNameTest, KeepsTheSuffixAndAddsExeToABareName) {
    EXPECT_EQ(platformToolFileName(QStringLiteral("tape64.exe")), QStringLiteral("tape64.exe"));
    EXPECT_EQ(platformToolFileName(QStringLiteral("PUCRUNCH.EXE")), QStringLiteral("PUCRUNCH.EXE"));
    EXPECT_EQ(platformToolFileName(QStringLiteral("cartconv")), QStringLiteral("cartconv.exe"));
    // Any suffix counts, so only a name without one is changed.
    EXPECT_EQ(platformToolFileName(QStringLiteral("a.exe.exe")), QStringLiteral("a.exe.exe"));
    EXPECT_EQ(platformToolFileName(QStringLiteral("tool.com")), QStringLiteral("tool.com"));
}
#else
TEST(ToolFileNameTest, DropsTheWindowsSuffix) {
    EXPECT_EQ(platformToolFileName(QStringLiteral("tape64.exe")), QStringLiteral("tape64"));
    EXPECT_EQ(platformToolFileName(QStringLiteral("PUCRUNCH.EXE")), QStringLiteral("PUCRUNCH"));
    EXPECT_EQ(platformToolFileName(QStringLiteral("cartconv")), QStringLiteral("cartconv"));
    // Only the last four characters go, once: nine characters become five. The plain name "exe"
    // below has no dot and stays whole.
    EXPECT_EQ(platformToolFileName(QStringLiteral("a.exe.exe")), QStringLiteral("a.exe"));
    EXPECT_EQ(platformToolFileName(QStringLiteral("exe")), QStringLiteral("exe"));
}
#endif

TEST(ApplicationToolDirectoryTest, IsTheExecutablesFolderWithASeparator) {
    const QString dir = applicationToolDirectory();
    EXPECT_TRUE(dir.endsWith(QLatin1Char('/')));
    // Both sides are made canonical, which resolves symbolic links and drops the trailing
    // separator, so the same folder compares equal however it was reached.
    EXPECT_EQ(QFileInfo(dir).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
}

TEST_F(ToolDirTest, ToolCheckWantsARegularFile) {
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));

    // A folder with the tool's name must not pass: the check asks isFile(), not mere existence. It
    // is removed again below to free the name for the file.
    ASSERT_TRUE(QDir().mkdir(tool(toolDir_)));
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));
    ASSERT_TRUE(QDir().rmdir(tool(toolDir_)));

    // Without execute permission on purpose: in the tool folder toolPresent() asks only for a
    // regular file, while resolveProgram() also wants it executable.
    makeFile(tool(toolDir_), false);
    EXPECT_TRUE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));
    EXPECT_TRUE(toolPresent(toolDir_.path(), QStringLiteral("tool.exe")));  // no separator
    EXPECT_TRUE(toolPresent(toolFolder(), QStringLiteral("tool")));
#ifdef Q_OS_WIN
    // Windows file names ignore case.
    EXPECT_TRUE(toolPresent(toolFolder(), QStringLiteral("Tool.exe")));
#else
    // Only the suffix is matched without regard to case; the rest of the name is looked up as
    // written, here "Tool".
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("Tool.exe")));
#endif
}

TEST_F(ToolDirTest, ToolCheckNeverLooksInTheCurrentFolder) {
    makeFile(tool(currentDir_), true);
    ASSERT_TRUE(QDir::setCurrent(currentDir_.path()));
    // With an empty folder the candidate would be the bare file name, which exists in the current
    // folder; usableToolDirectory() turns it down before that.
    EXPECT_FALSE(toolPresent(QString(), QStringLiteral("tool.exe")));
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));
}

// Outside Windows the check also accepts what the runner would start from
// the PATH, and only that.
TEST_F(ToolDirTest, ToolCheckAcceptsWhatTheRunnerFindsOnThePath) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the tool folder alone counts on Windows";
#else
    // Folders normally carry the execute permission, so isExecutable() alone would accept this
    // one; isFile() rules it out.
    ASSERT_TRUE(QDir(pathDir_.path()).mkdir(QStringLiteral("tool")));
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));  // a folder
    ASSERT_TRUE(QDir(pathDir_.path()).rmdir(QStringLiteral("tool")));

    makeFile(tool(pathDir_), false);
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));  // cannot be started
    makeFile(tool(pathDir_), true);
    EXPECT_TRUE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));
    EXPECT_TRUE(toolPresent(QString(), QStringLiteral("tool.exe")));
    // Ties the check to the runner: on the PATH both go through findOnPath() and must agree.
    EXPECT_EQ(toolPresent(toolFolder(), QStringLiteral("tool.exe")),
              !resolveProgram(toolFolder(), "tool.exe").isEmpty());
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("other.exe")));
    // A name with a folder part is not looked up on the PATH.
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("sub/tool.exe")));

    // Empty and relative entries would mean the current folder.
    makeFile(tool(currentDir_), true);
    ASSERT_TRUE(QDir::setCurrent(currentDir_.path()));
    // Replaces the whole PATH, so the executable file still lying in pathDir_ is out of reach and
    // only the current folder could supply a tool, through "." for instance.
    qputenv("PATH", pathList({QStringLiteral("."), QString(), QStringLiteral("tool"),
                              QStringLiteral("/nonexistent")}));
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));
    EXPECT_FALSE(toolPresent(QString(), QStringLiteral("tool.exe")));
#endif
}

TEST_F(ToolDirTest, ResolvesInTheToolFolderFirstThenOnThePath) {
    EXPECT_EQ(resolveProgram(toolFolder(), "tool"), QString());

    // The PATH file is made first and stays, so the later results show that the tool folder's file
    // takes precedence over it.
    makeFile(tool(pathDir_), true);
    EXPECT_EQ(resolveProgram(toolFolder(), "tool"), tool(pathDir_));

    makeFile(tool(toolDir_), true);
    EXPECT_EQ(resolveProgram(toolFolder(), "tool"), tool(toolDir_));
    EXPECT_EQ(resolveProgram(toolFolder(), "tool.exe"), tool(toolDir_));
    // withSeparator() adds the missing '/', so the result is the same string as with toolFolder().
    EXPECT_EQ(resolveProgram(toolDir_.path(), "tool"), tool(toolDir_));
    EXPECT_EQ(resolveProgram(toolFolder(), "other"), QString());
    EXPECT_EQ(resolveProgram(toolFolder(), ""), QString());
}

TEST_F(ToolDirTest, SkipsWhatCannotBeStarted) {
    makeFile(tool(pathDir_), true);
#ifndef Q_OS_WIN  // a file without execute permission (Windows goes by the suffix)
    makeFile(tool(toolDir_), false);
    // An unusable file in the tool folder does not end the search; it goes on to the PATH.
    EXPECT_EQ(resolveProgram(toolFolder(), "tool"), tool(pathDir_));
    // The name must be free before a folder can be made under it.
    ASSERT_TRUE(QFile::remove(tool(toolDir_)));
#endif
    ASSERT_TRUE(QDir().mkdir(tool(toolDir_)));
    EXPECT_EQ(resolveProgram(toolFolder(), "tool"), tool(pathDir_));
}

TEST_F(ToolDirTest, NeverResolvesInTheCurrentFolder) {
    makeFile(tool(currentDir_), true);
    ASSERT_TRUE(QDir::setCurrent(currentDir_.path()));
    // Empty and relative PATH entries would mean the current folder.
    qputenv("PATH", pathList({QStringLiteral("."), QString(), QStringLiteral("tool"),
                              QStringLiteral("/nonexistent")}));
    EXPECT_EQ(resolveProgram(toolFolder(), "tool"), QString());
    EXPECT_EQ(resolveProgram(QString(), "tool"), QString());
    // "." would lead to the planted executable, but a relative tool folder is skipped just like an
    // empty one.
    EXPECT_EQ(resolveProgram(QStringLiteral("."), "tool"), QString());
}

TEST_F(ToolDirTest, NameWithAFolderIsTakenAsItIs) {
    makeFile(tool(pathDir_), true);
    const std::string absolute = tool(pathDir_).toStdString();
    // The '/' in the name bypasses both the tool folder and the PATH. An absolute path comes back
    // unchanged, and one that names no file gives an empty string without a further search.
    EXPECT_EQ(resolveProgram(toolFolder(), absolute), tool(pathDir_));
    EXPECT_EQ(resolveProgram(toolFolder(), absolute + "2"), QString());
}

#ifdef Q_OS_WIN
// Windows paths as users and the system write them: backslashes and a drive
// letter, in the tool folder and in the PATH.
TEST_F(ToolDirTest, TakesWindowsPaths) {
    makeFile(tool(pathDir_), true);
    const QString nativePathDir = QDir::toNativeSeparators(pathDir_.path());
    // Makes sure that the path really has the form under test: for "C:\dir", mid(1, 2) is the
    // colon and the backslash.
    ASSERT_EQ(nativePathDir.mid(1, 2), QStringLiteral(":\\"));
    qputenv("PATH", pathList({QStringLiteral("C:\\nonexistent"), nativePathDir}));
    // Compared as QFileInfo because the strings differ: withSeparator() adds '/' to the backslash
    // path, giving "C:\dir/tool.exe". The first PATH entry holds no such file, so the search moves
    // on to the second.
    EXPECT_EQ(QFileInfo(resolveProgram(QString(), "tool")), QFileInfo(tool(pathDir_)));
    EXPECT_EQ(QFileInfo(resolveProgram(QString(), "TOOL.EXE")), QFileInfo(tool(pathDir_)));
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));  // the folder alone counts

    makeFile(tool(toolDir_), true);
    const QString nativeToolDir = QDir::toNativeSeparators(toolFolder());
    // A trailing backslash is accepted as the separator, so no '/' is added to this folder.
    ASSERT_TRUE(nativeToolDir.endsWith(QLatin1Char('\\')));
    EXPECT_TRUE(toolPresent(nativeToolDir, QStringLiteral("tool.exe")));
    EXPECT_TRUE(toolPresent(QDir::toNativeSeparators(toolDir_.path()), QStringLiteral("tool.exe")));
    EXPECT_EQ(QFileInfo(resolveProgram(nativeToolDir, "tool")), QFileInfo(tool(toolDir_)));
    // The backslashes mark this as a name with a folder part, so it resolves although the tool
    // folder passed is empty.
    const std::string nativeTool = QDir::toNativeSeparators(tool(toolDir_)).toStdString();
    EXPECT_EQ(QFileInfo(resolveProgram(QString(), nativeTool)), QFileInfo(tool(toolDir_)));
}
#endif

}  // namespace
}  // namespace c64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "tool_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        qputenv("PATH", pathDir_.path().toLocal8Bit() + ":/usr/bin:/bin");
    }
    void TearDown() override {
        qputenv("PATH", savedPath_);
        QDir::setCurrent(savedCurrent_);
    }

    static QString tool(const QTemporaryDir& dir) { return dir.path() + QStringLiteral("/tool"); }

    static void makeFile(const QString& path, bool executable) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable) {
            permissions |= QFile::ExeOwner;
        }
        ASSERT_TRUE(QFile::setPermissions(path, permissions));
    }

    QString toolFolder() const { return toolDir_.path() + QLatin1Char('/'); }

    QTemporaryDir toolDir_;
    QTemporaryDir pathDir_;
    QTemporaryDir currentDir_;
    QByteArray savedPath_;
    QString savedCurrent_;
};

TEST(ToolFileNameTest, DropsTheWindowsSuffix) {
    EXPECT_EQ(platformToolFileName(QStringLiteral("tape64.exe")), QStringLiteral("tape64"));
    EXPECT_EQ(platformToolFileName(QStringLiteral("PUCRUNCH.EXE")), QStringLiteral("PUCRUNCH"));
    EXPECT_EQ(platformToolFileName(QStringLiteral("cartconv")), QStringLiteral("cartconv"));
    EXPECT_EQ(platformToolFileName(QStringLiteral("a.exe.exe")), QStringLiteral("a.exe"));
    EXPECT_EQ(platformToolFileName(QStringLiteral("exe")), QStringLiteral("exe"));
}

TEST(ApplicationToolDirectoryTest, IsTheExecutablesFolderWithASeparator) {
    const QString dir = applicationToolDirectory();
    EXPECT_TRUE(dir.endsWith(QLatin1Char('/')));
    EXPECT_EQ(QFileInfo(dir).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
}

TEST_F(ToolDirTest, ToolCheckWantsARegularFile) {
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));

    ASSERT_TRUE(QDir(toolDir_.path()).mkdir(QStringLiteral("tool")));
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));
    ASSERT_TRUE(QDir(toolDir_.path()).rmdir(QStringLiteral("tool")));

    makeFile(tool(toolDir_), false);
    EXPECT_TRUE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));
    EXPECT_TRUE(toolPresent(toolDir_.path(), QStringLiteral("tool.exe")));  // no separator
    EXPECT_TRUE(toolPresent(toolFolder(), QStringLiteral("tool")));
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("Tool.exe")));
}

TEST_F(ToolDirTest, ToolCheckNeverLooksInTheCurrentFolder) {
    makeFile(tool(currentDir_), true);
    ASSERT_TRUE(QDir::setCurrent(currentDir_.path()));
    EXPECT_FALSE(toolPresent(QString(), QStringLiteral("tool.exe")));
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));
}

// Outside Windows the check also accepts what the runner would start from
// the PATH, and only that.
TEST_F(ToolDirTest, ToolCheckAcceptsWhatTheRunnerFindsOnThePath) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the tool folder alone counts on Windows";
#else
    ASSERT_TRUE(QDir(pathDir_.path()).mkdir(QStringLiteral("tool")));
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));  // a folder
    ASSERT_TRUE(QDir(pathDir_.path()).rmdir(QStringLiteral("tool")));

    makeFile(tool(pathDir_), false);
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));  // cannot be started
    makeFile(tool(pathDir_), true);
    EXPECT_TRUE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));
    EXPECT_TRUE(toolPresent(QString(), QStringLiteral("tool.exe")));
    EXPECT_EQ(toolPresent(toolFolder(), QStringLiteral("tool.exe")),
              !resolveProgram(toolFolder(), "tool.exe").isEmpty());
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("other.exe")));
    // A name with a folder part is not looked up on the PATH.
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("sub/tool.exe")));

    // Empty and relative entries would mean the current folder.
    makeFile(tool(currentDir_), true);
    ASSERT_TRUE(QDir::setCurrent(currentDir_.path()));
    qputenv("PATH", QByteArray(".::tool:") + "/nonexistent");
    EXPECT_FALSE(toolPresent(toolFolder(), QStringLiteral("tool.exe")));
    EXPECT_FALSE(toolPresent(QString(), QStringLiteral("tool.exe")));
#endif
}

TEST_F(ToolDirTest, ResolvesInTheToolFolderFirstThenOnThePath) {
    EXPECT_EQ(resolveProgram(toolFolder(), "tool"), QString());

    makeFile(tool(pathDir_), true);
    EXPECT_EQ(resolveProgram(toolFolder(), "tool"), tool(pathDir_));

    makeFile(tool(toolDir_), true);
    EXPECT_EQ(resolveProgram(toolFolder(), "tool"), tool(toolDir_));
    EXPECT_EQ(resolveProgram(toolFolder(), "tool.exe"), tool(toolDir_));
    EXPECT_EQ(resolveProgram(toolDir_.path(), "tool"), tool(toolDir_));
    EXPECT_EQ(resolveProgram(toolFolder(), "other"), QString());
    EXPECT_EQ(resolveProgram(toolFolder(), ""), QString());
}

TEST_F(ToolDirTest, SkipsWhatCannotBeStarted) {
    makeFile(tool(toolDir_), false);
    EXPECT_EQ(resolveProgram(toolFolder(), "tool"), QString());
    makeFile(tool(pathDir_), true);
    EXPECT_EQ(resolveProgram(toolFolder(), "tool"), tool(pathDir_));

    ASSERT_TRUE(QFile::remove(tool(toolDir_)));
    ASSERT_TRUE(QDir(toolDir_.path()).mkdir(QStringLiteral("tool")));
    EXPECT_EQ(resolveProgram(toolFolder(), "tool"), tool(pathDir_));
}

TEST_F(ToolDirTest, NeverResolvesInTheCurrentFolder) {
    makeFile(tool(currentDir_), true);
    ASSERT_TRUE(QDir::setCurrent(currentDir_.path()));
    // Empty and relative PATH entries would mean the current folder.
    qputenv("PATH", QByteArray(".::tool:") + "/nonexistent");
    EXPECT_EQ(resolveProgram(toolFolder(), "tool"), QString());
    EXPECT_EQ(resolveProgram(QString(), "tool"), QString());
    EXPECT_EQ(resolveProgram(QStringLiteral("."), "tool"), QString());
}

TEST_F(ToolDirTest, NameWithAFolderIsTakenAsItIs) {
    makeFile(tool(pathDir_), true);
    const std::string absolute = tool(pathDir_).toStdString();
    EXPECT_EQ(resolveProgram(toolFolder(), absolute), tool(pathDir_));
    EXPECT_EQ(resolveProgram(toolFolder(), absolute + "2"), QString());
}

}  // namespace
}  // namespace c64

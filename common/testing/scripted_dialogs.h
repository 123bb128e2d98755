// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace c64::testing {

// Answers a window's dialogs from queues filled by the test and records what
// was asked. An empty queue answers "cancelled" (file and folder dialogs) or
// "closed" (confirmation boxes).
class ScriptedDialogs : public DialogHost {
  public:
    struct Box {
        enum class Kind { Message, Error, Confirm };
        Kind kind;
        QString caption;
        QString text;
    };

    std::deque<QStringList> fileAnswers;
    std::deque<QString> folderAnswers;
    std::deque<Answer> confirmAnswers;

    std::vector<FileDialogRequest> fileRequests;
    std::vector<QString> folderRequests;  // the initial folder of each request
    std::vector<Box> boxes;

    // Called while any dialog is "open", before it answers; lets a test look
    // at the window at that moment or click something.
    std::function<void()> whileOpen;

    QStringList fileDialog(QWidget* parent, const FileDialogRequest& request) override;
    QString folderDialog(QWidget* parent, const QString& initialFolder) override;
    void message(QWidget* parent, const QString& caption, const QString& text) override;
    void error(QWidget* parent, const QString& caption, const QString& text) override;
    Answer confirm(QWidget* parent, const QString& caption, const QString& text) override;

    // Convenience: queue one chosen file.
    void answerFile(const QString& path) { fileAnswers.push_back(QStringList{path}); }
    void cancelFile() { fileAnswers.push_back(QStringList{}); }
};

}  // namespace c64::testing

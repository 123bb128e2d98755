// SPDX-License-Identifier: GPL-2.0-or-later
#include "scripted_dialogs.h"

namespace c64::testing {

// The request is recorded before whileOpen runs and the queue is read after it, so the callback
// can inspect the request and still queue the answer for this same dialog.
QStringList ScriptedDialogs::fileDialog(QWidget*, const FileDialogRequest& request) {
    fileRequests.push_back(request);
    if (whileOpen) {
        whileOpen();
    }
    if (fileAnswers.empty()) {
        return {};
    }
    QStringList answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

QString ScriptedDialogs::folderDialog(QWidget*, const QString& initialFolder) {
    folderRequests.push_back(initialFolder);
    if (whileOpen) {
        whileOpen();
    }
    // A null string stands for cancelling; folderAnswers is left untouched.
    if (folderAnswers.empty()) {
        return {};
    }
    QString answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

// There is nothing to answer here, so the box is recorded and no queue is consumed.
void ScriptedDialogs::message(QWidget*, const QString& caption, const QString& text) {
    boxes.push_back({Box::Kind::Message, caption, text});
    if (whileOpen) {
        whileOpen();
    }
}

void ScriptedDialogs::error(QWidget*, const QString& caption, const QString& text) {
    boxes.push_back({Box::Kind::Error, caption, text});
    if (whileOpen) {
        whileOpen();
    }
}

Answer ScriptedDialogs::confirm(QWidget*, const QString& caption, const QString& text) {
    boxes.push_back({Box::Kind::Confirm, caption, text});
    if (whileOpen) {
        whileOpen();
    }
    if (confirmAnswers.empty()) {
        return Answer::Closed;
    }
    // The answer is copied before the pop, which destroys the element that front() refers to.
    const Answer answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
}

}  // namespace c64::testing

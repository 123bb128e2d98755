// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace c64 {

// What a file dialog is asked to show. Filters are written as pairs of
// description and pattern separated by "|" ("TAP|*.TAP|All files|*.*").
struct FileDialogRequest {
    enum class Kind { Open, OpenMany, Save };
    Kind kind = Kind::Open;
    QString filter;
    int filterIndex = 1;    // 1-based entry of `filter` shown first
    QString defaultSuffix;  // without the dot; empty for none
    bool confirmOverwrite = false;
    QString initialPath;  // the file chosen last in this dialog, or empty
};

// The answer of a confirmation box.
enum class Answer { Yes, No, Closed };

// The modal dialogs a window shows. Windows reach every dialog through this
// interface, so tests can answer them without a screen.
class DialogHost {
  public:
    virtual ~DialogHost() = default;

    // The chosen files (one, or several for OpenMany), or an empty list when cancelled.
    virtual QStringList fileDialog(QWidget* parent, const FileDialogRequest& request) = 0;
    // An existing folder, or an empty string when cancelled.
    virtual QString folderDialog(QWidget* parent, const QString& initialFolder) = 0;
    // A message box with one OK button and no icon.
    virtual void message(QWidget* parent, const QString& caption, const QString& text) = 0;
    // An error box with one OK button.
    virtual void error(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A question box with Yes and No.
    virtual Answer confirm(QWidget* parent, const QString& caption, const QString& text) = 0;
};

// The real dialogs: Qt's own file dialogs, folder picker and message boxes.
class QtDialogHost : public DialogHost {
  public:
    QStringList fileDialog(QWidget* parent, const FileDialogRequest& request) override;
    QString folderDialog(QWidget* parent, const QString& initialFolder) override;
    void message(QWidget* parent, const QString& caption, const QString& text) override;
    void error(QWidget* parent, const QString& caption, const QString& text) override;
    Answer confirm(QWidget* parent, const QString& caption, const QString& text) override;
};

// Turns a "description|pattern|..." filter into Qt's name filters; patterns
// match in either case ("*.TAP" also finds "game.tap"), and "*.*" matches
// every file, as it does on Windows, names without a dot included.
QStringList nameFiltersFromPairs(const QString& filter);

// The file an open dialog gives for the name chosen in it: the name itself
// when that file exists, else the name with the default suffix added when
// its file name has no dot.
QString openDialogChoice(const QString& chosen, const QString& defaultSuffix);

// What a folder picker may give for `path`: the folder's full path without a
// trailing separator (a root keeps its own), or an empty string when `path`
// is empty or names no existing folder.
QString existingFolder(const QString& path);

// A file dialog that remembers the file chosen in it last, while the program
// runs, and opens with it.
class FileDialog {
  public:
    FileDialog(FileDialogRequest::Kind kind, QString filter, QString defaultSuffix = {},
               bool confirmOverwrite = false);

    // Shows the dialog; the chosen files, or an empty list when cancelled.
    QStringList exec(DialogHost& host, QWidget* parent);
    // Shows the dialog and gives the one chosen file, or an empty string.
    QString execOne(DialogHost& host, QWidget* parent);

    void setFilterIndex(int index) { request_.filterIndex = index; }
    int filterIndex() const { return request_.filterIndex; }
    QString lastPath() const { return request_.initialPath; }
    // A file chosen another way (dropped on the window): the dialog opens with it next.
    void setLastPath(const QString& path) { request_.initialPath = path; }

  private:
    FileDialogRequest request_;
};

// A folder picker that opens with the folder chosen last.
class FolderDialog {
  public:
    QString exec(DialogHost& host, QWidget* parent);
    QString lastFolder() const { return last_; }

  private:
    QString last_;
};

}  // namespace c64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "dialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>

namespace c64 {

namespace {

// Qt's own file dialog, with the name field in charge:
// - Enter in the field accepts what it holds, also while the name completer's
//   list is open (the list would otherwise take the key and leave the
//   dialog open with the field emptied);
// - a file chosen in the folder list is the file given, whatever its name
//   (Qt would read a name with a double quote in it as a list of quoted
//   names and give only a part of it);
// - a name typed into the field is taken as typed, as one name; a row still
//   selected in the folder list from an earlier choice does not count then.
//   Only in an open dialog for several files is a typed text that names no
//   file read as Qt's list of quoted names ("a.tap" "b.tap");
// - an open dialog for several files takes typed names that do not exist
//   (the caller decides about them), where Qt's would refuse them.
class NameFieldFileDialog : public QFileDialog {
  public:
    NameFieldFileDialog(QWidget* parent, FileDialogRequest::Kind kind)
        : QFileDialog(parent), kind_(kind) {
        setOption(QFileDialog::DontUseNativeDialog);
        nameField_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        list_ = findChild<QListView*>(QStringLiteral("listView"));
        if (nameField_ == nullptr) {
            return;
        }
        nameField_->installEventFilter(this);
        if (kind == FileDialogRequest::Kind::OpenMany) {
            // Qt puts Open out of use while the typed name names no file;
            // this runs after it, at every change of the name.
            connect(nameField_, &QLineEdit::textChanged, this, [this](const QString& text) {
                if (auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
                    if (QPushButton* open = box->button(QDialogButtonBox::Open)) {
                        open->setEnabled(open->isEnabled() || !text.isEmpty());
                    }
                }
            });
        }
        if (QCompleter* completer = nameField_->completer()) {
            // Created here, so this filter runs before the completer's own.
            completer->popup()->installEventFilter(this);
        }
    }

    // The chosen files once the dialog has been accepted.
    QStringList chosenFiles() const { return chosen_; }

    void accept() override {
        if (nameField_ == nullptr || list_ == nullptr) {
            QFileDialog::accept();
            chosen_ = selectedFiles();
            return;
        }
        const QStringList files = choice();
        if (files.isEmpty()) {
            return;
        }
        if (files.size() == 1 && QFileInfo(files.front()).isDir()) {
            setDirectory(files.front());  // a typed or chosen folder is opened, as Qt does
            if (kind_ == FileDialogRequest::Kind::OpenMany) {
                nameField_->clear();
            }
            return;
        }
        if (kind_ == FileDialogRequest::Kind::Save &&
            !testOption(QFileDialog::DontConfirmOverwrite) && !replaceAllowed(files.front())) {
            return;
        }
        chosen_ = files;
        QDialog::accept();
    }

  private:
    // The files the dialog gives for what the name field holds: the rows
    // selected in the folder list when the field shows them as Qt wrote
    // them there, else the typed name.
    QStringList choice() {
        const QString text = nameField_->text();
        QStringList paths;
        QStringList names;
        for (const QModelIndex& row : list_->selectionModel()->selectedRows()) {
            const QString path = row.data(QFileSystemModel::FilePathRole).toString();
            if (!QFileInfo(path).isDir()) {
                paths << path;
                names << row.data().toString();
            } else if (text.isEmpty()) {
                paths << path;  // a folder chosen with the field empty is opened
            }
        }
        if (names.size() > 1) {
            for (QString& name : names) {
                name = QLatin1Char('"') + name + QLatin1Char('"');
            }
        }
        if (text.isEmpty() || (!names.isEmpty() && text == names.join(QLatin1Char(' ')))) {
            return paths;
        }
        const QString typed = typedPath(text);
        if (kind_ == FileDialogRequest::Kind::OpenMany && text.contains(QLatin1Char('"')) &&
            !QFileInfo::exists(typed)) {
            list_->selectionModel()->clearSelection();
            return selectedFiles();  // Qt reads the text as quoted names
        }
        return {typed};
    }

    // The full path a typed name stands for: in the dialog's folder unless
    // it is absolute, "~" for the home folder when no such file is there,
    // and with the default suffix when the name has no dot.
    QString typedPath(const QString& text) const {
        const QDir folder = directory();
        QString path = folder.absoluteFilePath(text);
        if (!QFileInfo::exists(path) &&
            (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))) {
            path = QDir::homePath() + text.mid(1);
        }
        const QFileInfo info(path);
        if (!defaultSuffix().isEmpty() && !info.isDir() &&
            !info.fileName().contains(QLatin1Char('.'))) {
            path += QLatin1Char('.') + defaultSuffix();
        }
        return path;
    }

    // Asks, as Qt's dialog does, before an existing file is replaced.
    bool replaceAllowed(const QString& path) {
        const QFileInfo info(path);
        if (!info.exists()) {
            return true;
        }
        const QString question =
            QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName());
        return QMessageBox::warning(this, windowTitle(), question,
                                    QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && nameField_ != nullptr) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if (enter && modifiers == Qt::NoModifier && !nameField_->text().isEmpty()) {
                if (QCompleter* completer = nameField_->completer()) {
                    completer->popup()->hide();
                }
                accept();
                return true;
            }
        }
        return QFileDialog::eventFilter(watched, event);
    }

  private:
    FileDialogRequest::Kind kind_;
    QLineEdit* nameField_ = nullptr;
    QListView* list_ = nullptr;
    QStringList chosen_;
};

}  // namespace

QStringList nameFiltersFromPairs(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QString pattern = p.trimmed();
            if (pattern == QLatin1String("*.*")) {
                pattern = QStringLiteral("*");  // here "*.*" would want a dot
            }
            patterns << pattern;
            if (pattern.toLower() != pattern) {
                patterns << pattern.toLower();
            }
        }
        filters << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(),
                                                 patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

QString openDialogChoice(const QString& chosen, const QString& defaultSuffix) {
    const QFileInfo info(chosen);
    if (chosen.isEmpty() || defaultSuffix.isEmpty() || info.exists() ||
        info.fileName().contains(QLatin1Char('.'))) {
        return chosen;
    }
    return chosen + QLatin1Char('.') + defaultSuffix;
}

QString existingFolder(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    const QFileInfo info(path);
    if (!info.isDir()) {
        return {};
    }
    return QDir::cleanPath(info.absoluteFilePath());
}

QStringList QtDialogHost::fileDialog(QWidget* parent, const FileDialogRequest& request) {
    // Qt's own dialog on every desktop: the same look, and the overwrite
    // question sees the name with its default suffix.
    NameFieldFileDialog dialog(parent, request.kind);
    // The list shows the descriptions as given; the patterns work unseen.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = nameFiltersFromPairs(request.filter);
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    }
    switch (request.kind) {
        case FileDialogRequest::Kind::Open:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::AnyFile);
            break;
        case FileDialogRequest::Kind::OpenMany:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFiles);
            break;
        case FileDialogRequest::Kind::Save:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            break;
    }
    if (!request.confirmOverwrite) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    const bool saving = request.kind == FileDialogRequest::Kind::Save;
    // An open dialog would add the suffix even to an existing file's name
    // ("game" becoming "game.PRG"); its choice is completed below instead.
    if (saving) {
        dialog.setDefaultSuffix(request.defaultSuffix);
    }
    if (!request.initialPath.isEmpty()) {
        const QFileInfo info(request.initialPath);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    QStringList files = dialog.chosenFiles();
    if (!saving) {
        for (QString& file : files) {
            file = openDialogChoice(file, request.defaultSuffix);
        }
    }
    return files;
}

QString QtDialogHost::folderDialog(QWidget* parent, const QString& initialFolder) {
    // A system dialog may let a typed name through; only an existing folder counts.
    return existingFolder(QFileDialog::getExistingDirectory(
        parent, QString(), initialFolder,
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog));
}

void QtDialogHost::message(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void QtDialogHost::error(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

Answer QtDialogHost::confirm(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setEscapeButton(QMessageBox::NoButton);
    const int result = box.exec();
    if (result == QMessageBox::Yes) {
        return Answer::Yes;
    }
    if (result == QMessageBox::No) {
        return Answer::No;
    }
    return Answer::Closed;
}

FileDialog::FileDialog(FileDialogRequest::Kind kind, QString filter, QString defaultSuffix,
                       bool confirmOverwrite) {
    request_.kind = kind;
    request_.filter = std::move(filter);
    request_.defaultSuffix = std::move(defaultSuffix);
    request_.confirmOverwrite = confirmOverwrite;
}

QStringList FileDialog::exec(DialogHost& host, QWidget* parent) {
    const QStringList files = host.fileDialog(parent, request_);
    if (!files.isEmpty()) {
        request_.initialPath = files.front();
    }
    return files;
}

QString FileDialog::execOne(DialogHost& host, QWidget* parent) {
    const QStringList files = exec(host, parent);
    return files.isEmpty() ? QString() : files.front();
}

QString FolderDialog::exec(DialogHost& host, QWidget* parent) {
    const QString folder = host.folderDialog(parent, last_);
    if (!folder.isEmpty()) {
        last_ = folder;
    }
    return folder;
}

}  // namespace c64

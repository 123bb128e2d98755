#include "dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace c64 {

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
    QFileDialog dialog(parent);
    // The list shows the descriptions as given; the patterns work unseen.
    // Qt's own dialog on every desktop: the same look, and the overwrite
    // question sees the name with its default suffix.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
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
    QStringList files = dialog.selectedFiles();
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

// SPDX-License-Identifier: GPL-2.0-or-later
#include "file_drop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace c64 {

namespace {

// Set on widgets that leave drops of anything but files to themselves.
const char kKeepsOtherDrops[] = "c64KeepsOtherDrops";

}  // namespace

// The result is all or nothing: one entry that is a web address, a folder or a missing file makes
// the whole drop count as no files.
QStringList localFilesFromDrop(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    QStringList files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            return {};
        }
        const QFileInfo file(url.toLocalFile());
        if (!file.isFile()) {
            return {};
        }
        files << file.absoluteFilePath();
    }
    return files;
}

FileDrop::FileDrop(QObject* parent, Accepts accepts, Take take)
    : QObject(parent), accepts_(std::move(accepts)), take_(std::move(take)) {}

void FileDrop::watch(QWidget* widget, OtherDrops others) {
    widget->setAcceptDrops(true);
    widget->setProperty(kKeepsOtherDrops, others == OtherDrops::Keep);
    // The filter sees events before the widget does, so a text field cannot insert a dropped
    // file's address as text.
    widget->installEventFilter(this);
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return false;
    }
    // Drag enter and drag move events derive from QDropEvent, so the cast holds for all three
    // types.
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData()->hasUrls() && watched->property(kKeepsOtherDrops).toBool()) {
        return false;
    }
    const QStringList files = localFilesFromDrop(drop->mimeData());
    // This is asked while dragging as well as at the drop, so accepts_ can run many times for one
    // drop and must not change anything.
    if (files.isEmpty() || !accepts_(files)) {
        drop->ignore();
        return true;
    }
    // The files stay where they are: a copy, whatever else the source offers.
    if (drop->possibleActions().testFlag(Qt::CopyAction)) {
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
    } else {
        drop->acceptProposedAction();
    }
    if (type == QEvent::Drop) {
        take_(files, static_cast<QWidget*>(watched), drop->position().toPoint());
    }
    return true;
}

FileDrop* takeDroppedInput(QWidget* window, std::function<bool()> canStart,
                           std::function<void(const QString& file)> start) {
    auto* drop = new FileDrop(
        window,
        [canStart = std::move(canStart)](const QStringList& files) {
            return files.size() == 1 && canStart();
        },
        [window, start = std::move(start)](const QStringList& files, QWidget*, QPoint) {
            // The call is queued so that the drop is finished before the work starts. With the
            // window as its context, it is dropped if the window goes first.
            QMetaObject::invokeMethod(
                window, [start, file = files.front()] { start(file); }, Qt::QueuedConnection);
        });
    drop->watch(window);
    // Only fields that exist now are found, so this must be called after the window's fields are
    // built.
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        drop->watch(field, FileDrop::OtherDrops::Keep);
    }
    return drop;
}

}  // namespace c64

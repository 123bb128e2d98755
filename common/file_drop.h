// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QObject>
#include <QPoint>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

namespace c64 {

// The files of a drop as a file dialog gives them (absolute, '/' separated):
// every dropped address must name an existing local file. Empty for text,
// remote addresses, folders, and a drop holding any of them.
QStringList localFilesFromDrop(const QMimeData* data);

// Takes files dropped on the widgets it watches and refuses every other drop.
// The window decides whether it takes the files now (`accepts`; the pointer
// shows a refusal otherwise) and what they do (`take`, with the widget they
// landed on and the point there).
class FileDrop : public QObject {
  public:
    using Accepts = std::function<bool(const QStringList& files)>;
    using Take = std::function<void(const QStringList& files, QWidget* target, QPoint position)>;

    FileDrop(QObject* parent, Accepts accepts, Take take);

    // Drops of anything but files on a watched widget: refused, or left to
    // the widget's own handling (a line edit takes dropped text).
    enum class OtherDrops { Refuse, Keep };
    // Makes `widget` a drop target (for a scroll area, give its viewport).
    void watch(QWidget* widget, OtherDrops others = OtherDrops::Refuse);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Accepts accepts_;
    Take take_;
};

// Makes `window` and its line edits take one dropped file as the input of a
// run: while `canStart()` holds, a drop of one file calls `start(file)` once
// the drop has ended, so the source is not held while the run's dialogs are
// open. The line edits keep taking dropped text.
FileDrop* takeDroppedInput(QWidget* window, std::function<bool()> canStart,
                           std::function<void(const QString& file)> start);

}  // namespace c64

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "dialogs.h"
#include "link_job.h"
#include "window_base.h"

class QListWidget;
class QMenu;
class QProgressBar;
class QToolButton;
class QVariantAnimation;

namespace c64::drunvik {

// The application title; also the caption of the link job's error boxes.
inline constexpr char kApplicationTitle[] = "Mirrowend v.0.3";

// Drunvik's window: the playlist (`ListBox1`), the column of picture buttons
// that edit it, the pause menu and the link button that runs the link job.
// The link job keeps the window busy: meanwhile the buttons and the pause
// menu do nothing, and a close request waits until the job has ended; a
// second one asks whether to stop the job.
class TForm6 : public WindowBase {
    Q_OBJECT
  public:
    explicit TForm6(const WindowContext& context, QWidget* parent = nullptr);
    ~TForm6() override;

    bool linkInProgress() const { return busy(); }
    // The timings of the link jobs the window runs; tests shorten them.
    void setLinkTimings(const LinkTimings& timings) { linkTimings_ = timings; }

    // The button handlers, in the order of the buttons' designer names
    // (`SpeedButton1` to `SpeedButton7`).
    void addFiles();
    void moveUp();
    void moveDown();
    void removeEntry();
    void openPauseMenu();  // below the add-files button
    void link();
    void clearList();

  protected:
    void firstShow() override;
    // The list's keys: Insert or Ctrl+O add files, Delete removes,
    // Ctrl+Up and Ctrl+Down move, Ctrl+L links.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class ListItems;
    class BarProgress;

    // Opens the pause menu with its top-left corner at the screen point
    // `corner`, sliding open from left to right.
    void rollOpenPauseMenu(const QPoint& corner);
    void insertPause(int seconds);
    QToolButton* pictureButton(const char* name, const QRect& place, const QPixmap& picture);
    void describeControls();
    // TAP files dropped on the list go in at the drop point; dropped
    // elsewhere on the window, at the end.
    void acceptDroppedFiles();
    void insertDropped(const QStringList& files, QWidget* target, QPoint position);

    QListWidget* list_ = nullptr;
    QToolButton* addButton_ = nullptr;
    QToolButton* upButton_ = nullptr;
    QToolButton* downButton_ = nullptr;
    QToolButton* removeButton_ = nullptr;
    QToolButton* pauseButton_ = nullptr;
    QToolButton* linkButton_ = nullptr;
    QToolButton* clearButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QMenu* pauseMenu_ = nullptr;
    QVariantAnimation* menuRoll_ = nullptr;
    LinkJob* job_ = nullptr;  // the running link job
    FileDialog openDialog_;
    FileDialog saveDialog_;
    LinkTimings linkTimings_;
};

}  // namespace c64::drunvik

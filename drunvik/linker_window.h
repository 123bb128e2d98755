#pragma once

#include "dialogs.h"
#include "tool_window.h"

#include <QWidget>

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
// While a job runs the editing actions and a second link do nothing, and a
// close request waits until the job has ended.
class TForm6 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm6(const WindowContext& context, QWidget* parent = nullptr);
    ~TForm6() override;

    bool linkInProgress() const { return linking_; }

    // Button and menu handlers.
    void SpeedButton1Click();  // add files
    void SpeedButton2Click();  // move up
    void SpeedButton3Click();  // move down
    void SpeedButton4Click();  // remove
    void SpeedButton5Click();  // open the pause menu
    void SpeedButton6Click();  // link
    void SpeedButton7Click();  // clear
    void N1s1Click() { insertPause(1); }
    void N2s1Click() { insertPause(2); }
    void N4s1Click() { insertPause(4); }
    void N5s1Click() { insertPause(5); }
    void N10s1Click() { insertPause(10); }
    void N20s1Click() { insertPause(20); }
    void N40s1Click() { insertPause(40); }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    class ListItems;
    class BarProgress;

    void FormShow();
    // Opens the pause menu with its top-left corner at the screen point
    // `corner`, sliding open from left to right; not while a job runs.
    void openPauseMenu(const QPoint& corner);
    void insertPause(int seconds);
    QToolButton* pictureButton(const char* name, const QRect& place, const QPixmap& picture);

    WindowContext context_;
    QListWidget* ListBox1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QToolButton* SpeedButton7 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QVariantAnimation* menuRoll_ = nullptr;
    FileDialog OpenDialog1;
    FileDialog SaveDialog1;

    bool shown_ = false;
    bool linking_ = false;
    bool closePending_ = false;
};

}  // namespace c64::drunvik

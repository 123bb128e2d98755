// SPDX-License-Identifier: GPL-2.0-or-later
#include "linker_window.h"

#include "file_drop.h"
#include "keyboard_access.h"
#include "link_job.h"
#include "pictures.h"
#include "playlist.h"
#include "tool_dir.h"
#include "window_look.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>
#include <climits>

namespace c64::drunvik {

namespace {

const QString kFilter = QStringLiteral("C64 TAPe RAW (*.TAP)|*.TAP|All|*.*");
constexpr int kItemHeight = 13;
// How long the pause menu takes to open.
constexpr int kMenuRollMs = 150;

// The pause menu item of a length: caption "10s", object name "N10s1".
QString pauseCaption(int seconds) {
    return QStringLiteral("%1s").arg(seconds);
}
QString pauseItemName(int seconds) {
    return QStringLiteral("N%1s1").arg(seconds);
}

// Gives every list line the same fixed height.
class FixedHeightDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
    }
};

}  // namespace

// The playlist rules and the link job working on the list box.
class TForm6::ListItems : public PlaylistItems {
  public:
    explicit ListItems(QListWidget* list) : list_(list) {}
    int count() const override { return list_->count(); }
    QString item(int position) const override {
        const QListWidgetItem* line = list_->item(position);
        return line != nullptr ? line->text() : QString();
    }
    void setItem(int position, const QString& text) override {
        if (QListWidgetItem* line = list_->item(position)) {
            line->setText(text);
        }
    }
    void insert(int position, const QString& text) override { list_->insertItem(position, text); }
    void remove(int position) override { delete list_->takeItem(position); }
    void clear() override { list_->clear(); }
    int selected() const override {
        const QModelIndexList rows = list_->selectionModel()->selectedIndexes();
        return rows.isEmpty() ? -1 : rows.front().row();
    }
    void select(int position) override {
        if (position < 0) {
            list_->selectionModel()->clear();
        } else {
            list_->setCurrentRow(position, QItemSelectionModel::ClearAndSelect);
        }
    }

  private:
    QListWidget* list_;
};

// The link job's progress on the bar (`ProgressBar1`). Totals beyond the bar's int range
// are shown in coarser units.
class TForm6::BarProgress : public LinkProgress {
  public:
    explicit BarProgress(QProgressBar* bar) : bar_(bar) {}
    void begin() override {
        bar_->setRange(0, 100);
        bar_->setValue(0);
        bar_->show();
    }
    void setMaximum(std::uint64_t total) override {
        shift_ = 0;
        while ((total >> shift_) > static_cast<std::uint64_t>(INT_MAX)) {
            ++shift_;
        }
        position_ = 0;
        bar_->setRange(0, static_cast<int>(total >> shift_));
        bar_->setValue(0);
    }
    void advance(std::uint64_t bytes) override {
        position_ += bytes;
        bar_->setValue(static_cast<int>(position_ >> shift_));
    }
    void refresh() override {
        // Paints the bar; clicks and keys wait until the job has ended.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void end() override {
        bar_->setValue(0);
        bar_->hide();
    }

  private:
    QProgressBar* bar_;
    std::uint64_t position_ = 0;
    int shift_ = 0;
};

TForm6::TForm6(const WindowContext& context, QWidget* parent)
    : WindowBase(context, parent),
      openDialog_(FileDialogRequest::Kind::OpenMany, kFilter),
      saveDialog_(FileDialogRequest::Kind::Save, kFilter, QStringLiteral("TAP"), true) {
    setObjectName(QStringLiteral("Form6"));
    setFixedFrame(QStringLiteral("Drunvik"), 339, 277, 216, 186, TitleButtons::CloseOnly);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFont(designFont(QStringLiteral("MS Sans Serif"), 11));
    // A second close request during a link asks whether to stop the job (the
    // conversion it waits for); the window then closes once the job has ended.
    setStopAction([this] {
        if (job_ != nullptr) {
            job_->stop();
        }
    });
    setStopQuestion(
        QStringLiteral("Confirm"),
        QStringLiteral("TAPE64.EXE IS STILL CONVERTING. STOP IT AND CLOSE THE WINDOW? / "
                       "TAPE64.EXE WCIĄŻ KONWERTUJE. ZATRZYMAĆ GO I ZAMKNĄĆ OKNO?"));

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ListBox1"));
    list_->setGeometry(8, 8, 297, 265);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setUniformItemSizes(true);
    list_->setItemDelegate(new FixedHeightDelegate(list_));

    upButton_ = pictureButton("SpeedButton2", {312, 8, 23, 22}, pictures::upArrow());
    removeButton_ = pictureButton("SpeedButton4", {312, 40, 23, 22}, pictures::minus());
    addButton_ = pictureButton("SpeedButton1", {312, 72, 23, 22}, pictures::plus());
    pauseButton_ = pictureButton("SpeedButton5", {312, 104, 23, 22}, pictures::pause());
    downButton_ = pictureButton("SpeedButton3", {312, 136, 23, 22}, pictures::downArrow());
    linkButton_ = pictureButton("SpeedButton6", {312, 224, 23, 22}, pictures::link());
    clearButton_ = pictureButton("SpeedButton7", {312, 248, 23, 22}, pictures::clear());
    QIcon linkIcon(pictures::link());
    linkIcon.addPixmap(pictures::linkDisabled(), QIcon::Disabled);
    linkButton_->setIcon(linkIcon);

    upButton_->setToolTip(QStringLiteral("Move up"));
    removeButton_->setToolTip(QStringLiteral("Remove"));
    addButton_->setToolTip(QStringLiteral("Add files"));
    pauseButton_->setToolTip(QStringLiteral("Insert a pause"));
    downButton_->setToolTip(QStringLiteral("Move down"));
    linkButton_->setToolTip(QStringLiteral("Link"));
    clearButton_->setToolTip(QStringLiteral("Clear list"));

    // Created after the list so that it lies over the list's lowest lines.
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar_->setGeometry(8, 264, 297, 9);
    progressBar_->setTextVisible(false);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->hide();

    // One item per pause length, in the table's order.
    pauseMenu_ = new QMenu(this);
    pauseMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    for (const int seconds : kPauseSeconds) {
        QAction* action = pauseMenu_->addAction(pauseCaption(seconds));
        action->setObjectName(pauseItemName(seconds));
        connect(action, &QAction::triggered, this,
                unlessBusy([this, seconds] { insertPause(seconds); }));
    }

    // The link handler refuses a second job itself; the others do nothing
    // while a job runs.
    connect(addButton_, &QToolButton::clicked, this, unlessBusy(&TForm6::addFiles));
    connect(upButton_, &QToolButton::clicked, this, unlessBusy(&TForm6::moveUp));
    connect(downButton_, &QToolButton::clicked, this, unlessBusy(&TForm6::moveDown));
    connect(removeButton_, &QToolButton::clicked, this, unlessBusy(&TForm6::removeEntry));
    connect(pauseButton_, &QToolButton::clicked, this, unlessBusy(&TForm6::openPauseMenu));
    connect(linkButton_, &QToolButton::clicked, this, &TForm6::link);
    connect(clearButton_, &QToolButton::clicked, this, unlessBusy(&TForm6::clearList));
    pauseButton_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pauseButton_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (!busy()) {
            rollOpenPauseMenu(pauseButton_->mapToGlobal(pos));
        }
    });

    // The pause menu opens from left to right: a mask that starts one pixel
    // wide at the menu's left edge grows to its full width.
    menuRoll_ = new QVariantAnimation(this);
    menuRoll_->setDuration(kMenuRollMs);
    connect(menuRoll_, &QVariantAnimation::valueChanged, this, [this](const QVariant& width) {
        pauseMenu_->setMask(QRect(0, 0, width.toInt(), pauseMenu_->height()));
        // Paints the uncovered part; the repaint also takes the new mask to
        // the display at once, not at the next input event.
        pauseMenu_->update();
    });
    QWidget::setTabOrder(list_, upButton_);
    QWidget::setTabOrder(upButton_, removeButton_);
    QWidget::setTabOrder(removeButton_, addButton_);
    QWidget::setTabOrder(addButton_, pauseButton_);
    QWidget::setTabOrder(pauseButton_, downButton_);
    QWidget::setTabOrder(downButton_, linkButton_);
    QWidget::setTabOrder(linkButton_, clearButton_);
    list_->installEventFilter(this);
    describeControls();
    acceptDroppedFiles();

    connect(menuRoll_, &QVariantAnimation::finished, this, [this] { pauseMenu_->clearMask(); });
    connect(pauseMenu_, &QMenu::aboutToHide, this, [this] {
        menuRoll_->stop();
        pauseMenu_->clearMask();
    });
}

TForm6::~TForm6() {
    // Closing the window makes controls report (here an open pause menu is hidden); no such
    // signal may reach this window's handlers once its destruction has begun.
    detachControls();
}

QToolButton* TForm6::pictureButton(const char* name, const QRect& place, const QPixmap& picture) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.size());
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(false);
    // Tab reaches it; a click leaves the focus on the list.
    button->setFocusPolicy(Qt::TabFocus);
    clickOnReturn(button);
    return button;
}

void TForm6::describeControls() {
    describe(list_, QStringLiteral("Playlist"),
             QStringLiteral("TAP files and pauses, linked in this order. Insert adds files, "
                            "Delete removes, Ctrl+Up and Ctrl+Down move, Ctrl+L links."));
    describe(upButton_, QStringLiteral("Move up"),
             QStringLiteral("Moves the selected entry one place up (Ctrl+Up)"));
    describe(removeButton_, QStringLiteral("Remove"),
             QStringLiteral("Removes the selected entry (Delete)"));
    describe(addButton_, QStringLiteral("Add files"),
             QStringLiteral("Adds TAP files after the selected entry (Insert)"));
    describe(pauseButton_, QStringLiteral("Insert a pause"),
             QStringLiteral("Opens the menu of pauses to insert after the selected entry"));
    describe(downButton_, QStringLiteral("Move down"),
             QStringLiteral("Moves the selected entry one place down (Ctrl+Down)"));
    describe(linkButton_, QStringLiteral("Link"),
             QStringLiteral("Links the playlist into one TAP file (Ctrl+L)"));
    describe(clearButton_, QStringLiteral("Clear list"),
             QStringLiteral("Removes every entry after asking"));
    describe(progressBar_, QStringLiteral("Link progress"));
}

void TForm6::acceptDroppedFiles() {
    const auto accepts = [this](const QStringList& files) {
        if (busy() || !addButton_->isEnabled()) {
            return false;
        }
        // Only TAP images: any other file would only fail the link later.
        return std::all_of(files.begin(), files.end(), [](const QString& file) {
            return file.endsWith(QStringLiteral(".tap"), Qt::CaseInsensitive);
        });
    };
    auto* drop = new FileDrop(this, accepts,
                              [this](const QStringList& files, QWidget* target, QPoint position) {
                                  insertDropped(files, target, position);
                              });
    drop->watch(this);
    drop->watch(list_->viewport());
}

void TForm6::insertDropped(const QStringList& files, QWidget* target, QPoint position) {
    int row = list_->count();
    if (target == list_->viewport()) {
        // Before the line under the point, or after it in its lower half.
        const QModelIndex line = list_->indexAt(position);
        if (line.isValid()) {
            row = line.row() + (position.y() > list_->visualRect(line).center().y() ? 1 : 0);
        }
    }
    QStringList paths;
    for (const QString& file : files) {
        paths << QDir::toNativeSeparators(file);
    }
    ListItems items(list_);
    insertFiles(items, row, paths);
}

bool TForm6::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_ || event->type() != QEvent::KeyPress) {
        return WindowBase::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    QToolButton* button = nullptr;
    if (modifiers == Qt::NoModifier) {
        button = key->key() == Qt::Key_Insert   ? addButton_
                 : key->key() == Qt::Key_Delete ? removeButton_
                                                : nullptr;
    } else if (modifiers == Qt::ControlModifier) {
        button = key->key() == Qt::Key_O      ? addButton_
                 : key->key() == Qt::Key_Up   ? upButton_
                 : key->key() == Qt::Key_Down ? downButton_
                 : key->key() == Qt::Key_L    ? linkButton_
                                              : nullptr;
    }
    if (button == nullptr) {
        return false;
    }
    // The keys do what their buttons do, and nothing where those are out of
    // use; only the moves repeat while their key is held.
    const bool repeats = button == upButton_ || button == downButton_;
    if (button->isEnabled() && (repeats || !key->isAutoRepeat())) {
        button->click();
    }
    return true;
}

void TForm6::firstShow() {
    if (toolPresent(toolDirectory(),
                    QString::fromLatin1(kConverterFileName.data(), kConverterFileName.size()))) {
        return;
    }
    missingToolWarning(QStringLiteral("Warning"),
                       QStringLiteral("NO TAPE64.EXE! PROGRAM UNUSABLE! / BRAK PLIKU "
                                      "TAPE64.EXE! NIE MOŻNA UŻYĆ PROGRAMU!"),
                       {pauseButton_, addButton_, upButton_, downButton_, removeButton_,
                        clearButton_, linkButton_});
}

void TForm6::addFiles() {
    // The dialog takes any typed name; a name counts when its file exists or
    // the name with ".tap" names one (a typed "game" for "game.tap").
    QStringList paths;
    QStringList missing;
    for (const QString& file : openDialog_.exec(dialogs(), this)) {
        const QString path = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
        if (QFileInfo(path).isFile() || QFileInfo(path + QStringLiteral(".tap")).isFile()) {
            paths << path;
        } else {
            missing << path;
        }
    }
    if (!missing.isEmpty()) {
        dialogs().error(this, QStringLiteral("Drunvik"),
                        QStringLiteral("File not found:\n") + missing.join(QLatin1Char('\n')));
    }
    ListItems items(list_);
    drunvik::addFiles(items, paths);
}

void TForm6::moveUp() {
    ListItems items(list_);
    moveSelectedUp(items);
}

void TForm6::moveDown() {
    ListItems items(list_);
    moveSelectedDown(items);
}

void TForm6::removeEntry() {
    ListItems items(list_);
    removeSelected(items);
}

void TForm6::openPauseMenu() {
    const QPoint corner = addButton_->geometry().topLeft() + QPoint(2, 5);
    rollOpenPauseMenu(mapToGlobal(corner));
}

void TForm6::rollOpenPauseMenu(const QPoint& corner) {
    menuRoll_->stop();
    pauseMenu_->setMask(QRect(0, 0, 1, pauseMenu_->sizeHint().height()));
    pauseMenu_->popup(corner);
    menuRoll_->setStartValue(1);
    menuRoll_->setEndValue(pauseMenu_->width());
    menuRoll_->start();
}

void TForm6::insertPause(int seconds) {
    ListItems items(list_);
    drunvik::insertPause(items, seconds);
}

void TForm6::clearList() {
    if (dialogs().confirm(this, QStringLiteral("Confirm"), QStringLiteral("Clear list?")) ==
        Answer::Yes) {
        list_->clear();
    }
}

void TForm6::link() {
    BusyScope scope(*this);
    if (!scope.active()) {
        return;
    }
    const QString output = saveDialog_.execOne(dialogs(), this);
    if (output.isEmpty()) {
        return;
    }
    ListItems items(list_);
    BarProgress progress(progressBar_);
    LinkJob job(items, progress, toolDirectory());
    job.setTimings(linkTimings_);
    job_ = &job;
    const LinkResult result = job.run(output);
    job_ = nullptr;
    // A job stopped on the user's request has changed nothing; the window closes.
    if (!result.ok() && result.outcome != LinkOutcome::Stopped) {
        dialogs().error(this, QString::fromLatin1(kApplicationTitle), result.message);
    }
}

}  // namespace c64::drunvik

#include "linker_window.h"

#include "link_job.h"
#include "pictures.h"
#include "playlist.h"
#include "tool_dir.h"
#include "window_look.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

#include <climits>

namespace c64::drunvik {

namespace {

const QString kFilter = QStringLiteral("C64 TAPe RAW (*.TAP)|*.TAP|All|*.*");
constexpr int kItemHeight = 13;
// How long the pause menu takes to open.
constexpr int kMenuRollMs = 150;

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

// The link job's progress on `ProgressBar1`. Totals beyond the bar's int range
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
    : QWidget(parent),
      context_(context),
      OpenDialog1(FileDialogRequest::Kind::OpenMany, kFilter),
      SaveDialog1(FileDialogRequest::Kind::Save, kFilter, QStringLiteral("TAP"), true) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Drunvik"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(339, 277);
    move(216, 186);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFont(designFont(QStringLiteral("MS Sans Serif"), 11));

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(8, 8, 297, 265);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setItemDelegate(new FixedHeightDelegate(ListBox1));

    SpeedButton2 = pictureButton("SpeedButton2", {312, 8, 23, 22}, pictures::upArrow());
    SpeedButton4 = pictureButton("SpeedButton4", {312, 40, 23, 22}, pictures::minus());
    SpeedButton1 = pictureButton("SpeedButton1", {312, 72, 23, 22}, pictures::plus());
    SpeedButton5 = pictureButton("SpeedButton5", {312, 104, 23, 22}, pictures::pause());
    SpeedButton3 = pictureButton("SpeedButton3", {312, 136, 23, 22}, pictures::downArrow());
    SpeedButton6 = pictureButton("SpeedButton6", {312, 224, 23, 22}, pictures::link());
    SpeedButton7 = pictureButton("SpeedButton7", {312, 248, 23, 22}, pictures::clear());
    QIcon linkIcon(pictures::link());
    linkIcon.addPixmap(pictures::linkDisabled(), QIcon::Disabled);
    SpeedButton6->setIcon(linkIcon);

    SpeedButton2->setToolTip(QStringLiteral("Move up"));
    SpeedButton4->setToolTip(QStringLiteral("Remove"));
    SpeedButton1->setToolTip(QStringLiteral("Add files"));
    SpeedButton5->setToolTip(QStringLiteral("Insert a pause"));
    SpeedButton3->setToolTip(QStringLiteral("Move down"));
    SpeedButton6->setToolTip(QStringLiteral("Link"));
    SpeedButton7->setToolTip(QStringLiteral("Clear list"));

    // Created after the list so that it lies over the list's lowest lines.
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 264, 297, 9);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->hide();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    struct MenuItem {
        const char* name;
        const char* caption;
        void (TForm6::*handler)();
    };
    const MenuItem items[] = {
        {"N1s1", "1s", &TForm6::N1s1Click},    {"N2s1", "2s", &TForm6::N2s1Click},
        {"N4s1", "4s", &TForm6::N4s1Click},    {"N5s1", "5s", &TForm6::N5s1Click},
        {"N10s1", "10s", &TForm6::N10s1Click}, {"N20s1", "20s", &TForm6::N20s1Click},
        {"N40s1", "40s", &TForm6::N40s1Click},
    };
    for (const MenuItem& item : items) {
        QAction* action = PopupMenu1->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        connect(action, &QAction::triggered, this, item.handler);
    }

    connect(SpeedButton1, &QToolButton::clicked, this, &TForm6::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm6::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TForm6::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TForm6::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TForm6::SpeedButton5Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &TForm6::SpeedButton6Click);
    connect(SpeedButton7, &QToolButton::clicked, this, &TForm6::SpeedButton7Click);
    SpeedButton5->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SpeedButton5, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { openPauseMenu(SpeedButton5->mapToGlobal(pos)); });

    // The pause menu opens from left to right: a mask that starts one pixel
    // wide at the menu's left edge grows to its full width.
    menuRoll_ = new QVariantAnimation(this);
    menuRoll_->setDuration(kMenuRollMs);
    connect(menuRoll_, &QVariantAnimation::valueChanged, this, [this](const QVariant& width) {
        PopupMenu1->setMask(QRect(0, 0, width.toInt(), PopupMenu1->height()));
        // Paints the uncovered part; the repaint also takes the new mask to
        // the display at once, not at the next input event.
        PopupMenu1->update();
    });
    connect(menuRoll_, &QVariantAnimation::finished, this, [this] { PopupMenu1->clearMask(); });
    connect(PopupMenu1, &QMenu::aboutToHide, this, [this] {
        menuRoll_->stop();
        PopupMenu1->clearMask();
    });
}

TForm6::~TForm6() = default;

QToolButton* TForm6::pictureButton(const char* name, const QRect& place, const QPixmap& picture) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.size());
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void TForm6::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm6::FormShow() {
    if (toolPresent(context_.toolDirectory, QStringLiteral("tape64.exe"))) {
        return;
    }
    context_.dialogs->message(this, QStringLiteral("Warning"),
                              QStringLiteral("NO TAPE64.EXE! PROGRAM UNUSABLE! / BRAK PLIKU "
                                             "TAPE64.EXE! NIE MOŻNA UŻYĆ PROGRAMU!"));
    for (QWidget* button : {SpeedButton5, SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4,
                            SpeedButton7, SpeedButton6}) {
        button->setEnabled(false);
    }
}

void TForm6::closeEvent(QCloseEvent* event) {
    if (linking_) {
        closePending_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm6::SpeedButton1Click() {
    if (linking_) {
        return;
    }
    QStringList paths;
    for (const QString& file : OpenDialog1.exec(*context_.dialogs, this)) {
        paths << QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    }
    ListItems items(ListBox1);
    addFiles(items, paths);
}

void TForm6::SpeedButton2Click() {
    if (linking_) {
        return;
    }
    ListItems items(ListBox1);
    moveSelectedUp(items);
}

void TForm6::SpeedButton3Click() {
    if (linking_) {
        return;
    }
    ListItems items(ListBox1);
    moveSelectedDown(items);
}

void TForm6::SpeedButton4Click() {
    if (linking_) {
        return;
    }
    ListItems items(ListBox1);
    removeSelected(items);
}

void TForm6::SpeedButton5Click() {
    const QPoint corner = SpeedButton1->geometry().topLeft() + QPoint(2, 5);
    openPauseMenu(mapToGlobal(corner));
}

void TForm6::openPauseMenu(const QPoint& corner) {
    if (linking_) {
        return;  // its entries could not be inserted now
    }
    menuRoll_->stop();
    PopupMenu1->setMask(QRect(0, 0, 1, PopupMenu1->sizeHint().height()));
    PopupMenu1->popup(corner);
    menuRoll_->setStartValue(1);
    menuRoll_->setEndValue(PopupMenu1->width());
    menuRoll_->start();
}

void TForm6::insertPause(int seconds) {
    if (linking_) {
        return;
    }
    ListItems items(ListBox1);
    drunvik::insertPause(items, seconds);
}

void TForm6::SpeedButton7Click() {
    if (linking_) {
        return;
    }
    if (context_.dialogs->confirm(this, QStringLiteral("Confirm"), QStringLiteral("Clear list?")) ==
        Answer::Yes) {
        ListBox1->clear();
    }
}

void TForm6::SpeedButton6Click() {
    if (linking_) {
        return;
    }
    linking_ = true;
    const QString output = SaveDialog1.execOne(*context_.dialogs, this);
    if (!output.isEmpty()) {
        ListItems items(ListBox1);
        BarProgress progress(ProgressBar1);
        LinkJob job(items, progress, context_.toolDirectory);
        const LinkResult result = job.run(output);
        if (!result.ok()) {
            context_.dialogs->error(this, QString::fromLatin1(kApplicationTitle), result.message);
        }
    }
    linking_ = false;
    if (closePending_) {
        closePending_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

}  // namespace c64::drunvik

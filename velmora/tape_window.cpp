// SPDX-License-Identifier: GPL-2.0-or-later
#include "tape_window.h"

#include "file_drop.h"
#include "keyboard_access.h"
#include "local_8bit.h"
#include "output_log.h"
#include "speed_text.h"
#include "spin_edit.h"
#include "tape_map_window.h"
#include "text_button.h"
#include "tool_dir.h"
#include "window_look.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>

namespace c64::velmora {

namespace {

// Runs tape64 from a window with two pages of settings and a log. A start takes a snapshot of the
// controls as option structs and passes them to compose, which calls back into the window for file
// choices, questions and error boxes. The resulting command is run while its output lines arrive
// in the log, between a START and an END banner. The last analysis command is kept, and the tape
// map is drawn from it on request or after a further analysis while the map window is visible. The
// volume slider and spin edit update each other under a shared guard.
const QString kFoundLine = QStringLiteral("Tape64.exe OK");
const QString kWarningCaption = QStringLiteral("Warning");
// Caption of the boxes that report an invalid value, as the program's title.
const QString kProgramTitle = QStringLiteral("Velmora");

// The label is sized once, from the font it has at this moment, so its parent must already have
// the window's font. Plain text format keeps a caption from being read as rich text.
QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->move(x, y);
    label->adjustSize();
    return label;
}

template <typename W>
W* place(W* widget, const QString& name, int x, int y, int w, int h) {
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

// An empty path from a dialog becomes nullopt, which tells compose that nothing was chosen. Other
// paths get native separators before they are turned into the bytes a command is built from.
std::optional<std::string> fromDialog(const QString& path) {
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return toLocal8Bit(QDir::toNativeSeparators(path));
}

QString invalidFloatText(const QString& text) {
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

}  // namespace

// Drops each "t" outside quotes from the locale's long time format, since that letter stands for
// the time zone. For example "h:mm:ss AP t" becomes "h:mm:ss AP ", and simplified() then removes
// the space left at the end. The quotes themselves are copied, so toString still takes the text
// between them literally; a doubled quote flips the flag twice and leaves it as it was.
QString longTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('t')) {
            continue;  // the time zone
        }
        out += c;
    }
    return out.simplified();
}

QString banner(const QString& word, const QLocale& locale) {
    // The clock is read once, so the date and the time in a banner belong together even around
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QString equals(19, QLatin1Char('='));
    return equals + QLatin1Char(' ') + word + QStringLiteral(": ") +
           locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(now.time(), longTimeFormat(locale)) + QLatin1Char(' ') + equals;
}

// The numbers repeat the geometry set in buildAnalysisPage: both check boxes start at x 296, the
// controls to their right at 384 and 440. The style tells how far into the box the caption begins.
// If that is 20 pixels, captionLeft is 316 and the captions may take 68 and 124 pixels. Moving any
// of these controls means changing the numbers here too.
QFont TForm5::fittedFont() const {
    // Two check boxes overlap the control to their right; their captions were
    // sized to end before it in the window's own face.
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = QRect(0, 0, 177, 17);
    const int captionLeft =
        296 + style()->subElementRect(QStyle::SE_CheckBoxContents, &option, nullptr).left();
    return windowFont({{QStringLiteral("Częstotliwość:"), 384 - captionLeft},
                       {QStringLiteral("Numeruj pliki P0x.  Prefiks:"), 440 - captionLeft}});
}

TForm5::TForm5(const WindowContext& context, QWidget* parent)
    : ToolWindow(context, parent),
      inputDialog_(FileDialogRequest::Kind::Open,
                   QStringLiteral("WAVe|*.WAV|TAP|*.TAP|All files|*.*")),
      tapOutputDialog_(FileDialogRequest::Kind::Save, QStringLiteral("TAP v.1|*.TAP|*.*|*.*"), {},
                       true),
      t64OutputDialog_(FileDialogRequest::Kind::Save, QStringLiteral("T64|*.T64|All|*.*"), {},
                       true) {
    setObjectName(QStringLiteral("Form5"));
    setStopQuestion(QStringLiteral("Potwierdzenie"),
                    QStringLiteral("TAPE64.EXE nadal pracuje. Zatrzymać go i zamknąć okno?"));
    setFixedFrame(QStringLiteral("Velmora"), 537, 515, 107, 158);
    // The font has to be set before the pages are built, because makeLabel measures its captions
    // as it creates them.
    setFont(fittedFont());
    QPalette look = palette();
    look.setColor(QPalette::Window, look.color(QPalette::Button));
    setPalette(look);
    setAutoFillBackground(true);

    log_ = place(new OutputLog(this), QStringLiteral("Memo1"), 0, 0, 537, 361);
    log_->setReadOnly(true);
    // setReadOnly picks interaction flags of its own, so the flags wanted here are set after it.
    // Selecting by keyboard as well as by mouse lets copyLog's selection be made without a mouse.
    log_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    log_->setFont(designFont(QStringLiteral("Small Fonts"), 9));

    pages_ = place(new QTabWidget(this), QStringLiteral("PageControl1"), 0, 368, 537, 153);
    pages_->setDocumentMode(true);  // tabs drawn as flat buttons
    // Tabs that do not expand keep their natural width instead of stretching along the row, which
    // the text buttons share.
    pages_->tabBar()->setExpanding(false);
    conversionPage_ = new QWidget;
    conversionPage_->setObjectName(QStringLiteral("TabSheet1"));
    analysisPage_ = new QWidget;
    analysisPage_->setObjectName(QStringLiteral("TabSheet2"));
    // The pages join the tab widget before they are filled, so they have already inherited the
    // window's font when their labels are measured.
    pages_->addTab(conversionPage_, QStringLiteral("WAV/TAP v.0->TAP v.1"));
    pages_->addTab(analysisPage_, QStringLiteral("WAV/TAP->T64/P00"));
    buildConversionPage();
    buildAnalysisPage();
    pages_->setCurrentIndex(1);

    // The text buttons sit on the row of the tabs, above the page control.
    clearButton_ = place(new TextButton(QStringLiteral("  Wyczyść"), this),
                         QStringLiteral("StaticText1"), 264, 368, 57, 21);
    copyButton_ = place(new TextButton(QStringLiteral(" Kopiuj"), this),
                        QStringLiteral("StaticText2"), 328, 368, 41, 21);
    startButton_ = place(new TextButton(QStringLiteral("           Start"), this),
                         QStringLiteral("StaticText3"), 376, 368, 97, 21);
    closeButton_ = place(new TextButton(QStringLiteral(" Zamknij"), this),
                         QStringLiteral("StaticText4"), 480, 368, 49, 21);
    // The buttons start at y 368 like the page control and lie within its rectangle. They must
    // stack above it to be seen and to receive clicks.
    for (TextButton* button : {clearButton_, copyButton_, startButton_, closeButton_}) {
        button->raise();
    }

    // This label and the next stay hidden and serve as holders of text: askAboutVersion1 and
    // firstShow read their captions for the message boxes.
    version1Question_ =
        new QLabel(QStringLiteral("To wygląda na plik wersji 1. Czy kontynuować?"), this);
    version1Question_->setObjectName(QStringLiteral("Label4"));
    version1Question_->hide();
    missingToolText_ =
        new QLabel(QStringLiteral("Program nie będzie działał! Ściągnij plik TAPE64.EXE i "
                                  "umieść w katalogu programu."),
                   this);
    missingToolText_->setObjectName(QStringLiteral("Label6"));
    missingToolText_->hide();

    // These three calls use the controls of both pages, so they come after the build methods.
    // acceptDroppedInput also searches for the text fields that exist at that point; a field
    // created later would not be watched.
    applyTabOrder();
    describeControls();
    acceptDroppedInput();
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{speedUpButton_, speedDownButton_, browseButton_}) {
        clickOnReturn(button);
    }

    // The connections are made after the controls have their starting values, so setting those up
    // runs none of these handlers. The build methods therefore set the matching enabled states
    // themselves.
    connect(frequencyWanted_, &QCheckBox::toggled, this, &TForm5::frequencyWantedChanged);
    // Choosing another item toggles two buttons, the old one off and the new one on. Only the
    // second report is acted on, so the update runs once per choice.
    connect(outputItems_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) {
            outputKindChanged();
        }
    });
    connect(speedUpButton_, &QPushButton::clicked, this, &TForm5::speedUp);
    connect(speedDownButton_, &QPushButton::clicked, this, &TForm5::speedDown);
    connect(volumeSlider_, &QSlider::valueChanged, this, &TForm5::volumeSliderMoved);
    connect(volumeSpin_, &SpinEdit::changed, this, &TForm5::volumeSpinChanged);
    connect(browseButton_, &QToolButton::clicked, this, &TForm5::browseInput);
    connect(clearButton_, &TextButton::clicked, this, &TForm5::clearLog);
    connect(copyButton_, &TextButton::clicked, this, &TForm5::copyLog);
    connect(startButton_, &TextButton::clicked, this, &TForm5::start);
    connect(closeButton_, &TextButton::clicked, this, &TForm5::closeWindow);
    // Return in the input field is Start, with the text button's own checks.
    connect(input_, &QLineEdit::returnPressed, startButton_, &TextButton::click);
    connect(runner(), &ConsoleRunner::newLine, this, &TForm5::onRunnerLine);
    // tape64 writes UTF-8 on Windows, whatever the system's code page.
    runner()->setToolCodePage(ToolCodePage::Utf8OnWindows);

    // The tape map of the last analysis, from the log.
    showMapAction_ = new QAction(QStringLiteral("Show tape map"), this);
    showMapAction_->setObjectName(QStringLiteral("ShowTapeMapAction"));
    // There is nothing to draw until an analysis has been run; start() enables the action then.
    showMapAction_->setEnabled(false);
    connect(showMapAction_, &QAction::triggered, this, &TForm5::showTapeMap);
    log_->addContextAction(showMapAction_);
    // Mouse events of a scrolling text widget go to its viewport, so the filter for double clicks
    // is installed there and not on the log itself.
    log_->viewport()->installEventFilter(this);

    // From here on the slider and the spin edit follow each other. Both already show 10, so
    // neither has to be adjusted first.
    syncGuard_ = false;
    log_->clearLog();
}

TForm5::~TForm5() {
    // Closing the window makes controls report (here a spin edit completes its text); no such
    // signal may reach this window's handlers once its destruction has begun.
    detachControls();
}

void TForm5::buildConversionPage() {
    // Runs from 10 to 1000 and starts at 100. It is the one setting of this page that
    // conversionOptions reads.
    zeroLength_ = place(new SpinEdit(10, 1000, 100, conversionPage_), QStringLiteral("SpinEdit1"),
                        200, 24, 57, 22);
    zeroLengthLabel_ =
        makeLabel(QStringLiteral("Label1"), QStringLiteral("Czas wartości $00 w TAP v.0 (ms): "),
                  conversionPage_, 32, 24);
}

// Places the controls at fixed positions and leaves them in the state that goes with the starting
// choices: no output file and no chosen frequency. Hence frequency_, numberFiles_, saveDamaged_
// and namePrefix_ start out disabled.
void TForm5::buildAnalysisPage() {
    QWidget* page = analysisPage_;
    frequencyWanted_ = place(new QCheckBox(QStringLiteral("Częstotliwość:"), page),
                             QStringLiteral("CheckBox1"), 296, 8, 97, 17);
    frequency_ =
        place(new SpinEdit(1, 999999, 44100, page), QStringLiteral("SpinEdit2"), 384, 8, 57, 22);
    frequency_->setEnabled(false);
    invertSignal_ = place(new QCheckBox(QStringLiteral("Odwróć Sygnał"), page),
                          QStringLiteral("CheckBox2"), 160, 32, 97, 17);
    numberFiles_ = place(new QCheckBox(QStringLiteral("Numeruj pliki P0x.  Prefiks:"), page),
                         QStringLiteral("CheckBox3"), 296, 32, 177, 17);
    numberFiles_->setEnabled(false);
    saveDamaged_ = place(new QCheckBox(QStringLiteral("Zapisuj pliki uszkodzone"), page),
                         QStringLiteral("CheckBox4"), 296, 56, 153, 17);
    saveDamaged_->setEnabled(false);
    speed_ =
        place(new QLineEdit(QStringLiteral("1,0"), page), QStringLiteral("Edit1"), 216, 64, 25, 21);
    speedUpButton_ = place(new QPushButton(QStringLiteral("/\\"), page), QStringLiteral("Button5"),
                           240, 56, 17, 17);
    speedDownButton_ = place(new QPushButton(QStringLiteral("V"), page), QStringLiteral("Button6"),
                             240, 72, 17, 17);

    outputGroup_ = place(new QGroupBox(QStringLiteral("Wyjście"), page),
                         QStringLiteral("RadioGroup1"), 0, 24, 129, 65);
    outputItems_ = new QButtonGroup(outputGroup_);
    outputItems_->setObjectName(QStringLiteral("RadioGroup1Items"));
    const QString items[] = {QStringLiteral("Brak - analiza pliku"), QStringLiteral("T64"),
                             QStringLiteral("P00")};
    // The loop index becomes the button's id, which outputKindChanged tests and analysisOptions
    // casts to OutputKind, so the order of the items matters. The tops are at 15, 31 and 47; the
    // last item ends at 63, inside the group's height of 65.
    for (int i = 0; i < 3; ++i) {
        auto* item = place(new QRadioButton(items[i], outputGroup_),
                           QStringLiteral("RadioGroup1Item%1").arg(i), 8, 15 + 16 * i, 117, 16);
        outputItems_->addButton(item, i);
    }
    // With one item checked from the start in an exclusive group, checkedId() does not give the -1
    // that stands for no choice.
    outputItems_->button(0)->setChecked(true);
    tabStopAtChecked(outputItems_);

    volumeSlider_ =
        place(new QSlider(Qt::Horizontal, page), QStringLiteral("TrackBar1"), 104, 89, 361, 25);
    // The slider ends at 128 but the spin edit at 255, so the two scales differ. volumeSliderMoved
    // copies the number as it is, while volumeSpinChanged rescales it.
    volumeSlider_->setRange(1, 128);
    volumeSlider_->setSingleStep(5);
    volumeSlider_->setPageStep(5);
    volumeSlider_->setTickPosition(QSlider::TicksBelow);
    volumeSlider_->setTickInterval(5);
    volumeSlider_->setValue(10);
    volumeSpin_ =
        place(new SpinEdit(1, 255, 10, page), QStringLiteral("SpinEdit3"), 464, 88, 41, 22);
    namePrefix_ = place(new QLineEdit(page), QStringLiteral("Edit2"), 440, 32, 89, 21);
    namePrefix_->setEnabled(false);
    input_ = place(new QLineEdit(page), QStringLiteral("Edit3"), 48, 5, 169, 21);

    inputLabel_ = makeLabel(QStringLiteral("Label5"), QStringLiteral("Wejście:"), page, 0, 5);
    browseButton_ = place(new QToolButton(page), QStringLiteral("SpeedButton1"), 216, 5, 23, 22);
    browseButton_->setText(QStringLiteral("..."));
    // Tab can reach the button, while a mouse click on it leaves the focus where it was.
    browseButton_->setFocusPolicy(Qt::TabFocus);
    speedLabel_ = makeLabel(QStringLiteral("Label3"), QStringLiteral("  Prędkość:"), page, 160, 64);
    volumeLabel_ =
        makeLabel(QStringLiteral("Label2"), QStringLiteral("Różnica głośności: "), page, 0, 96);
}

void TForm5::applyTabOrder() {
    // The layout's reading order: the log, the row of the tabs and the text
    // buttons, then each page from top to bottom, left to right.
    QList<QWidget*> order{log_,          pages_,           clearButton_, copyButton_,
                          startButton_,  closeButton_,     zeroLength_,  input_,
                          browseButton_, frequencyWanted_, frequency_};
    for (QAbstractButton* item : outputItems_->buttons()) {
        order << item;
    }
    order << invertSignal_ << numberFiles_ << namePrefix_ << speed_ << speedUpButton_
          << speedDownButton_ << saveDamaged_ << volumeSlider_ << volumeSpin_;
    // setTabOrder links one pair at a time, so the pairs are joined from front to back, the second
    // of one pair being the first of the next.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QWidget::setTabOrder(order[i], order[i + 1]);
    }
}

// Gives the controls names for assistive tools. That matters most where the visible caption says
// little, as with "...", "V" or the captions padded with spaces. The slider and the spin edit
// share a name because they set the same value.
void TForm5::describeControls() {
    describe(log_, QStringLiteral("Dziennik"), QStringLiteral("Wyjście programu TAPE64.EXE"));
    describe(pages_, QStringLiteral("Rodzaj pracy"));
    describe(clearButton_, QStringLiteral("Wyczyść"), QStringLiteral("Czyści dziennik"));
    describe(copyButton_, QStringLiteral("Kopiuj"),
             QStringLiteral("Kopiuje zaznaczony tekst albo cały dziennik do schowka"));
    describe(startButton_, QStringLiteral("Start"),
             QStringLiteral("Uruchamia TAPE64.EXE z ustawieniami pokazanej strony"));
    describe(closeButton_, QStringLiteral("Zamknij"), QStringLiteral("Zamyka okno"));
    describe(zeroLength_, QStringLiteral("Czas wartości $00 w TAP v.0 (ms)"));
    describe(input_, QStringLiteral("Wejście"),
             QStringLiteral("Plik WAV albo TAP do analizy; można go tu upuścić"));
    describe(browseButton_, QStringLiteral("Wybierz plik wejściowy"),
             QStringLiteral("Otwiera okno wyboru pliku wejściowego"));
    describe(frequencyWanted_, QStringLiteral("Częstotliwość"));
    describe(frequency_, QStringLiteral("Częstotliwość (Hz)"));
    describe(outputGroup_, QStringLiteral("Wyjście"));
    describe(invertSignal_, QStringLiteral("Odwróć Sygnał"));
    describe(numberFiles_, QStringLiteral("Numeruj pliki P0x"));
    describe(namePrefix_, QStringLiteral("Prefiks"), QStringLiteral("Początek nazw plików P00"));
    describe(speed_, QStringLiteral("Prędkość"));
    describe(speedUpButton_, QStringLiteral("Zwiększ prędkość"),
             QStringLiteral("Dodaje 0,1 do prędkości"));
    describe(speedDownButton_, QStringLiteral("Zmniejsz prędkość"),
             QStringLiteral("Odejmuje 0,1 od prędkości"));
    describe(saveDamaged_, QStringLiteral("Zapisuj pliki uszkodzone"));
    describe(volumeSlider_, QStringLiteral("Różnica głośności"));
    describe(volumeSpin_, QStringLiteral("Różnica głośności"));
    // The labels beside the fields name them to assistive tools too.
    zeroLengthLabel_->setBuddy(zeroLength_);
    inputLabel_->setBuddy(input_);
    speedLabel_->setBuddy(speed_);
    volumeLabel_->setBuddy(volumeSlider_);
}

// The first lambda accepts a drop only if it holds exactly one file and the input field is
// enabled; the second passes that file to takeInput.
void TForm5::acceptDroppedInput() {
    // A file dropped on the window, or on a field of it, becomes the input as
    // the "..." dialog would make it; the log and other texts take none.
    auto* drop = new FileDrop(
        this, [this](const QStringList& files) { return files.size() == 1 && input_->isEnabled(); },
        [this](const QStringList& files, QWidget*, QPoint) { takeInput(files.front()); });
    log_->setAcceptDrops(false);
    drop->watch(this);
    drop->watch(input_);
    for (QLineEdit* field : findChildren<QLineEdit*>()) {
        // The input field is already watched by the call above, so it is left out here and not
        // watched twice.
        if (field != input_) {
            drop->watch(field, FileDrop::OtherDrops::Keep);
        }
    }
}

// Shared by the "..." dialog and by drops, so that both leave the same state behind: the field
// shows the path with native separators, and the input dialog knows it as its last path.
void TForm5::takeInput(const QString& path) {
    input_->setText(QDir::toNativeSeparators(path));
    inputDialog_.setLastPath(path);
}

// With the tool in place this logs one line and is done. Otherwise it shows the warning with the
// controls that depend on the tool. closeButton_ is not among the buttons detached below, so the
// window can still be closed with it.
void TForm5::firstShow() {
    if (toolPresent(toolDirectory(), fromLocal8Bit(kToolFile))) {
        appendLine(kFoundLine);
        return;
    }
    missingToolWarning(kWarningCaption, missingToolText_->text(),
                       {speed_, namePrefix_, input_, frequencyWanted_, invertSignal_, numberFiles_,
                        saveDamaged_, speedUpButton_, speedDownButton_, volumeSlider_, zeroLength_,
                        frequency_, volumeSpin_, browseButton_, outputGroup_});
    // No event is handled between the box and here, so the text buttons die
    // together with the controls above.
    for (TextButton* button : {clearButton_, copyButton_, startButton_}) {
        button->detachActions();
    }
}

void TForm5::frequencyWantedChanged() {
    frequency_->setEnabled(frequencyWanted_->isChecked());
}

// The id is 0 for analysis without output, 1 for T64 and 2 for P00, as given out in
// buildAnalysisPage.
int TForm5::outputItem() const {
    return outputItems_->checkedId();
}

Operation TForm5::operation() const {
    return pages_->currentWidget() == conversionPage_ ? Operation::Conversion : Operation::Analysis;
}

// Item 0 disables all three controls, item 1 enables only saveDamaged_, and item 2 enables all
// three. Check marks and text are kept while a control is disabled, which is why analysisOptions
// passes on the enabled state of the check boxes too.
void TForm5::outputKindChanged() {
    const int item = outputItem();
    numberFiles_->setEnabled(item == 2);
    saveDamaged_->setEnabled(item == 1 || item == 2);
    namePrefix_->setEnabled(item == 2);
}

// Works on the text of the field and not on a stored number, so whatever was typed is the starting
// point. Text that stepSpeedText cannot use is shown in an error box and stays in the field to be
// corrected.
void TForm5::stepSpeed(long double step) {
    const QString text = speed_->text();
    const std::optional<std::string> stepped =
        stepSpeedText(toLocal8Bit(text), step, toLocal8Bit(QLocale().decimalPoint()));
    if (!stepped) {
        dialogs().error(this, kProgramTitle, invalidFloatText(text));
        return;
    }
    const QString result = fromLocal8Bit(*stepped);
    // Setting a text also moves the cursor and drops the undo history, so an unchanged result is
    // not written back.
    if (result != text) {
        speed_->setText(result);
    }
}

void TForm5::speedUp() {
    stepSpeed(kSpeedStep);
}

void TForm5::speedDown() {
    stepSpeed(-kSpeedStep);
}

// Copies the slider's number to the spin edit. Without the guard, the spin edit's report would
// rescale the slider under the user's hand: 64 gives 63 / 254 * 128 = 31.7, and the slider would
// jump back to 31.
void TForm5::volumeSliderMoved() {
    if (syncGuard_) {
        return;
    }
    syncGuard_ = true;
    volumeSpin_->setValue(volumeSlider_->value());
    syncGuard_ = false;
}

// Maps the spin edit's place in its range onto the slider: 128 gives 127 / 254 = 0.5, times 128 is
// 64. Without the guard, the slider's own report would then write that 64 over the 128 just
// entered.
void TForm5::volumeSpinChanged() {
    if (syncGuard_) {
        return;
    }
    syncGuard_ = true;
    const int v = volumeSpin_->textValue();
    const double share = static_cast<double>(v - volumeSpin_->minimum()) /
                         static_cast<double>(volumeSpin_->maximum() - volumeSpin_->minimum());
    // Truncated toward zero; the slider keeps the result inside its range.
    const double position = share * volumeSlider_->maximum();
    // The lowest spin value, 1, gives a share and a position of 0, which is below the slider's
    // minimum and becomes 1. The value 255 gives exactly 128, and 10 gives 4.5, cut to 4.
    const int clamped = position <= volumeSlider_->minimum()   ? volumeSlider_->minimum()
                        : position >= volumeSlider_->maximum() ? volumeSlider_->maximum()
                                                               : static_cast<int>(position);
    volumeSlider_->setValue(clamped);
    syncGuard_ = false;
}

void TForm5::browseInput() {
    const QString path = inputDialog_.execOne(dialogs(), this);
    // An empty path means that no file was picked, and the present input stays.
    if (!path.isEmpty()) {
        takeInput(path);
    }
}

void TForm5::clearLog() {
    log_->clearLog();
}

void TForm5::copyLog() {
    log_->copySelectionOrWholeToClipboard();
}

void TForm5::start() {
    // The scope object lives until the method returns, so it spans composing with its dialogs, the
    // run and the closing banner. If it is not active, the method leaves before it has changed
    // anything.
    StartScope scope(*this);
    if (!scope.active()) {
        return;
    }
    // The click's action lasts the whole run; so does the pressed look.
    startButton_->setHeld(true);
    // The page is read once and kept. What happens after the run must go by the page the command
    // was made from, not by the one on show by then.
    const Operation page = operation();
    // The options are copied from the controls before compose begins. Its last argument is this
    // window, through which it reaches the choose, ask and report methods below while it works.
    const Composition composition = compose(page, conversionOptions(), analysisOptions(), *this);
    switch (composition.outcome) {
        // Nothing has been logged at this point, so an abandoned start leaves no trace. The button
        // has to be released here because this path skips the end of the method.
        case Outcome::Abandoned:
            startButton_->setHeld(false);
            return;
        case Outcome::Command:
            appendLine(banner(QStringLiteral("START"), QLocale()));
            log_->appendLine(toBytes(composition.command.line()));
            runTool(composition.command);
            // An empty result means there is no failure to report; otherwise the line goes below
            // the tool's own output and above the END banner.
            if (const QByteArray failure = runFailureLine(QStringLiteral("TAPE64.EXE"));
                !failure.isEmpty()) {
                log_->appendLine(failure);
            }
            if (page == Operation::Analysis) {
                // The command is kept whether or not a failure line was logged. The map's run
                // takes its input and reading options from it, not from the controls, which may
                // have changed since.
                lastAnalysis_ = composition.command;
                showMapAction_->setEnabled(true);
                // An open map follows the analyses.
                if (mapWindow_ && mapWindow_->isVisible()) {
                    mapWindow_->drawMapOf(toolDirectory(), *lastAnalysis_);
                }
            }
            break;
        case Outcome::NoCommand:
            appendLine(QStringLiteral("No command line - unbelievable error."));
            break;
    }
    appendLine(banner(QStringLiteral("END"), QLocale()));
    appendLine(QString());
    startButton_->setHeld(false);
}

// Reached from the log's context menu and from a double click in the log. The map window is
// created at the first request and reused afterwards; as a child of this window it is destroyed
// along with it. Raising and activating bring it forward if it was already open behind another
// window.
void TForm5::showTapeMap() {
    if (!lastAnalysis_) {
        return;
    }
    if (!mapWindow_) {
        mapWindow_ = new TapeMapWindow(this);
    }
    mapWindow_->drawMapOf(toolDirectory(), *lastAnalysis_);
    mapWindow_->show();
    mapWindow_->raise();
    mapWindow_->activateWindow();
}

bool TForm5::eventFilter(QObject* watched, QEvent* event) {
    // The event's type is tested before the cast to QMouseEvent below. Before the first analysis a
    // double click has no effect here.
    if (watched == log_->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        lastAnalysis_) {
        const auto* click = static_cast<QMouseEvent*>(event);
        // The click's position is relative to the viewport, which is what cursorForPosition
        // expects. The cursor's block is the whole log line, so a click anywhere in it counts.
        const QString line = log_->cursorForPosition(click->position().toPoint()).block().text();
        if (line.startsWith(QStringLiteral("File ")) && line.contains(QStringLiteral(" at "))) {
            showTapeMap();
        }
    }
    // The event is passed on even when the map has been opened, so the base class still decides
    // whether it goes further.
    return ToolWindow::eventFilter(watched, event);
}

void TForm5::closeWindow() {
    close();
}

// The output type is ignored, so lines of different types share the log in the order they arrive.
// The bytes are handed on undecoded.
void TForm5::onRunnerLine(const QByteArray& line, OutputType) {
    log_->appendLine(line);
}

void TForm5::appendLine(const QString& text) {
    log_->appendLine(text.toLocal8Bit());
}

ConversionOptions TForm5::conversionOptions() const {
    ConversionOptions options;
    options.zeroLength = zeroLength_->textValue();
    return options;
}

// Takes a snapshot of the analysis page. Values are included even if their control is disabled,
// along with the flags that say whether they apply: the frequency comes with frequencyWanted, and
// the two check boxes as pairs of checked and enabled.
AnalysisOptions TForm5::analysisOptions() const {
    AnalysisOptions options;
    options.inputPath = toLocal8Bit(input_->text());
    options.invertSignal = invertSignal_->isChecked();
    options.speedText = toLocal8Bit(speed_->text());
    // The speed stays text here, so the locale's decimal separator travels with it for whoever
    // reads the number.
    options.speedLocaleSeparator = toLocal8Bit(QLocale().decimalPoint());
    options.frequencyWanted = frequencyWanted_->isChecked();
    options.frequency = frequency_->textValue();
    options.volumeDifference = volumeSpin_->textValue();
    options.outputKind = static_cast<OutputKind>(outputItem());
    options.numberFiles = {numberFiles_->isChecked(), numberFiles_->isEnabled()};
    options.saveDamaged = {saveDamaged_->isChecked(), saveDamaged_->isEnabled()};
    options.namePrefix = toLocal8Bit(namePrefix_->text());
    return options;
}

// Uses the same dialog object as the "..." button, but the choice goes only to compose; the input
// field is not changed.
std::optional<std::string> TForm5::chooseInputFile() {
    return fromDialog(inputDialog_.execOne(dialogs(), this));
}

// Closing the box is kept apart from answering No, so compose can treat the two differently. The
// switch has no default, which lets a compiler warn if an Answer is added and not handled.
Confirmation TForm5::askAboutVersion1() {
    switch (dialogs().confirm(this, QStringLiteral("Confirm"), version1Question_->text())) {
        case Answer::Yes:
            return Confirmation::Yes;
        case Answer::No:
            return Confirmation::No;
        case Answer::Closed:
            break;
    }
    return Confirmation::Closed;
}

std::optional<std::string> TForm5::chooseTapOutputFile() {
    return fromDialog(tapOutputDialog_.execOne(dialogs(), this));
}

std::optional<std::string> TForm5::chooseT64OutputFile() {
    return fromDialog(t64OutputDialog_.execOne(dialogs(), this));
}

std::optional<std::string> TForm5::chooseP00Folder() {
    return fromDialog(p00FolderDialog_.exec(dialogs(), this));
}

void TForm5::reportMissingInput() {
    dialogs().error(this, QStringLiteral("Error"),
                    QStringLiteral("No input file!\nBrak pliku wejściowego!"));
}

// Uses the same title and wording as stepSpeed, so a bad speed reads alike whether a step button
// or a start finds it.
void TForm5::reportInvalidSpeed(const std::string& speedText) {
    dialogs().error(this, kProgramTitle, invalidFloatText(fromLocal8Bit(speedText)));
}

void TForm5::reportSpeedOutOfRange(const std::string& speedText) {
    // The smallest speed that is still above zero after the cut to one decimal.
    const QString lowest = locale().toString(0.1, 'f', 1);
    const QString highest = locale().toString(kHighestToolSpeed, 'f', 0);
    // The three texts go in with a single arg() call, which fills the places in one pass. With
    // chained calls, a "%2" typed as the speed would itself be replaced. Each place occurs twice,
    // once per language.
    dialogs().error(this, QStringLiteral("Error"),
                    QStringLiteral("Speed %1 is out of range (%2 to %3)!\n"
                                   "Prędkość %1 jest poza zakresem (%2 do %3)!")
                        .arg(fromLocal8Bit(speedText), lowest, highest));
}

}  // namespace c64::velmora

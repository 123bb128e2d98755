/*
 * Builds a fixed-size, two-page window that gathers options for a command-line tape tool, runs it
 * and logs its output. The controls are the sole store of options: a press of Start reads them
 * into plain structs and hands these to the composer, which calls back into this window for
 * dialogs and error boxes. The resulting command is logged and run between two banners, with the
 * tool's lines arriving through the runner's signal. Construction order matters: font first, then
 * pages, then tab order, then signal connections. On first show a check for the tool decides
 * whether the window is usable.
 */
#include "tform5.h"

#include "output_log.h"
#include "speed_text.h"
#include "spin_edit.h"
#include "text_button.h"
#include "tool_dir.h"
#include "window_look.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace c64::velmora {

namespace {

const QString kToolFile = QStringLiteral("tape64.exe");
const QString kFoundLine = QStringLiteral("Tape64.exe OK");
const QString kWarningCaption = QStringLiteral("Warning");
// Caption of the boxes that report an invalid value, as the program's title.
const QString kProgramTitle = QStringLiteral("Velmora");

// Places a label at a fixed point and sizes it to its text. The size is taken from the font in
// force at this moment, so the window's font has to be set, and the page be part of the window,
// before this is called. Plain text format keeps a caption from being read as markup.
QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// Returns the widget with its own type, so that creating, naming and placing it fit into one
// assignment to a member.
template <typename W>
W* place(W* widget, const QString& name, int x, int y, int w, int h) {
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

// Turns a dialog's result into what the composer expects: an empty path means that nothing was
// chosen and becomes nullopt, anything else gets native separators and the local 8-bit encoding,
// the same encoding analysisOptions() uses for its texts.
std::optional<std::string> fromDialog(const QString& path) {
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return QDir::toNativeSeparators(path).toLocal8Bit().toStdString();
}

QString invalidFloatText(const QString& text) {
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

}  // namespace

// Copies the format character by character and drops each t outside single quotes. A quoted t is
// literal text and stays, as do the quotes themselves, since the result is used as a format again.
// For example "HH:mm:ss t" becomes "HH:mm:ss " in the loop and "HH:mm:ss" on return.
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
    // Removes the blank left behind where the time zone stood; otherwise the banner would show two
    // blanks before its closing signs.
    return out.simplified();
}

QString banner(const QString& word, const QLocale& locale) {
    // The clock is read once, so that date and time belong to the same moment even around
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QString equals(19, QLatin1Char('='));
    return equals + QLatin1Char(' ') + word + QStringLiteral(": ") +
           locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(now.time(), longTimeFormat(locale)) + QLatin1Char(' ') + equals;
}

// With the wanted face installed the design font is used as it is. With another face the font is
// narrowed twice, the second time starting from the first result, so that both captions fit.
QFont TForm5::windowFont() const {
    const QString face = QStringLiteral("MS Sans Serif");
    QFont font = designFont(face, 11);
    if (font.family() == face) {
        return font;
    }
    // Two check boxes overlap the control to their right; their captions were
    // sized to end before it in the window's own face.
    QStyleOptionButton option;
    // Asks the style how much room the check mark takes; the rectangle is the size of CheckBox3.
    // If the contents begin 20 pixels in, captionLeft is 296 + 20 = 316, which leaves 384 - 316 =
    // 68 pixels for the first caption and 440 - 316 = 124 for the second. The numbers 296, 384 and
    // 440 repeat the x positions in buildAnalysisPage() and must change together with them.
    option.initFrom(this);
    option.rect = QRect(0, 0, 177, 17);
    const int captionLeft =
        296 + style()->subElementRect(QStyle::SE_CheckBoxContents, &option, nullptr).left();
    font = narrowedToFit(font, QStringLiteral("Częstotliwość:"), 384 - captionLeft);
    return narrowedToFit(font, QStringLiteral("Numeruj pliki P0x.  Prefiks:"), 440 - captionLeft);
}

TForm5::TForm5(const WindowContext& context, QWidget* parent)
    : ToolWindow(context, parent),
      OpenDialog1(FileDialogRequest::Kind::Open,
                  QStringLiteral("WAVe|*.WAV|TAP|*.TAP|All files|*.*")),
      SaveDialog1(FileDialogRequest::Kind::Save, QStringLiteral("TAP v.1|*.TAP|*.*|*.*"), {}, true),
      SaveDialog2(FileDialogRequest::Kind::Save, QStringLiteral("T64|*.T64|All|*.*"), {}, true) {
    setObjectName(QStringLiteral("TForm5"));
    setFixedWindowFrame(this, QStringLiteral("Velmora"), 537, 515, 107, 158);
    // Has to come before any child is built: children inherit this font, and makeLabel() measures
    // its text at once.
    setFont(windowFont());
    QPalette look = palette();
    // The window background takes the button colour; children without a palette of their own
    // inherit it, so the pages and the text buttons match.
    look.setColor(QPalette::Window, look.color(QPalette::Button));
    setPalette(look);
    setAutoFillBackground(true);

    Memo1 = place(new OutputLog(this), QStringLiteral("Memo1"), 0, 0, 537, 361);
    Memo1->setReadOnly(true);
    // Must follow setReadOnly(), which in Qt's text edits chooses interaction flags itself and
    // would undo this choice. The keyboard flag lets text be selected without a mouse.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setFont(designFont(QStringLiteral("Small Fonts"), 9));

    PageControl1 = place(new QTabWidget(this), QStringLiteral("PageControl1"), 0, 368, 537, 153);
    PageControl1->setDocumentMode(true);  // tabs drawn as flat buttons
    PageControl1->tabBar()->setExpanding(false);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    // The order of the two pages fixes their indexes, 0 for conversion and 1 for analysis, and
    // StaticText3Click() passes the current index to the composer. Adding the pages before filling
    // them also lets their controls inherit the window's font.
    PageControl1->addTab(TabSheet1, QStringLiteral("WAV/TAP v.0->TAP v.1"));
    PageControl1->addTab(TabSheet2, QStringLiteral("WAV/TAP->T64/P00"));
    buildConversionPage();
    buildAnalysisPage();
    PageControl1->setCurrentIndex(1);

    // The text buttons sit on the row of the tabs, above the page control.
    StaticText1 = place(new TextButton(QStringLiteral("  Wyczyść"), this),
                        QStringLiteral("StaticText1"), 264, 368, 57, 21);
    StaticText2 = place(new TextButton(QStringLiteral(" Kopiuj"), this),
                        QStringLiteral("StaticText2"), 328, 368, 41, 21);
    StaticText3 = place(new TextButton(QStringLiteral("           Start"), this),
                        QStringLiteral("StaticText3"), 376, 368, 97, 21);
    StaticText4 = place(new TextButton(QStringLiteral(" Zamknij"), this),
                        QStringLiteral("StaticText4"), 480, 368, 49, 21);
    // The page control covers the same strip of the window, so the buttons must lie above it to be
    // seen and to receive the mouse.
    for (TextButton* button : {StaticText1, StaticText2, StaticText3, StaticText4}) {
        button->raise();
    }

    // Label4 and Label6 are not shown; they hold the texts that askAboutVersion1() and FormShow()
    // put into their boxes.
    Label4 = new QLabel(QStringLiteral("To wygląda na plik wersji 1. Czy kontynuować?"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->hide();
    Label6 = new QLabel(QStringLiteral("Program nie będzie działał! Ściągnij plik TAPE64.EXE i "
                                       "umieść w katalogu programu."),
                        this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->hide();

    // Needs every control to exist already and to be inside this window, as Qt links the tab order
    // only between widgets of one window.
    applyTabOrder();

    // Connected after the pages have been filled, so setting the initial values runs no handler.
    // The enabled states that the handlers would produce are therefore set by hand in
    // buildAnalysisPage() and have to agree with them.
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm5::CheckBox1Click);
    // Changing the choice toggles two buttons, the old one off and the new one on; the test lets
    // the handler run once per change.
    connect(RadioGroup1Items, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) {
            RadioGroup1Click();
        }
    });
    connect(Button5, &QPushButton::clicked, this, &TForm5::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm5::Button6Click);
    connect(TrackBar1, &QSlider::valueChanged, this, &TForm5::TrackBar1Change);
    connect(SpinEdit3, &SpinEdit::changed, this, &TForm5::SpinEdit3Change);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm5::SpeedButton1Click);
    connect(StaticText1, &TextButton::clicked, this, &TForm5::StaticText1Click);
    connect(StaticText2, &TextButton::clicked, this, &TForm5::StaticText2Click);
    connect(StaticText3, &TextButton::clicked, this, &TForm5::StaticText3Click);
    connect(StaticText4, &TextButton::clicked, this, &TForm5::StaticText4Click);
    connect(runner(), &ConsoleRunner::newLine, this, &TForm5::DosCommand1NewLine);

    syncGuard_ = false;
    Memo1->clearLog();
}

void TForm5::buildConversionPage() {
    SpinEdit1 =
        place(new SpinEdit(10, 1000, 100, TabSheet1), QStringLiteral("SpinEdit1"), 200, 24, 57, 22);
    Label1 = makeLabel(QStringLiteral("Label1"),
                       QStringLiteral("Czas wartości $00 w TAP v.0 (ms): "), TabSheet1, 32, 24);
}

void TForm5::buildAnalysisPage() {
    QWidget* page = TabSheet2;
    CheckBox1 = place(new QCheckBox(QStringLiteral("Częstotliwość:"), page),
                      QStringLiteral("CheckBox1"), 296, 8, 97, 17);
    SpinEdit2 =
        place(new SpinEdit(1, 999999, 44100, page), QStringLiteral("SpinEdit2"), 384, 8, 57, 22);
    // Matches the unchecked CheckBox1, as CheckBox1Click() would set it.
    SpinEdit2->setEnabled(false);
    CheckBox2 = place(new QCheckBox(QStringLiteral("Odwróć Sygnał"), page),
                      QStringLiteral("CheckBox2"), 160, 32, 97, 17);
    CheckBox3 = place(new QCheckBox(QStringLiteral("Numeruj pliki P0x.  Prefiks:"), page),
                      QStringLiteral("CheckBox3"), 296, 32, 177, 17);
    // CheckBox3, CheckBox4 and Edit2 start disabled because item 0 is the initial output choice;
    // see RadioGroup1Click().
    CheckBox3->setEnabled(false);
    CheckBox4 = place(new QCheckBox(QStringLiteral("Zapisuj pliki uszkodzone"), page),
                      QStringLiteral("CheckBox4"), 296, 56, 153, 17);
    CheckBox4->setEnabled(false);
    Edit1 =
        place(new QLineEdit(QStringLiteral("1,0"), page), QStringLiteral("Edit1"), 216, 64, 25, 21);
    Button5 = place(new QPushButton(QStringLiteral("/\\"), page), QStringLiteral("Button5"), 240,
                    56, 17, 17);
    Button6 = place(new QPushButton(QStringLiteral("V"), page), QStringLiteral("Button6"), 240, 72,
                    17, 17);

    RadioGroup1 = place(new QGroupBox(QStringLiteral("Wyjście"), page),
                        QStringLiteral("RadioGroup1"), 0, 24, 129, 65);
    RadioGroup1Items = new QButtonGroup(RadioGroup1);
    RadioGroup1Items->setObjectName(QStringLiteral("RadioGroup1Items"));
    const QString items[] = {QStringLiteral("Brak - analiza pliku"), QStringLiteral("T64"),
                             QStringLiteral("P00")};
    // The index serves as the button's id, which analysisOptions() casts to OutputKind, so the
    // order of the items must follow that enumeration. The rows lie at y = 15, 31 and 47, each 16
    // high, and so end at 63 inside the box's height of 65.
    for (int i = 0; i < 3; ++i) {
        auto* item = place(new QRadioButton(items[i], RadioGroup1),
                           QStringLiteral("RadioGroup1Item%1").arg(i), 8, 15 + 16 * i, 117, 16);
        RadioGroup1Items->addButton(item, i);
    }
    // One item is checked from the start; with none checked the group would report the id -1,
    // which is no output kind.
    RadioGroup1Items->button(0)->setChecked(true);

    TrackBar1 =
        place(new QSlider(Qt::Horizontal, page), QStringLiteral("TrackBar1"), 104, 89, 361, 25);
    TrackBar1->setRange(1, 128);
    TrackBar1->setSingleStep(5);
    TrackBar1->setPageStep(5);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(5);
    // The same starting value as SpinEdit3 gets below; the two are set separately because they are
    // not linked yet.
    TrackBar1->setValue(10);
    SpinEdit3 = place(new SpinEdit(1, 255, 10, page), QStringLiteral("SpinEdit3"), 464, 88, 41, 22);
    Edit2 = place(new QLineEdit(page), QStringLiteral("Edit2"), 440, 32, 89, 21);
    Edit2->setEnabled(false);
    Edit3 = place(new QLineEdit(page), QStringLiteral("Edit3"), 48, 5, 169, 21);

    Label5 = makeLabel(QStringLiteral("Label5"), QStringLiteral("Wejście:"), page, 0, 5);
    SpeedButton1 = place(new QToolButton(page), QStringLiteral("SpeedButton1"), 216, 5, 23, 22);
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    Label3 = makeLabel(QStringLiteral("Label3"), QStringLiteral("  Prędkość:"), page, 160, 64);
    Label2 =
        makeLabel(QStringLiteral("Label2"), QStringLiteral("Różnica głośności: "), page, 0, 96);
}

// Links each widget to the next one in the list, so the list order is the order of the Tab key.
// The text buttons and SpeedButton1 are left out because they take no focus.
void TForm5::applyTabOrder() {
    QList<QWidget*> order{Memo1,     PageControl1, SpinEdit1, CheckBox1, SpinEdit2, CheckBox2,
                          CheckBox3, CheckBox4,    Edit1,     Button5,   Button6};
    for (QAbstractButton* item : RadioGroup1Items->buttons()) {
        order << item;
    }
    order << TrackBar1 << SpinEdit3 << Edit2 << Edit3;
    // Written as i + 1 < size so that the last widget is not paired with one past the end.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QWidget::setTabOrder(order[i], order[i + 1]);
    }
}

void TForm5::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    if (!shownOnce_) {
        // Set before the call, so a show event that arrives while FormShow() has its warning open
        // does not start the check again.
        shownOnce_ = true;
        FormShow();
    }
}

// Looks for the tool once, at first show. If it is present, one line in the log says so; if not, a
// warning is shown and the listed controls and the text buttons for clearing, copying and starting
// are put out of use.
void TForm5::FormShow() {
    if (toolPresent(toolDirectory(), kToolFile)) {
        appendLine(kFoundLine);
        return;
    }
    missingToolWarning(
        kWarningCaption, Label6->text(),
        {Edit1, Edit2, Edit3, CheckBox1, CheckBox2, CheckBox3, CheckBox4, Button5, Button6,
         TrackBar1, SpinEdit1, SpinEdit2, SpinEdit3, SpeedButton1, RadioGroup1});
    // No event is handled between the box and here, so the text buttons die
    // together with the controls above.
    for (TextButton* button : {StaticText1, StaticText2, StaticText3}) {
        button->detachActions();
    }
}

void TForm5::CheckBox1Click() {
    SpinEdit2->setEnabled(CheckBox1->isChecked());
}

// Gives 0 for analysis without output, 1 for T64 and 2 for P00, the ids assigned in
// buildAnalysisPage().
int TForm5::outputItem() const {
    return RadioGroup1Items->checkedId();
}

// Numbering and its prefix apply to P00 alone, saving damaged files to both file formats.
// Disabling a box does not clear its check mark, so a choice comes back when the user returns to
// that format.
void TForm5::RadioGroup1Click() {
    const int item = outputItem();
    CheckBox3->setEnabled(item == 2);
    CheckBox4->setEnabled(item == 1 || item == 2);
    Edit2->setEnabled(item == 2);
}

// Adds the step to the speed in Edit1, which remains a text throughout; the decimal sign comes
// from the default locale. A text that cannot be stepped is reported as typed and left in place
// for the user to correct.
void TForm5::stepSpeed(long double step) {
    const QString text = Edit1->text();
    const QString separator = QLocale().decimalPoint();
    const std::optional<std::string> stepped =
        stepSpeedText(text.toStdString(), step, separator.toStdString());
    if (!stepped) {
        dialogs().error(this, kProgramTitle, invalidFloatText(text));
        return;
    }
    const QString result = QString::fromStdString(*stepped);
    // An unchanged text is not written back, since setText() would drop the selection and move the
    // cursor to the end.
    if (result != text) {
        Edit1->setText(result);
    }
}

void TForm5::Button5Click() {
    stepSpeed(kSpeedStep);
}

void TForm5::Button6Click() {
    stepSpeed(-kSpeedStep);
}

// Copies the slider's value into the number field unscaled. The guard stops SpinEdit3Change() from
// answering: it scales, so a slider moved to 40 would otherwise be sent back to 39 / 254 * 128,
// cut to 19.
void TForm5::TrackBar1Change() {
    if (syncGuard_) {
        return;
    }
    syncGuard_ = true;
    SpinEdit3->setValue(TrackBar1->value());
    syncGuard_ = false;
}

// Maps the number's place in its own range onto the slider's maximum. With a range of 1 to 255,
// the value 128 gives 127 / 254 = 0.5 and position 64; 100 gives 49.9 and position 49; 1 gives 0,
// raised to the slider's minimum of 1. Without the guard the slider's signal would write the 49
// over the 100 just entered.
void TForm5::SpinEdit3Change() {
    if (syncGuard_) {
        return;
    }
    syncGuard_ = true;
    const int v = SpinEdit3->textValue();
    const double share = static_cast<double>(v - SpinEdit3->minimum()) /
                         static_cast<double>(SpinEdit3->maximum() - SpinEdit3->minimum());
    // Truncated toward zero; the slider keeps the result inside its range.
    const double position = share * TrackBar1->maximum();
    // The limits are compared while the position is still a double, so only a value between them
    // is converted to int.
    const int clamped = position <= TrackBar1->minimum()   ? TrackBar1->minimum()
                        : position >= TrackBar1->maximum() ? TrackBar1->maximum()
                                                           : static_cast<int>(position);
    TrackBar1->setValue(clamped);
    syncGuard_ = false;
}

void TForm5::SpeedButton1Click() {
    const QString path = OpenDialog1.execOne(dialogs(), this);
    // An empty path means no file was chosen, and the path already in Edit3 stays.
    if (!path.isEmpty()) {
        Edit3->setText(QDir::toNativeSeparators(path));
    }
}

void TForm5::StaticText1Click() {
    Memo1->clearLog();
}

void TForm5::StaticText2Click() {
    Memo1->copySelectionOrWholeToClipboard();
}

// Takes one press of Start from options to closing banner. Each way out after setHeld(true) must
// call setHeld(false), or the button would stay pressed after the run.
void TForm5::StaticText3Click() {
    StartScope scope(*this);
    // Leaves before setHeld() is touched, so a press that is not let through does not change the
    // button's held state.
    if (!scope.active()) {
        return;
    }
    // The click's action lasts the whole run; so does the pressed look.
    StaticText3->setHeld(true);
    // Both option structs are filled before the composer begins to ask questions, so it works on
    // the values as they were at the press. The window passes itself as the provider of the
    // dialogs.
    const Composition composition =
        composeForPage(PageControl1->currentIndex(), conversionOptions(), analysisOptions(), *this);
    switch (composition.outcome) {
        // Abandoning leaves the log untouched: no START banner has been written yet, and returning
        // here skips the END banner too.
        case Outcome::Abandoned:
            StaticText3->setHeld(false);
            return;
        case Outcome::Command:
            appendLine(banner(QStringLiteral("START"), QLocale()));
            // The command line is already a byte string and goes straight to the log; the detour
            // through QString in appendLine() would convert it needlessly.
            Memo1->appendLine(QByteArray::fromStdString(composition.command.line()));
            runTool(composition.command);
            break;
        case Outcome::NoCommand:
            appendLine(QStringLiteral("No command line - unbelievable error."));
            break;
    }
    appendLine(banner(QStringLiteral("END"), QLocale()));
    appendLine(QString());
    StaticText3->setHeld(false);
}

void TForm5::StaticText4Click() {
    close();
}

// Lines go to the log as the bytes that arrived, whatever their output type, in the order of
// arrival.
void TForm5::DosCommand1NewLine(const QByteArray& line, OutputType) {
    Memo1->appendLine(line);
}

// For the window's own texts: the log takes bytes, so they are converted to the local 8-bit
// encoding first.
void TForm5::appendLine(const QString& text) {
    Memo1->appendLine(text.toLocal8Bit());
}

ConversionOptions TForm5::conversionOptions() const {
    ConversionOptions options;
    options.zeroLength = SpinEdit1->textValue();
    return options;
}

// Reads the analysis page without checking anything. The speed stays a text, accompanied by the
// locale's decimal sign, and an unusable one comes back through reportInvalidSpeed().
AnalysisOptions TForm5::analysisOptions() const {
    AnalysisOptions options;
    options.inputPath = Edit3->text().toLocal8Bit().toStdString();
    options.invertSignal = CheckBox2->isChecked();
    options.speedText = Edit1->text().toLocal8Bit().toStdString();
    options.speedLocaleSeparator = QLocale().decimalPoint().toLocal8Bit().toStdString();
    options.frequencyWanted = CheckBox1->isChecked();
    options.frequency = SpinEdit2->textValue();
    options.volumeDifference = SpinEdit3->textValue();
    options.outputKind = static_cast<OutputKind>(outputItem());
    // Checked and enabled are passed separately, because a disabled box may still carry a check
    // mark from an earlier output choice.
    options.numberFiles = {CheckBox3->isChecked(), CheckBox3->isEnabled()};
    options.saveDamaged = {CheckBox4->isChecked(), CheckBox4->isEnabled()};
    options.namePrefix = Edit2->text().toLocal8Bit().toStdString();
    return options;
}

std::optional<std::string> TForm5::chooseInputFile() {
    return fromDialog(OpenDialog1.execOne(dialogs(), this));
}

// Translates the dialog's answer into the composer's own type. Closing the box stays distinct from
// answering No, so the composer can tell the two apart.
Confirmation TForm5::askAboutVersion1() {
    switch (dialogs().confirm(this, QStringLiteral("Confirm"), Label4->text())) {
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
    return fromDialog(SaveDialog1.execOne(dialogs(), this));
}

std::optional<std::string> TForm5::chooseT64OutputFile() {
    return fromDialog(SaveDialog2.execOne(dialogs(), this));
}

std::optional<std::string> TForm5::chooseP00Folder() {
    return fromDialog(BrowseForFolder1.exec(dialogs(), this));
}

void TForm5::reportMissingInput() {
    dialogs().error(this, QStringLiteral("Error"),
                    QStringLiteral("No input file!\nBrak pliku wejściowego!"));
}

// The text was encoded with toLocal8Bit() in analysisOptions(), so it has to be decoded the same
// way for the message to show what the user typed.
void TForm5::reportInvalidSpeed(const std::string& speedText) {
    dialogs().error(this, kProgramTitle,
                    invalidFloatText(QString::fromLocal8Bit(speedText.c_str())));
}

}  // namespace c64::velmora

// SPDX-License-Identifier: GPL-2.0-or-later
#include "converter_window.h"

#include "cartconv_command.h"
#include "file_drop.h"
#include "keyboard_access.h"
#include "local_8bit.h"
#include "output_types.h"
#include "tool_dir.h"
#include "window_look.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace c64::ostrelle {

namespace {

const char kDedication[] = "Made for everyone who keeps C64 cartridges alive.";

// The output type box. Its labels are wider than the box: whatever the focus
// did (Tab selects the whole text and leaves it scrolled to its end), a
// label shows from its start, selected while the box has the focus; the
// box keeps its design width, and its drop-down list is as wide as its
// longest label in the list's own font and style, beside the scroll bar.
class TypeBox : public QComboBox {
  public:
    using QComboBox::QComboBox;

    void showPopup() override {
        QAbstractItemView* list = view();
        int widest = 0;
        for (int row = 0; row < count(); ++row) {
            widest = std::max(widest, list->sizeHintForIndex(model()->index(row, 0)).width());
        }
        list->setMinimumWidth(
            widest + 2 * list->frameWidth() +
            list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
        QComboBox::showPopup();
    }

  protected:
    void focusInEvent(QFocusEvent* event) override {
        QComboBox::focusInEvent(event);
        QLineEdit* line = lineEdit();
        if (line != nullptr && line->hasSelectedText() && line->selectedText() == line->text()) {
            const int length = static_cast<int>(line->text().size());
            line->setSelection(length, -length);
        }
    }
    void focusOutEvent(QFocusEvent* event) override {
        QComboBox::focusOutEvent(event);
        if (QLineEdit* line = lineEdit()) {
            line->home(false);
        }
    }
};

}  // namespace

TForm4::TForm4(const WindowContext& context, QWidget* parent)
    : ToolWindow(context, parent),
      inputDialog_(FileDialogRequest::Kind::Open,
                   QStringLiteral("Cartridge images (*.CRT)|*.CRT|Binary data (*.BIN)|*.BIN|"
                                  "All files (*.*)|*.*"),
                   QStringLiteral("CRT")),
      outputDialog_(FileDialogRequest::Kind::Save,
                    QStringLiteral("C64 programs (PRG)|*.PRG|C64 cartridges (CRT)|*.CRT|"
                                   "Binary data (BIN)|*.BIN|All files |*.*"),
                    QString(), true) {
    buildControls();
    checkTool();
}

TForm4::~TForm4() {
    // Closing the window makes controls report (here the type box finishes its editing); no such
    // signal may reach this window's handlers once its destruction has begun.
    detachControls();
}

void TForm4::buildControls() {
    setObjectName(QStringLiteral("Form4"));
    setStopQuestion(QStringLiteral("Confirm"),
                    QStringLiteral("CARTCONV.EXE is still running. Stop it and close the window?"));
    setFixedFrame(QStringLiteral("Ostrelle"), 428, 386, 204, 148);
    // The controls are sized for the design face's texts: Label1's own width
    // is the width of its caption there.
    setFont(windowFont({{QStringLiteral("Destination:"), 56}}));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    // Only holds the warning text; kept out of sight under the log.
    missingToolText_ =
        new QLabel(QStringLiteral("CARTCONV.EXE not found! Please download it with VICE "
                                  "emulator and copy to program directory!"),
                   this);
    missingToolText_->setObjectName(QStringLiteral("Label2"));
    missingToolText_->setGeometry(0, 24, 464, 13);
    missingToolText_->hide();

    log_ = new OutputLog(this);
    log_->setObjectName(QStringLiteral("Memo1"));
    log_->setGeometry(0, 8, 425, 233);
    log_->setReadOnly(true);
    // Read-only, but a selection can be made from the keyboard for Copy.
    log_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    log_->setFont(designFont(QStringLiteral("Small Fonts"), 9));
    log_->setPlainText(QStringLiteral("Memo1"));

    auto button = [this](const char* name, const char* caption, int left) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, 248, 75, 25);
        return b;
    };
    clearButton_ = button("Button1", "Clear", 8);
    copyButton_ = button("Button2", "Copy", 120);
    startButton_ = button("Button3", "Start", 224);
    closeButton_ = button("Button4", "Close", 344);

    destinationLabel_ = new QLabel(QStringLiteral("Destination:"), this);
    destinationLabel_->setObjectName(QStringLiteral("Label1"));
    destinationLabel_->setGeometry(16, 296, 56, 13);

    typeBox_ = new TypeBox(this);
    typeBox_->setObjectName(QStringLiteral("ComboBox1"));
    typeBox_->setGeometry(80, 296, 209, 21);
    typeBox_->setEditable(true);
    // Typed text picks a row or none; it never becomes a row of its own.
    typeBox_->setInsertPolicy(QComboBox::NoInsert);
    // No completion: it would fill in a label after the first letters and so
    // switch rows while the user is still typing free text.
    typeBox_->setCompleter(nullptr);
    typeBox_->setMaxVisibleItems(8);
    for (const OutputTypeRow& row : outputTypes()) {
        typeBox_->addItem(
            QString::fromLocal8Bit(row.label.data(), static_cast<qsizetype>(row.label.size())));
    }
    typeBox_->setCurrentIndex(1);
    typeBox_->lineEdit()->home(false);

    loadAddressOn_ = new QCheckBox(QStringLiteral("Load address:"), this);
    loadAddressOn_->setObjectName(QStringLiteral("CheckBox1"));
    loadAddressOn_->setGeometry(80, 328, 97, 17);

    loadAddress_ = new QLineEdit(this);
    loadAddress_->setObjectName(QStringLiteral("Edit1"));
    loadAddress_->setGeometry(168, 328, 73, 21);

    cartridgeNameOn_ = new QCheckBox(QStringLiteral("Cart name:"), this);
    cartridgeNameOn_->setObjectName(QStringLiteral("CheckBox2"));
    cartridgeNameOn_->setGeometry(80, 352, 97, 17);
    cartridgeNameOn_->setEnabled(false);

    cartridgeName_ = new QLineEdit(QStringLiteral("CARTRIDGE"), this);
    cartridgeName_->setObjectName(QStringLiteral("Edit2"));
    cartridgeName_->setGeometry(168, 352, 113, 21);
    cartridgeName_->setEnabled(false);

    setTabOrder(log_, clearButton_);
    setTabOrder(clearButton_, copyButton_);
    setTabOrder(copyButton_, startButton_);
    setTabOrder(startButton_, closeButton_);
    setTabOrder(closeButton_, typeBox_);
    setTabOrder(typeBox_, loadAddressOn_);
    setTabOrder(loadAddressOn_, loadAddress_);
    setTabOrder(loadAddress_, cartridgeNameOn_);
    setTabOrder(cartridgeNameOn_, cartridgeName_);
    for (QPushButton* b : {clearButton_, copyButton_, startButton_, closeButton_}) {
        clickOnReturn(b);
    }
    describeControls();
    acceptDroppedInput();

    // Connected after the list is filled, so filling it is no type change.
    connect(typeBox_, &QComboBox::currentIndexChanged, this, &TForm4::typeChanged);
    connect(typeBox_, &QComboBox::editTextChanged, this, &TForm4::typeChanged);
    // A label chosen from the list is shown from its start.
    connect(typeBox_, &QComboBox::currentIndexChanged, this,
            [this] { typeBox_->lineEdit()->home(false); });
    connect(clearButton_, &QPushButton::clicked, this, &TForm4::clearLog);
    connect(copyButton_, &QPushButton::clicked, this, &TForm4::copyLog);
    connect(startButton_, &QPushButton::clicked, this, &TForm4::start);
    connect(closeButton_, &QPushButton::clicked, this, &TForm4::closeWindow);
    connect(runner(), &ConsoleRunner::newLine, this,
            [this](const QByteArray& line, OutputType) { onRunnerLine(line); });
    connect(&typeQuery_, &TypeCodeQuery::answered, this,
            [this] { toolCodes_ = typeQuery_.codes(); });
}

void TForm4::describeControls() {
    describe(log_, QStringLiteral("Log"), QStringLiteral("Output of CARTCONV.EXE"));
    describe(clearButton_, QStringLiteral("Clear"), QStringLiteral("Clears the log"));
    describe(copyButton_, QStringLiteral("Copy"),
             QStringLiteral("Copies the text selected in the log"));
    describe(startButton_, QStringLiteral("Start"),
             QStringLiteral("Asks for the input and output files and runs CARTCONV.EXE; "
                            "a file dropped on the window is taken as the input"));
    describe(closeButton_, QStringLiteral("Close"), QStringLiteral("Closes the window"));
    describe(typeBox_, QStringLiteral("Destination"), QStringLiteral("Type of the output file"));
    // Where a box's accessible name is its value (Linux), its label names it.
    destinationLabel_->setBuddy(typeBox_);
    describe(loadAddressOn_, QStringLiteral("Load address"));
    describe(loadAddress_, QStringLiteral("Load address"));
    describe(cartridgeNameOn_, QStringLiteral("Cart name"));
    describe(cartridgeName_, QStringLiteral("Cart name"));
}

void TForm4::acceptDroppedInput() {
    // A file dropped on the window is the input file, as if chosen in the
    // open dialog: Start goes on with the output file. The log and the
    // fields take no file.
    takeDroppedInput(
        this, [this] { return startButton_->isEnabled() && !busy(); },
        [this](const QString& file) { startWith(file); });
    log_->setAcceptDrops(false);
}

void TForm4::checkTool() {
    outputExtension_ = ".PRG";
    log_->clearLog();
    if (toolPresent(toolDirectory(), fromLocal8Bit(kToolFile))) {
        log_->appendLine(QByteArrayLiteral("CartConv.exe OK"));
        log_->appendLine(QByteArray(kDedication));
        typeQuery_.start(toolDirectory());
    } else {
        missingToolWarning(QStringLiteral("Warinig"), missingToolText_->text(),
                           {clearButton_, copyButton_, startButton_, typeBox_, loadAddressOn_,
                            cartridgeNameOn_, loadAddress_, cartridgeName_});
    }
}

void TForm4::typeChanged() {
    // An editable list keeps its current item while the user types; the box
    // selects a row only while its text is that row's label.
    const QString text = typeBox_->currentText();
    const int current = typeBox_->currentIndex();
    if (current >= 0 && typeBox_->itemText(current) == text) {
        selectedType_ = current;
    } else {
        selectedType_ = typeBox_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    }

    const OutputTypeRow* row = outputTypeRow(selectedType_);
    if (row == nullptr) {
        return;  // free text: the last row's settings stay
    }
    outputExtension_ = std::string(row->extension);
    outputDialog_.setFilterIndex(row->saveFilterIndex);
    const bool loadAddress = row->option == TypeOption::LoadAddress;
    const bool cartridgeName = row->option == TypeOption::CartridgeName;
    loadAddressOn_->setEnabled(loadAddress);
    loadAddress_->setEnabled(loadAddress);
    cartridgeNameOn_->setEnabled(cartridgeName);
    cartridgeName_->setEnabled(cartridgeName);
}

void TForm4::clearLog() {
    log_->clearLog();
}

void TForm4::copyLog() {
    log_->copySelectionToClipboard();
}

void TForm4::start() {
    startWith(QString());
}

void TForm4::startWith(const QString& droppedInput) {
    StartScope scope(*this);
    if (!scope.active()) {
        return;
    }
    // An option without text is switched off for good, even if a dialog is
    // cancelled next.
    if (loadAddress_->text().isEmpty()) {
        loadAddressOn_->setChecked(false);
    }
    if (cartridgeName_->text().isEmpty()) {
        cartridgeNameOn_->setChecked(false);
    }
    QString input = droppedInput;
    if (input.isEmpty()) {
        input = inputDialog_.execOne(dialogs(), this);
    } else {
        inputDialog_.setLastPath(input);
    }
    if (input.isEmpty()) {
        return;
    }
    const QString output = outputDialog_.execOne(dialogs(), this);
    if (output.isEmpty()) {
        return;
    }
    // The dialog asked about the name as chosen; the tool writes it with the
    // extension appended, which may name another existing file.
    const QString written = output + fromLocal8Bit(outputExtension_);
    if (written != output && QFileInfo(written).isFile() &&
        dialogs().confirm(this, QStringLiteral("Confirm Save As"),
                          QStringLiteral("%1 already exists.\nDo you want to replace it?")
                              .arg(QDir::toNativeSeparators(written))) != Answer::Yes) {
        return;
    }

    ConversionRequest request;
    request.typeIndex = selectedType_;
    request.loadAddressOn = loadAddressOn_->isEnabled() && loadAddressOn_->isChecked();
    request.loadAddress = toLocal8Bit(loadAddress_->text());
    request.cartridgeNameOn = cartridgeNameOn_->isEnabled() && cartridgeNameOn_->isChecked();
    request.cartridgeName = toLocal8Bit(cartridgeName_->text());
    // Paths in the command line with the system's separators, as the other
    // windows give them.
    request.inputPath = toLocal8Bit(QDir::toNativeSeparators(input));
    request.outputPath = toLocal8Bit(QDir::toNativeSeparators(output));
    request.outputExtension = outputExtension_;
    request.toolCodes = toolCodes_;
    const Command command = composeCommand(request);

    log_->appendLine(toBytes(command.line()));
    runTool(command);
    if (const QByteArray failure = runFailureLine(QStringLiteral("CARTCONV.EXE"));
        !failure.isEmpty()) {
        log_->appendLine(failure);
    }
}

void TForm4::closeWindow() {
    close();
}

void TForm4::onRunnerLine(const QByteArray& line) {
    log_->appendLine(line);
}

}  // namespace c64::ostrelle

#include "converter_window.h"

#include "cartconv_command.h"
#include "output_types.h"
#include "tool_dir.h"
#include "window_look.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace c64::ostrelle {

namespace {

const char kDedication[] = "Made for everyone who keeps C64 cartridges alive.";

}  // namespace

TForm4::TForm4(const WindowContext& context, QWidget* parent)
    : ToolWindow(context, parent),
      OpenDialog1(FileDialogRequest::Kind::Open,
                  QStringLiteral("Cartridge images (*.CRT)|*.CRT|Binary data (*.BIN)|*.BIN|"
                                 "All files (*.*)|*.*"),
                  QStringLiteral("CRT")),
      SaveDialog1(FileDialogRequest::Kind::Save,
                  QStringLiteral("C64 programs (PRG)|*.PRG|C64 cartridges (CRT)|*.CRT|"
                                 "Binary data (BIN)|*.BIN|All files |*.*"),
                  QString(), true) {
    buildControls();
    FormCreate();
}

void TForm4::buildControls() {
    setObjectName(QStringLiteral("Form4"));
    setFixedWindowFrame(this, QStringLiteral("Ostrelle"), 428, 386, 204, 148);
    const QString face = QStringLiteral("MS Sans Serif");
    QFont windowFont = designFont(face, 11);
    if (windowFont.family() != face) {
        // The controls are sized for that face's texts: Label1's own width is
        // the width of its caption there.
        windowFont = narrowedToFit(windowFont, QStringLiteral("Destination:"), 56);
    }
    setFont(windowFont);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    // Only holds the warning text; kept out of sight under the log.
    Label2 = new QLabel(QStringLiteral("CARTCONV.EXE not found! Please download it with VICE "
                                       "emulator and copy to program directory!"),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(0, 24, 464, 13);
    Label2->hide();

    Memo1 = new OutputLog(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(0, 8, 425, 233);
    Memo1->setReadOnly(true);
    Memo1->setFont(designFont(QStringLiteral("Small Fonts"), 9));
    Memo1->setPlainText(QStringLiteral("Memo1"));

    auto button = [this](const char* name, const char* caption, int left) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, 248, 75, 25);
        return b;
    };
    Button1 = button("Button1", "Clear", 8);
    Button2 = button("Button2", "Copy", 120);
    Button3 = button("Button3", "Start", 224);
    Button4 = button("Button4", "Close", 344);

    Label1 = new QLabel(QStringLiteral("Destination:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 296, 56, 13);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(80, 296, 209, 21);
    ComboBox1->setEditable(true);
    // Typed text picks a row or none; it never becomes a row of its own.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // No completion: it would fill in a label after the first letters and so
    // switch rows while the user is still typing free text.
    ComboBox1->setCompleter(nullptr);
    ComboBox1->setMaxVisibleItems(8);
    for (const OutputTypeRow& row : outputTypes()) {
        ComboBox1->addItem(
            QString::fromLocal8Bit(row.label.data(), static_cast<qsizetype>(row.label.size())));
    }
    ComboBox1->setCurrentIndex(1);
    ComboBox1->lineEdit()->home(false);

    CheckBox1 = new QCheckBox(QStringLiteral("Load address:"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(80, 328, 97, 17);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(168, 328, 73, 21);

    CheckBox2 = new QCheckBox(QStringLiteral("Cart name:"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setGeometry(80, 352, 97, 17);
    CheckBox2->setEnabled(false);

    Edit2 = new QLineEdit(QStringLiteral("CARTRIDGE"), this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(168, 352, 113, 21);
    Edit2->setEnabled(false);

    setTabOrder(Memo1, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, ComboBox1);
    setTabOrder(ComboBox1, CheckBox1);
    setTabOrder(CheckBox1, Edit1);
    setTabOrder(Edit1, CheckBox2);
    setTabOrder(CheckBox2, Edit2);

    // Connected after the list is filled, so filling it is no type change.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TForm4::ComboBox1Change);
    connect(ComboBox1, &QComboBox::editTextChanged, this, &TForm4::ComboBox1Change);
    // A label chosen from the list is shown from its start.
    connect(ComboBox1, &QComboBox::currentIndexChanged, ComboBox1->lineEdit(),
            [this] { ComboBox1->lineEdit()->home(false); });
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm4::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm4::Button4Click);
    connect(runner(), &ConsoleRunner::newLine, this,
            [this](const QByteArray& line, OutputType) { DosCommand1NewLine(line); });
}

void TForm4::FormCreate() {
    outputExtension_ = ".PRG";
    Memo1->clearLog();
    if (toolPresent(toolDirectory(), QStringLiteral("cartconv.exe"))) {
        Memo1->appendLine(QByteArrayLiteral("CartConv.exe OK"));
        Memo1->appendLine(QByteArray(kDedication));
    } else {
        missingToolWarning(
            QStringLiteral("Warinig"), Label2->text(),
            {Button1, Button2, Button3, ComboBox1, CheckBox1, CheckBox2, Edit1, Edit2});
    }
}

void TForm4::ComboBox1Change() {
    // An editable list keeps its current item while the user types; the box
    // selects a row only while its text is that row's label.
    const QString text = ComboBox1->currentText();
    const int current = ComboBox1->currentIndex();
    if (current >= 0 && ComboBox1->itemText(current) == text) {
        selectedType_ = current;
    } else {
        selectedType_ = ComboBox1->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    }

    const OutputTypeRow* row = outputTypeRow(selectedType_);
    if (row == nullptr) {
        return;  // free text: the last row's settings stay
    }
    outputExtension_ = std::string(row->extension);
    SaveDialog1.setFilterIndex(row->saveFilterIndex);
    const bool loadAddress = row->option == TypeOption::LoadAddress;
    const bool cartridgeName = row->option == TypeOption::CartridgeName;
    CheckBox1->setEnabled(loadAddress);
    Edit1->setEnabled(loadAddress);
    CheckBox2->setEnabled(cartridgeName);
    Edit2->setEnabled(cartridgeName);
}

void TForm4::Button1Click() {
    Memo1->clearLog();
}

void TForm4::Button2Click() {
    Memo1->copySelectionToClipboard();
}

void TForm4::Button3Click() {
    StartScope scope(*this);
    if (!scope.active()) {
        return;
    }
    // An option without text is switched off for good, even if a dialog is
    // cancelled next.
    if (Edit1->text().isEmpty()) {
        CheckBox1->setChecked(false);
    }
    if (Edit2->text().isEmpty()) {
        CheckBox2->setChecked(false);
    }
    const QString input = OpenDialog1.execOne(dialogs(), this);
    if (input.isEmpty()) {
        return;
    }
    const QString output = SaveDialog1.execOne(dialogs(), this);
    if (output.isEmpty()) {
        return;
    }

    ConversionRequest request;
    request.typeIndex = selectedType_;
    request.loadAddressOn = CheckBox1->isEnabled() && CheckBox1->isChecked();
    request.loadAddress = toLocal8Bit(Edit1->text());
    request.cartridgeNameOn = CheckBox2->isEnabled() && CheckBox2->isChecked();
    request.cartridgeName = toLocal8Bit(Edit2->text());
    request.inputPath = toLocal8Bit(input);
    request.outputPath = toLocal8Bit(output);
    request.outputExtension = outputExtension_;
    const Command command = composeCommand(request);

    Memo1->appendLine(toBytes(command.line()));
    runTool(command);
}

void TForm4::Button4Click() {
    close();
}

void TForm4::DosCommand1NewLine(const QByteArray& line) {
    Memo1->appendLine(line);
}

}  // namespace c64::ostrelle

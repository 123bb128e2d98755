#include "cruncher_window.h"

#include "output_log.h"
#include "radio_group.h"
#include "short_line_join.h"
#include "tool_dir.h"
#include "window_look.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include <string>
#include <utility>

namespace c64::quarnel {

namespace {

const QString kToolFile = QStringLiteral("pucrunch.exe");
const QString kMarkerFile = QStringLiteral("pcenable.2k8");
const QByteArray kFoundLine = QByteArrayLiteral("PUCrunch.exe OK");
const QByteArray kFinishedLine = QByteArrayLiteral("Finished compressing");
const QString kWarningCaption = QStringLiteral("Warinig");

// The log pane as short-line joining sees it: what the pane shows, typing included.
class PaneLines final : public LineLog {
  public:
    explicit PaneLines(OutputLog& log) : log_(log) {}
    int lineCount() override { return log_.lineCount(); }
    std::string line(int index) override { return log_.line(index).toStdString(); }
    void replaceLine(int index, const std::string& text) override {
        log_.replaceLine(index, QByteArray::fromStdString(text));
    }
    void appendLine(const std::string& text) override {
        log_.appendLine(QByteArray::fromStdString(text));
    }

  private:
    OutputLog& log_;
};

}  // namespace

TForm3::TForm3(const WindowContext& context, QWidget* parent)
    : ToolWindow(context, parent),
      OpenDialog1(FileDialogRequest::Kind::Open,
                  QStringLiteral("Commodore PRG|*.PRG|All files|*.*"), QStringLiteral("PRG")),
      SaveDialog1(FileDialogRequest::Kind::Save, QStringLiteral("C64 PRG|*.PRG|All files|*.*"),
                  QStringLiteral("PRG"), true) {
    setObjectName(QStringLiteral("Form3"));
    setFixedWindowFrame(this, QStringLiteral("Quarnel"), 389, 529, 211, 116);
    const QString face = QStringLiteral("MS Sans Serif");
    QFont windowFont = designFont(face, 11);
    if (windowFont.family() != face) {
        // The check boxes are sized for that face: CheckBox2's caption fills
        // its 177 pixels beside the box.
        windowFont =
            narrowedToFit(windowFont, QStringLiteral("Avoid video matrix in VIC20 mode"), 157);
    }
    setFont(windowFont);

    Memo1 = new OutputLog(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(0, 8, 385, 233);
    Memo1->setReadOnly(false);
    // Tab moves on to the next control instead of typing a tab into the log.
    Memo1->setTabChangesFocus(true);
    Memo1->setFont(designFont(QStringLiteral("Small Fonts"), 9, true));

    const auto button = [this](const char* name, const QString& caption, int x) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 248, 75, 25);
        return b;
    };
    Button1 = button("Button1", QStringLiteral("Clear"), 8);
    Button2 = button("Button2", QStringLiteral("Copy selected"), 96);
    Button5 = button("Button5", QStringLiteral("Run"), 192);
    Button6 = button("Button6", QStringLiteral("Exit"), 280);

    RadioGroup1 =
        new RadioGroup(QStringLiteral("RadioGroup1"), QStringLiteral("Machine"),
                       {QStringLiteral("C64"), QStringLiteral("C128"), QStringLiteral("VIC20"),
                        QStringLiteral("C16/+4"), QStringLiteral("Stand-alone")},
                       1, this);
    RadioGroup1->setGeometry(8, 296, 97, 105);
    RadioGroup1->setItemIndex(static_cast<int>(Machine::C64));

    RadioGroup2 = new RadioGroup(
        QStringLiteral("RadioGroup2"), QStringLiteral("Decompressor:"),
        {QStringLiteral("Basic (not in v. 2k3)"), QStringLiteral("Bigger, but faster"),
         QStringLiteral("Smaller, but slower"), QStringLiteral("Medium")},
        2, this);
    RadioGroup2->setGeometry(128, 296, 241, 57);
    RadioGroup2->setItemIndex(static_cast<int>(Decompressor::Short));

    const auto checkBox = [this](const char* name, const QString& caption, QRect geometry,
                                 bool checked) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(QLatin1String(name));
        c->setGeometry(geometry);
        c->setChecked(checked);
        return c;
    };
    const auto edit = [this](const char* name, const QString& text, QRect geometry) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(geometry);
        e->setEnabled(false);
        return e;
    };

    CheckBox6 =
        checkBox("CheckBox6", QStringLiteral("Delta Matching (better compression longer time)"),
                 QRect(128, 368, 249, 17), false);
    CheckBox7 = checkBox("CheckBox7", QStringLiteral("-P option:"), QRect(128, 392, 81, 17), false);
    Edit3 = edit("Edit3", QString(), QRect(216, 392, 89, 21));

    RadioGroup3 = new RadioGroup(
        QStringLiteral("RadioGroup3"), QStringLiteral("-m option (max len)"),
        {QStringLiteral("5 (64)"), QStringLiteral("6 (128)"), QStringLiteral("7 (256)")}, 1, this);
    RadioGroup3->setGeometry(8, 408, 97, 73);
    RadioGroup3->setItemIndex(static_cast<int>(MaxLength::M5));

    CheckBox2 = checkBox("CheckBox2", QStringLiteral("Avoid video matrix in VIC20 mode"),
                         QRect(128, 424, 177, 17), false);
    CheckBox5 = checkBox("CheckBox5", QStringLiteral("Disable 2MHz mode (C128) / 2X Mode (C16/+4)"),
                         QRect(128, 448, 257, 17), false);
    CheckBox4 = checkBox("CheckBox4", QStringLiteral("Default Execution address"),
                         QRect(128, 480, 145, 17), true);
    Edit2 = edit("Edit2", QString(), QRect(272, 480, 81, 21));
    CheckBox3 = checkBox("CheckBox3", QStringLiteral("Default load address"),
                         QRect(128, 504, 121, 17), true);
    Edit1 = edit("Edit1", QStringLiteral("0x258"), QRect(272, 504, 81, 21));

    Label1 = new QLabel(QStringLiteral("There is no PUCRUNCH.EXE in current directory. The program "
                                       "cannot continue. Please download it!"),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(344, 216, 475, 13);
    Label1->hide();

    // Keyboard focus order; a radio group takes focus through its buttons.
    QList<QWidget*> order{Memo1, Button1, Button2};
    const auto addGroup = [&order](RadioGroup* group) {
        for (int i = 0; i < group->count(); ++i) {
            order.append(group->button(i));
        }
    };
    addGroup(RadioGroup1);
    order << CheckBox2 << CheckBox3 << Edit1 << CheckBox4 << Edit2 << CheckBox5;
    addGroup(RadioGroup2);
    order << CheckBox6 << CheckBox7 << Edit3;
    addGroup(RadioGroup3);
    order << Button5 << Button6;
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }

    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    connect(Button5, &QPushButton::clicked, this, &TForm3::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm3::Button6Click);
    // Toggled, not clicked: the edits follow their box however it changes.
    connect(CheckBox3, &QCheckBox::toggled, this, &TForm3::CheckBox3Click);
    connect(CheckBox4, &QCheckBox::toggled, this, &TForm3::CheckBox4Click);
    connect(CheckBox7, &QCheckBox::toggled, this, &TForm3::CheckBox7Click);

    runner()->setMaxTimeAfterBeginning(0);
    runner()->setMaxTimeAfterLastOutput(1);
    connect(runner(), &ConsoleRunner::newLine, this, &TForm3::DosCommand1NewLine);

    FormCreate();
}

void TForm3::FormCreate() {
    Memo1->clearLog();
    // Only the marker's presence counts; its content is never read.
    if (!QFileInfo(QDir(toolDirectory()).filePath(kMarkerFile)).isFile()) {
        RadioGroup2->button(static_cast<int>(Decompressor::Basic))->setEnabled(false);
    }
}

void TForm3::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm3::FormShow() {
    if (toolPresent(toolDirectory(), kToolFile)) {
        Memo1->appendLine(kFoundLine);
        return;
    }
    missingToolWarning(kWarningCaption, Label1->text(),
                       {Button5, RadioGroup1, RadioGroup2, RadioGroup3, CheckBox2, CheckBox3,
                        CheckBox4, CheckBox5, CheckBox6, CheckBox7});
}

CruncherOptions TForm3::options() const {
    CruncherOptions o;
    o.RadioGroup1 = static_cast<Machine>(RadioGroup1->itemIndex());
    o.CheckBox2 = CheckBox2->isChecked();
    o.CheckBox3 = CheckBox3->isChecked();
    o.Edit1 = toLocal8Bit(Edit1->text());
    o.CheckBox4 = CheckBox4->isChecked();
    o.Edit2 = toLocal8Bit(Edit2->text());
    o.CheckBox5 = CheckBox5->isChecked();
    o.RadioGroup2 = static_cast<Decompressor>(RadioGroup2->itemIndex());
    o.CheckBox6 = CheckBox6->isChecked();
    o.RadioGroup3 = static_cast<MaxLength>(RadioGroup3->itemIndex());
    o.CheckBox7 = CheckBox7->isChecked();
    o.Edit3 = toLocal8Bit(Edit3->text());
    return o;
}

void TForm3::Button1Click() {
    Memo1->clearLog();
}

void TForm3::Button2Click() {
    Memo1->copySelectionToClipboard();
}

void TForm3::Button5Click() {
    StartScope scope(*this);
    if (!scope.active()) {
        return;
    }
    const QString input = OpenDialog1.execOne(dialogs(), this);
    if (input.isEmpty()) {
        return;
    }
    const QString output = SaveDialog1.execOne(dialogs(), this);
    if (output.isEmpty()) {
        return;
    }
    const Command command = composeCommand(options(), toLocal8Bit(QDir::toNativeSeparators(input)),
                                           toLocal8Bit(QDir::toNativeSeparators(output)));
    Memo1->appendLine(QByteArray::fromStdString(command.line()));
    runTool(command);
    Memo1->appendLine(kFinishedLine);
    Memo1->appendLine(QByteArray());
}

void TForm3::Button6Click() {
    close();
}

void TForm3::CheckBox3Click() {
    Edit1->setEnabled(!CheckBox3->isChecked());
}

void TForm3::CheckBox4Click() {
    Edit2->setEnabled(!CheckBox4->isChecked());
}

void TForm3::CheckBox7Click() {
    Edit3->setEnabled(CheckBox7->isChecked());
}

void TForm3::DosCommand1NewLine(const QByteArray& line, c64::OutputType) {
    // Every delivered piece counts, an unfinished line's beginning included.
    PaneLines pane(*Memo1);
    joinShortLine(pane, std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
}

}  // namespace c64::quarnel

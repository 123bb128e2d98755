// SPDX-License-Identifier: GPL-2.0-or-later
#include "cruncher_window.h"

#include "file_drop.h"
#include "keyboard_access.h"
#include "local_8bit.h"
#include "output_log.h"
#include "radio_group.h"
#include "short_line_join.h"
#include "tool_dir.h"
#include "window_look.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <utility>

namespace c64::quarnel {

namespace {

// Runs the PUCrunch tool from a fixed-size window: option controls are turned into a command line,
// and the tool's output is shown in an editable log. The constructor builds the controls in their
// starting state, connects them and then looks for the marker file, while the tool itself is
// looked for in the first-show step. A run starts from the Run button or from a dropped file; both
// end in one method that settles the two paths, reads the options, composes the command and runs
// it. Output comes back line by line through the runner's signal and joins the same log.
const QString kMarkerFile = QStringLiteral("pcenable.2k8");
const QByteArray kFoundLine = QByteArrayLiteral("PUCrunch.exe OK");
const QByteArray kFinishedLine = QByteArrayLiteral("Finished compressing");
const QString kWarningCaption = QStringLiteral("Warinig");

// The log pane as short-line joining sees it: what the pane shows, typing included.
class PaneLines final : public LineLog {
  public:
    // Holds a reference and no state of its own, so onRunnerLine can make a fresh one for each
    // line; the log has to outlive it.
    explicit PaneLines(OutputLog& log) : log_(log) {}
    void appendLine(const std::string& text) override {
        log_.appendLine(QByteArray::fromStdString(text));
    }
    void extendLastLine(const std::string& text) override {
        log_.extendLastLine(QByteArray::fromStdString(text));
    }

  private:
    OutputLog& log_;
};

}  // namespace

TForm3::TForm3(const WindowContext& context, QWidget* parent)
    : ToolWindow(context, parent),
      inputDialog_(FileDialogRequest::Kind::Open,
                   QStringLiteral("Commodore PRG|*.PRG|All files|*.*"), QStringLiteral("PRG")),
      outputDialog_(FileDialogRequest::Kind::Save, QStringLiteral("C64 PRG|*.PRG|All files|*.*"),
                    QStringLiteral("PRG"), true) {
    setObjectName(QStringLiteral("Form3"));
    setStopQuestion(QStringLiteral("Confirm"),
                    QStringLiteral("PUCRUNCH.EXE is still running. Stop it and close the window?"));
    setFixedFrame(QStringLiteral("Quarnel"), 389, 529, 211, 116);
    // The check boxes are sized for the design face: CheckBox2's caption fills
    // its 177 pixels beside the box.
    setFont(windowFont({{QStringLiteral("Avoid video matrix in VIC20 mode"), 157}}));

    log_ = new OutputLog(this);
    log_->setObjectName(QStringLiteral("Memo1"));
    log_->setGeometry(0, 8, 385, 233);
    log_->setReadOnly(false);
    // Tab moves on to the next control instead of typing a tab into the log.
    log_->setTabChangesFocus(true);
    log_->setFont(designFont(QStringLiteral("Small Fonts"), 9, true));

    // The four buttons share one row and one size, so only x varies. The window is the parent and
    // deletes them, as it does the other controls made here.
    const auto button = [this](const char* name, const QString& caption, int x) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 248, 75, 25);
        return b;
    };
    clearButton_ = button("Button1", QStringLiteral("Clear"), 8);
    copyButton_ = button("Button2", QStringLiteral("Copy selected"), 96);
    runButton_ = button("Button5", QStringLiteral("Run"), 192);
    exitButton_ = button("Button6", QStringLiteral("Exit"), 280);

    // The captions must stay in the order of the Machine values, because options() casts the
    // chosen index straight back: "VIC20" is the third item, index 2, which is Machine::VIC20.
    machine_ =
        new RadioGroup(QStringLiteral("RadioGroup1"), QStringLiteral("Machine"),
                       {QStringLiteral("C64"), QStringLiteral("C128"), QStringLiteral("VIC20"),
                        QStringLiteral("C16/+4"), QStringLiteral("Stand-alone")},
                       1, this);
    machine_->setGeometry(8, 296, 97, 105);
    machine_->setItemIndex(static_cast<int>(Machine::C64));

    // Same rule as for the machine: caption order is enumeration order. "Smaller, but slower" has
    // index 2, Decompressor::Short.
    decompressor_ = new RadioGroup(
        QStringLiteral("RadioGroup2"), QStringLiteral("Decompressor:"),
        {QStringLiteral("Basic (not in v. 2k3)"), QStringLiteral("Bigger, but faster"),
         QStringLiteral("Smaller, but slower"), QStringLiteral("Medium")},
        2, this);
    decompressor_->setGeometry(128, 296, 241, 57);
    // Starting on Short also keeps the selection off Basic, the one button checkMarker may
    // disable.
    decompressor_->setItemIndex(static_cast<int>(Decompressor::Short));

    const auto checkBox = [this](const char* name, const QString& caption, QRect geometry,
                                 bool checked) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(QLatin1String(name));
        c->setGeometry(geometry);
        // The state is set before the toggled signals are connected, so no slot runs for it.
        // Whatever depends on a box's starting state must be set by hand.
        c->setChecked(checked);
        return c;
    };
    const auto edit = [this](const char* name, const QString& text, QRect geometry) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(geometry);
        // Each edit starts disabled to match its box: the two "Default" boxes start ticked and the
        // -P box starts clear. A box with another starting state would need its edit changed here
        // too.
        e->setEnabled(false);
        return e;
    };

    deltaMatching_ =
        checkBox("CheckBox6", QStringLiteral("Delta Matching (better compression longer time)"),
                 QRect(128, 368, 249, 17), false);
    pOptionWanted_ =
        checkBox("CheckBox7", QStringLiteral("-P option:"), QRect(128, 392, 81, 17), false);
    pOption_ = edit("Edit3", QString(), QRect(216, 392, 89, 21));

    // Index 0 is "5 (64)" and stands for MaxLength::M5, index 2 is "7 (256)" and stands for M7; a
    // new length needs its caption and its enumeration value in the same place.
    maxLength_ = new RadioGroup(
        QStringLiteral("RadioGroup3"), QStringLiteral("-m option (max len)"),
        {QStringLiteral("5 (64)"), QStringLiteral("6 (128)"), QStringLiteral("7 (256)")}, 1, this);
    maxLength_->setGeometry(8, 408, 97, 73);
    maxLength_->setItemIndex(static_cast<int>(MaxLength::M5));

    avoidVideoMatrix_ = checkBox("CheckBox2", QStringLiteral("Avoid video matrix in VIC20 mode"),
                                 QRect(128, 424, 177, 17), false);
    disableFastMode_ =
        checkBox("CheckBox5", QStringLiteral("Disable 2MHz mode (C128) / 2X Mode (C16/+4)"),
                 QRect(128, 448, 257, 17), false);
    defaultExecutionAddress_ = checkBox("CheckBox4", QStringLiteral("Default Execution address"),
                                        QRect(128, 480, 145, 17), true);
    executionAddress_ = edit("Edit2", QString(), QRect(272, 480, 81, 21));
    defaultLoadAddress_ = checkBox("CheckBox3", QStringLiteral("Default load address"),
                                   QRect(128, 504, 121, 17), true);
    // The text is there from the start but takes effect only once the default box is cleared.
    loadAddress_ = edit("Edit1", QStringLiteral("0x258"), QRect(272, 504, 81, 21));

    missingToolText_ =
        new QLabel(QStringLiteral("There is no PUCRUNCH.EXE in current directory. The program "
                                  "cannot continue. Please download it!"),
                   this);
    missingToolText_->setObjectName(QStringLiteral("Label1"));
    missingToolText_->setGeometry(344, 216, 475, 13);
    // The label stays hidden; firstShow takes the warning's text from it.
    missingToolText_->hide();

    // Keyboard focus order, as the window reads: the log, the row of buttons,
    // then the options column by column, each from top to bottom. A radio
    // group takes the focus through its buttons.
    QList<QWidget*> order{log_, clearButton_, copyButton_, runButton_, exitButton_};
    const auto addGroup = [&order](RadioGroup* group) {
        for (int i = 0; i < group->count(); ++i) {
            order.append(group->button(i));
        }
    };
    addGroup(machine_);
    addGroup(maxLength_);
    addGroup(decompressor_);
    order << deltaMatching_ << pOptionWanted_ << pOption_ << avoidVideoMatrix_ << disableFastMode_
          << defaultExecutionAddress_ << executionAddress_ << defaultLoadAddress_ << loadAddress_;
    // Qt sets the tab order pair by pair, so each call must start from the widget the previous one
    // ended on. The list holds 26 widgets (5 + 5 + 3 + 4 + 9), which gives 25 calls; the bound i +
    // 1 stops before reading past the last one.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }
    for (QPushButton* b : {clearButton_, copyButton_, runButton_, exitButton_}) {
        clickOnReturn(b);
    }
    describeControls();
    acceptDroppedInput();

    connect(clearButton_, &QPushButton::clicked, this, &TForm3::clearLog);
    connect(copyButton_, &QPushButton::clicked, this, &TForm3::copyLog);
    connect(runButton_, &QPushButton::clicked, this, &TForm3::start);
    connect(exitButton_, &QPushButton::clicked, this, &TForm3::closeWindow);
    // Toggled, not clicked: the edits follow their box however it changes.
    connect(defaultLoadAddress_, &QCheckBox::toggled, this, &TForm3::defaultLoadAddressToggled);
    connect(defaultExecutionAddress_, &QCheckBox::toggled, this,
            &TForm3::defaultExecutionAddressToggled);
    connect(pOptionWanted_, &QCheckBox::toggled, this, &TForm3::pOptionWantedToggled);

    runner()->setMaxTimeAfterBeginning(0);
    runner()->setMaxTimeAfterLastOutput(1);
    connect(runner(), &ConsoleRunner::newLine, this, &TForm3::onRunnerLine);

    // Comes last because it uses the log and the decompressor group, which must exist by then.
    checkMarker();
}

// Needs the controls to exist, so the constructor calls it after building them. The log and the
// buttons get a second, longer text; the option controls get a name only.
void TForm3::describeControls() {
    describe(log_, QStringLiteral("Log"),
             QStringLiteral("Output of PUCRUNCH.EXE; it can be edited"));
    describe(clearButton_, QStringLiteral("Clear"), QStringLiteral("Clears the log"));
    describe(copyButton_, QStringLiteral("Copy selected"),
             QStringLiteral("Copies the text selected in the log"));
    describe(runButton_, QStringLiteral("Run"),
             QStringLiteral("Asks for the program file and the output file and runs "
                            "PUCRUNCH.EXE; a file dropped on the window is taken as the input"));
    describe(exitButton_, QStringLiteral("Exit"), QStringLiteral("Closes the window"));
    describe(machine_, QStringLiteral("Machine"));
    describe(decompressor_, QStringLiteral("Decompressor"));
    describe(maxLength_, QStringLiteral("-m option (max len)"));
    describe(deltaMatching_, QStringLiteral("Delta Matching (better compression longer time)"));
    describe(pOptionWanted_, QStringLiteral("-P option"));
    describe(pOption_, QStringLiteral("-P option value"));
    describe(avoidVideoMatrix_, QStringLiteral("Avoid video matrix in VIC20 mode"));
    describe(disableFastMode_, QStringLiteral("Disable 2MHz mode (C128) / 2X Mode (C16/+4)"));
    describe(defaultExecutionAddress_, QStringLiteral("Default Execution address"));
    describe(executionAddress_, QStringLiteral("Execution address"));
    describe(defaultLoadAddress_, QStringLiteral("Default load address"));
    describe(loadAddress_, QStringLiteral("Load address"));
}

// The first function tells whether a drop may start a run, the second starts it. Asking the Run
// button keeps drops under the same condition as a click.
void TForm3::acceptDroppedInput() {
    // A file dropped on the window is the program to crunch, as if chosen in
    // the open dialog: Run goes on with the output file. The log and the
    // fields take no file, and the log no dropped text either.
    takeDroppedInput(
        this, [this] { return runButton_->isEnabled() && !busy(); },
        [this](const QString& file) { startWith(file); });
    log_->setAcceptDrops(false);
}

// Empties the log, then disables the Basic decompressor unless the marker is a regular file in the
// tool folder; a folder of that name does not count.
void TForm3::checkMarker() {
    log_->clearLog();
    // Only the marker's presence counts; its content is never read.
    if (!QFileInfo(QDir(toolDirectory()).filePath(kMarkerFile)).isFile()) {
        decompressor_->button(static_cast<int>(Decompressor::Basic))->setEnabled(false);
    }
}

// With the tool present, one line in the log says so. Otherwise the warning gets Run and the
// option controls, but not Clear, Copy selected or Exit. The three edits are not listed: they
// start disabled and only their boxes' slots enable them.
void TForm3::firstShow() {
    if (toolPresent(toolDirectory(), fromLocal8Bit(kToolFile))) {
        log_->appendLine(kFoundLine);
        return;
    }
    missingToolWarning(
        kWarningCaption, missingToolText_->text(),
        {runButton_, machine_, decompressor_, maxLength_, avoidVideoMatrix_, defaultLoadAddress_,
         defaultExecutionAddress_, disableFastMode_, deltaMatching_, pOptionWanted_});
}

// Takes a snapshot of the controls, so later changes in the window do not reach a command already
// composed. Edit texts are copied even while their edit is disabled; the flag beside each one
// decides whether it counts.
CruncherOptions TForm3::options() const {
    CruncherOptions o;
    // The cast does not check the index. A value outside the enumeration passes through, and
    // composeCommand adds no piece for it.
    o.machine = static_cast<Machine>(machine_->itemIndex());
    o.avoidVideoMatrix = avoidVideoMatrix_->isChecked();
    o.defaultLoadAddress = defaultLoadAddress_->isChecked();
    o.loadAddress = toLocal8Bit(loadAddress_->text());
    o.defaultExecutionAddress = defaultExecutionAddress_->isChecked();
    o.executionAddress = toLocal8Bit(executionAddress_->text());
    o.disableFastMode = disableFastMode_->isChecked();
    o.decompressor = static_cast<Decompressor>(decompressor_->itemIndex());
    o.deltaMatching = deltaMatching_->isChecked();
    o.maxLength = static_cast<MaxLength>(maxLength_->itemIndex());
    o.pOptionWanted = pOptionWanted_->isChecked();
    o.pOption = toLocal8Bit(pOption_->text());
    return o;
}

void TForm3::clearLog() {
    log_->clearLog();
}

void TForm3::copyLog() {
    log_->copySelectionToClipboard();
}

void TForm3::start() {
    // An empty path means nothing was dropped, so startWith asks for the input.
    startWith(QString());
}

void TForm3::startWith(const QString& droppedInput) {
    // A named local, so the scope lasts through both dialogs and the run and ends on whichever
    // return is taken.
    StartScope scope(*this);
    if (!scope.active()) {
        return;
    }
    QString input = droppedInput;
    if (input.isEmpty()) {
        input = inputDialog_.execOne(dialogs(), this);
    } else {
        // A dropped file skips the open dialog, but the dialog still learns its path as the last
        // one used.
        inputDialog_.setLastPath(input);
    }
    // Cancelling either dialog leaves here or just below, before anything is logged or run.
    if (input.isEmpty()) {
        return;
    }
    const QString output = outputDialog_.execOne(dialogs(), this);
    if (output.isEmpty()) {
        return;
    }
    // The options are read after both dialogs have closed. Qt paths use forward slashes; on
    // Windows "C:/a/b.prg" becomes "C:\a\b.prg", elsewhere the path stays as it is.
    const Command command = composeCommand(options(), toLocal8Bit(QDir::toNativeSeparators(input)),
                                           toLocal8Bit(QDir::toNativeSeparators(output)));
    // Logged before the run, so the command stands above the output it produces.
    log_->appendLine(toBytes(command.line()));
    runTool(command);
    // Asked only after runTool has returned; an empty answer means there is no failure to log.
    if (const QByteArray failure = runFailureLine(QStringLiteral("PUCRUNCH.EXE"));
        !failure.isEmpty()) {
        log_->appendLine(failure);
    }
    // Also added after a failure line, so it marks the end of a run and not its success. The empty
    // line below separates it from the next run.
    log_->appendLine(kFinishedLine);
    log_->appendLine(QByteArray());
}

void TForm3::closeWindow() {
    // Goes through Qt's normal close event, so Exit behaves like the title bar's close button.
    close();
}

void TForm3::defaultLoadAddressToggled() {
    // Ticked means the default is used, so the edit is enabled only while the box is clear; its
    // text is kept either way.
    loadAddress_->setEnabled(!defaultLoadAddress_->isChecked());
}

void TForm3::defaultExecutionAddressToggled() {
    executionAddress_->setEnabled(!defaultExecutionAddress_->isChecked());
}

void TForm3::pOptionWantedToggled() {
    // The sense is opposite to the two "Default" boxes: here a ticked box enables the edit.
    pOption_->setEnabled(pOptionWanted_->isChecked());
}

// The output type is left unnamed because both the tool's kinds of output are logged alike.
void TForm3::onRunnerLine(const QByteArray& line, c64::OutputType) {
    // Every delivered piece counts, an unfinished line's beginning included.
    PaneLines pane(*log_);
    // The view covers exactly size() bytes, so no terminating zero is relied on. It points into
    // the line's own buffer and is good only during this call.
    joinShortLine(pane, std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
}

}  // namespace c64::quarnel

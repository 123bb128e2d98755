// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "cruncher_command.h"
#include "dialogs.h"
#include "line_splitter.h"
#include "tool_window.h"

#include <QByteArray>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace c64 {
class OutputLog;
}

namespace c64::quarnel {

class RadioGroup;

// Quarnel's one window: the cruncher's options, the Run button that crunches
// one program file with the tool, and the log pane in which the tool's output
// appears with short fragments joined onto the line before. The log pane is
// editable. The controls hold all option state; each keeps its design name as
// its object name ("Memo1", "Button5", ...). The runner and the done flag
// belong to the base class.
class TForm3 : public ToolWindow {
    Q_OBJECT
  public:
    explicit TForm3(const WindowContext& context, QWidget* parent = nullptr);

    // The options as the controls hold them now.
    CruncherOptions options() const;

  protected:
    // The tool check.
    void firstShow() override;

  private:
    // Empties the log; without the marker file beside the tool the Basic
    // decompressor is out of use.
    void checkMarker();
    void clearLog();
    void copyLog();
    void start();
    // Run with the input file given (dropped on the window) instead of asked
    // for; an empty one is asked for.
    void startWith(const QString& droppedInput);
    void describeControls();
    void acceptDroppedInput();
    void closeWindow();
    void defaultLoadAddressToggled();
    void defaultExecutionAddressToggled();
    void pOptionWantedToggled();
    void onRunnerLine(const QByteArray& line, c64::OutputType type);

    OutputLog* log_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    RadioGroup* machine_ = nullptr;
    RadioGroup* decompressor_ = nullptr;
    RadioGroup* maxLength_ = nullptr;
    QCheckBox* avoidVideoMatrix_ = nullptr;
    QCheckBox* defaultLoadAddress_ = nullptr;
    QCheckBox* defaultExecutionAddress_ = nullptr;
    QCheckBox* disableFastMode_ = nullptr;
    QCheckBox* deltaMatching_ = nullptr;
    QCheckBox* pOptionWanted_ = nullptr;
    QLineEdit* loadAddress_ = nullptr;
    QLineEdit* executionAddress_ = nullptr;
    QLineEdit* pOption_ = nullptr;
    QLabel* missingToolText_ = nullptr;

    FileDialog inputDialog_;
    FileDialog outputDialog_;
};

}  // namespace c64::quarnel

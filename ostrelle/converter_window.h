// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "cartconv_type_query.h"
#include "cartconv_types.h"
#include "dialogs.h"
#include "output_log.h"
#include "tool_window.h"

#include <QByteArray>
#include <QString>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace c64::ostrelle {

// Ostrelle's window: picks the output type and its option, asks for the input
// and output files, runs cartconv and shows its output in the log. The tool
// check runs while the window is created, so a missing tool is reported
// before the window appears and leaves only Close in use. A found tool is
// asked for the type codes it knows while the window is up; commands composed
// before its answer send each row's own code. Each control keeps its design
// name as its object name ("Memo1", "ComboBox1", ...).
class TForm4 : public ToolWindow {
    Q_OBJECT
  public:
    explicit TForm4(const WindowContext& context, QWidget* parent = nullptr);
    ~TForm4() override;

    // The row the output type box selects: -1 while its text is free text
    // that names no row.
    int selectedTypeIndex() const { return selectedType_; }
    // True while the installed tool is being asked for its type codes.
    bool typeCodesPending() const { return typeQuery_.isRunning(); }

  private:
    void buildControls();
    // Empties the log and looks for the tool: writes its found lines and asks
    // it for the type codes it knows, or gives the missing-tool warning.
    void checkTool();
    void typeChanged();
    void clearLog();
    void copyLog();
    void start();
    // Start with the input file given (dropped on the window) instead of
    // asked for; an empty one is asked for.
    void startWith(const QString& droppedInput);
    void describeControls();
    void acceptDroppedInput();
    void closeWindow();
    void onRunnerLine(const QByteArray& line);

    OutputLog* log_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QComboBox* typeBox_ = nullptr;
    QCheckBox* loadAddressOn_ = nullptr;
    QLineEdit* loadAddress_ = nullptr;
    QCheckBox* cartridgeNameOn_ = nullptr;
    QLineEdit* cartridgeName_ = nullptr;
    QLabel* destinationLabel_ = nullptr;
    QLabel* missingToolText_ = nullptr;
    FileDialog inputDialog_;
    FileDialog outputDialog_;

    int selectedType_ = 1;
    std::string outputExtension_;  // extension of the last row chosen
    TypeCodeQuery typeQuery_;
    ToolTypeCodes toolCodes_;  // what the tool answered, once it has
};

}  // namespace c64::ostrelle

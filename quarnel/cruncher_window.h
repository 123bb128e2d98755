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
// editable. The controls hold all option state; the runner and the done flag
// belong to the base class.
class TForm3 : public ToolWindow {
    Q_OBJECT
  public:
    explicit TForm3(const WindowContext& context, QWidget* parent = nullptr);

    // The options as the controls hold them now.
    CruncherOptions options() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormCreate();
    void FormShow();
    void Button1Click();
    void Button2Click();
    void Button5Click();
    void Button6Click();
    void CheckBox3Click();
    void CheckBox4Click();
    void CheckBox7Click();
    void DosCommand1NewLine(const QByteArray& line, c64::OutputType type);

    OutputLog* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    RadioGroup* RadioGroup1 = nullptr;
    RadioGroup* RadioGroup2 = nullptr;
    RadioGroup* RadioGroup3 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLabel* Label1 = nullptr;

    FileDialog OpenDialog1;
    FileDialog SaveDialog1;
    bool shown_ = false;
};

}  // namespace c64::quarnel

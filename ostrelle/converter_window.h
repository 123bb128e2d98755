#pragma once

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
// before the window appears and leaves only Close in use.
class TForm4 : public ToolWindow {
    Q_OBJECT
  public:
    explicit TForm4(const WindowContext& context, QWidget* parent = nullptr);

    // The row the output type box selects: -1 while its text is free text
    // that names no row.
    int selectedTypeIndex() const { return selectedType_; }

  private:
    void buildControls();
    void FormCreate();
    void ComboBox1Change();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void DosCommand1NewLine(const QByteArray& line);

    OutputLog* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    FileDialog OpenDialog1;
    FileDialog SaveDialog1;

    int selectedType_ = 1;
    std::string outputExtension_;  // extension of the last row chosen
};

}  // namespace c64::ostrelle

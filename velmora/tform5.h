#pragma once

#include "dialogs.h"
#include "line_splitter.h"
#include "tape_command.h"
#include "tool_window.h"

#include <QByteArray>
#include <QFont>
#include <QLocale>
#include <QString>

#include <optional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QSlider;
class QTabWidget;
class QToolButton;

namespace c64 {
class OutputLog;
}

namespace c64::velmora {

class SpinEdit;
class TextButton;

// Velmora's window: the conversion page and the analysis page of tape64, the
// output log and the four text buttons. Start composes the command from the
// page's controls and the dialogs it shows, runs it and frames the tool's
// output with a start and an end banner. The controls hold all options.
class TForm5 : public ToolWindow, private ComposerDialogs {
    Q_OBJECT
  public:
    explicit TForm5(const WindowContext& context, QWidget* parent = nullptr);

    // The options of each page as a press of Start reads them.
    ConversionOptions conversionOptions() const;
    AnalysisOptions analysisOptions() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The window's face at its design size, narrowed where a stand-in face
    // would run captions into their neighbours.
    QFont windowFont() const;
    void buildConversionPage();
    void buildAnalysisPage();
    void applyTabOrder();

    // Handlers.
    void FormShow();
    void CheckBox1Click();
    void RadioGroup1Click();
    void Button5Click();
    void Button6Click();
    void TrackBar1Change();
    void SpinEdit3Change();
    void SpeedButton1Click();
    void StaticText1Click();
    void StaticText2Click();
    void StaticText3Click();
    void StaticText4Click();
    void DosCommand1NewLine(const QByteArray& line, OutputType type);

    void stepSpeed(long double step);
    int outputItem() const;
    void appendLine(const QString& text);

    // The composition's dialogs.
    std::optional<std::string> chooseInputFile() override;
    Confirmation askAboutVersion1() override;
    std::optional<std::string> chooseTapOutputFile() override;
    std::optional<std::string> chooseT64OutputFile() override;
    std::optional<std::string> chooseP00Folder() override;
    void reportMissingInput() override;
    void reportInvalidSpeed(const std::string& speedText) override;

    OutputLog* Memo1;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    TextButton* StaticText1;
    TextButton* StaticText2;
    TextButton* StaticText3;
    TextButton* StaticText4;

    SpinEdit* SpinEdit1 = nullptr;
    QLabel* Label1 = nullptr;

    QCheckBox* CheckBox1 = nullptr;
    SpinEdit* SpinEdit2 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* RadioGroup1Items = nullptr;
    QSlider* TrackBar1 = nullptr;
    SpinEdit* SpinEdit3 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLabel* Label5 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label2 = nullptr;

    QLabel* Label4;
    QLabel* Label6;

    FileDialog OpenDialog1;
    FileDialog SaveDialog1;
    FileDialog SaveDialog2;
    FolderDialog BrowseForFolder1;

    bool syncGuard_ = false;  // set while one volume control follows the other
    bool shownOnce_ = false;
};

// The start and end banners: "=================== START: " (or "END: "),
// the short date, a blank, the long time (without a time zone) of `locale`
// now, and " ===================".
QString banner(const QString& word, const QLocale& locale);

// The locale's long time format without its time zone part.
QString longTimeFormat(const QLocale& locale);

}  // namespace c64::velmora

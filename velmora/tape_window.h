// SPDX-License-Identifier: GPL-2.0-or-later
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

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QToolButton;

namespace c64 {
class OutputLog;
}

namespace c64::velmora {

class SpinEdit;
class TapeMapWindow;
class TextButton;

// Velmora's window: the conversion page and the analysis page of tape64, the
// output log and the four text buttons. Start composes the command from the
// page's controls and the dialogs it shows, runs it and frames the tool's
// output with a start and an end banner. The controls hold all options; each
// keeps its design name as its object name ("Memo1", "StaticText3", ...).
class TForm5 : public ToolWindow, private ComposerDialogs {
    Q_OBJECT
  public:
    explicit TForm5(const WindowContext& context, QWidget* parent = nullptr);
    ~TForm5() override;

    // The options of each page as a press of Start reads them.
    ConversionOptions conversionOptions() const;
    AnalysisOptions analysisOptions() const;

    // Opens the tape map window with the map of the last analysed input
    // (also the log's "Show tape map" and a double click on a file line).
    void showTapeMap();
    // The tape map window, once opened.
    TapeMapWindow* tapeMapWindow() const { return mapWindow_; }

  protected:
    // The tool check.
    void firstShow() override;
    // A double click on a file line of the log shows the tape map.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The window's face at its design size, narrowed where a stand-in face
    // would run captions into their neighbours.
    QFont fittedFont() const;
    void buildConversionPage();
    void buildAnalysisPage();
    void applyTabOrder();
    void describeControls();
    // Files dropped on the window or its fields set the analysis input.
    void acceptDroppedInput();
    // The input chosen in the dialog or dropped: the field shows it, the
    // dialog opens with it next.
    void takeInput(const QString& path);

    // Handlers.
    void frequencyWantedChanged();
    void outputKindChanged();
    void speedUp();
    void speedDown();
    void volumeSliderMoved();
    void volumeSpinChanged();
    void browseInput();
    void clearLog();
    void copyLog();
    void start();
    void closeWindow();
    void onRunnerLine(const QByteArray& line, OutputType type);

    void stepSpeed(long double step);
    int outputItem() const;
    // The operation of the page on show.
    Operation operation() const;
    void appendLine(const QString& text);

    // The composition's dialogs.
    std::optional<std::string> chooseInputFile() override;
    Confirmation askAboutVersion1() override;
    std::optional<std::string> chooseTapOutputFile() override;
    std::optional<std::string> chooseT64OutputFile() override;
    std::optional<std::string> chooseP00Folder() override;
    void reportMissingInput() override;
    void reportInvalidSpeed(const std::string& speedText) override;
    void reportSpeedOutOfRange(const std::string& speedText) override;

    OutputLog* log_;
    QTabWidget* pages_;
    QWidget* conversionPage_;
    QWidget* analysisPage_;
    TextButton* clearButton_;
    TextButton* copyButton_;
    TextButton* startButton_;
    TextButton* closeButton_;

    SpinEdit* zeroLength_ = nullptr;
    QLabel* zeroLengthLabel_ = nullptr;

    QCheckBox* frequencyWanted_ = nullptr;
    SpinEdit* frequency_ = nullptr;
    QCheckBox* invertSignal_ = nullptr;
    QCheckBox* numberFiles_ = nullptr;
    QCheckBox* saveDamaged_ = nullptr;
    QLineEdit* speed_ = nullptr;
    QPushButton* speedUpButton_ = nullptr;
    QPushButton* speedDownButton_ = nullptr;
    QGroupBox* outputGroup_ = nullptr;
    QButtonGroup* outputItems_ = nullptr;
    QSlider* volumeSlider_ = nullptr;
    SpinEdit* volumeSpin_ = nullptr;
    QLineEdit* namePrefix_ = nullptr;
    QLineEdit* input_ = nullptr;
    QLabel* inputLabel_ = nullptr;
    QToolButton* browseButton_ = nullptr;
    QLabel* speedLabel_ = nullptr;
    QLabel* volumeLabel_ = nullptr;

    QLabel* version1Question_;
    QLabel* missingToolText_;

    FileDialog inputDialog_;
    FileDialog tapOutputDialog_;
    FileDialog t64OutputDialog_;
    FolderDialog p00FolderDialog_;

    bool syncGuard_ = false;  // set while one volume control follows the other

    // The last analysis run, for its tape map.
    std::optional<Command> lastAnalysis_;
    QAction* showMapAction_;
    TapeMapWindow* mapWindow_ = nullptr;
};

// The start and end banners: "=================== START: " (or "END: "),
// the short date, a blank, the long time (without a time zone) of `locale`
// now, and " ===================".
QString banner(const QString& word, const QLocale& locale);

// The locale's long time format without its time zone part.
QString longTimeFormat(const QLocale& locale);

}  // namespace c64::velmora

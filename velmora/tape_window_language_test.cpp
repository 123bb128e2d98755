// SPDX-License-Identifier: GPL-2.0-or-later
// Qt's own texts in the system's language beside the window's own: the
// Polish stop question gets Polish buttons.
#include "dialogs.h"
#include "fake_tool_dir.h"
#include "qt_translations.h"
#include "tape_window.h"
#include "window_probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <algorithm>

using c64::testing::FakeToolDir;
using c64::velmora::TForm5;

// Checks that Qt's own button captions turn Polish together with the window's question about a
// tool still running. A fake tool that hangs keeps the click on the start button from returning,
// so two timers act from inside that click: one closes the window twice once the tool has run, the
// other finds the modal box, records its text and buttons and answers it. The recorded values are
// compared only after the window has gone.
class TapeWindowLanguageTest : public QObject {
    Q_OBJECT

  private slots:
    void stopQuestionHasPolishButtonsUnderAPolishLocale() {
        const QLocale before;
        // Polish is the default locale only during the install call; restoring it before the null
        // check means the skip path leaves nothing changed.
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        QTranslator* translator = c64::installQtTranslations();
        QLocale::setDefault(before);
        if (translator == nullptr) {
            QSKIP("Qt's Polish translation (qt6-translations-l10n) is not installed");
        }

        FakeToolDir tools;
        const QString kTool = QStringLiteral("tape64.exe");
        tools.install(kTool, QStringLiteral("hang"));
        c64::QtDialogHost dialogs;  // the real boxes, with Qt's buttons
        TForm5 window(c64::WindowContext{tools.path(), &dialogs});
        window.runner()->setTimings([&] {
            // Starts from the runner's current timings, so that only the stop grace changes.
            c64::RunnerTimings t = window.runner()->timings();
            t.stopGrace = std::chrono::milliseconds(100);
            return t;
        }());
        window.show();
        c64::testing::requireChild<QLineEdit>(&window, "Edit3")
            ->setText(tools.writeFile(QStringLiteral("game.wav"), "RIFF"));

        // While the run goes on: two close requests; the second asks whether to
        // stop the tool, and "Tak" stops it.
        QString question;
        QStringList buttons;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, &window, [&] {
            if (tools.hasRun(kTool)) {
                // Stopped before closing: the second close waits in the question's own event loop,
                // where this timer would otherwise fire again.
                closer.stop();
                window.close();
                window.close();
            }
        });
        QTimer answerer;
        answerer.setInterval(10);
        QObject::connect(&answerer, &QTimer::timeout, &window, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            answerer.stop();
            question = box->text();
            QAbstractButton* yes = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                // Drops the mnemonic mark, so "&Tak" compares as "Tak".
                const QString text = button->text().remove(u'&');
                buttons << text;
                if (text == QStringLiteral("Tak")) {
                    yes = button;
                }
            }
            if (yes != nullptr) {
                yes->click();
            } else {
                // Without a "Tak" button the box is still answered, so the test reaches the
                // comparison below and fails there instead of hanging.
                box->button(QMessageBox::Yes)->click();
            }
        });
        closer.start();
        answerer.start();
        // Returns when the run has ended.
        QTest::mouseClick(c64::testing::requireChild<QWidget>(&window, "StaticText3"),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);

        // Done ahead of the checks below, as a failing one returns from the test at once.
        QCoreApplication::removeTranslator(translator);
        delete translator;
        QVERIFY2(question.startsWith(QStringLiteral("TAPE64.EXE nadal pracuje")),
                 qPrintable(question));
        // Button order varies with the platform's style, so the captions are compared sorted.
        std::sort(buttons.begin(), buttons.end());
        QCOMPARE(buttons, (QStringList{QStringLiteral("Nie"), QStringLiteral("Tak")}));
    }
};

QTEST_MAIN(TapeWindowLanguageTest)
#include "tape_window_language_test.moc"

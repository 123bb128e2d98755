// SPDX-License-Identifier: GPL-2.0-or-later
#include "window_base.h"

#include "scripted_dialogs.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace c64 {
namespace {

// A window with one button whose handler is ignored while the window is busy.
class BusyWindow : public WindowBase {
  public:
    using WindowBase::TitleButtons;
    explicit BusyWindow(const WindowContext& context) : WindowBase(context) {
        button = new QPushButton(this);
        connect(button, &QPushButton::clicked, this, unlessBusy(&BusyWindow::press));
    }
    // Runs `work` inside a busy scope; false when the scope was refused.
    bool whileBusy(const std::function<void()>& work) {
        BusyScope scope(*this);
        if (!scope.active()) {
            return false;
        }
        work();
        return true;
    }
    void frame(TitleButtons buttons) {
        setFixedFrame(QStringLiteral("T"), 300, 200, 40, 50, buttons);
    }

    QPushButton* button = nullptr;
    int presses = 0;
    int firstShows = 0;

  protected:
    void firstShow() override { ++firstShows; }

  private:
    void press() { ++presses; }
};

class WindowBaseTest : public ::testing::Test {
  protected:
    testing::ScriptedDialogs dialogs;
    BusyWindow window{WindowContext{QStringLiteral("/tools/"), &dialogs}};
};

TEST_F(WindowBaseTest, FirstShowHookRunsOnce) {
    EXPECT_EQ(window.firstShows, 0);
    window.show();
    window.hide();
    window.show();
    EXPECT_EQ(window.firstShows, 1);
}

TEST_F(WindowBaseTest, BusyRefusesASecondScopeAndGuardedHandlers) {
    QTest::mouseClick(window.button, Qt::LeftButton);
    EXPECT_EQ(window.presses, 1);
    bool nestedRefused = false;
    EXPECT_TRUE(window.whileBusy([&] {
        EXPECT_TRUE(window.busy());
        QTest::mouseClick(window.button, Qt::LeftButton);
        nestedRefused = !window.whileBusy([] {});
    }));
    EXPECT_TRUE(nestedRefused);
    EXPECT_EQ(window.presses, 1);
    EXPECT_FALSE(window.busy());
    QTest::mouseClick(window.button, Qt::LeftButton);
    EXPECT_EQ(window.presses, 2);
}

TEST_F(WindowBaseTest, FixedFrameWithOrWithoutMinimise) {
    for (const auto buttons :
         {BusyWindow::TitleButtons::MinimiseAndClose, BusyWindow::TitleButtons::CloseOnly}) {
        const bool minimise = buttons == BusyWindow::TitleButtons::MinimiseAndClose;
        SCOPED_TRACE(minimise);
        window.frame(buttons);
        window.show();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("T"));
        EXPECT_EQ(window.size(), QSize(300, 200));
        EXPECT_EQ(window.pos(), QPoint(40, 50));
        EXPECT_EQ(window.minimumSize(), window.maximumSize());
        EXPECT_EQ(bool(window.windowFlags() & Qt::WindowMinimizeButtonHint), minimise);
        EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
        // Without it a Windows window keeps a sizing border (and a window
        // manager's maximise) whatever its fixed size.
        EXPECT_TRUE(window.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
        window.hide();
    }
}

// A control that reports being hidden (through a signal every object has),
// as a menu or a line edit losing the focus reports when its window closes.
class HideReporter : public QWidget {
  public:
    HideReporter(QWidget* parent, bool& hidden) : QWidget(parent), hidden_(hidden) {}

  protected:
    void hideEvent(QHideEvent* event) override {
        hidden_ = true;
        setObjectName(QStringLiteral("hidden"));
        QWidget::hideEvent(event);
    }

  private:
    bool& hidden_;
};

// A window with no destructor of its own whose handler counts reports.
class ReportingWindow : public WindowBase {
  public:
    ReportingWindow(const WindowContext& context, bool& hidden, int& reports)
        : WindowBase(context), reports_(reports) {
        auto* control = new HideReporter(this, hidden);
        connect(control, &QObject::objectNameChanged, this, &ReportingWindow::report);
    }

  private:
    void report() { ++reports_; }
    int& reports_;
};

TEST(WindowBaseDestructionTest, ClosingInDestructionReachesNoHandler) {
    testing::ScriptedDialogs dialogs;
    bool hidden = false;
    int reports = 0;
    auto window =
        std::make_unique<ReportingWindow>(WindowContext{QString(), &dialogs}, hidden, reports);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->findChild<HideReporter*>()->setObjectName(QStringLiteral("shown"));
    EXPECT_EQ(reports, 1);  // connected while the window lives
    window.reset();
    EXPECT_TRUE(hidden);  // the control did report while the window closed
    EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace c64

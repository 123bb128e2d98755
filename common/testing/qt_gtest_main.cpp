// SPDX-License-Identifier: GPL-2.0-or-later
// main() for GoogleTest binaries that need a QApplication. Runs headless
// unless a platform is chosen, and fails the run when a QProcess object is
// destroyed while its process still runs (a leaked or killed child).
#include <QApplication>
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

QtMessageHandler g_previous = nullptr;
int g_destroyedRunning = 0;

void guardMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("Destroyed while process")) &&
        message.contains(QLatin1String("still running"))) {
        ++g_destroyedRunning;
        ADD_FAILURE() << message.toStdString();
    }
    if (g_previous != nullptr) {
        g_previous(type, context, message);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    g_previous = qInstallMessageHandler(guardMessages);
    int result = 0;
    {
        QApplication app(argc, argv);
        // Tests close windows; that must not end the application.
        QApplication::setQuitOnLastWindowClosed(false);
        result = RUN_ALL_TESTS();
    }
    if (g_destroyedRunning > 0) {
        std::fprintf(stderr, "%d QProcess object(s) destroyed while running\n", g_destroyedRunning);
        return 1;
    }
    return result;
}

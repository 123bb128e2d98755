// SPDX-License-Identifier: GPL-2.0-or-later
// Linked into every Qt Test binary: fails the run when a QProcess object is
// destroyed while its process still runs (a leaked or killed child). Needs no
// code in the tests: a static initialiser installs a message handler that
// counts the warning QProcess gives then, and the exit status becomes 1 when
// any were counted. While QTest::qExec runs, Qt Test's own handler takes the
// messages and prints them as warnings; the CTest entry fails on that text
// (see c64_add_qtest).
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler g_previous = nullptr;
std::atomic<int> g_destroyedRunning{0};

void guardMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("Destroyed while process")) &&
        message.contains(QLatin1String("still running"))) {
        ++g_destroyedRunning;
    }
    g_previous(type, context, message);
}

void failIfAnyDestroyedRunning() {
    if (const int count = g_destroyedRunning.load(); count > 0) {
        std::fprintf(stderr, "FAIL: %d QProcess object(s) destroyed while running\n", count);
        std::fflush(stderr);
        std::_Exit(1);
    }
}

const bool g_installed = [] {
    g_previous = qInstallMessageHandler(guardMessages);
    std::atexit(failIfAnyDestroyedRunning);
    return true;
}();

}  // namespace

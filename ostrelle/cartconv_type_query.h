// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "cartconv_types.h"
#include "tool_process.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <string_view>

namespace c64::ostrelle {

// Asks the installed cartconv, without blocking, which type codes it knows:
// first with "--types", which today's versions answer with their list; when
// that names no row of the table, without arguments, since older versions
// take "--types" for a wrong option and name their codes in the help text.
// Each question has a time limit; a tool that has not answered by then is
// stopped and its question gives no codes.
class TypeCodeQuery : public QObject {
    Q_OBJECT
  public:
    // How long the tool may take to answer one question.
    static constexpr std::chrono::milliseconds kAnswerLimit{3000};

    explicit TypeCodeQuery(QObject* parent = nullptr);
    ~TypeCodeQuery() override;

    void setAnswerLimit(std::chrono::milliseconds limit) { answerLimit_ = limit; }

    // Starts the first question to the tool found in `toolDirectory` (then
    // on the PATH) and returns at once.
    void start(const QString& toolDirectory);
    // From start() until `answered`.
    bool isRunning() const { return running_; }
    // The codes read; none before the answer, or when the tool gave none.
    const ToolTypeCodes& codes() const { return codes_; }

  signals:
    // The codes are known; raised once per start, after start() has returned.
    void answered();

  private:
    void ask(std::string_view arguments);
    void onEnded();

    QString toolDirectory_;
    std::chrono::milliseconds answerLimit_ = kAnswerLimit;
    std::unique_ptr<ToolProcess> process_;
    QByteArray output_;
    ToolTypeCodes codes_;
    bool running_ = false;
    bool askedForList_ = false;  // the first question was "--types"
};

}  // namespace c64::ostrelle

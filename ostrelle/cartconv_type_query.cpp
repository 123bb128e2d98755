// SPDX-License-Identifier: GPL-2.0-or-later
#include "cartconv_type_query.h"

#include "cartconv_command.h"
#include "command.h"
#include "program_call.h"

namespace c64::ostrelle {

TypeCodeQuery::TypeCodeQuery(QObject* parent) : QObject(parent) {}

// A question still open goes to the reaper with its tool.
TypeCodeQuery::~TypeCodeQuery() = default;

void TypeCodeQuery::start(const QString& toolDirectory) {
    if (running_) {
        return;
    }
    toolDirectory_ = toolDirectory;
    codes_ = ToolTypeCodes();
    running_ = true;
    askedForList_ = true;
    ask(" --types");
}

void TypeCodeQuery::ask(std::string_view arguments) {
    output_.clear();
    Command command;
    command.text(kProgramName).text(arguments);
    process_ = std::make_unique<ToolProcess>(ToolProcess::Output::Merged);
    process_->setTimeLimit(answerLimit_);
    connect(process_.get(), &ToolProcess::outputReady, this,
            [this] { output_ += process_->readOutput(); });
    connect(process_.get(), &ToolProcess::ended, this, &TypeCodeQuery::onEnded);
    process_->start(programCall(toolDirectory_, command));
}

void TypeCodeQuery::onEnded() {
    output_ += process_->readOutput();
    // A tool stopped at the limit, or one that could not be started, gave no answer.
    const ToolEnd::Kind kind = process_->end().kind;
    const bool answeredInTime =
        kind != ToolEnd::Kind::TimedOut && kind != ToolEnd::Kind::NotStarted;
    const ToolTypeCodes read =
        answeredInTime ? ToolTypeCodes::fromListing(output_.toStdString()) : ToolTypeCodes();
    // Deleted later: this runs inside the process's own signal.
    process_.release()->deleteLater();
    if (askedForList_ && !read.namesAnyRow()) {
        askedForList_ = false;
        ask({});
        return;
    }
    codes_ = read;
    running_ = false;
    emit answered();
}

}  // namespace c64::ostrelle

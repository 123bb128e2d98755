// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace c64 {

// Text in the system's 8-bit code page, as command lines, paths and log lines
// hold it. The windows convert at these calls only, so what a control shows
// and what the logic reads are always the same bytes.
std::string toLocal8Bit(const QString& text);
QString fromLocal8Bit(std::string_view text);

// The same bytes in Qt's byte array, as the log pane takes them.
QByteArray toBytes(std::string_view text);

}  // namespace c64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "local_8bit.h"

namespace c64 {

std::string toLocal8Bit(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// The size goes along because a view need not end in a NUL.
QString fromLocal8Bit(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// Copies the bytes, so the result may outlive what `text` points to.
QByteArray toBytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace c64

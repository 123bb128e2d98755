// SPDX-License-Identifier: GPL-2.0-or-later
#include "spin_edit.h"

#include <QLineEdit>
#include <QLocale>

namespace c64::velmora {

namespace {

// The integer written in a text: optional blanks, an optional sign, decimal
// digits, optional blanks.
bool parseInteger(const QString& text, int& value) {
    bool ok = false;
    value = text.trimmed().toInt(&ok, 10);
    return ok;
}

bool isTypable(QChar c, const QString& decimalPoint) {
    return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char(',') ||
           c == QLatin1Char('.') || decimalPoint.contains(c);
}

}  // namespace

SpinEdit::SpinEdit(int minimum, int maximum, int value, QWidget* parent) : QSpinBox(parent) {
    // A typed change reaches the line edit's slots in connection order: ours
    // before and after the spin box's own, which may raise textChanged for it.
    // A value set from code changes the line edit with its signals blocked and
    // raises only textChanged.
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("qt_spinbox_lineedit"));
    connect(edit, &QLineEdit::textChanged, this, [this] { typing_ = true; });
    setLineEdit(edit);
    connect(edit, &QLineEdit::textChanged, this, [this] {
        typing_ = false;
        emit changed();
    });
    connect(this, &QSpinBox::textChanged, this, [this] {
        if (!typing_) {
            emit changed();
        }
    });
    setRange(minimum, maximum);
    setValue(value);
    setSingleStep(1);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

int SpinEdit::textValue() const {
    int value = 0;
    return parseInteger(lineEdit()->text(), value) ? value : minimum();
}

QValidator::State SpinEdit::validate(QString& input, int&) const {
    const QString decimalPoint = locale().decimalPoint();
    for (const QChar c : input) {
        if (!isTypable(c, decimalPoint)) {
            return QValidator::Invalid;
        }
    }
    int value = 0;
    if (parseInteger(input, value) && value >= minimum() && value <= maximum()) {
        return QValidator::Acceptable;
    }
    return QValidator::Intermediate;
}

void SpinEdit::fixup(QString& input) const {
    int value = 0;
    if (!parseInteger(input, value)) {
        value = minimum();
    }
    input = QString::number(qBound(minimum(), value, maximum()));
}

int SpinEdit::valueFromText(const QString& text) const {
    int value = 0;
    return parseInteger(text, value) ? value : minimum();
}

QString SpinEdit::textFromValue(int value) const {
    return QString::number(value);
}

}  // namespace c64::velmora

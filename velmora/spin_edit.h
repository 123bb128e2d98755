// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QSpinBox>

namespace c64::velmora {

// A spin box for an integer option. Typing may leave any text of digits,
// signs and decimal separators in it; its value as an option is the integer
// written in the text, or the minimum when the text is not an integer, taken
// unchanged even outside the range. When it loses the focus a typed value is
// brought into the range (a text that is no integer becomes the minimum). The
// arrows step by 1 within the range.
class SpinEdit : public QSpinBox {
    Q_OBJECT
  public:
    SpinEdit(int minimum, int maximum, int value, QWidget* parent = nullptr);

    // The value as an option: the integer in the text, or the minimum.
    int textValue() const;

  signals:
    // The text has changed, typed or set, whether or not it is an integer in
    // the range (QSpinBox's own signals skip such texts); raised once a change.
    void changed();

  protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int value) const override;

  private:
    bool typing_ = false;  // a change of the line edit is being handled
};

}  // namespace c64::velmora

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QList>
#include <QStringList>

class QRadioButton;

namespace c64::quarnel {

// A titled group of mutually exclusive choices laid out in columns, filled
// column by column like a designer radio group. Owns its buttons; exactly one
// is checked once an index has been set, and that one is the group's tab
// stop, so Tab lands on the current choice and the arrow keys move from there. The buttons are
// named after the group: "<group>_0", "<group>_1", ...
class RadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    RadioGroup(const QString& objectName, const QString& title, const QStringList& items,
               int columns, QWidget* parent = nullptr);

    // The index of the checked button, or -1 when none is checked.
    int itemIndex() const;
    void setItemIndex(int index);

    int count() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* button(int index) const { return buttons_.value(index); }

  private:
    QButtonGroup group_;
    QList<QRadioButton*> buttons_;
};

}  // namespace c64::quarnel

// SPDX-License-Identifier: GPL-2.0-or-later
#include "radio_group.h"

#include "keyboard_access.h"

#include <QGridLayout>
#include <QRadioButton>

namespace c64::quarnel {

// Builds the radio buttons and registers each under its list position as its group id, so the
// selection is read and set by plain index.
RadioGroup::RadioGroup(const QString& objectName, const QString& title, const QStringList& items,
                       int columns, QWidget* parent)
    : QGroupBox(title, parent) {
    setObjectName(objectName);
    group_.setExclusive(true);
    // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows, filled 3, 3, 1. A column count of
    // zero or less puts all items in one row.
    const int perColumn =
        columns > 0 ? (static_cast<int>(items.size()) + columns - 1) / columns : 1;
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 0, 0, 1);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setObjectName(QStringLiteral("%1_%2").arg(objectName).arg(i));
        group_.addButton(button, i);
        grid->addWidget(button, i % perColumn, i / perColumn);
        buttons_.append(button);
    }
    tabStopAtChecked(&group_);
}

int RadioGroup::itemIndex() const {
    return group_.checkedId();
}

void RadioGroup::setItemIndex(int index) {
    // An index out of range, -1 included, yields a null button, so the current choice stays.
    if (QRadioButton* b = button(index)) {
        b->setChecked(true);
    }
}

}  // namespace c64::quarnel

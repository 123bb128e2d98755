// SPDX-License-Identifier: GPL-2.0-or-later
#include "keyboard_access.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

namespace c64 {

namespace {

// Clicks the button it watches on Return or Enter. One per button, owned by it.
class ReturnClicks : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Expects `watched` to be a QAbstractButton, as clickOnReturn() ensures, since the cast is not
    // checked. Returning true ends the event here, so neither the button nor its parents see the
    // key.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = static_cast<QAbstractButton*>(watched);
        if (!isActivationKey(key->key(), key->modifiers()) || !button->isEnabled()) {
            return false;
        }
        // Holding the key clicks once: the repeats are swallowed without a click.
        if (!key->isAutoRepeat()) {
            button->click();
        }
        return true;
    }
};

}  // namespace

bool isActivationKey(int key, Qt::KeyboardModifiers modifiers) {
    // Keypad Enter arrives with KeypadModifier set, so that bit is masked out first. Shift+Return
    // still leaves a bit and is refused.
    return (key == Qt::Key_Return || key == Qt::Key_Enter) &&
           (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void clickOnReturn(QAbstractButton* button) {
    button->installEventFilter(new ReturnClicks(button));
}

// Call this once the group has its buttons: one added later keeps its own focus policy until the
// next toggle.
void tabStopAtChecked(QButtonGroup* group) {
    const auto update = [group] {
        const QList<QAbstractButton*> buttons = group->buttons();
        QAbstractButton* stop = group->checkedButton();
        if (stop == nullptr && !buttons.isEmpty()) {
            stop = buttons.front();
        }
        for (QAbstractButton* button : buttons) {
            button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
        }
    };
    QObject::connect(group, &QButtonGroup::buttonToggled, group, update);
    // The signal comes only with a change, so the first state is set here.
    update();
}

void paintFocusFrame(QWidget* widget, QPainter& painter, const QRect& rect) {
    if (!widget->hasFocus()) {
        return;
    }
    QStyleOptionFocusRect option;
    option.initFrom(widget);
    // initFrom() has filled in the widget's whole rectangle, so the caller's must be set after it.
    option.rect = rect;
    option.backgroundColor = widget->palette().color(widget->backgroundRole());
    // Drawn whether the focus came by key or not: a text button takes the
    // focus only from the keyboard.
    option.state |= QStyle::State_KeyboardFocusChange;
    widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, widget);
}

void describe(QWidget* widget, const QString& name, const QString& description) {
    widget->setAccessibleName(name);
    // An empty description leaves one set earlier in place.
    if (!description.isEmpty()) {
        widget->setAccessibleDescription(description);
    }
}

}  // namespace c64

// SPDX-License-Identifier: GPL-2.0-or-later
#include "text_button.h"

#include "keyboard_access.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace c64::velmora {

namespace {

// What assistive tools see of a text button: a button named by its word
// (without the blanks that place it), which they can press.
class TextButtonAccessible : public QAccessibleWidget {
  public:
    explicit TextButtonAccessible(TextButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        // A name set with setAccessibleName() wins; otherwise a label such as "  Save " is
        // announced as "Save".
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return button()->text().trimmed();
        }
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // A detached button offers no press, only what the base class lists.
        if (!button()->actionsDetached()) {
            names.prepend(pressAction());
        }
        return names;
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            // click() checks for detachment itself, so a press requested from an old action list
            // does nothing once the button is detached.
            button()->click();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

  private:
    TextButton* button() const { return static_cast<TextButton*>(widget()); }
};

QAccessibleInterface* textButtonAccessible(const QString& className, QObject* object) {
    // Qt offers each factory the object's class name, then its base class names. Returning nullptr
    // for other names leaves those objects to other factories.
    if (className == QLatin1String(TextButton::staticMetaObject.className())) {
        if (auto* button = qobject_cast<TextButton*>(object)) {
            return new TextButtonAccessible(button);
        }
    }
    return nullptr;
}

}  // namespace

TextButton::TextButton(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // The initialiser of this static runs once, with the first button built, so the factory is in
    // place before Qt can ask about one.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(textButtonAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Tab gives the focus; a click leaves it where it was, as before.
    setFocusPolicy(Qt::TabFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAutoFillBackground(true);
    setLook(Look::Flat);
}

void TextButton::setLook(Look look) {
    look_ = look;
    // Flat: a single plain line around a lowered inner edge; pressed: a sunken panel.
    if (look == Look::Flat) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
    }
}

void TextButton::detachActions() {
    // Set before the focus moves, so anything that focusNextChild() triggers already finds click()
    // inert. The focus is handed on explicitly because changing the policy does not take it from a
    // widget that has it.
    detached_ = true;
    spaceDown_ = false;
    if (hasFocus()) {
        focusNextChild();
    }
    setFocusPolicy(Qt::NoFocus);
}

void TextButton::setHeld(bool held) {
    held_ = held;
    setLook(held ? Look::Pressed : Look::Flat);
}

void TextButton::click() {
    if (detached_) {
        return;
    }
    setLook(Look::Pressed);
    emit clicked();
    // Read after the signal, because a slot may call setHeld(true): the button then stays pressed
    // instead of springing back.
    if (!held_) {
        setLook(Look::Flat);
    }
}

void TextButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!detached_) {
        setLook(Look::Pressed);
    }
}

void TextButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Qt sends the release to the widget that took the press even when the pointer has left it, so
    // dragging off before letting go cancels the click.
    if (!detached_ && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    if (!held_) {
        setLook(Look::Flat);
    }
}

void TextButton::keyPressEvent(QKeyEvent* event) {
    if (detached_) {
        QLabel::keyPressEvent(event);
        return;
    }
    // Space with a modifier skips this branch and is judged by isActivationKey() instead.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // Pressed while Space is down, clicked when it comes up, as a push button is.
        if (!event->isAutoRepeat()) {
            spaceDown_ = true;
            setLook(Look::Pressed);
        }
        event->accept();
    } else if (isActivationKey(event->key(), event->modifiers())) {
        // Holding the key down clicks once; the repeats are accepted but do nothing.
        if (!event->isAutoRepeat()) {
            click();
        }
        event->accept();
    } else {
        QLabel::keyPressEvent(event);
    }
}

void TextButton::keyReleaseEvent(QKeyEvent* event) {
    // spaceDown_ is true only if the press arrived here, so a Space pressed in another widget and
    // released in this one is no click.
    if (event->key() == Qt::Key_Space && spaceDown_ && !event->isAutoRepeat()) {
        // Cleared before click(), so that if a slot moves the focus away, focusOutEvent() has no
        // pending press to cancel.
        spaceDown_ = false;
        event->accept();
        click();
        return;
    }
    QLabel::keyReleaseEvent(event);
}

void TextButton::focusOutEvent(QFocusEvent* event) {
    // Space let go elsewhere is no click.
    if (spaceDown_) {
        spaceDown_ = false;
        if (!held_) {
            setLook(Look::Flat);
        }
    }
    QLabel::focusOutEvent(event);
}

void TextButton::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    QPainter painter(this);
    // Drawn after the label so that it lies on top. The contents rectangle is inset one pixel on
    // each side, 98x18 giving 96x16, which keeps the focus frame off the button's own border.
    paintFocusFrame(this, painter, contentsRect().adjusted(1, 1, -1, -1));
}

}  // namespace c64::velmora

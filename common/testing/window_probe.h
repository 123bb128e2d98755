// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArrayList>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <utility>

class QMimeData;
class QPoint;
class QWidget;

namespace c64 {
class OutputLog;
}

namespace c64::testing {

// The child control of that object name; a test cannot go on without it.
template <typename T>
T* requireChild(const QObject* parent, const QString& name) {
    T* widget = parent->findChild<T*>(name);
    if (widget == nullptr) {
        qFatal("no control %s", qPrintable(name));
    }
    return widget;
}

template <typename T>
T* requireChild(const QObject* parent, const char* name) {
    return requireChild<T>(parent, QString::fromLatin1(name));
}

// The log's lines as the bytes it holds.
QByteArrayList logBytes(OutputLog& log);

// The log's lines, decoded as the pane shows them.
QStringList logLines(OutputLog& log);

// Runs `act` when the watched object receives an event of `type`.
class EventProbe : public QObject {
  public:
    EventProbe(QEvent::Type type, std::function<void()> act) : type_(type), act_(std::move(act)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) {
            act_();
        }
        return false;
    }

  private:
    QEvent::Type type_;
    std::function<void()> act_;
};

// Runs `act` when the watched object loses the focus.
class FocusOutProbe : public EventProbe {
  public:
    explicit FocusOutProbe(std::function<void()> act)
        : EventProbe(QEvent::FocusOut, std::move(act)) {}
};

// What a control went through while its window was destroyed: whether it lost
// the focus then, and whether at that moment it was still connected to the
// window.
struct FocusOutAtDestruction {
    bool lostFocus = false;
    bool stillConnected = false;
};

// Destroys `window`, watching `control` (one of its children, holding the
// focus) for the moment it loses the focus.
template <typename Window>
FocusOutAtDestruction destroyWatchingFocusOut(std::unique_ptr<Window>& window, QObject* control) {
    FocusOutAtDestruction result;
    const QObject* target = window.get();
    FocusOutProbe probe([&] {
        result.lostFocus = true;
        result.stillConnected = QObject::disconnect(control, nullptr, target, nullptr);
    });
    control->installEventFilter(&probe);
    window.reset();
    return result;
}

// Records, in order, the object names of the watched widgets as they are put
// out of use and back into use. Watching ends when either side is destroyed.
class EnableRecorder : public QObject {
  public:
    void watch(QWidget* widget);

    const QStringList& disabled() const { return disabled_; }
    const QStringList& enabled() const { return enabled_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QStringList disabled_;
    QStringList enabled_;
};

// Presses Tab `steps` times starting from `start` (which gets the focus
// first) and gives the object names of the widgets that held the focus, in
// order, `start` first.
QStringList tabWalk(QWidget* start, int steps);

// Presses Tab on whatever has the focus until the control named `name` has
// it, as a user without a mouse gets there; false when a whole round of at
// most `limit` presses never reaches it.
bool tabTo(const QString& name, int limit = 60);

// What a screen reader is told of a control, through Qt's accessibility interface.
QString accessibleName(QWidget* widget);
QString accessibleDescription(QWidget* widget);

// A drop at `position` in `window`, delivered as Qt delivers one: to the
// innermost widget there that takes drops (or one of its parents), as a drag
// entering, a move, and the drop if both were accepted.
struct DropOutcome {
    QString target;  // object name of the widget that was offered the drop
    bool accepted = false;
};
DropOutcome dropAt(QWidget* window, const QPoint& position, const QMimeData& data);

// Drop data as a file manager gives it for local files: their addresses, also as text.
std::unique_ptr<QMimeData> droppedFiles(const QStringList& paths);
// Drop data holding only text.
std::unique_ptr<QMimeData> droppedText(const QString& text);

}  // namespace c64::testing

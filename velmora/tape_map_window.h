// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "command.h"

#include <QByteArray>
#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTemporaryDir>
#include <QVector>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPainter;
class QScrollArea;

namespace c64 {
class ToolProcess;
}

namespace c64::velmora {

// The picture of a tape map as tape64 writes it: its rectangles, lines and
// texts, drawn with QPainter. tape64 draws its maps with these elements and
// presentation attributes only (no styles, transforms or inherited paint),
// so this reads them whole; anything else in a document is left out.
class MapPicture {
  public:
    // The picture, or nothing (and why) when the document is not XML or not
    // an SVG document with a size.
    static std::optional<MapPicture> fromSvg(const QByteArray& svg, QString* error = nullptr);

    // In the document's units.
    QSizeF size() const { return size_; }
    // Draws the picture with its top left corner at the origin, `scale`
    // device units to a document unit.
    void paint(QPainter& painter, double scale) const;
    // The number of shapes drawn, and their texts in document order.
    int shapeCount() const { return static_cast<int>(shapes_.size()); }
    QStringList texts() const;

  private:
    struct Shape {
        enum class Kind { Rect, Line, Text };
        Kind kind = Kind::Rect;
        QRectF rect;
        QLineF line;
        QPointF at;
        QString text;
        QColor fill;
        QColor stroke;
        double strokeWidth = 1;
        QVector<qreal> dashes;
        QStringList families;
        double fontSize = 12;
        bool bold = false;
        int anchor = 0;  // -1 start, 0 middle, 1 end
    };
    QSizeF size_;
    std::vector<Shape> shapes_;
};

// Shows a MapPicture scaled to the widget's width (its height follows).
class MapView : public QWidget {
    Q_OBJECT
  public:
    explicit MapView(QWidget* parent = nullptr);
    void setPicture(std::optional<MapPicture> picture);
    const std::optional<MapPicture>& picture() const { return picture_; }

    bool hasHeightForWidth() const override { return picture_.has_value(); }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::optional<MapPicture> picture_;
};

// The tape map window (TapeMapWindow): the map of an analysed input, drawn
// by a second tape64 run that only writes the map into a temporary folder
// (output discarded, nothing in the log), then shown with MapPicture.
class TapeMapWindow : public QWidget {
    Q_OBJECT
  public:
    explicit TapeMapWindow(QWidget* parent = nullptr);
    ~TapeMapWindow() override;

    // Draws the map of the input of `analysis` (an analysis page command)
    // with tape64 from `toolDirectory`; a run still going is given up.
    void drawMapOf(const QString& toolDirectory, const Command& analysis);
    bool isDrawing() const;
    // The map shown, if any.
    const std::optional<MapPicture>& picture() const;
    QString statusText() const;

  signals:
    // The run has ended: the map, or why there is none, is on show.
    void drawn();

  private:
    void runEnded();
    void showFailure(const QString& reason);

    QLabel* status_;
    QScrollArea* scroll_;
    MapView* view_;
    QTemporaryDir folder_;
    ToolProcess* process_ = nullptr;
    QString mapPath_;
    QString input_;  // the input's file name
};

}  // namespace c64::velmora

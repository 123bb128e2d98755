// SPDX-License-Identifier: GPL-2.0-or-later
#include "tape_map_window.h"

#include "local_8bit.h"
#include "program_call.h"
#include "tape_map_command.h"
#include "tool_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <chrono>
#include <cmath>

namespace c64::velmora {

namespace {

// tape64 reads a long recording in seconds; a map that takes longer than
// this is given up.
constexpr std::chrono::minutes kMapTimeLimit{5};
// How wide the window shows the map at first: the map's own width.
constexpr int kFirstWidth = 1020;
constexpr int kFirstHeight = 760;

double number(const QXmlStreamAttributes& a, const char* name, double fallback = 0) {
    bool ok = false;
    const double v = a.value(QLatin1String(name)).toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

// An invalid colour means that nothing is to be painted. It results from a missing attribute, from
// "none" and from text Qt does not know, and paint() tests for it with isValid().
QColor colour(const QXmlStreamAttributes& a, const char* name) {
    const QString text = a.value(QLatin1String(name)).toString().trimmed();
    if (text.isEmpty() || text == QLatin1String("none")) {
        return {};
    }
    return QColor::fromString(text);
}

}  // namespace

// Collects rect, line and text elements in document order, which is also the painting order, so
// later shapes cover earlier ones. Other elements are passed over, but their children are still
// read. `error` may be null and is set only on failure.
std::optional<MapPicture> MapPicture::fromSvg(const QByteArray& svg, QString* error) {
    auto failed = [&](const QString& why) -> std::optional<MapPicture> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    QXmlStreamReader xml(svg);
    MapPicture picture;
    // Stays true until the first element is read, so after the loop it also tells that the
    // document held none.
    bool root = true;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamAttributes a = xml.attributes();
        const QStringView name = xml.name();
        if (root) {
            if (name != QLatin1String("svg")) {
                return failed(QStringLiteral("not an SVG document"));
            }
            // A missing size or one with a unit, such as "100%", reads as 0 and is refused after
            // the loop.
            picture.size_ = QSizeF(number(a, "width"), number(a, "height"));
            root = false;
            continue;
        }
        Shape s;
        if (name == QLatin1String("rect")) {
            s.kind = Shape::Kind::Rect;
            s.rect =
                QRectF(number(a, "x"), number(a, "y"), number(a, "width"), number(a, "height"));
            s.fill = colour(a, "fill");
            s.stroke = colour(a, "stroke");
            s.strokeWidth = number(a, "stroke-width", 1);
        } else if (name == QLatin1String("line")) {
            s.kind = Shape::Kind::Line;
            s.line = QLineF(number(a, "x1"), number(a, "y1"), number(a, "x2"), number(a, "y2"));
            s.stroke = colour(a, "stroke");
            s.strokeWidth = number(a, "stroke-width", 1);
            for (const QString& d : a.value(QLatin1String("stroke-dasharray"))
                                        .toString()
                                        .split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                s.dashes.append(d.toDouble() / std::max(0.1, s.strokeWidth));
            }
        } else if (name == QLatin1String("text")) {
            s.kind = Shape::Kind::Text;
            s.at = QPointF(number(a, "x"), number(a, "y"));
            s.fill = colour(a, "fill");
            s.fontSize = number(a, "font-size", 12);
            s.bold = a.value(QLatin1String("font-weight")) == QLatin1String("bold");
            const QStringView anchor = a.value(QLatin1String("text-anchor"));
            // -1 starts the text at its point, 0 centres it there and 1 ends it there. A missing
            // or unknown anchor counts as start.
            s.anchor = anchor == QLatin1String("middle") ? 0
                       : anchor == QLatin1String("end")  ? 1
                                                         : -1;
            for (const QString& f : a.value(QLatin1String("font-family"))
                                        .toString()
                                        .split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                s.families.append(f.trimmed());
            }
            // Moves the reader on to the end tag, so the attributes are read before it. Including
            // child elements keeps the text of nested tags, which would otherwise be an error.
            s.text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else {
            continue;
        }
        picture.shapes_.push_back(std::move(s));
    }
    // The loop also ends on broken XML, so shapes read up to that point are thrown away here.
    // Checked before the size so that the parser's own message is reported.
    if (xml.hasError()) {
        return failed(xml.errorString());
    }
    if (root || picture.size_.isEmpty()) {
        return failed(QStringLiteral("an SVG document without a size"));
    }
    return picture;
}

QStringList MapPicture::texts() const {
    QStringList out;
    for (const Shape& s : shapes_) {
        if (s.kind == Shape::Kind::Text) {
            out.append(s.text);
        }
    }
    return out;
}

// The painter does the scaling, so pen widths, dashes and letters grow with the picture and the
// shapes keep the units of the document.
void MapPicture::paint(QPainter& painter, double scale) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    for (const Shape& s : shapes_) {
        QPen pen = s.stroke.isValid() ? QPen(s.stroke, s.strokeWidth) : QPen(Qt::NoPen);
        if (!s.dashes.isEmpty()) {
            pen.setDashPattern(s.dashes);
        }
        // Qt's default square cap would lengthen a line by half its width at both ends.
        pen.setCapStyle(Qt::FlatCap);
        switch (s.kind) {
            case Shape::Kind::Rect:
                painter.setPen(pen);
                painter.setBrush(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
                painter.drawRect(s.rect);
                break;
            case Shape::Kind::Line:
                painter.setPen(pen);
                painter.drawLine(s.line);
                break;
            case Shape::Kind::Text: {
                QFont font;
                if (!s.families.isEmpty()) {
                    font.setFamilies(s.families);
                }
                // Qt refuses a pixel size below 1. The size is in document units and is rounded to
                // whole ones, so 10.5 becomes 11.
                font.setPixelSize(std::max(1, static_cast<int>(std::lround(s.fontSize))));
                font.setBold(s.bold);
                painter.setFont(font);
                // Text without a valid fill is drawn black, whereas a rectangle without one stays
                // hollow.
                painter.setPen(s.fill.isValid() ? s.fill : QColor(Qt::black));
                const double width =
                    QFontMetricsF(font, painter.device()).horizontalAdvance(s.text);
                // With a width of 40 and a point at x = 100, the text starts at 100, 80 or 60 for
                // start, middle or end. The y is the baseline in both SVG and drawText.
                const double x = s.anchor < 0    ? s.at.x()
                                 : s.anchor == 0 ? s.at.x() - width / 2
                                                 : s.at.x() - width;
                painter.drawText(QPointF(x, s.at.y()), s.text);
                break;
            }
        }
    }
    painter.restore();
}

MapView::MapView(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MapView::setPicture(std::optional<MapPicture> picture) {
    picture_ = std::move(picture);
    // The size hint and the height for a width both depend on the picture, so the layout has to
    // ask again. Without a picture the minimum height falls to 0.
    updateGeometry();
    setMinimumHeight(heightForWidth(width()));
    update();
}

int MapView::heightForWidth(int width) const {
    // Also keeps the division below from a width of zero.
    if (!picture_ || picture_->size().width() <= 0) {
        return 0;
    }
    // Keeps the proportions: a map of 1020 by 600 shown 510 wide needs a height of 300. Rounding
    // up keeps the last partial row visible.
    return static_cast<int>(
        std::ceil(picture_->size().height() * width / picture_->size().width()));
}

QSize MapView::sizeHint() const {
    if (!picture_) {
        return {kFirstWidth, 0};
    }
    return picture_->size().toSize();
}

void MapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (picture_ && picture_->size().width() > 0) {
        // One factor, taken from the width, serves both directions. The height fits because
        // heightForWidth uses the same ratio.
        picture_->paint(painter, width() / picture_->size().width());
    }
}

void MapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The scroll area fits the view to its visible part but not below the view's minimum, so this
    // minimum is what makes a tall map scroll. Setting it only on a change avoids needless new
    // layouts from within a resize.
    const int wanted = heightForWidth(event->size().width());
    if (minimumHeight() != wanted) {
        setMinimumHeight(wanted);
    }
}

TapeMapWindow::TapeMapWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("TapeMapWindow"));
    setWindowTitle(QStringLiteral("Tape map"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("TapeMapStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    view_ = new MapView;
    view_->setObjectName(QStringLiteral("TapeMapView"));
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("TapeMapScroll"));
    scroll_->setWidgetResizable(true);
    // The scroll area takes ownership of the view, which was made without a parent.
    scroll_->setWidget(view_);
    scroll_->setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(scroll_, 1);
    resize(kFirstWidth + 40, kFirstHeight);
}

TapeMapWindow::~TapeMapWindow() {
    // A run still going is left to the reaper, which stops it.
    delete process_;
}

void TapeMapWindow::drawMapOf(const QString& toolDirectory, const Command& analysis) {
    // Deleting the old run at once also cuts its connection, so its end cannot be taken for that
    // of the new run.
    delete process_;
    process_ = nullptr;
    // An empty path stands for a missing temporary folder and leads to the failure below.
    mapPath_ = folder_.isValid() ? folder_.filePath(QStringLiteral("tape-map.svg")) : QString();
    // The file name is the same for each run, so an old map left here could pass for the new one
    // if tape64 wrote nothing.
    QFile::remove(mapPath_);
    QString& input = input_;
    input.clear();
    for (const std::string& argument : analysis.arguments()) {
        // Cuts off the three characters of "-i:" and keeps the file name without its folders. The
        // name is stored in `input_`, because runEnded needs it again.
        if (argument.starts_with("-i:")) {
            input = QFileInfo(fromLocal8Bit(argument.substr(3))).fileName();
        }
    }
    setWindowTitle(input.isEmpty() ? QStringLiteral("Tape map")
                                   : QStringLiteral("Tape map - %1").arg(input));
    const std::optional<Command> command =
        mapPath_.isEmpty()
            ? std::nullopt
            : tapeMapCommand(analysis, toLocal8Bit(QDir::toNativeSeparators(mapPath_)));
    // Nothing comes from a missing folder or from a command without an input. The failure is shown
    // and drawn() emitted before this method returns.
    if (!command) {
        showFailure(QStringLiteral("there is no analysed input, or no temporary folder for it"));
        return;
    }
    view_->setPicture(std::nullopt);
    status_->setText(QStringLiteral("Drawing the tape map of %1 ...").arg(input));
    process_ = new ToolProcess(ToolProcess::Output::Discarded, this);
    process_->setTimeLimit(kMapTimeLimit);
    // Connected before the start, so that an end reported during start() would not be missed.
    connect(process_, &ToolProcess::ended, this, &TapeMapWindow::runEnded);
    process_->start(programCall(toolDirectory, *command));
}

bool TapeMapWindow::isDrawing() const {
    return process_ && process_->isRunning();
}

const std::optional<MapPicture>& TapeMapWindow::picture() const {
    return view_->picture();
}

QString TapeMapWindow::statusText() const {
    return status_->text();
}

void TapeMapWindow::runEnded() {
    const ToolEnd end = process_->end();
    // This slot runs inside a signal of the process, so the object may only be deleted later.
    // Clearing the pointer keeps drawMapOf and the destructor from deleting it again and makes
    // isDrawing() false before drawn() goes out.
    process_->deleteLater();
    process_ = nullptr;
    switch (end.kind) {
        case ToolEnd::Kind::Exited:
            // 3: the analysis found damage, which the map shows.
            if (end.code != 0 && end.code != 3) {
                showFailure(QStringLiteral("tape64 ended with exit status %1").arg(end.code));
                return;
            }
            break;
        case ToolEnd::Kind::Crashed:
            showFailure(QStringLiteral("tape64 crashed (%1)").arg(crashDescription(end.code)));
            return;
        case ToolEnd::Kind::NotStarted:
            showFailure(end.error);
            return;
        case ToolEnd::Kind::TimedOut:
            showFailure(QStringLiteral("tape64 took too long"));
            return;
        case ToolEnd::Kind::Stopped:
        case ToolEnd::Kind::RanOn:
            showFailure(QStringLiteral("tape64 was stopped"));
            return;
    }
    QFile file(mapPath_);
    // An accepted exit status does not prove that a map was written. The old file was removed
    // before the run, so a file found here is a new one.
    if (!file.open(QIODevice::ReadOnly)) {
        showFailure(QStringLiteral("tape64 wrote no map"));
        return;
    }
    QString error;
    std::optional<MapPicture> picture = MapPicture::fromSvg(file.readAll(), &error);
    if (!picture) {
        showFailure(QStringLiteral("the map cannot be read: %1").arg(error));
        return;
    }
    view_->setPicture(std::move(picture));
    status_->setText(QStringLiteral("The tape map of %1, as tape64 -map: draws it").arg(input_));
    emit drawn();
}

// Clears the picture and emits drawn() just as a success does, so a listener has to look at
// picture() to tell the two apart.
void TapeMapWindow::showFailure(const QString& reason) {
    view_->setPicture(std::nullopt);
    status_->setText(QStringLiteral("The tape map could not be drawn: %1").arg(reason));
    emit drawn();
}

}  // namespace c64::velmora

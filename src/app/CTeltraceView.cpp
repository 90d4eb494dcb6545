#include "app/CTeltraceView.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/CCaliDlg.h"
#include "app/QtCanvas.h"
#include "core/display/BurstMarking.h"
#include "core/display/MapState.h"
#include "core/display/ViewModes.h"
#include "core/display/ViewPainter.h"
#include "core/session/Document.h"
#include "core/session/Exports.h"

namespace teltrace {

namespace {

constexpr int kPipelinePeriodMs = 250;
constexpr int kHousekeepingPeriodMs = 4000;

}  // namespace

CTeltraceView::CTeltraceView(CTeltraceDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 240);
    setMouseTracking(true);  // the pointer's shape follows the view mode
    pipelineTimer_.setInterval(kPipelinePeriodMs);
    housekeepingTimer_.setInterval(kHousekeepingPeriodMs);
    connect(&pipelineTimer_, &QTimer::timeout, this, [this] {
        doc_.PipelineTick();
        if (afterTick_) afterTick_();
    });
    connect(&housekeepingTimer_, &QTimer::timeout, this, [this] {
        doc_.HousekeepingTick();
        if (afterTick_) afterTick_();
    });
}

void CTeltraceView::StartTimers() {
    pipelineTimer_.start();
    housekeepingTimer_.start();
}

void CTeltraceView::StopTimers() {
    pipelineTimer_.stop();
    housekeepingTimer_.stop();
}

void CTeltraceView::paintEvent(QPaintEvent*) {
    if (beforeFirstPaint_) {
        auto hook = std::move(beforeFirstPaint_);
        beforeFirstPaint_ = nullptr;
        hook();
    }
    // Everything is drawn off screen first and copied in one go, so nothing flickers.
    QImage image(size(), QImage::Format_RGB32);
    // A chart due to be read is read right after this paint (see ScheduleChartRead).
    if (MapShown(doc_.settings)) ScheduleChartRead();
    {
        QPainter painter(&image);
        painter.setFont(font());
        QtCanvas canvas(painter);
        PaintView(canvas, doc_.ViewData(), width(), height());
    }
    QPainter screen(this);
    screen.drawImage(0, 0, image);
    ++paints_;
}

void CTeltraceView::RenderForPrint(QPainter& painter, const QRect& page) const {
    QImage image(size(), QImage::Format_RGB32);
    {
        QPainter imagePainter(&image);
        imagePainter.setFont(font());
        QtCanvas canvas(imagePainter);
        PaintView(canvas, doc_.ViewData(), width(), height());
    }
    const QSize fitted = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(page.topLeft(), fitted), image);
}

void CTeltraceView::ScheduleChartRead() {
    if (doc_.map.ChartDue()) {
        // A chart that cannot be read is reported in a message box, which must not open in
        // the middle of a paint: the chart is read right after it, and shown by the next.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!doc_.map.ChartDue()) return;
                doc_.map.PrepareChart();
                update();
            },
            Qt::QueuedConnection);
    }
}

void CTeltraceView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (MarkBurstAt(event->position().toPoint().x(), 0, width(), doc_.settings, doc_.store,
                        doc_.analogue))
            update();
        if (MapShown(doc_.settings)) MapLeftButtonDown(event);
        if (doc_.settings.viewState == static_cast<int32_t>(ViewMode::TphiGraph))
            LoadPublishedSounding(doc_);
    }
    if (event->button() == Qt::RightButton) doc_.ToggleCursorDataWindow();
    QWidget::mousePressEvent(event);
}

void CTeltraceView::MapLeftButtonDown(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    MapState& map = doc_.map;
    if (event->modifiers() & Qt::ShiftModifier) {
        if (const auto position = map.PositionAt(at.x(), at.y(), width(), height(), doc_.store))
            doc_.store.flight.searchCentre = *position;
    } else if (map.addPointMode) {
        const CanvasPoint pixel = map.CalibrationPixelAt(at.x(), at.y(), width(), height());
        CCaliDlg dialog(pixel.x, pixel.y, this);
        if (dialog.exec() == QDialog::Accepted) {
            map.AddCalibrationPoint(dialog.Point());
        } else {
            map.CancelCalibrationPoint();
        }
    } else {
        map.StartDrag(at.x(), at.y(), doc_.store);
    }
    update();
}

void CTeltraceView::mouseMoveEvent(QMouseEvent* event) {
    // In the map the pointer drags the chart (the four-way arrow) unless a click adds a point.
    if (doc_.settings.viewState == kMapViewState && !doc_.map.addPointMode) {
        setCursor(Qt::SizeAllCursor);
        if (!(event->buttons() & Qt::LeftButton)) {
            doc_.map.EndDrag();
        } else if (doc_.map.DragTo(event->position().toPoint().x(),
                                   event->position().toPoint().y())) {
            update();
        }
    } else {
        unsetCursor();
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        // With Control held only points whose blocks were all good are read.
        doc_.ReadPointUnderPointer(event->position().toPoint().x(), event->position().toPoint().y(),
                                   width(), height(),
                                   (event->modifiers() & Qt::ControlModifier) != 0);
    }
    QWidget::mouseMoveEvent(event);
}

void CTeltraceView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) doc_.map.EndDrag();
    QWidget::mouseReleaseEvent(event);
}

void CTeltraceView::wheelEvent(QWheelEvent* event) {
    if (doc_.settings.viewState != kMapViewState) return QWidget::wheelEvent(event);
    const int distance = event->angleDelta().y();
    if (distance < 0) doc_.map.ZoomIn();
    if (distance > 0) doc_.map.ZoomOut();
    event->accept();
}

}  // namespace teltrace

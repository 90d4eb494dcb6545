#include "app/CTeltraceView.h"

#include <QImage>
#include <QPainter>

#include "app/QtCanvas.h"
#include "core/acquisition/Document.h"
#include "core/display/ViewPainter.h"

namespace teltrace {

namespace {

constexpr int kPipelinePeriodMs = 250;
constexpr int kHousekeepingPeriodMs = 4000;

}  // namespace

CTeltraceView::CTeltraceView(CTeltraceDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 240);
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
    {
        QPainter painter(&image);
        painter.setFont(font());
        QtCanvas canvas(painter);
        PaintView(canvas, doc_, width(), height());
    }
    QPainter screen(this);
    screen.drawImage(0, 0, image);
    ++paints_;
}

}  // namespace teltrace

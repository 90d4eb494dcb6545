// CTeltraceView: the main window's drawing area. It paints through an off-screen image in
// one copy and owns the two timers that drive decoding: the pipeline tick every 250 ms and
// the housekeeping tick every 4 s.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

class QImage;
class QPainter;
class QRect;

namespace teltrace {

class CTeltraceDoc;

class CTeltraceView : public QWidget {
  public:
    CTeltraceView(CTeltraceDoc& doc, QWidget* parent);

    void StartTimers();
    void StopTimers();
    bool TimersRunning() const { return pipelineTimer_.isActive(); }
    // Called after every tick, so that the frame can follow the document's state.
    void SetAfterTick(std::function<void()> afterTick) { afterTick_ = std::move(afterTick); }
    // Called once, before the first paint draws anything.
    void SetBeforeFirstPaint(std::function<void()> hook) { beforeFirstPaint_ = std::move(hook); }
    int Paints() const { return paints_; }
    // The view's drawing at its own size, scaled to fit `page` keeping its proportions: what
    // the print commands put on the printer.
    void RenderForPrint(QPainter& painter, const QRect& page) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    // View mode 9: the map's paint and its left button (search centre, calibration point, drag).
    void ScheduleChartRead();
    void MapLeftButtonDown(QMouseEvent* event);

    CTeltraceDoc& doc_;
    QTimer pipelineTimer_;
    QTimer housekeepingTimer_;
    std::function<void()> afterTick_;
    std::function<void()> beforeFirstPaint_;
    int paints_ = 0;
};

}  // namespace teltrace

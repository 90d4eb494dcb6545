// The desktop program's drawing, off screen: painting the information window, the sonde
// finder and an empty view, and the time from building the program's objects to the first
// painted main window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include "app/CMainFrame.h"
#include "app/CTeltraceView.h"
#include "app/QtCanvas.h"
#include "app/TeltraceApp.h"
#include "core/acquisition/Document.h"
#include "core/display/InfoWindowPainter.h"
#include "core/display/SondeFinderPainter.h"

namespace teltrace {
namespace {

void InfoWindowPaint(benchmark::State& state) {
    CurrentSondeRecord record;
    record.Reset();
    record.hardware = "T1520042";
    record.dateTime = "Wed 12:00:07.000";
    record.dewpoint =
        "-3.1\xB0"
        "C";
    record.auxData = "5657585940414243444546474849";
    record.blockFlags = 63;
    QImage image(250, 390, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        QtCanvas canvas(painter);
        PaintInfoWindow(canvas, record);
    }
}
BENCHMARK(InfoWindowPaint)->Unit(benchmark::kMicrosecond);

// The finder with both needles, in each coordinate format (the grid formats convert datums).
void FinderPaint(benchmark::State& state) {
    FinderRecord record;
    record.sondeLat = 51.62;
    record.sondeLon = -0.41;
    record.sondeAlt = 12345;
    record.refLat = 51.5;
    record.refLon = -0.12;
    record.refAlt = 35;
    record.refHeading = 30;
    record.aimLat = 51.7;
    record.aimLon = -0.2;
    record.sondeColour = 0x00FFFF;
    record.aimColour = 0x7F7FFF;
    record.coordinateCode = static_cast<int32_t>(state.range(0));
    QImage image(kFinderPaintWidth, kFinderPaintHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        QtCanvas canvas(painter);
        PaintSondeFinder(canvas, record);
    }
}
BENCHMARK(FinderPaint)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

AppOptions QuietOptions() {
    AppOptions o;
    o.settingsFile = "/nonexistent/teltrace-bench.ini";
    o.soundCard = false;
    return o;
}

void EmptyViewPaint(benchmark::State& state) {
    TeltraceApp app(QuietOptions());
    app.Frame().resize(900, 600);
    app.Frame().show();
    CTeltraceView* view = app.Frame().View();
    while (view->Paints() == 0)
        QApplication::processEvents();
    const int before = view->Paints();
    for (auto _ : state)
        view->repaint();
    state.counters["paints"] = view->Paints() - before;
}
BENCHMARK(EmptyViewPaint)->Unit(benchmark::kMicrosecond);

void StartToFirstPaintedWindow(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TeltraceApp app(QuietOptions());
        app.Frame().show();
        while (app.Frame().View()->Paints() == 0)
            QApplication::processEvents();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(StartToFirstPaintedWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace teltrace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

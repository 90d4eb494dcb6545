// The desktop program's drawing, off screen: painting the information window, the sonde
// finder, the map, an empty view and a full history's graphs, and the time from building the
// program's objects to the first painted main window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>

#include "app/CMainFrame.h"
#include "app/CTeltraceView.h"
#include "app/QtCanvas.h"
#include "app/TeltraceApp.h"
#include "core/display/InfoWindowPainter.h"
#include "core/display/MapPainter.h"
#include "core/display/SondeFinderPainter.h"
#include "core/display/ViewPainter.h"
#include "core/interfaces/Clock.h"
#include "core/interfaces/UiHost.h"
#include "core/session/Document.h"
#include "support/DemoSounding.h"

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

// The map at its heaviest: a 4000 x 4000 chart of 0.001 degrees a pixel, a full history of
// 24000 track points wandering over it, rings around the current point, launch site and home,
// and the grid. Argument: zoom in thousandths (250: the whole chart in view).
void MapPaint(benchmark::State& state) {
    constexpr int kChart = 4000;
    constexpr double kDegreesPerPixel = 0.001;
    Settings settings;
    settings.launchRings = settings.homeRings = settings.currentRings = 1;
    HeadlessUiHost ui;
    MapState map(settings, ui, nullptr);
    map.chart.width = map.chart.height = kChart;
    map.chart.pixels.resize(size_t{kChart} * kChart);
    for (size_t i = 0; i < map.chart.pixels.size(); ++i)
        map.chart.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    map.calibration.latitude = {54, 0, -kDegreesPerPixel};
    map.calibration.longitude = {11, kDegreesPerPixel, 0};
    map.calibration.pixelsPerMinute = 1 / 60.0 / kDegreesPerPixel;
    map.calibration.calibrated = true;
    map.geoGrid = true;
    map.zoom = static_cast<double>(state.range(0)) / 1000;
    map.originX = map.originY = kChart / 2;
    settings.launchLat = settings.homeLat = 52;
    settings.launchLon = 13;
    settings.homeLon = 12.9;

    auto store = std::make_unique<SondeStore>();
    PointHistory& p = store->points;
    double x = kChart / 2, y = kChart / 2;
    for (int i = 0; i < kPointCapacity; ++i) {
        x += std::sin(i * 0.001) * 0.8;
        y += std::cos(i * 0.0013) * 0.8;
        p.pointLat[static_cast<size_t>(i)] = 54 - kDegreesPerPixel * y;
        p.pointLon[static_cast<size_t>(i)] = 11 + kDegreesPerPixel * x;
        p.pointResidual[static_cast<size_t>(i)] = 0.3;
        p.pointGpsTimeOk[static_cast<size_t>(i)] = i % 7 != 0;
    }
    p.pointCount = kLastPointIndex;
    store->flight.burstPoint = 15000;

    QImage image(1200, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        QtCanvas canvas(painter);
        PaintMap(canvas, image.width(), image.height(), map, settings, *store);
    }
}
BENCHMARK(MapPaint)->Arg(250)->Arg(1000)->Arg(3375)->Unit(benchmark::kMillisecond);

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

// A full history: 24000 points of twelve raw channels, every block check passed (the larger
// dots), wind barbs every 120 points, painted into a 1280 x 800 image.
void FullHistoryGraph(benchmark::State& state) {
    HeadlessUiHost ui;
    ManualClock clock(0);
    CTeltraceDoc doc(DocumentServices{ui, clock});
    PointHistory& p = doc.store.points;
    p.pointCount = kLastPointIndex;
    uint32_t noise = 1;
    for (int i = 0; i < kPointCapacity; ++i) {
        for (int k = 0; k < 12; ++k) {
            noise = noise * 1664525u + 1013904223u;
            p.pointPtuRaw[i][k] = 850000 + 25000 * k + static_cast<int32_t>(noise >> 22);
            p.pointGpsRaw32[i][k] = 20000000 + 100000 * k + static_cast<int32_t>(noise >> 12);
        }
        p.pointAux64[i] = static_cast<int64_t>(noise) * 0x10001;
        p.pointPtuOk[i] = 1;
        p.pointGpsTimeOk[i] = 1;
    }
    for (int s = 0; s < kWindProfileSlots; ++s) {
        p.windProfileSpeed[s] = 5 + s % 60;
        p.windProfileDir[s] = 3 * s;
    }
    doc.settings.decode = static_cast<int32_t>(state.range(0));
    doc.settings.viewState = static_cast<int32_t>(state.range(1));
    QImage image(1280, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        QtCanvas canvas(painter);
        PaintView(canvas, doc.ViewData(), image.width(), image.height());
    }
}
// RS41 channel graph (round dots), RS92 rescaled graph with the auxiliary words and barbs
// (square dots), RS92 pseudoranges.
BENCHMARK(FullHistoryGraph)
    ->Args({7, 5})
    ->Args({1, 5})
    ->Args({1, 6})
    ->Unit(benchmark::kMillisecond);

// The sounding diagrams over the whole 24000-point flight (ascent and descent), painted into
// a 1280 x 800 image: Stuve, tephigram, Skew-T, wind (DFM-09 mode, which shows all three).
void FullHistoryDiagram(benchmark::State& state) {
    HeadlessUiHost ui;
    ManualClock clock(0);
    CTeltraceDoc doc(DocumentServices{ui, clock});
    test::FillDemoFlight(doc.store);
    doc.settings.decode = 13;
    doc.settings.viewState = static_cast<int32_t>(state.range(0));
    doc.SetDiagramControlOption(state.range(1) != 0);
    QImage image(1280, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        QtCanvas canvas(painter);
        PaintView(canvas, doc.ViewData(), image.width(), image.height());
    }
}
BENCHMARK(FullHistoryDiagram)
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({11, 0})
    ->Args({10, 0})
    ->Unit(benchmark::kMillisecond);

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

// The RS92 GPS solution: the grid search's time per frame in 2D and 3D, and its accuracy on a
// synthesized flight decoded from audio with tracking armed (horizontal and height errors
// against the flight's truth).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FlightModel.h"
#include "Modem.h"
#include "Rs92Module.h"
#include "core/decoders/rs92/Rs92FrameDecoder.h"
#include "core/gps/GpsCommands.h"
#include "core/gps/OrbitReaders.h"
#include "core/interfaces/Clock.h"
#include "core/interfaces/UiHost.h"
#include "core/session/Document.h"

namespace teltrace {
namespace {

constexpr double kMetresPerDegree = 111240;

struct GpsDocument {
    GpsDocument() {
        std::filesystem::create_directories(logs);
        doc.settings.logDirectory = logs + "/";
        doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs92Sgp);
        doc.store.ResetAtCaptureStart(true);
    }
    ~GpsDocument() { std::filesystem::remove_all(logs); }

    std::string logs = (std::filesystem::temp_directory_path() /
                        ("teltrace-gps-bench-" + std::to_string(getpid())))
                           .string();
    HeadlessUiHost ui;
    ManualClock clock{1797328800};
    CTeltraceDoc doc{DocumentServices(ui, clock)};
};

LaunchData SynthesizedLaunch(int mode, const std::string& almanac) {
    LaunchData launch;
    launch.dateText = "20261216";
    launch.hour = 12;
    launch.latitude = 52.2;
    launch.longitude = 13.4;
    launch.qnh = 1013.25;
    launch.solutionMode = mode;
    launch.orbitFile = almanac;
    return launch;
}

// One frame of the synthesized flight, 20 minutes after launch, solved again and again.
void SolveFrame(benchmark::State& state, int mode) {
    const sondegen::FlightModel model{sondegen::FlightParameters{}};
    const sondegen::Rs92Module module(false);
    GpsDocument d;
    const std::string almanac = d.logs + "/almanac.txt";
    {
        FILE* f = std::fopen(almanac.c_str(), "w");
        const std::string text = sondegen::Rs92AlmanacText();
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    CTeltraceDoc& doc = d.doc;
    doc.gps.Arm(SynthesizedLaunch(mode, almanac));
    const int index = 1200;
    // The frame's channels, time and height as the decoder stores them.
    PointHistory& p = doc.store.points;
    const sondegen::FlightState s = model.At(index);
    const uint32_t tow = module.Options().firstTowMs + index * 1000;
    const auto channels = module.Channels(s.lat, s.lon, s.alt, tow);
    for (size_t c = 0; c < channels.size(); ++c) {
        p.pointSatNumber[0][c] = channels[c].prn;
        p.pointGpsRaw32[0][c] = channels[c].raw;
    }
    const double t =
        Rs92GpsSolution::FrameJulianDate(doc.gps.flightDate, (tow % 86400000) / 3600000.0, 21);
    double delta = 0;
    for (auto _ : state) {
        delta = doc.gps.SolveGpsFrame(0, s.alt, t);
        benchmark::DoNotOptimize(delta);
    }
    const double north = (p.pointLat[0] - s.lat) * kMetresPerDegree;
    const double east = (p.pointLon[0] - s.lon) * kMetresPerDegree * std::cos(s.lat * M_PI / 180);
    state.counters["delta_m"] = delta * 1000;
    state.counters["horizontal_error_m"] = std::hypot(north, east);
    state.counters["height_error_m"] = p.pointHeight[0] - s.alt;
}

// Ten minutes of SGP audio decoded with tracking armed: how far the solved positions lie
// from the truth, over the frames with a position (in 2D those whose pressure is known).
void FlightAccuracy(benchmark::State& state, int mode) {
    constexpr int kSeconds = 600;
    const sondegen::FlightModel model{sondegen::FlightParameters{}};
    sondegen::Rs92Module module(false);
    GpsDocument d;
    module.Options().orbitFile = d.logs + "/almanac.txt";
    const sondegen::Transmission tx = module.Transmit(model, kSeconds);
    sondegen::Impairments imp;
    imp.snrDb = 25;
    sondegen::FskRenderer renderer(tx.bitRate, tx.gaussianBt, imp, 5);
    std::vector<uint8_t> audio;
    renderer.Render(tx.bits, kSeconds, {}, audio);
    std::map<int, sondegen::FlightState> truth;
    for (int k = 0; k < kSeconds; ++k)
        truth[module.Options().firstFrame + k] = model.At(k);

    std::vector<double> horizontal, height;
    for (auto _ : state) {
        GpsDocument run;
        CTeltraceDoc& doc = run.doc;
        doc.gps.Arm(SynthesizedLaunch(mode, module.Options().orbitFile));
        SampleDecoder& decoder = *doc.DecoderFor(doc.settings.decode);
        for (const uint8_t sample : audio)
            decoder.ProcessSample(sample);
        const PointHistory& p = doc.store.points;
        horizontal.clear();
        height.clear();
        for (int n = 0; n < p.pointCount; ++n) {
            const auto it = truth.find(p.pointFrameNumber[n]);
            if (!p.pointPositionOk[n] || it == truth.end()) continue;
            if (mode == 0 && n < 12) continue;  // the pressure calibration is not there yet
            const sondegen::FlightState& s = it->second;
            const double north = (p.pointLat[n] - s.lat) * kMetresPerDegree;
            const double east =
                (p.pointLon[n] - s.lon) * kMetresPerDegree * std::cos(s.lat * M_PI / 180);
            horizontal.push_back(std::hypot(north, east));
            height.push_back(std::fabs(p.pointHeight[n] - s.alt));
        }
    }
    auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (const double x : v)
            sum += x;
        return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
    };
    auto worst = [](const std::vector<double>& v) {
        return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
    };
    state.counters["frames"] = static_cast<double>(horizontal.size());
    state.counters["horiz_mean_m"] = mean(horizontal);
    state.counters["horiz_max_m"] = worst(horizontal);
    state.counters["height_mean_m"] = mean(height);
    state.counters["height_max_m"] = worst(height);
}

// "GPS post-process" of a stored two-hour flight (7200 frames decoded with tracking off):
// every point solved and its files written, as the desktop's command does it.
void PostProcessTwoHours(benchmark::State& state, int mode) {
    constexpr int kFrames = 7200;
    const sondegen::FlightModel model{sondegen::FlightParameters{}};
    sondegen::Rs92Module module(false);
    GpsDocument d;
    const std::string almanac = d.logs + "/almanac.txt";
    {
        FILE* f = std::fopen(almanac.c_str(), "w");
        const std::string text = sondegen::Rs92AlmanacText();
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    CTeltraceDoc& doc = d.doc;
    auto& decoder = *static_cast<Rs92FrameDecoder*>(doc.DecoderFor(doc.settings.decode));
    for (int i = 0; i < kFrames; ++i) {
        const std::vector<uint8_t> frame = module.Frame(model, i, nullptr);
        decoder.ProcessFrame(frame.data(), frame.size());
    }
    const GpsCommandContext ctx{doc.gps, doc.store, doc.settings, doc.files, d.ui, d.clock};
    int solved = 0;
    for (auto _ : state) {
        PostProcessGps(ctx, SynthesizedLaunch(mode, almanac), nullptr);
        solved = 0;
        for (int n = 0; n < doc.store.points.pointCount; ++n)
            solved += doc.store.points.pointPositionOk[n];
    }
    state.counters["points"] = doc.store.points.pointCount;
    state.counters["solved"] = solved;
}

BENCHMARK_CAPTURE(PostProcessTwoHours, 2D, 0)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PostProcessTwoHours, 3D, 1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolveFrame, 2D, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SolveFrame, 3D, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FlightAccuracy, 2D, 0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FlightAccuracy, 3D, 1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace teltrace

// M10/M20 and DFM decoding: speed of the decoders alone in multiples of real time, and the
// frames (DFM: cycles) decoded from 60 s of audio as the noise grows, with how many of them
// carry a position off the one sent.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <string>

#include "DfmModule.h"
#include "FlightModel.h"
#include "MeteomodemModule.h"
#include "Modem.h"
#include "core/acquisition/Document.h"
#include "core/decoders/other/DfmDecoder.h"
#include "core/decoders/other/M10Decoder.h"
#include "core/interfaces/Clock.h"
#include "core/interfaces/UiHost.h"

namespace teltrace {
namespace {

enum class Family { M10, M20, Dfm06, Dfm09 };

struct Signal {
    std::vector<uint8_t> audio;
    std::vector<sondegen::FlightState> sent;  // the flight at every second
};

Signal Render(Family family, double snrDb, int seconds) {
    const sondegen::FlightModel model{sondegen::FlightParameters{}};
    sondegen::Impairments imp;
    imp.snrDb = snrDb;
    imp.lowpassHz = 6000;
    Signal signal;
    std::vector<uint8_t> bits;
    double rate;
    double bt;
    if (family == Family::M10 || family == Family::M20) {
        sondegen::MeteomodemOptions options;
        options.type = family == Family::M20 ? 0x20 : 0x9F;
        const sondegen::MeteomodemModule module(options, model);
        bits = module.Levels(seconds, nullptr);
        rate = module.BitRate();
        bt = sondegen::MeteomodemModule::kGaussianBt;
    } else {
        sondegen::DfmOptions options;
        options.dfm09 = family == Family::Dfm09;
        const sondegen::DfmModule module(options, model);
        bits = module.Chips(seconds, nullptr);
        rate = sondegen::DfmModule::kChipRate;
        bt = sondegen::DfmModule::kGaussianBt;
    }
    for (int k = 0; k < seconds; ++k)
        signal.sent.push_back(model.At(k));
    sondegen::FskRenderer renderer(rate, bt, imp, 11);
    renderer.Render(bits, seconds, {}, signal.audio);
    return signal;
}

// A document decoding one family into a scratch log folder.
struct Bench {
    explicit Bench(Family family) : family_(family) {
        std::filesystem::create_directories(logs);
        doc.settings.logDirectory = logs + "/";
        const DecoderMode mode = family == Family::Dfm06   ? DecoderMode::Dfm06
                                 : family == Family::Dfm09 ? DecoderMode::Dfm09
                                                           : DecoderMode::M10;
        doc.settings.decode = static_cast<int32_t>(mode);
        doc.settings.m2k2Trigger = family == Family::M20 ? kM20FrameLength : kM10FrameLength;
        doc.store.ResetAtCaptureStart(true);
        decoder = doc.DecoderFor(doc.settings.decode);
        decoder->ResetForCaptureStart();
    }
    ~Bench() { std::filesystem::remove_all(logs); }

    void Decode(const std::vector<uint8_t>& audio) {
        // Straight to the family's entry, as the pipeline's loop does through the mode table.
        if (family_ == Family::M10 || family_ == Family::M20) {
            M10Decoder& m10 = *doc.M10();
            for (const uint8_t s : audio)
                m10.ProcessM10Sample(s);
        } else {
            DfmDecoder& dfm = *doc.Dfm(static_cast<DecoderMode>(doc.settings.decode));
            for (const uint8_t s : audio)
                dfm.ProcessDfmSample(s);
        }
    }

    Family family_;
    std::string logs =
        (std::filesystem::temp_directory_path() / ("teltrace-bench-" + std::to_string(getpid())))
            .string();
    HeadlessUiHost ui;
    ManualClock clock{1797328800};
    CTeltraceDoc doc{DocumentServices(ui, clock)};
    SampleDecoder* decoder = nullptr;
};

void DecodeSpeed(benchmark::State& state, Family family) {
    const Signal signal = Render(family, 20, 20);
    Bench bench(family);
    for (auto _ : state)
        bench.Decode(signal.audio);
    const double samples =
        static_cast<double>(signal.audio.size()) * static_cast<double>(state.iterations());
    state.counters["samples/s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] =
        benchmark::Counter(samples / kSampleRate, benchmark::Counter::kIsRate);
    state.counters["frames"] = bench.doc.store.points.pointCount;
}

void M10DecoderSpeed(benchmark::State& state) {
    DecodeSpeed(state, Family::M10);
}
BENCHMARK(M10DecoderSpeed)->Unit(benchmark::kMillisecond);
void M20DecoderSpeed(benchmark::State& state) {
    DecodeSpeed(state, Family::M20);
}
BENCHMARK(M20DecoderSpeed)->Unit(benchmark::kMillisecond);
void Dfm06DecoderSpeed(benchmark::State& state) {
    DecodeSpeed(state, Family::Dfm06);
}
BENCHMARK(Dfm06DecoderSpeed)->Unit(benchmark::kMillisecond);
void Dfm09DecoderSpeed(benchmark::State& state) {
    DecodeSpeed(state, Family::Dfm09);
}
BENCHMARK(Dfm09DecoderSpeed)->Unit(benchmark::kMillisecond);

// Points decoded from 60 s of audio at a noise level, and those whose position is not the
// one sent at their time.
void Sensitivity(benchmark::State& state, Family family) {
    constexpr int kSeconds = 60;
    const auto snr = static_cast<double>(state.range(0));
    const Signal signal = Render(family, snr, kSeconds);
    int points = 0;
    int wrong = 0;
    for (auto _ : state) {
        Bench bench(family);
        bench.Decode(signal.audio);
        const PointHistory& p = bench.doc.store.points;
        points = p.pointCount;
        wrong = 0;
        for (int i = 0; i < points; ++i) {
            // The DFM frame number and the M10 time say which second a point belongs to.
            const int second =
                family == Family::Dfm06 || family == Family::Dfm09
                    ? p.pointFrameNumber[i]
                    : static_cast<int>(std::lround(
                          (bench.doc.M10()->PointM10TowMs()[static_cast<size_t>(i)] - 302400000) /
                          1000.0));
            if (second < 0 || second >= kSeconds) {
                ++wrong;
                continue;
            }
            const sondegen::FlightState& s = signal.sent[static_cast<size_t>(second)];
            wrong += std::fabs(p.pointLat[i] - s.lat) > 1e-5 ||
                     std::fabs(p.pointLon[i] - s.lon) > 1e-5 ||
                     std::fabs(p.pointHeight[i] - s.alt) > 0.1;
        }
    }
    state.counters["snr_dB"] = snr;
    state.counters["decoded"] = points;
    state.counters["wrong"] = wrong;
    state.counters["sent"] =
        family == Family::Dfm06 || family == Family::Dfm09 ? kSeconds - 1 : kSeconds;
}

void M10Sensitivity(benchmark::State& state) {
    Sensitivity(state, Family::M10);
}
BENCHMARK(M10Sensitivity)->Arg(12)->Arg(8)->Arg(6)->Arg(4)->Arg(2)->Iterations(1);
void M20Sensitivity(benchmark::State& state) {
    Sensitivity(state, Family::M20);
}
BENCHMARK(M20Sensitivity)->Arg(12)->Arg(8)->Arg(6)->Arg(4)->Arg(2)->Iterations(1);
void Dfm06Sensitivity(benchmark::State& state) {
    Sensitivity(state, Family::Dfm06);
}
BENCHMARK(Dfm06Sensitivity)->Arg(10)->Arg(4)->Arg(0)->Arg(-4)->Arg(-8)->Iterations(1);
void Dfm09Sensitivity(benchmark::State& state) {
    Sensitivity(state, Family::Dfm09);
}
BENCHMARK(Dfm09Sensitivity)->Arg(10)->Arg(4)->Arg(0)->Arg(-4)->Arg(-8)->Iterations(1);

}  // namespace
}  // namespace teltrace

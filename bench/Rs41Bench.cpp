// RS41 decoding: speed of the decoder alone (normal and loudspeaker audio) and the share of
// frames with all six checks good as the noise grows.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "FlightModel.h"
#include "Modem.h"
#include "Rs41Module.h"
#include "core/acquisition/Document.h"
#include "core/decoders/vaisala/Rs41Decoder.h"
#include "core/interfaces/Clock.h"
#include "core/interfaces/UiHost.h"

namespace teltrace {
namespace {

std::vector<uint8_t> Render(double snrDb, bool speaker, int seconds) {
    const sondegen::FlightModel model{sondegen::FlightParameters{}};
    const sondegen::Rs41Module module(sondegen::Rs41Options{}, model);
    sondegen::Impairments imp;
    imp.snrDb = snrDb;
    imp.speaker = speaker;
    imp.lowpassHz = 6000;
    sondegen::FskRenderer renderer(sondegen::Rs41Module::kBitRate,
                                   sondegen::Rs41Module::kGaussianBt, imp, 11);
    std::vector<uint8_t> audio;
    renderer.Render(module.Bits(seconds, nullptr), seconds, {}, audio);
    return audio;
}

// A document decoding RS41 into a scratch log folder.
struct Rs41Bench {
    explicit Rs41Bench(bool speaker) {
        std::filesystem::create_directories(logs);
        doc.settings.logDirectory = logs + "/";
        doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs41);
        doc.store.ResetAtCaptureStart(true);
        doc.Rs41()->rs41SpeakerAudio = speaker;
        doc.Rs41()->ResetForCaptureStart();
    }
    ~Rs41Bench() { std::filesystem::remove_all(logs); }

    std::string logs =
        (std::filesystem::temp_directory_path() / ("teltrace-bench-" + std::to_string(getpid())))
            .string();
    HeadlessUiHost ui;
    ManualClock clock{1797328800};
    CTeltraceDoc doc{DocumentServices(ui, clock)};
};

void DecodeSpeed(benchmark::State& state, bool speaker) {
    const std::vector<uint8_t> audio = Render(speaker ? 40 : 20, speaker, 20);
    Rs41Bench bench(speaker);
    Rs41Decoder& decoder = *bench.doc.Rs41();
    for (auto _ : state) {
        for (const uint8_t s : audio)
            decoder.ProcessRs41Sample(s);
    }
    const double samples =
        static_cast<double>(audio.size()) * static_cast<double>(state.iterations());
    state.counters["samples/s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] =
        benchmark::Counter(samples / kSampleRate, benchmark::Counter::kIsRate);
    state.counters["frames"] = bench.doc.store.points.pointCount;
}

void Rs41DecoderNormalAudio(benchmark::State& state) {
    DecodeSpeed(state, false);
}
BENCHMARK(Rs41DecoderNormalAudio)->Unit(benchmark::kMillisecond);

void Rs41DecoderSpeakerAudio(benchmark::State& state) {
    DecodeSpeed(state, true);
}
BENCHMARK(Rs41DecoderSpeakerAudio)->Unit(benchmark::kMillisecond);

// Share of 60 transmitted frames decoded with all six blocks good.
void Sensitivity(benchmark::State& state, bool speaker) {
    constexpr int kSeconds = 60;
    const auto snr = static_cast<double>(state.range(0));
    const std::vector<uint8_t> audio = Render(snr, speaker, kSeconds);
    int good = 0;
    for (auto _ : state) {
        Rs41Bench bench(speaker);
        for (const uint8_t s : audio)
            bench.doc.Rs41()->ProcessRs41Sample(s);
        const PointHistory& p = bench.doc.store.points;
        good = 0;
        for (int i = 0; i < p.pointCount; ++i) {
            good += p.pointStatusOk[i] && p.pointPtuOk[i] && p.pointGpsTimeOk[i] &&
                    p.pointGpsRawOk[i] && p.pointPositionOk[i] && p.pointAuxOk[i];
        }
    }
    state.counters["snr_dB"] = snr;
    state.counters["all_good_share"] = static_cast<double>(good) / kSeconds;
}

void Rs41SensitivityNormal(benchmark::State& state) {
    Sensitivity(state, false);
}
BENCHMARK(Rs41SensitivityNormal)
    ->Arg(12)
    ->Arg(8)
    ->Arg(6)
    ->Arg(4)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void Rs41SensitivitySpeaker(benchmark::State& state) {
    Sensitivity(state, true);
}
BENCHMARK(Rs41SensitivitySpeaker)
    ->Arg(45)
    ->Arg(35)
    ->Arg(30)
    ->Arg(25)
    ->Arg(20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace teltrace

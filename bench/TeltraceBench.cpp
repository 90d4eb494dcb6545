// Speed and memory of the parts every decoded second goes through: the frame check, the
// geodesy, the session-file names, the document's footprint, the capture pipeline, the
// audio-file reader with its resampler and the feed from an 8-bit file to a decoder.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <vector>

#include "core/interfaces/Clock.h"
#include "core/interfaces/UiHost.h"
#include "core/session/CapturePipeline.h"
#include "core/session/Document.h"
#include "core/util/NumericHelpers.h"
#include "platform/SoundFileInput.h"

namespace teltrace {
namespace {

// Resident pages of this process, from /proc/self/statm.
long ResidentPages() {
    long size = 0;
    long resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident;
}

// Registered first: later benchmarks leave freed memory behind that a new document would reuse.
void DocumentResidentMemory(benchmark::State& state) {
    HeadlessUiHost ui;
    ManualClock clock(1797328800);
    long grown = 0;
    for (auto _ : state) {
        const long before = ResidentPages();
        auto doc = std::make_unique<CTeltraceDoc>(DocumentServices{ui, clock});
        grown = ResidentPages() - before;
        benchmark::DoNotOptimize(doc.get());
    }
    state.counters["resident_MiB"] =
        static_cast<double>(grown) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}
BENCHMARK(DocumentResidentMemory)->Iterations(1);

void Crc16Update320ByteFrame(benchmark::State& state) {
    std::vector<uint8_t> frame(320);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i * 37 + 11);
    for (auto _ : state) {
        uint16_t crc = 0xFFFF;
        for (const uint8_t b : frame)
            crc = Crc16Update(crc, b);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 320);
}
BENCHMARK(Crc16Update320ByteFrame);

void EcefToGeodeticPoint(benchmark::State& state) {
    // About 52.5 N 13.4 E, 10 km up.
    double x = 3788000.0;
    double y = 902000.0;
    double z = 5046000.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(EcefToGeodetic(x, y, z));
    }
}
BENCHMARK(EcefToGeodeticPoint);

void SynopticFileNameOfAFrame(benchmark::State& state) {
    int64_t t = 1797328800;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SynopticFileName(t, "S3450123"));
        ++t;
    }
}
BENCHMARK(SynopticFileNameOfAFrame);

// A source whose every block is full the moment it is polled.
class AlwaysReadyInput : public AudioInput {
  public:
    std::vector<AudioDeviceInfo> ListDevices() override { return {}; }
    int Open(int) override { return kWaveOk; }
    int Queue(CaptureBlock&) override { return kWaveOk; }
    int Start() override { return kWaveOk; }
    bool Poll(CaptureBlock& block) override {
        block.bytesRecorded.store(block.length, std::memory_order_relaxed);
        block.done.store(true, std::memory_order_release);
        return true;
    }
    void Reset() override {}
    void Close() override {}
};

class EmptyDecoder : public SampleDecoder {
  public:
    void ProcessSample(uint8_t) override {}
    void ResetForCaptureStart() override {}
};

// Samples a second and the multiple of real time, over the wall time of the timed loop.
void RealtimeCounters(benchmark::State& state, double samples, double seconds) {
    if (seconds <= 0) return;
    state.counters["samples_per_second"] = samples / seconds;
    state.counters["x_realtime"] = samples / kSampleRate / seconds;
}

using Stopwatch = std::chrono::steady_clock;

double SecondsSince(Stopwatch::time_point start) {
    return std::chrono::duration<double>(Stopwatch::now() - start).count();
}

// The pipeline's own cost per second of audio: take a block, hand each sample to a decoder.
void PipelineWithEmptyDecoder(benchmark::State& state) {
    HeadlessUiHost ui;
    ManualClock clock(1797328800);
    AlwaysReadyInput input;
    CTeltraceDoc doc(DocumentServices{ui, clock, nullptr, &input});
    doc.InstallDecoder(DecoderMode::Rs41, std::make_unique<EmptyDecoder>());
    doc.StartDecoding(DecoderMode::Rs41);
    double samples = 0;
    const auto start = Stopwatch::now();
    for (auto _ : state)
        samples += static_cast<double>(doc.ProcessAudioBuffer());
    const double seconds = SecondsSince(start);
    doc.StopCapture();
    if (samples == 0) state.SkipWithError("the pipeline decoded nothing");
    RealtimeCounters(state, samples, seconds);
}
BENCHMARK(PipelineWithEmptyDecoder);

// Ten seconds of a recording in a temporary file, written once and removed at exit: a
// 44.1 kHz 16-bit one that needs resampling, and the 48 kHz 8-bit kind the pipeline takes as
// bytes.
class Recording {
  public:
    static const std::string& Path44k1() {
        static const Recording recording(44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "44k1");
        return recording.path_;
    }
    static const std::string& Path48kU8() {
        static const Recording recording(kSampleRate, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, "48k-u8");
        return recording.path_;
    }

  private:
    Recording(int rate, int format, const std::string& name)
        : path_((std::filesystem::temp_directory_path() /
                 ("teltrace-bench-" + std::to_string(::getpid()) + "-" + name + ".wav"))
                    .string()) {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 1;
        info.format = format;
        std::vector<short> samples(static_cast<size_t>(10 * rate));
        for (size_t i = 0; i < samples.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            samples[i] = static_cast<short>(12000 * std::sin(2 * std::numbers::pi * 1200 * t) +
                                            4000 * std::sin(2 * std::numbers::pi * 2400 * t));
        }
        if (SNDFILE* f = sf_open(path_.c_str(), SFM_WRITE, &info)) {
            sf_write_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
            sf_close(f);
        }
    }
    ~Recording() { std::filesystem::remove(path_); }

    std::string path_;
};

void SoundFile44k1ResampledTo48k(benchmark::State& state) {
    const std::string& path = Recording::Path44k1();
    double samples = 0;
    const auto start = Stopwatch::now();
    for (auto _ : state) {
        SoundFileInput input(path);
        CapturePipeline pipeline;
        pipeline.SetInput(&input);
        if (!pipeline.Open(-1, [](std::string_view, int) {})) {
            state.SkipWithError(input.ErrorDetail().c_str());
            return;
        }
        for (;;) {
            const size_t taken = pipeline.TakeFinishedBlock().size();
            samples += static_cast<double>(taken);
            if (taken == 0 && pipeline.Exhausted()) break;
        }
        pipeline.Close();
    }
    RealtimeCounters(state, samples, SecondsSince(start));
}
BENCHMARK(SoundFile44k1ResampledTo48k)->Unit(benchmark::kMillisecond);

// A decoder with the least per-sample work that the compiler cannot drop: a sum of the
// samples, in its own block loop.
class SummingDecoder : public SampleDecoder {
  public:
    void ProcessSample(uint8_t sample) override { sum_ += sample; }
    size_t ProcessBlock(std::span<const uint8_t> samples) override {
        return ForEachSample(samples, [this](uint8_t sample) { sum_ += sample; });
    }
    void ResetForCaptureStart() override {}
    uint64_t Sum() const { return sum_; }

  private:
    uint64_t sum_ = 0;
};

// What every decoder pays for its samples: a 48 kHz 8-bit WAV file read, put into the
// pipeline's blocks and handed to the decoder's block entry.
void EightBitFileToDecoder(benchmark::State& state) {
    SoundFileInput input(Recording::Path48kU8());
    HeadlessUiHost ui;
    ManualClock clock(1797328800);
    CTeltraceDoc doc(DocumentServices{ui, clock, nullptr, &input});
    auto decoder = std::make_unique<SummingDecoder>();
    const SummingDecoder& summing = *decoder;
    doc.InstallDecoder(DecoderMode::Rs41, std::move(decoder));
    double samples = 0;
    double seconds = 0;
    for (auto _ : state) {
        // From the capture start on: the start resets every decoder, which is no part of
        // the feed.
        if (!doc.StartDecoding(DecoderMode::Rs41)) {
            state.SkipWithError(input.ErrorDetail().c_str());
            return;
        }
        const auto start = Stopwatch::now();
        for (;;) {
            const size_t taken = doc.ProcessAudioBuffer();
            samples += static_cast<double>(taken);
            if (taken == 0 && doc.Pipeline().Exhausted()) break;
        }
        const double elapsed = SecondsSince(start);
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        doc.StopCapture();
    }
    benchmark::DoNotOptimize(summing.Sum());
    RealtimeCounters(state, samples, seconds);
}
BENCHMARK(EightBitFileToDecoder)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace teltrace

BENCHMARK_MAIN();

// The decoders on synthesized audio: speed of each decoder alone, and as the noise grows the
// share of frames decoded with all their blocks good and the positions stored that were never
// sent (families without a frame check can store those). The analogue tone sondes have no
// frames: for them the share of tone cycles whose record matches the cycle sent, every channel
// within 200 Hz, and the records that match no cycle. One table row per family.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "FlightModel.h"
#include "Modem.h"
#include "SondeModule.h"
#include "core/decoders/m10/M10Decoder.h"
#include "core/decoders/rs41/Rs41Decoder.h"
#include "core/interfaces/Clock.h"
#include "core/interfaces/UiHost.h"
#include "core/session/Document.h"

namespace teltrace {
namespace {

bool AllSixBlocks(const PointHistory& p, int i) {
    return p.pointStatusOk[i] && p.pointPtuOk[i] && p.pointGpsTimeOk[i] && p.pointGpsRawOk[i] &&
           p.pointPositionOk[i] && p.pointAuxOk[i];
}
bool FourBlocks(const PointHistory& p, int i) {
    return p.pointStatusOk[i] && p.pointPtuOk[i] && p.pointGpsTimeOk[i] && p.pointGpsRawOk[i];
}
// Families that store only frames that passed their check, or have no checks to report.
bool Stored(const PointHistory&, int) {
    return true;
}
// The analogue families keep records, not points.
constexpr bool (*kRecords)(const PointHistory&, int) = nullptr;

struct Family {
    const char* name;  // synthesizer family
    DecoderMode mode;
    bool speaker;           // loudspeaker audio and the RS41's loudspeaker option
    double speedSnrDb;      // the noise of the speed runs
    std::vector<int> snrs;  // the noise levels of the sensitivity runs, easy to failing
    bool (*good)(const PointHistory&, int);
    double framesPerSecond;
    int32_t frameLength = 0;  // the M2K2trigger setting, 0: default
    int firstPoint = 0;       // points before it are no frames of their own
    bool live = false;        // decoded as a running capture (the SRS take messages only then)
};

const std::vector<Family>& Families() {
    static const std::vector<Family> families = {
        {"rs41", DecoderMode::Rs41, false, 20, {12, 8, 6, 4, 2}, AllSixBlocks, 1},
        {"rs41", DecoderMode::Rs41, true, 40, {45, 35, 30, 25, 20}, AllSixBlocks, 1},
        {"rs92sgp", DecoderMode::Rs92Sgp, false, 30, {20, 14, 10, 6, 3}, FourBlocks, 1},
        {"rs92agp", DecoderMode::Rs92Agp, false, 20, {12, 8, 6, 4, 2}, FourBlocks, 2},
        {"m10", DecoderMode::M10, false, 20, {12, 8, 6, 4, 2}, Stored, 1},
        {"m20", DecoderMode::M10, false, 20, {12, 8, 6, 4, 2}, Stored, 1, kM20FrameLength},
        // A DFM cycle is decoded when the next one begins: one a second, less the last.
        {"dfm06", DecoderMode::Dfm06, false, 20, {10, 4, 0, -4, -8}, Stored, 59.0 / 60},
        {"dfm09", DecoderMode::Dfm09, false, 20, {10, 4, 0, -4, -8}, Stored, 59.0 / 60},
        {"lms6", DecoderMode::Lms6, false, 25, {16, 12, 10, 8, 6}, Stored, 1},
        // iMet: point 0 holds what came before the first GPS message, and the newest point
        // stays open for the messages after its GPS message.
        {"imet", DecoderMode::Imet, false, 10, {3, 0, -2, -4, -6}, Stored, 59.0 / 60, 0, 1},
        // SRS: a point per altitude message.
        {"c34", DecoderMode::SrsC34, false, 20, {0, -2, -4, -6, -8}, Stored, 1, 0, 0, true},
        {"c50", DecoderMode::SrsC50, false, 20, {0, -2, -4, -6, -8}, Stored, 1, 0, 0, true},
        {"m10pilot", DecoderMode::M10Pilot, false, 25, {12, 9, 7, 6, 4}, Stored, 1},
        // Tone cycles of 1.51 s and 1.01 s, the last one cut by the end of the audio.
        {"rs80", DecoderMode::Rs80, false, 30, {20, 14, 10, 7, 4}, kRecords, 39.0 / 60},
        {"rs92kl", DecoderMode::Rs92Kl, false, 30, {24, 18, 14, 10, 7}, kRecords, 59.0 / 60},
    };
    return families;
}

struct Rendered {
    std::vector<uint8_t> audio;
    std::vector<std::pair<double, double>> positions;  // latitude, longitude of every frame sent
    std::vector<std::string> truth;
};

Rendered Render(const Family& f, double snrDb, int seconds) {
    const sondegen::FlightModel model{sondegen::FlightParameters{}};
    const auto module = sondegen::MakeSondeModule(f.name);
    const sondegen::Transmission t = module->Transmit(model, seconds);
    Rendered r;
    for (const std::string& line : t.truth) {
        const size_t lat = line.find("\"lat\":");
        const size_t lon = line.find("\"lon\":");
        if (lat != std::string::npos && lon != std::string::npos) {
            r.positions.emplace_back(std::atof(line.c_str() + lat + 6),
                                     std::atof(line.c_str() + lon + 6));
        }
    }
    r.truth = t.truth;
    sondegen::Impairments imp;
    imp.snrDb = snrDb;
    imp.speaker = f.speaker;
    // The tone sondes reach 10 kHz: the receiver's audio must pass them.
    imp.lowpassHz = t.toneSpans.empty() ? 6000 : 15000;
    sondegen::FskRenderer renderer(t.bitRate, t.gaussianBt, imp, 11);
    renderer.SetTones(t.tones);
    renderer.SetBitPhase(t.bitPhase);
    renderer.SetToneSchedule(t.toneSpans);
    renderer.Render(t.bits, seconds, {}, r.audio);
    return r;
}

// A stored position that matches no position sent.
bool NeverSent(const Rendered& r, double lat, double lon) {
    constexpr double kSame = 1e-5;
    for (const auto& [sentLat, sentLon] : r.positions) {
        if (std::fabs(lat - sentLat) < kSame && std::fabs(lon - sentLon) < kSame) return false;
    }
    return true;
}

// Whether analogue record i has every channel of a truth line within the tolerance.
bool RecordMatches(const AnalogueRecords& r, int i, const std::string& truth) {
    constexpr double kTolerance = 200;
    struct Channel {
        const char* key;
        AnalogueArray array;
    };
    static constexpr Channel kChannels[] = {
        {"\"K1\":", &AnalogueRecords::analogK1}, {"\"Ts\":", &AnalogueRecords::analogTs},
        {"\"P\":", &AnalogueRecords::analogP},   {"\"K2\":", &AnalogueRecords::analogK2},
        {"\"K3\":", &AnalogueRecords::analogK3}, {"\"T\":", &AnalogueRecords::analogT},
        {"\"U\":", &AnalogueRecords::analogU},   {"\"U1\":", &AnalogueRecords::analogU},
        {"\"U2\":", &AnalogueRecords::analogU2},
    };
    for (const Channel& c : kChannels) {
        const size_t at = truth.find(c.key);
        if (at == std::string::npos) continue;
        const double sent = std::atof(truth.c_str() + at + std::strlen(c.key));
        if (std::fabs((r.*c.array)[static_cast<size_t>(i)] - sent) > kTolerance) return false;
    }
    return true;
}

// The records matched in order to the cycles sent (a cycle without a record is skipped), and
// the records that match none of the next three cycles.
std::pair<int, int> MatchRecords(const AnalogueRecords& r, const std::vector<std::string>& truth) {
    int matched = 0;
    int wrong = 0;
    size_t next = 0;
    for (int i = 0; i < r.medianCount; ++i) {
        size_t c = next;
        const size_t last = std::min(truth.size(), next + 3);
        while (c < last && !RecordMatches(r, i, truth[c]))
            ++c;
        if (c < last) {
            ++matched;
            next = c + 1;
        } else {
            ++wrong;
        }
    }
    return {matched, wrong};
}

// A document decoding one family into a scratch log folder.
struct DecodingDocument {
    explicit DecodingDocument(const Family& f) {
        std::filesystem::create_directories(logs);
        doc.settings.logDirectory = logs + "/";
        doc.settings.decode = static_cast<int32_t>(f.mode);
        if (f.frameLength) doc.settings.m2k2Trigger = f.frameLength;
        doc.store.ResetAtCaptureStart(true);
        doc.DecoderFor(static_cast<int32_t>(f.mode))->Selected(f.speaker);
        decoder().ResetForCaptureStart();
        doc.running = f.live;
    }
    ~DecodingDocument() {
        doc.running = false;
        std::filesystem::remove_all(logs);
    }
    SampleDecoder& decoder() { return *doc.DecoderFor(doc.settings.decode); }

    std::string logs =
        (std::filesystem::temp_directory_path() / ("teltrace-bench-" + std::to_string(getpid())))
            .string();
    HeadlessUiHost ui;
    ManualClock clock{1797328800};
    CTeltraceDoc doc{DocumentServices(ui, clock)};
};

void DecodeSpeed(benchmark::State& state, const Family& f) {
    const std::vector<uint8_t> audio = Render(f, f.speedSnrDb, 20).audio;
    DecodingDocument d(f);
    SampleDecoder& decoder = d.decoder();
    for (auto _ : state) {
        for (const uint8_t s : audio)
            decoder.ProcessSample(s);
    }
    const double samples =
        static_cast<double>(audio.size()) * static_cast<double>(state.iterations());
    state.counters["samples/s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] =
        benchmark::Counter(samples / kSampleRate, benchmark::Counter::kIsRate);
}

void Sensitivity(benchmark::State& state, const Family& f, int snrDb) {
    constexpr int kSeconds = 60;
    const Rendered rendered = Render(f, snrDb, kSeconds);
    int good = 0;
    int wrong = 0;
    for (auto _ : state) {
        DecodingDocument d(f);
        for (const uint8_t s : rendered.audio)
            d.decoder().ProcessSample(s);
        const PointHistory& p = d.doc.store.points;
        good = wrong = 0;
        if (!f.good) {
            std::tie(good, wrong) = MatchRecords(d.doc.analogue, rendered.truth);
            continue;
        }
        for (int i = f.firstPoint; i < p.pointCount; ++i) {
            good += f.good(p, i);
            wrong += p.pointPositionOk[i] && !rendered.positions.empty() &&
                     NeverSent(rendered, p.pointLat[i], p.pointLon[i]);
        }
    }
    state.counters["snr_dB"] = snrDb;
    state.counters["all_good_share"] = good / (kSeconds * f.framesPerSecond);
    state.counters[f.good ? "wrong_positions" : "wrong_records"] = wrong;
}

const bool kRegistered = [] {
    for (const Family& f : Families()) {
        const std::string name = std::string(f.name) + (f.speaker ? "_speaker" : "");
        benchmark::RegisterBenchmark(("DecodeSpeed/" + name).c_str(), DecodeSpeed, f)
            ->Unit(benchmark::kMillisecond);
        for (const int snr : f.snrs) {
            benchmark::RegisterBenchmark(
                ("Sensitivity/" + name + "/" + std::to_string(snr) + "dB").c_str(), Sensitivity, f,
                snr)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace
}  // namespace teltrace

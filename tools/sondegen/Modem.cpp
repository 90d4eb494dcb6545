#include "Modem.h"

#include <algorithm>
#include <cmath>

#include "AudioFilters.h"
#include "FmChannel.h"

namespace sondegen {

namespace {

constexpr double kSampleRate = kAudioRate;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

FskRenderer::FskRenderer(double bitRate, double bt, const Impairments& imp, uint32_t seed)
    : bitRate_(bitRate), sigma_(std::sqrt(std::log(2.0)) / (2 * kPi * bt)), imp_(imp), rng_(seed) {
    pulse_.resize(2 * kPulseHalfWidth * kPulseSteps + 1);
    for (size_t i = 0; i < pulse_.size(); ++i) {
        const double t = static_cast<double>(i) / kPulseSteps - kPulseHalfWidth;
        const double s = sigma_ * std::sqrt(2.0);
        pulse_[i] = 0.5 * (std::erf((t + 0.5) / s) - std::erf((t - 0.5) / s));
    }
}

double FskRenderer::PulseAt(double t) const {
    const double x = (t + kPulseHalfWidth) * kPulseSteps;
    if (x <= 0 || x >= static_cast<double>(pulse_.size() - 1)) return 0;
    const auto i = static_cast<size_t>(x);
    const double f = x - static_cast<double>(i);
    return pulse_[i] * (1 - f) + pulse_[i + 1] * f;
}

double FskRenderer::EbN0Sigma() const {
    if (!imp_.ebn0Db) return 0;
    const double samplesPerBit = kSampleRate * symbolsPerBit_ / bitRate_;
    return std::sqrt(samplesPerBit / (2 * std::pow(10.0, *imp_.ebn0Db / 10.0)));
}

void FskRenderer::LeaveHeadroom() {
    constexpr double kFullScale = 0.95;
    constexpr double kMostLevel = 0.5;
    constexpr double kRoom = 4;
    if (imp_.cnrDb) {
        imp_.level = kFullScale / kRoom;
    } else if (imp_.ebn0Db) {
        imp_.level = std::min(kMostLevel, kFullScale / (1 + kRoom * EbN0Sigma()));
    }
}

void FskRenderer::Render(const std::vector<uint8_t>& bits, double seconds,
                         const std::vector<Dropout>& dropouts, std::vector<uint8_t>& out) {
    const auto total = static_cast<size_t>(seconds * kSampleRate);
    out.resize(total);
    const double rate = bitRate_ * (1.0 + imp_.clockPpm * 1e-6);
    // Relative to the signal's power: a full-swing level has 1, a tone of the same peak half.
    const bool toneSignal = tones_.Active() || !toneSpans_.empty();
    const double signalRms = toneSignal ? std::sqrt(0.5) : 1.0;
    const double noiseSigma =
        imp_.ebn0Db ? EbN0Sigma() : signalRms * std::pow(10.0, -imp_.snrDb / 20.0);
    std::normal_distribution<double> noise(0.0, noiseSigma);
    Lowpass lowpass(imp_.lowpassHz > 0 ? imp_.lowpassHz : 1, imp_.lowpassOrder);
    OnePole highpass(imp_.highpassHz > 0 ? imp_.highpassHz : 1, true);
    OnePole speaker(imp_.speakerHz, true);
    std::optional<FmChannel> channel;
    if (imp_.cnrDb) channel.emplace(imp_.deviationHz, imp_.ifBandwidthHz, *imp_.cnrDb, rng_);

    auto dropped = [&dropouts](double t) {
        bool in = false;
        for (const Dropout& d : dropouts)
            in = in || (t >= d.start && t < d.start + d.length);
        return in;
    };
    // The receiver's audio stage: filters, polarity, level and the 8-bit sample.
    auto finish = [&](double x) {
        if (imp_.lowpassHz > 0) x = lowpass(x);
        if (imp_.highpassHz > 0) x = highpass(x);
        if (imp_.speaker) x = speaker(x);
        if (imp_.invert) x = -x;
        const double v = 128.0 + 127.0 * (imp_.level * x + imp_.dcOffset);
        return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    double tonePhase = 0;
    auto tone = [&tonePhase](double hz) {
        tonePhase += 2 * kPi * hz / kSampleRate;
        if (tonePhase > 2 * kPi) tonePhase -= 2 * kPi;
        return std::sin(tonePhase);
    };

    // The transmitter's audio at sample n, asked for in order.
    const double clock = 1.0 + imp_.clockPpm * 1e-6;
    size_t span = 0;
    double spanEnd = toneSpans_.empty() ? 0 : toneSpans_[0].seconds;
    auto source = [&](double t) {
        if (!toneSpans_.empty()) {
            while (span < toneSpans_.size() && t * clock >= spanEnd) {
                ++span;
                if (span < toneSpans_.size()) spanEnd += toneSpans_[span].seconds;
            }
            return span < toneSpans_.size() ? tone(toneSpans_[span].hz) : 0.0;
        }
        const double bitPos = t * rate - bitPhase_;  // in bit periods, bit k centred at k + 0.5
        const auto centre = static_cast<long>(std::floor(bitPos));
        double s = 0;
        for (long k = centre - kPulseHalfWidth; k <= centre + kPulseHalfWidth; ++k) {
            if (k < 0 || static_cast<size_t>(k) >= bits.size()) continue;
            // Bit 1 is sent as the negative level.
            const double a = bits[static_cast<size_t>(k)] ? -1.0 : 1.0;
            s += a * PulseAt(bitPos - static_cast<double>(k) - 0.5);
        }
        if (tones_.Active()) {
            // A level of -1 (bit 1) gives the tone of a 1, +1 the tone of a 0.
            s = tone(0.5 * (tones_.one + tones_.zero) + 0.5 * s * (tones_.zero - tones_.one));
        }
        return s;
    };

    if (channel) {
        // The discriminator's audio comes out behind the IF filter's delay.
        const auto delay = static_cast<size_t>(channel->Delay());
        for (size_t n = 0; n < total + delay; ++n) {
            const double t = static_cast<double>(n) / kSampleRate;
            const double x = (*channel)(source(t), !dropped(t));
            if (n >= delay) out[n - delay] = finish(x);
        }
        return;
    }
    for (size_t n = 0; n < total; ++n) {
        const double t = static_cast<double>(n) / kSampleRate;
        double s = source(t);
        if (dropped(t)) s = 0;
        out[n] = finish(s + noise(rng_));
    }
}

}  // namespace sondegen

#include "Modem.h"

#include <algorithm>
#include <cmath>

namespace sondegen {

namespace {

constexpr double kSampleRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

// First-order filters, enough to model AC coupling, a receiver's audio roll-off and a
// loudspeaker output.
struct OnePole {
    double a = 0, prevIn = 0, prevOut = 0;
    bool highpass = false;
    OnePole(double cornerHz, bool isHighpass) : highpass(isHighpass) {
        const double rc = 1.0 / (2 * kPi * cornerHz);
        const double dt = 1.0 / kSampleRate;
        a = isHighpass ? rc / (rc + dt) : dt / (rc + dt);
    }
    double operator()(double x) {
        prevOut = highpass ? a * (prevOut + x - prevIn) : prevOut + a * (x - prevOut);
        prevIn = x;
        return prevOut;
    }
};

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

void FskRenderer::Render(const std::vector<uint8_t>& bits, double seconds,
                         const std::vector<Dropout>& dropouts, std::vector<uint8_t>& out) {
    const auto total = static_cast<size_t>(seconds * kSampleRate);
    out.resize(total);
    const double rate = bitRate_ * (1.0 + imp_.clockPpm * 1e-6);
    // Relative to the signal's power: a full-swing level has 1, a tone of the same peak half.
    const bool toneSignal = tones_.Active() || !toneSpans_.empty();
    const double signalRms = toneSignal ? std::sqrt(0.5) : 1.0;
    const double noiseSigma = signalRms * std::pow(10.0, -imp_.snrDb / 20.0);
    std::normal_distribution<double> noise(0.0, noiseSigma);
    OnePole lowpass(imp_.lowpassHz > 0 ? imp_.lowpassHz : 1, false);
    OnePole highpass(imp_.highpassHz > 0 ? imp_.highpassHz : 1, true);
    OnePole speaker(imp_.speakerHz, true);
    // The station's part: dropouts, noise, filters, polarity, level and the 8-bit sample.
    auto impair = [&](double s, double t) {
        bool dropped = false;
        for (const Dropout& d : dropouts)
            dropped = dropped || (t >= d.start && t < d.start + d.length);
        if (dropped) s = 0;
        double x = s + noise(rng_);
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

    if (!toneSpans_.empty()) {
        const double clock = 1.0 + imp_.clockPpm * 1e-6;
        size_t span = 0;
        double spanEnd = toneSpans_[0].seconds;
        for (size_t n = 0; n < total; ++n) {
            const double t = static_cast<double>(n) / kSampleRate;
            while (span < toneSpans_.size() && t * clock >= spanEnd) {
                ++span;
                if (span < toneSpans_.size()) spanEnd += toneSpans_[span].seconds;
            }
            out[n] = impair(span < toneSpans_.size() ? tone(toneSpans_[span].hz) : 0.0, t);
        }
        return;
    }

    for (size_t n = 0; n < total; ++n) {
        const double t = static_cast<double>(n) / kSampleRate;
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
        out[n] = impair(s, t);
    }
}

}  // namespace sondegen

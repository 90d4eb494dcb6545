#include "FmChannel.h"

#include <cmath>

#include "AudioFilters.h"

namespace sondegen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A Blackman-windowed sinc: the transition band is about a fifth of the IF bandwidth, so the
// channel's noise bandwidth is close to its nominal width.
std::vector<double> IfFilter(double bandwidthHz) {
    const int half = static_cast<int>(std::ceil(13.75 * kAudioRate / bandwidthHz));
    const double cutoff = 0.5 * bandwidthHz / kAudioRate;  // cycles a sample
    std::vector<double> taps(static_cast<size_t>(2 * half + 1));
    double sum = 0;
    for (int i = -half; i <= half; ++i) {
        const double x = 2 * kPi * cutoff * i;
        const double sinc = i == 0 ? 1.0 : std::sin(x) / x;
        const double w =
            0.42 + 0.5 * std::cos(kPi * i / (half + 1)) + 0.08 * std::cos(2 * kPi * i / (half + 1));
        taps[static_cast<size_t>(i + half)] = 2 * cutoff * sinc * w;
        sum += taps[static_cast<size_t>(i + half)];
    }
    for (double& t : taps)
        t /= sum;
    return taps;
}

}  // namespace

FmChannel::FmChannel(double deviationHz, double ifBandwidthHz, double cnrDb, std::mt19937& rng)
    : phaseStep_(2 * kPi * deviationHz / kAudioRate),
      taps_(IfFilter(ifBandwidthHz)),
      history_(2 * taps_.size()),
      rng_(rng) {
    // The noise that passes the filter has the carrier's power over the ratio.
    double gain = 0;
    for (const double t : taps_)
        gain += t * t;
    const double power = std::pow(10.0, -cnrDb / 10.0) / gain;  // I and Q together
    noise_ = std::normal_distribution<double>(0.0, std::sqrt(power / 2));
}

std::complex<double> FmChannel::Receive(double audio, bool carrier) {
    phase_ = std::remainder(phase_ + phaseStep_ * audio, 2 * kPi);
    const double i = noise_(rng_);
    const double q = noise_(rng_);
    std::complex<double> x(i, q);
    if (carrier) x += std::polar(1.0, phase_);
    // Every sample is kept twice, so that the newest n samples always lie in one piece.
    const size_t n = taps_.size();
    newest_ = newest_ == 0 ? n - 1 : newest_ - 1;
    history_[newest_] = history_[newest_ + n] = x;
    std::complex<double> y = 0;
    for (size_t k = 0; k < n; ++k)
        y += taps_[k] * history_[newest_ + k];
    return y;
}

double FmChannel::Discriminate(std::complex<double> ifSample) {
    const double step = std::arg(ifSample * std::conj(previous_));
    previous_ = ifSample;
    return step / phaseStep_;
}

}  // namespace sondegen

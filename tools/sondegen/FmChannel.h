// The radio path of a receiver, for signals near its noise floor: the discriminator audio
// FM-modulates a carrier of unit power at a peak deviation, complex white noise is added at a
// carrier-to-noise ratio measured in the IF bandwidth, an IF filter of that bandwidth selects
// the channel, and a discriminator turns the phase steps back into audio. One object per
// rendering; it draws its noise from the renderer's generator.
#pragma once

#include <complex>
#include <random>
#include <vector>

namespace sondegen {

class FmChannel {
  public:
    FmChannel(double deviationHz, double ifBandwidthHz, double cnrDb, std::mt19937& rng);

    // The IF sample (after the filter) that carries one sample of audio, which is in units of
    // the peak deviation; without the carrier (a dropout) it carries noise alone.
    std::complex<double> Receive(double audio, bool carrier);
    // The discriminator: the phase step from the previous IF sample, in units of the deviation.
    double Discriminate(std::complex<double> ifSample);
    double operator()(double audio, bool carrier) { return Discriminate(Receive(audio, carrier)); }
    // Samples the IF filter delays the audio by.
    int Delay() const { return static_cast<int>(taps_.size() / 2); }

  private:
    double phaseStep_;  // radians a sample at the peak deviation
    double phase_ = 0;
    std::vector<double> taps_;  // linear-phase low-pass of half the IF bandwidth, DC gain 1
    std::vector<std::complex<double>> history_;
    size_t newest_ = 0;
    std::complex<double> previous_{1, 0};
    std::normal_distribution<double> noise_;
    std::mt19937& rng_;
};

}  // namespace sondegen

// The audio-FSK front end of the iMet decoder: the audio is mixed down with a local
// oscillator near the middle of the two tones and box-filtered; the change of the filtered
// phase over a fixed lag, summed over a few samples, is negative for the lower tone and
// positive for the higher one. The rings share one index; every call takes one sample and
// does a fixed, small amount of work. Owned by its decoder, used on the main thread.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace teltrace {

struct PhaseStepParameters {
    double oscillatorStep;  // radians per sample: 2 pi x oscillator / 48000
    int filterSamples;      // the box filter over the ring entries i - filterSamples .. i - 1
    int lagSamples;         // the phase change is taken over this many samples
    int decimation;         // phase steps summed per output, at ring indices divisible by it
};

template <int Ring>
class PhaseStepDemodulator {
  public:
    explicit PhaseStepDemodulator(const PhaseStepParameters& p) : p_(p) {}

    // Takes one sample (byte - 128); true when a decimated sum is ready in `sum`.
    bool Step(int32_t sample, double& sum) {
        const int i = index_;
        const auto s = static_cast<double>(sample);
        inPhase_[At(i)] = s * std::cos(phase_);
        quadrature_[At(i)] = s * std::sin(phase_);
        phase_ += p_.oscillatorStep;
        if (phase_ > kTwoPi) phase_ -= kTwoPi;

        double si = 0;
        double sq = 0;
        for (int k = i - p_.filterSamples; k < i; ++k) {
            si += inPhase_[At(k)];
            sq += quadrature_[At(k)];
        }
        angle_[At(i)] = std::atan2(si, sq);
        double d = angle_[At(i)] - angle_[At(i - p_.lagSamples)];
        if (d < -kPi) d += kTwoPi;
        if (d > kPi) d -= kTwoPi;
        phaseStep_[At(i)] = d;

        const bool ready = i % p_.decimation == 0;
        if (ready) {
            sum = 0;
            for (int k = i - p_.decimation; k < i; ++k)
                sum += phaseStep_[At(k)];
        }
        index_ = (i + 1) % Ring;
        return ready;
    }

    // Index, phase and rings back to the start: nothing of an earlier capture remains.
    void Reset() {
        inPhase_.fill(0);
        quadrature_.fill(0);
        angle_.fill(0);
        phaseStep_.fill(0);
        index_ = 0;
        phase_ = 0;
    }

    int Index() const { return index_; }

  private:
    static constexpr double kTwoPi = 6.2831853072;
    static constexpr double kPi = 3.1415926536;

    static size_t At(int k) { return static_cast<size_t>((k + Ring) % Ring); }

    PhaseStepParameters p_;
    double phase_ = 0;
    int index_ = 0;
    std::array<double, Ring> inPhase_{};
    std::array<double, Ring> quadrature_{};
    std::array<double, Ring> angle_{};
    std::array<double, Ring> phaseStep_{};
};

}  // namespace teltrace

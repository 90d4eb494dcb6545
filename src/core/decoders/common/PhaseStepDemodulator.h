// The audio-FSK front end of the iMet decoder: the audio is mixed down with a local
// oscillator near the middle of the two tones and box-filtered; the change of the filtered
// phase over a fixed lag, summed over a few samples, is negative for the lower tone and
// positive for the higher one. The rings share one index; every call takes one sample and
// does a fixed, small amount of work. Owned by its decoder, used on the main thread.
#pragma once

#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/decoders/common/PhaseOf.h"

namespace teltrace {

struct PhaseStepParameters {
    // The oscillator makes this many cycles in this many samples and then repeats, so its
    // values are a table (1700 Hz: 17 cycles in 480 samples).
    int oscillatorCycles;
    int oscillatorPeriod;
    int filterSamples;  // the box filter over the ring entries i - filterSamples .. i - 1
    int lagSamples;     // the phase change is taken over this many samples
    int decimation;     // phase steps summed per output, at ring indices divisible by it
};

template <int Ring>
class PhaseStepDemodulator {
  public:
    static constexpr int kLongestOscillatorPeriod = 512;

    explicit PhaseStepDemodulator(const PhaseStepParameters& p) : p_(p) {
        assert(p.oscillatorPeriod > 0 && p.oscillatorPeriod <= kLongestOscillatorPeriod);
        for (int k = 0; k < p.oscillatorPeriod; ++k) {
            const double phase = 2 * std::numbers::pi * p.oscillatorCycles * k / p.oscillatorPeriod;
            cosine_[static_cast<size_t>(k)] = std::cos(phase);
            sine_[static_cast<size_t>(k)] = std::sin(phase);
        }
    }

    // Takes one sample (byte - 128); true when a decimated sum is ready in `sum`.
    bool Step(int32_t sample, double& sum) {
        const int i = index_;
        const auto s = static_cast<double>(sample);
        const auto osc = static_cast<size_t>(oscillator_);
        inPhase_[At(i)] = s * cosine_[osc];
        quadrature_[At(i)] = s * sine_[osc];
        oscillator_ = oscillator_ + 1 == p_.oscillatorPeriod ? 0 : oscillator_ + 1;

        // The box sums move along; once per ring they are summed afresh, so that rounding
        // cannot build up and a capture start takes whatever the rings hold.
        if (i == 0) {
            si_ = 0;
            sq_ = 0;
            for (int k = i - p_.filterSamples; k < i; ++k) {
                si_ += inPhase_[At(k)];
                sq_ += quadrature_[At(k)];
            }
        } else {
            si_ += inPhase_[At(i - 1)] - inPhase_[At(i - 1 - p_.filterSamples)];
            sq_ += quadrature_[At(i - 1)] - quadrature_[At(i - 1 - p_.filterSamples)];
        }
        angle_[At(i)] = PhaseOf(si_, sq_);
        double d = angle_[At(i)] - angle_[At(i - p_.lagSamples)];
        // Into -pi .. pi, without branches: noise would make them unpredictable.
        d += kTwoPi * (static_cast<int>(d < -kPi) - static_cast<int>(d > kPi));
        phaseStep_[At(i)] = d;

        const bool ready = i % p_.decimation == 0;
        if (ready) {
            sum = 0;
            for (int k = i - p_.decimation; k < i; ++k)
                sum += phaseStep_[At(k)];
        }
        index_ = i + 1 == Ring ? 0 : i + 1;
        return ready;
    }

    // Index, oscillator and rings back to the start: nothing of an earlier capture remains.
    void Reset() {
        inPhase_.fill(0);
        quadrature_.fill(0);
        angle_.fill(0);
        phaseStep_.fill(0);
        index_ = 0;
        oscillator_ = 0;
        si_ = 0;
        sq_ = 0;
    }

    int Index() const { return index_; }

  private:
    static constexpr double kTwoPi = 6.2831853072;
    static constexpr double kPi = 3.1415926536;

    static size_t At(int k) { return static_cast<size_t>(k < 0 ? k + Ring : k); }

    PhaseStepParameters p_;
    std::array<double, kLongestOscillatorPeriod> cosine_{}, sine_{};
    int oscillator_ = 0;
    int index_ = 0;
    double si_ = 0, sq_ = 0;  // the box sums of the last sample
    std::array<double, Ring> inPhase_{};
    std::array<double, Ring> quadrature_{};
    std::array<double, Ring> angle_{};
    std::array<double, Ring> phaseStep_{};
};

}  // namespace teltrace

// The receiver's audio filters the renderer applies at 48 kHz: a first-order section (AC
// coupling, a loudspeaker output, the gentle roll-off of a simple receiver) and a Butterworth
// low-pass of any order (a receiver's audio bandwidth, as narrow as the weak-signal tests use).
#pragma once

#include <vector>

namespace sondegen {

inline constexpr double kAudioRate = 48000.0;

// First order, by the RC difference equation.
class OnePole {
  public:
    OnePole(double cornerHz, bool highpass);
    double operator()(double x);

  private:
    double a_ = 0, prevIn_ = 0, prevOut_ = 0;
    bool highpass_ = false;
};

// Butterworth low-pass of `order` poles, -3 dB at the corner: the RC section for order 1,
// otherwise second-order sections by the bilinear transform (and one first-order section for
// an odd order).
class Lowpass {
  public:
    Lowpass(double cornerHz, int order);
    double operator()(double x);

  private:
    struct Section {
        double b0, b1, b2, a1, a2;
        double z1 = 0, z2 = 0;
    };
    std::vector<Section> sections_;
    std::vector<OnePole> rc_;  // order 1 only
};

}  // namespace sondegen

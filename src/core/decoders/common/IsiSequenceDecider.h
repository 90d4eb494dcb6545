// Bit decisions over a whole frame for the Gaussian-filtered FSK of the Vaisala sondes. The
// transmitter's filter (and the receiver's audio low-pass) spread every bit into its
// neighbours, so a bit between two of the other value integrates to little more than half of
// one in a run: deciding each integral alone against zero loses those bits first in noise.
// Here the integral of bit k is modelled as a * d(k) + b * (d(k-1) + d(k+1)) (d = +1 or -1),
// a and b are fitted to the frame itself, and the most likely bit sequence is found by a
// four-state Viterbi search. Frame work, done once per frame on the integrals the bit slicer
// kept; no allocation (the working arrays are members).
#pragma once

#include <array>
#include <cstdint>

namespace teltrace {

class IsiSequenceDecider {
  public:
    static constexpr int kMaxBits = 3000;

    // Decides `count` bits (count <= kMaxBits) from their integrals (positive: bit 0), the
    // first two of which are known (`firstBits`: bit 0 and bit 1, e.g. the end of a sync
    // word). Writes per bit 0/1 into `bits` and, when given, how far the bit's integral is
    // from the decision with its neighbours' share taken off (0: it contradicts the decision).
    void Decide(const int32_t* integrals, int count, uint8_t firstBit, uint8_t secondBit,
                uint8_t* bits, uint16_t* margins = nullptr);

  private:
    // Fits a and b to the integrals by least squares against `bits`.
    bool Fit(const int32_t* integrals, int count, const uint8_t* bits);
    void Search(const int32_t* integrals, int count, uint8_t firstBit, uint8_t secondBit,
                uint8_t* bits);

    double a_ = 0;
    double before_ = 0;  // the share of the bit before
    double after_ = 0;   // and of the bit after
    // Per step and state the state it came from (states: d(k-1) d(k) as two bits).
    std::array<std::array<uint8_t, 4>, kMaxBits> from_{};
};

}  // namespace teltrace

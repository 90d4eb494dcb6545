// The LMS-6 bit clock: recovers the line's bits from the 48 kHz samples at whatever rate the
// sonde sends near 9600 bit/s (real ones send 9616 .. 9618). A phase accumulator marks the bit
// boundaries; threshold crossings, placed between their two samples by interpolation, pull the
// phase and the rate towards the signal's edges, but only at boundaries where the bits on
// either side differ, so that noise crossing the threshold inside a bit does not move the
// clock. The samples around the middle of a bit are summed against a threshold midway between the
// levels of the ones and the zeros seen, so that a receiver's DC offset does not matter.
// Constant work per sample, none allocated.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace teltrace {

class Lms6BitClock {
  public:
    Lms6BitClock() { Reset(); }

    void Reset() {
        phase_ = 0;
        step_ = kNominalStep;
        threshold_ = 0;
        previous_ = 0;
        sum_ = 0;
        levels_ = {};
        bitsSinceEdge_ = 0;
        seen_ = {};
        startSum_ = startCrossings_ = endSum_ = endCrossings_ = 0;
        lastBit_ = 0;
    }

    // Takes samples (bytes, 128 = silence) up to the first that ends a bit and returns how
    // many it took; `ended` says whether the last one taken ended a bit, its value then in
    // `bit` (1: the upper level). Between bits the running values stay in locals, so that a
    // block of samples costs a few operations each.
    size_t FeedUntilBit(std::span<const uint8_t> samples, unsigned& bit, bool& ended) {
        int32_t phase = phase_;
        int32_t previous = previous_;
        int32_t sum = sum_;
        const int32_t level = kSilence + threshold_;  // changes only at a bit's end
        const int32_t step = step_;                   // likewise
        const size_t count = samples.size();
        for (size_t i = 0; i < count; ++i) {
            const int32_t x = static_cast<int32_t>(samples[i]) - level;
            if ((x ^ previous) < 0) {
                phase_ = phase;
                previous_ = previous;
                Edge(x);
                phase = phase_;
            }
            previous = x;
            phase += step;
            if (phase < kOneBit) {
                if (InMiddle(phase)) sum += x;
                continue;
            }
            phase_ = phase - kOneBit;
            previous_ = x;
            sum_ = sum;
            bit = EndBit();
            sum_ = InMiddle(phase_) ? x : 0;
            ended = true;
            return i + 1;
        }
        phase_ = phase;
        previous_ = previous;
        sum_ = sum;
        ended = false;
        return count;
    }

    // The bit rate the clock runs at now (tests).
    double BitRate() const { return static_cast<double>(step_) / kOneBit * kSampleRate; }

  private:
    static constexpr double kSampleRate = 48000;
    static constexpr int32_t kSilence = 128;
    static constexpr double kNominalRate = 9600;
    // One bit period in phase units; the phase stays within a few bits of 0, so int32 holds it.
    static constexpr int32_t kOneBit = int32_t{1} << 26;
    static constexpr int32_t kHalfBit = kOneBit / 2;
    static constexpr int32_t kNominalStep =
        static_cast<int32_t>(kOneBit * kNominalRate / kSampleRate + 0.5);
    // The rates the loop may take: real sondes send within a few tenths of a percent of 9600;
    // on noise alone the rate wanders no further than this.
    static constexpr int32_t kMinStep = kNominalStep - kNominalStep / 160;
    static constexpr int32_t kMaxStep = kNominalStep + kNominalStep / 160;
    // Loop gains as shifts of a boundary's phase error: an eighth of it moves the phase, about
    // a thousandth the rate (a loop near critical damping at one change in two bits).
    static constexpr int kPhaseShift = 3;
    static constexpr int kRateShift = 10;
    // Longer than any run of equal bits inside a character stream: the line was idle, and the
    // first edge after it sets the phase at once.
    static constexpr int kIdleBits = 12;
    // The levels follow the bits' sums with a time constant of 16 bits of each kind.
    static constexpr int kLevelShift = 4;
    static constexpr int32_t kLevelBits = 1 << kLevelShift;
    static constexpr int32_t kLevelBitsForThreshold = 4;
    // A bit's value comes from the samples within 0.3 bit of its middle, three at 9600 bit/s:
    // the samples next to its edges carry the neighbours' filtered edges and as much noise.
    static constexpr int32_t kMiddleStart = kHalfBit - kOneBit / 10 * 3;
    static constexpr uint32_t kMiddleWidth = kOneBit / 10 * 6;
    static constexpr int32_t kMiddleSamples = 3;
    // 2^16 / n for the distances n between two samples across the threshold (twice the
    // sample range, with room for a threshold away from the middle).
    static constexpr int32_t kReciprocals = 1024;
    static constexpr std::array<int32_t, kReciprocals> kReciprocal = [] {
        std::array<int32_t, kReciprocals> r{};
        for (int32_t n = 1; n < kReciprocals; ++n)
            r[static_cast<size_t>(n)] = (int32_t{1} << 16) / n;
        return r;
    }();

    static bool InMiddle(int32_t phase) {
        return static_cast<uint32_t>(phase - kMiddleStart) < kMiddleWidth;
    }

    void Edge(int32_t x) {
        // Where between the last sample and this one the signal crossed the threshold, in
        // phase units after the last sample; the error is that phase's distance from the
        // nearest boundary.
        // The two samples lie on either side: the crossing is |previous| / (|previous| + |x|)
        // of a sample period on, from a table of reciprocals rather than a division.
        const int32_t magnitude = previous_ < 0 ? -previous_ : previous_;
        const int32_t span = std::min(magnitude + (x < 0 ? -x : x), kReciprocals - 1);
        const auto fraction = static_cast<int64_t>(magnitude) * kReciprocal[span];  // x 2^16
        const int32_t at = phase_ + static_cast<int32_t>((fraction * step_) >> 16);
        const int32_t error =
            static_cast<int32_t>((static_cast<uint32_t>(at + kHalfBit) & (kOneBit - 1))) - kHalfBit;
        if (bitsSinceEdge_ >= kIdleBits) {
            phase_ -= error;
            startSum_ = startCrossings_ = endSum_ = endCrossings_ = 0;
        } else if (at >= kHalfBit) {
            endSum_ += error;  // the boundary that ends this bit
            ++endCrossings_;
        } else {
            startSum_ += error;
            ++startCrossings_;
        }
        bitsSinceEdge_ = 0;
    }

    unsigned EndBit() {
        const unsigned bit = sum_ > 0 ? 1u : 0u;
        // The crossings around the boundary this bit began with: where the bit changed there,
        // their mean is the boundary's offset.
        // Worked out at every bit and applied as 0 where it does not count: data bits change at
        // random, and a branch on them would be mispredicted half the time.
        const bool changed = (bit != lastBit_) & (startCrossings_ > 0);
        // One or two crossings are the rule: no division for them.
        int32_t error = startSum_;
        if (startCrossings_ == 2) {
            error = startSum_ / 2;
        } else if (startCrossings_ > 2) {
            error = startSum_ / startCrossings_;
        }
        error = changed ? error : 0;
        phase_ -= error >> kPhaseShift;
        step_ -= error >> kRateShift;
        // (The rate only moves here, so it is always within these.)
        step_ = std::clamp(step_, kMinStep, kMaxStep);
        startSum_ = endSum_;
        startCrossings_ = endCrossings_;
        endSum_ = endCrossings_ = 0;
        ++bitsSinceEdge_;

        lastBit_ = bit;
        // The bit's sum against zero, three samples near enough for the levels.
        const int32_t level = sum_ + kMiddleSamples * threshold_;
        int32_t& tracked = levels_[bit];
        int32_t& seen = seen_[bit];
        // A level starts as the mean of its first bits rather than from 0, so that the first
        // message after a start does not meet a threshold still on its way.
        if (seen < kLevelBits) {
            ++seen;
            tracked += ((level << kLevelShift) - tracked) / seen;
        } else {
            tracked += level - (tracked >> kLevelShift);
        }
        // Midway between the levels, per sample: (one + zero) / 2 / 16 / 3. Until both levels
        // have been seen a few times the middle of the sample range serves.
        if (seen_[1] >= kLevelBitsForThreshold && seen_[0] >= kLevelBitsForThreshold)
            threshold_ = (levels_[1] + levels_[0]) / (2 * kMiddleSamples << kLevelShift);
        return bit;
    }

    int32_t phase_;
    int32_t step_;
    int32_t threshold_;
    int32_t previous_;
    int32_t sum_;
    // By bit value: the sums of the zeros and of the ones, x 16, and how many bits of each
    // kind since the start, up to 16.
    std::array<int32_t, 2> levels_;
    std::array<int32_t, 2> seen_;
    int32_t bitsSinceEdge_;
    // Crossings since the middle of the last bit (around the boundary this bit began with)
    // and since the middle of this one: their errors summed, and how many. (In this order, so
    // that the copy at a bit's end is not made as one wide load of two narrow stores, which
    // the processor cannot forward.)
    int32_t startSum_;
    int32_t endSum_;
    int32_t startCrossings_;
    int32_t endCrossings_;
    unsigned lastBit_;
};

}  // namespace teltrace

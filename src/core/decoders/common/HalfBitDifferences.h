// HalfBitDifferences: a ring of samples with, for every position, the sum of the half bit that
// starts there and the difference of that half and the next (first half minus second: the
// value of a bit, or of a bi-phase pair, starting there). Kept up to date as the samples
// arrive, so that reading a bit at any phase costs one look-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace teltrace {

template <int Ring, int HalfBitSamples>
class HalfBitDifferences {
    static_assert((Ring & (Ring - 1)) == 0, "the ring is a power of two");

  public:
    static constexpr int kMask = Ring - 1;

    // Writes `sample` at ring position `at`; the bit that ends with it gets its value.
    void Push(int at, int32_t sample) {
        newestHalfSum_ += sample - samples_[Index(at - HalfBitSamples)];
        samples_[Index(at)] = sample;
        const size_t newestHalf = Index(at - HalfBitSamples + 1);
        halfSums_[newestHalf] = newestHalfSum_;
        const size_t newestBit = Index(at - 2 * HalfBitSamples + 1);
        differences_[newestBit] = halfSums_[newestBit] - halfSums_[newestHalf];
    }

    // The value of the bit starting at ring position `k` (any integer; taken modulo the ring).
    int32_t operator[](int k) const { return differences_[Index(k)]; }

    // The samples stay; the sums and differences are made again from them, for a ring whose
    // write position starts again at 0.
    void Rebuild() {
        for (int k = 0; k < Ring; ++k) {
            int32_t sum = 0;
            for (int j = 0; j < HalfBitSamples; ++j)
                sum += samples_[Index(k + j)];
            halfSums_[static_cast<size_t>(k)] = sum;
        }
        for (int k = 0; k < Ring; ++k)
            differences_[static_cast<size_t>(k)] =
                halfSums_[Index(k)] - halfSums_[Index(k + HalfBitSamples)];
        newestHalfSum_ = 0;
        for (int j = Ring - HalfBitSamples; j < Ring; ++j)
            newestHalfSum_ += samples_[Index(j)];
    }

  private:
    static size_t Index(int k) { return static_cast<size_t>(k & kMask); }

    std::array<int32_t, Ring> samples_{};
    std::array<int32_t, Ring> halfSums_{};
    std::array<int32_t, Ring> differences_{};
    int32_t newestHalfSum_ = 0;
};

}  // namespace teltrace

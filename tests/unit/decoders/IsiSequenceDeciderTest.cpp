#include "core/decoders/common/IsiSequenceDecider.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace teltrace {
namespace {

constexpr int kBits = 2500;

// Integrals of a random bit sequence whose neighbours leak into each bit (the previous one
// less than the next), with Gaussian noise of `noise` times the bit's own share.
struct Channel {
    std::vector<uint8_t> bits;
    std::vector<int32_t> integrals;
};

Channel Transmit(double before, double after, double noise, unsigned seed) {
    constexpr double kOwn = 400;
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, noise * kOwn);
    Channel c;
    c.bits.resize(kBits);
    c.bits[0] = c.bits[1] = 1;
    for (int k = 2; k < kBits; ++k)
        c.bits[static_cast<size_t>(k)] = static_cast<uint8_t>(rng() & 1);
    auto level = [&c](int k) {
        if (k < 0 || k >= kBits) return 0.0;
        return c.bits[static_cast<size_t>(k)] ? -1.0 : 1.0;
    };
    for (int k = 0; k < kBits; ++k) {
        const double z = kOwn * (level(k) + before * level(k - 1) + after * level(k + 1));
        c.integrals.push_back(static_cast<int32_t>(z + gauss(rng)));
    }
    return c;
}

int Errors(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int errors = 0;
    for (size_t k = 0; k < a.size(); ++k)
        errors += a[k] != b[k];
    return errors;
}

// Against the spread into the neighbours the search makes far fewer errors than deciding each
// integral by its sign, and its margins single out the bits it got wrong.
TEST(IsiSequenceDecider, DecidesSpreadBitsBetterThanTheirSigns) {
    IsiSequenceDecider decider;
    const Channel c = Transmit(0.15, 0.35, 0.45, 7);
    std::vector<uint8_t> plain(kBits), decided(kBits);
    std::vector<uint16_t> margins(kBits);
    for (int k = 0; k < kBits; ++k)
        plain[static_cast<size_t>(k)] = c.integrals[static_cast<size_t>(k)] < 0;
    decider.Decide(c.integrals.data(), kBits, 1, 1, decided.data(), margins.data());
    const int plainErrors = Errors(plain, c.bits);
    const int decidedErrors = Errors(decided, c.bits);
    EXPECT_GT(plainErrors, 50);
    EXPECT_LT(decidedErrors * 2, plainErrors) << decidedErrors << " against " << plainErrors;
    double wrongMargin = 0, rightMargin = 0;
    for (size_t k = 0; k < decided.size(); ++k) {
        (decided[k] != c.bits[k] ? wrongMargin : rightMargin) += margins[k];
    }
    ASSERT_GT(decidedErrors, 0);
    EXPECT_LT(wrongMargin / decidedErrors, 0.5 * rightMargin / (kBits - decidedErrors));

    // Without noise every bit comes out as sent.
    const Channel clean = Transmit(0.3, 0.3, 0, 8);
    decider.Decide(clean.integrals.data(), kBits, 1, 1, decided.data());
    EXPECT_EQ(decided, clean.bits);
}

}  // namespace
}  // namespace teltrace

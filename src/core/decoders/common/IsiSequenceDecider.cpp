#include "core/decoders/common/IsiSequenceDecider.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace teltrace {

namespace {

// Bit 0 is sent as the positive level.
constexpr double Level(unsigned bit) {
    return bit ? -1.0 : 1.0;
}

// The neighbours' share is kept below half of the bit's own: beyond it the model would let
// two neighbours outvote a bit, which no receiver filter does.
constexpr double kMostNeighbourShare = 0.45;
constexpr uint16_t kMaxMargin = 0xFFFF;

}  // namespace

bool IsiSequenceDecider::Fit(const int32_t* z, int count, const uint8_t* bits) {
    // Least squares of z(k) against d(k), d(k-1), d(k+1): the normal equations.
    double m[3][3] = {}, v[3] = {};
    for (int k = 1; k + 1 < count; ++k) {
        const double x[3] = {Level(bits[k]), Level(bits[k - 1]), Level(bits[k + 1])};
        for (int i = 0; i < 3; ++i) {
            v[i] += z[k] * x[i];
            for (int j = 0; j < 3; ++j)
                m[i][j] += x[i] * x[j];
        }
    }
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (!(std::fabs(det) > 0)) return false;
    auto solve = [&](int column) {
        double c[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                c[i][j] = j == column ? v[i] : m[i][j];
        }
        return (c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) -
                c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
                c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0])) /
               det;
    };
    const double a = solve(0);
    if (!(a > 0)) return false;
    a_ = a;
    before_ = std::clamp(solve(1), -kMostNeighbourShare * a, kMostNeighbourShare * a);
    after_ = std::clamp(solve(2), -kMostNeighbourShare * a, kMostNeighbourShare * a);
    return true;
}

void IsiSequenceDecider::Search(const int32_t* z, int count, uint8_t firstBit, uint8_t secondBit,
                                uint8_t* bits) {
    constexpr double kUnreached = std::numeric_limits<double>::infinity();
    std::array<double, 4> metric;
    metric.fill(kUnreached);
    metric[static_cast<size_t>(firstBit << 1 | secondBit)] = 0;
    // After step k the state holds d(k) and d(k+1); the step weighs integral k.
    for (int k = 1; k + 1 < count; ++k) {
        std::array<double, 4> next;
        next.fill(kUnreached);
        auto& from = from_[static_cast<size_t>(k + 1)];
        for (unsigned state = 0; state < 4; ++state) {
            const double sofar = metric[state];
            if (sofar == kUnreached) continue;
            const unsigned previous = state >> 1, current = state & 1;
            const double expected = a_ * Level(current) + before_ * Level(previous);
            for (unsigned following = 0; following < 2; ++following) {
                const double miss = z[k] - expected - after_ * Level(following);
                const double total = sofar + miss * miss;
                const unsigned to = current << 1 | following;
                if (total < next[to]) {
                    next[to] = total;
                    from[to] = static_cast<uint8_t>(state);
                }
            }
        }
        metric = next;
    }
    // The last integral, whose following bit is not part of the frame.
    unsigned best = 0;
    double bestMetric = kUnreached;
    const double last = z[count - 1];
    for (unsigned state = 0; state < 4; ++state) {
        if (metric[state] == kUnreached) continue;
        const double expected = a_ * Level(state & 1) + before_ * Level(state >> 1);
        const double miss =
            std::min(std::fabs(last - expected - after_), std::fabs(last - expected + after_));
        const double total = metric[state] + miss * miss;
        if (total < bestMetric) {
            bestMetric = total;
            best = state;
        }
    }
    unsigned state = best;
    for (int j = count - 1; j >= 2; --j) {
        bits[j] = static_cast<uint8_t>(state & 1);
        state = from_[static_cast<size_t>(j)][state];
    }
    bits[1] = static_cast<uint8_t>(state & 1);
    bits[0] = static_cast<uint8_t>(state >> 1);
}

void IsiSequenceDecider::Decide(const int32_t* z, int count, uint8_t firstBit, uint8_t secondBit,
                                uint8_t* bits, uint16_t* margins) {
    count = std::min(count, kMaxBits);
    for (int k = 0; k < count; ++k)
        bits[k] = z[k] < 0 ? 1 : 0;
    if (count < 3) return;
    bits[0] = firstBit;
    bits[1] = secondBit;
    // Fitted to the plain decisions, then once more to the sequence found with them.
    if (Fit(z, count, bits)) {
        Search(z, count, firstBit, secondBit, bits);
        if (Fit(z, count, bits)) Search(z, count, firstBit, secondBit, bits);
    }
    if (!margins) return;
    for (int k = 0; k < count; ++k) {
        double neighbours = 0;
        if (k > 0) neighbours += before_ * Level(bits[k - 1]);
        if (k + 1 < count) neighbours += after_ * Level(bits[k + 1]);
        const double own = (z[k] - neighbours) * Level(bits[k]);
        margins[k] = static_cast<uint16_t>(std::clamp(own, 0.0, double{kMaxMargin}));
    }
}

}  // namespace teltrace

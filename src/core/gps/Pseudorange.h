// The RS92's pseudorange relation: how a raw count becomes a measured range, and how a
// measured range is corrected for a candidate receiver position. Shared by the solver and by
// the synthesizer, which inverts it.
#pragma once

#include <cmath>
#include <cstdint>

namespace teltrace {

// One count is one nanosecond of light time: 10^12 / c (m/s) counts to the kilometre.
inline constexpr double kCountsPerKm = 3335.64095198152;
inline constexpr double kLightKmPerSecond = 300000.0;

inline double MeasuredRangeKm(int32_t raw, double rangeFactor) {
    return raw / kCountsPerKm / rangeFactor;
}

// The count whose measured range is `rangeKm` (rounded to the nearest count).
inline int32_t PseudorangeCount(double rangeKm, double rangeFactor) {
    return static_cast<int32_t>(std::lround(rangeKm * kCountsPerKm * rangeFactor));
}

// Light travel time (days) over a range.
inline double LightTimeDays(double rangeKm) {
    return rangeKm / kLightKmPerSecond / 3600 / 24;
}

// D - (23000 - R) - 300000 tau + (1654.54 - 0.072727 R') / 1000 (km): the measured range D
// corrected for the range R to the candidate (R' for the small range-dependent term) and the
// satellite clock tau (s). Differenced between satellites, the receiver's clock cancels.
inline double CorrectedPseudorange(double measuredKm, double satelliteClock, double range,
                                   double rangeForTerm) {
    constexpr double kRangeBias = 23000.0;
    constexpr double kRangeTermConstant = 1654.54;
    constexpr double kRangeTermSlope = 0.072727;
    return measuredKm - (kRangeBias - range) - kLightKmPerSecond * satelliteClock +
           (kRangeTermConstant - kRangeTermSlope * rangeForTerm) / 1000;
}

// How much a satellite's difference counts, by its range (km): 1 at 20000 km (overhead), 0 at
// 14000 and 26000 km, a raised cosine between.
inline double DifferenceWeight(double rangeKm) {
    constexpr double kCentre = 20000.0;
    constexpr double kHalfPeriod = 6000.0;
    constexpr double kPi = 3.14159265;
    return (std::cos((rangeKm - kCentre) * kPi / kHalfPeriod) + 1) / 2;
}

}  // namespace teltrace

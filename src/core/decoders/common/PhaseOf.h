// atan2(y, x) to within 1e-5 rad (a polynomial for the arc tangent on 0 .. 1, Abramowitz and
// Stegun 4.4.47), several times quicker than the library's: the tone demodulators take it at
// every sample, and their decisions are the signs of sums of a few radians. The octant is
// folded in by arithmetic rather than branches, which noise would make unpredictable.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace teltrace {

inline double PhaseOf(double y, double x) {
    const double ax = std::fabs(x), ay = std::fabs(y);
    const double larger = std::max(ax, ay);
    if (larger == 0) return 0;
    const double t = std::min(ax, ay) / larger;
    const double t2 = t * t;
    double a =
        t * (0.9998660 + t2 * (-0.3302995 + t2 * (0.1801410 + t2 * (-0.0851330 + t2 * 0.0208351))));
    const double steep = ay > ax;
    a += steep * (std::numbers::pi / 2 - 2 * a);
    const double behind = x < 0;
    a += behind * (std::numbers::pi - 2 * a);
    return std::copysign(a, y);
}

}  // namespace teltrace

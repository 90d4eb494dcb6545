// Least-squares slope of y against x, accumulated point by point.
#pragma once

namespace teltrace {

struct SlopeFit {
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    int n = 0;
    void Add(double x, double y) {
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
        ++n;
    }
    // 0 when the points do not define a line (fewer than two distinct x).
    double Slope() const {
        const double denominator = sx * sx - n * sxx;
        return denominator == 0 ? 0 : (sx * sy - n * sxy) / denominator;
    }
};

}  // namespace teltrace

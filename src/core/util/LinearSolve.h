// Gaussian elimination with partial pivoting for the small normal systems of the least-squares
// fits (the chart calibration's plane, the published temperature polynomial).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

namespace teltrace {

// A pivot this small against the largest entry of the system means the data do not fix the
// solution (too few points, or points that say the same).
inline constexpr double kSingularPivot = 1e-12;

// Solves the N equations whose rows hold N coefficients and the right-hand side last; nothing
// when the system is singular or the solution is not finite.
template <size_t N>
std::optional<std::array<double, N>> SolveLinearSystem(std::array<std::array<double, N + 1>, N> m) {
    double scale = 0;
    for (const auto& r : m) {
        for (size_t k = 0; k < N; ++k)
            scale = std::fmax(scale, std::fabs(r[k]));
    }
    for (size_t col = 0; col < N; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < N; ++r) {
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
        }
        if (!(std::fabs(m[pivot][col]) > kSingularPivot * scale)) return std::nullopt;
        std::swap(m[col], m[pivot]);
        for (size_t r = col + 1; r < N; ++r) {
            const double factor = m[r][col] / m[col][col];
            for (size_t k = col; k <= N; ++k)
                m[r][k] -= factor * m[col][k];
        }
    }
    std::array<double, N> solution{};
    for (size_t r = N; r-- > 0;) {
        double sum = m[r][N];
        for (size_t k = r + 1; k < N; ++k)
            sum -= m[r][k] * solution[k];
        solution[r] = sum / m[r][r];
        if (!std::isfinite(solution[r])) return std::nullopt;
    }
    return solution;
}

}  // namespace teltrace

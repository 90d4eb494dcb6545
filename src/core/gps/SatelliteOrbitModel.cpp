#include "core/gps/SatelliteOrbitModel.h"

#include <cmath>

namespace teltrace {

namespace {

constexpr double kGm = 3.986005e14;                 // m^3/s^2
constexpr double kEarthRotation = 7.2921151467e-5;  // rad/s
constexpr double kSecondsPerDay = 86400.0;
constexpr double kKeplerTolerance = 1e-11;
// Eccentric orbits converge in a handful of steps; the cap only stops damaged elements from
// looping for ever.
constexpr int kMaxKeplerSteps = 50;

constexpr Ellipsoid kWgs84Km{6378.137, 0.0066943799901413165};
constexpr double kDegreesToRadians = 0.017453292519943334;

}  // namespace

Ecef SatellitePosition(const SatelliteOrbit& o, double julianDate) {
    const double tk = (julianDate - o.toe) * kSecondsPerDay;
    const double tw = (julianDate - o.weekStart) * kSecondsPerDay;
    const double a = o.sqrtA * o.sqrtA;
    const double n = std::sqrt(kGm / (a * a * a)) + o.deltaN;
    const double m = o.m0 + n * tk;
    const double e = o.e;

    double ea = m + e * std::sin(m) + e * e / 2 * std::sin(2 * m);
    for (int step = 0; step < kMaxKeplerSteps; ++step) {
        const double r = ea - e * std::sin(ea) - m;
        ea -= r / (1 - e * std::cos(ea));
        if (std::fabs(r) <= kKeplerTolerance) break;
    }

    const double denominator = 1 - e * std::cos(ea);
    const double nu = std::atan2(std::sqrt(1 - e * e) * std::sin(ea) / denominator,
                                 (std::cos(ea) - e) / denominator);
    const double phi = nu + o.omega;
    const double cos2 = std::cos(2 * phi);
    const double sin2 = std::sin(2 * phi);
    const double u = phi + o.cuc * cos2 + o.cus * sin2;
    const double r = a * denominator + o.crc * cos2 + o.crs * sin2;
    const double i = o.i0 + o.cic * cos2 + o.cis * sin2 + o.idot * tk;
    const double node = o.omega0 + o.omegaDot * tk - kEarthRotation * tw;

    const double x = r * std::cos(u);
    const double y = r * std::sin(u);
    return {(x * std::cos(node) - y * std::cos(i) * std::sin(node)) / 1000,
            (x * std::sin(node) + y * std::cos(i) * std::cos(node)) / 1000, y * std::sin(i) / 1000};
}

double SatelliteClockCorrection(const SatelliteOrbit& o, double julianDate) {
    const double tk = (julianDate - o.toe) * kSecondsPerDay;
    return o.af0 + o.af1 * tk + o.af2 * tk * tk;
}

Ecef ReceiverPosition(double latitude, double longitude, double heightMetres) {
    return GeodeticToEcef(kWgs84Km, latitude * kDegreesToRadians, longitude * kDegreesToRadians,
                          heightMetres / 1000);
}

double DistanceKm(const Ecef& a, const Ecef& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace teltrace

// The broadcast orbit model: where a satellite is at a given time (the GPS user algorithm
// without the relativistic and group-delay clock terms), its clock correction, and the
// earth-fixed position of a receiver on WGS-84 - all in kilometres, as the solver works.
#pragma once

#include "core/gps/OrbitTable.h"

namespace teltrace {

// Earth-fixed satellite position (km) at a Julian date. A slot whose elements make no orbit
// (eccentricity outside 0 .. 1, nothing finite) gives non-finite coordinates.
Ecef SatellitePosition(const SatelliteOrbit& orbit, double julianDate);

// The satellite clock correction af0 + af1 tk + af2 tk^2 (s) at a Julian date.
double SatelliteClockCorrection(const SatelliteOrbit& orbit, double julianDate);

// Earth-fixed position (km) of a geodetic point: degrees, and the height in metres.
Ecef ReceiverPosition(double latitude, double longitude, double heightMetres);

double DistanceKm(const Ecef& a, const Ecef& b);

}  // namespace teltrace

// Grid references of WGS-84 positions for the sonde finder: Universal Transverse Mercator on
// the European Datum 1950 and the British National Grid. Each shifts the datum with a Helmert
// transformation and projects with the Ordnance Survey's transverse Mercator series. Positions
// far outside a grid are converted all the same; what they give there means nothing.
#pragma once

namespace teltrace {

struct GridPosition {
    double eastingKm = 0;
    double northingKm = 0;
};

struct UtmPosition {
    int zone = 0;  // 1 .. 60
    double eastingKm = 0;
    double northingKm = 0;  // 10000 km added south of the equator
};

// Latitude and longitude in WGS-84 degrees.
UtmPosition UtmEd50(double latitude, double longitude);
GridPosition BritishNationalGrid(double latitude, double longitude);

// The two letters of the 100 km square and the figures within it, in units of 10 m.
struct GridSquareReference {
    char first = 0;
    char second = 0;
    long easting = 0;
    long northing = 0;
};
GridSquareReference NationalGridSquare(const GridPosition& grid);

}  // namespace teltrace

// The sonde finder window's drawing: the window size rule, the geometry of the target as seen
// from the reference, and the paint - the left column of positions and values, the compass
// rose turned by the reference heading, the sonde needle and the aiming point's outline needle.
// The drawing is a fixed 420 x 240 pixels; a smaller window shows part of it.
#pragma once

#include "core/display/InfoWindowPainter.h"
#include "core/display/SondeFinder.h"
#include "core/interfaces/Canvas.h"

namespace teltrace {

inline constexpr int kFinderPaintWidth = 420;
inline constexpr int kFinderPaintHeight = 240;

// The window's outer size on a screen of the given size (client height plus the caption,
// which is the information window's).
WindowSize FinderWindowSize(int screenWidth, int screenHeight);

// The target (degrees, metres) as seen from the reference on WGS-84.
struct FinderGeometry {
    double slantRangeKm = 0;
    double horizontalRangeKm = 0;
    double elevation = 0;        // degrees above the horizon
    double azimuth = 0;          // degrees true, 0 .. 360
    double relativeBearing = 0;  // degrees from the reference heading, 0 .. 360
};
FinderGeometry ComputeFinderGeometry(double targetLat, double targetLon, double targetAlt,
                                     double refLat, double refLon, double refAlt,
                                     double refHeading);

void PaintSondeFinder(Canvas& canvas, const FinderRecord& record);

}  // namespace teltrace

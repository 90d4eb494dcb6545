// The wind barb: a small circle with a staff pointing where the wind comes from (up is north)
// and feathers for its speed - a pennant for 50 m/s, a line for 10, a short line for 5.
#pragma once

#include "core/interfaces/Canvas.h"

namespace teltrace {

// Draws the barb around (cx, cy) with the black one-pixel pen and a black brush.
void DrawWindBarb(Canvas& canvas, int cx, int cy, double direction, double speed);

}  // namespace teltrace

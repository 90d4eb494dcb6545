// The map view's drawing: the chart stretched by the zoom about the origin, the ground track
// coloured by block check and by ascent or descent, the position markers of the current
// point, launch site, home, burst, projected landing, aiming point and local GPS with their
// range rings, the calibration points and the grid of geographic marks. Everything placed by
// position needs a calibrated chart.
#pragma once

#include "core/display/MapState.h"
#include "core/interfaces/Canvas.h"
#include "core/model/Settings.h"
#include "core/model/SondeStore.h"

namespace teltrace {

// A chart that is due is read beforehand (MapState::PrepareChart); until then the map is drawn
// without one.
void PaintMap(Canvas& canvas, int width, int height, const MapState& map, const Settings& settings,
              const SondeStore& store);

// Without a chart: only what lies under the flight - the background, the tiles and the
// latitude/longitude lines with their labels - for the static map image.
void PaintMapBackground(Canvas& canvas, int width, int height, const MapState& map,
                        const Settings& settings, const SondeStore& store);

}  // namespace teltrace

// The static map image: the area the map without a chart shows, drawn as a picture (web-map
// tiles when a tile server is set, and the latitude/longitude lines) and saved as a 24-bit BMP
// chart with its ".clb" beside it (three corners), so that it loads later as a calibrated chart
// without a network. The flight's own marks are left out: the chart view draws them on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/display/MapState.h"
#include "core/interfaces/RasterImage.h"

namespace teltrace {

// The picture of the view of this size; nothing while the map knows no position.
std::optional<RasterImage> RenderStaticMap(int width, int height, const MapState& map,
                                           const Settings& settings, const SondeStore& store);
// The calibration of that picture: its top-left, top-right and bottom-left pixels.
std::optional<ChartCalibration> StaticMapCalibration(int width, int height, const MapState& map,
                                                     const SondeStore& store);

// A 24-bit bottom-up BMP file of the picture.
std::vector<uint8_t> BmpFileBytes(const RasterImage& image);

// Writes `path` (a ".bmp" name) and its ".clb"; an error message, empty when both were written.
std::string SaveStaticMap(const std::string& path, int width, int height, const MapState& map,
                          const Settings& settings, const SondeStore& store);

}  // namespace teltrace

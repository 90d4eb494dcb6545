// The sonde's position in a web map in the browser: OpenStreetMap, and a second web map whose
// address is a setting. Coordinates are written with a decimal point whatever the locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/model/SondeStore.h"

namespace teltrace {

// The zoom level the web maps open at: a few kilometres around the sonde.
inline constexpr int kWebMapZoom = 13;

// The position the web maps open at: the newest track point; nothing while none is known.
std::optional<LatLon> WebMapPosition(const SondeStore& store);

// The OpenStreetMap page with a marker at the position.
std::string OpenStreetMapAddress(const LatLon& position);

// The setting's template with {lat}, {lon} (decimal degrees, six places) and {z} (the zoom
// level) filled in; nothing when the result is not a web address the desktop may open.
std::optional<std::string> WebMapAddress(std::string_view urlTemplate, const LatLon& position);

}  // namespace teltrace

// Web-map tiles under the map without a chart: the tile server's address template (the
// setting `TileUrl`, {z}/{x}/{y} form), the tiles of the Web Mercator grid that cover a view,
// and where each lands on the plain projection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace teltrace {

// Shown where the tile server is set.
inline constexpr std::string_view kTileUrlHint =
    "Tile server address ({z}/{x}/{y} are filled in), for example "
    "https://tile.openstreetmap.org/{z}/{x}/{y}.png - empty: no tiles.\n"
    "OpenStreetMap's tile usage policy applies: the program names itself in the User-Agent, "
    "keeps the tiles in a disk cache and never downloads in bulk.";

struct TileKey {
    int zoom = 0;
    int64_t x = 0;
    int64_t y = 0;
    bool operator==(const TileKey&) const = default;
};

// The template with {z}, {x} and {y} filled in.
std::string TileAddress(std::string_view urlTemplate, const TileKey& tile);

}  // namespace teltrace

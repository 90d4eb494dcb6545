// Web-map tiles under the map without a chart: the tile server's address template (the
// setting `TileUrl`, {z}/{x}/{y} form), the Web Mercator tile grid, and the tiles seen so far,
// kept in memory and in a disk cache so that a tile is fetched once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "core/interfaces/RasterImage.h"
#include "core/model/SondeStore.h"

namespace teltrace {

class TileFetcher;
class UiHost;

// Shown where the tile server is set.
inline constexpr std::string_view kTileUrlHint =
    "Tile server address ({z}/{x}/{y} are filled in), for example "
    "https://tile.openstreetmap.org/{z}/{x}/{y}.png - empty: no tiles.\n"
    "OpenStreetMap's tile usage policy applies: the program names itself in the User-Agent, "
    "keeps the tiles in a disk cache and never downloads in bulk.";

inline constexpr int kMaxTileZoom = 19;
inline constexpr int kTilePixels = 256;
// Web Mercator ends here.
inline constexpr double kMaxTileLatitude = 85.0511287798;

struct TileKey {
    int zoom = 0;
    int64_t x = 0;
    int64_t y = 0;
    auto operator<=>(const TileKey&) const = default;
};

// The template with {z}, {x} and {y} filled in.
std::string TileAddress(std::string_view urlTemplate, const TileKey& tile);

// Fractional tile numbers of a position at a zoom level, and the position of tile numbers.
struct TilePoint {
    double x = 0;
    double y = 0;
};
TilePoint TileOf(double lat, double lon, int zoom);
LatLon PositionOfTile(double x, double y, int zoom);
// The zoom level whose tiles come nearest to their own size on a view of this many pixels to
// the degree of longitude.
int TileZoomFor(double pixelsPerDegreeLongitude);

// The image data of a tile (PNG or JPEG) as a picture; nothing for anything else.
using TileDecoder = std::function<std::optional<RasterImage>(std::span<const uint8_t>)>;

class TileCache {
  public:
    // Tiles are kept under `directory` (one folder per tile server); an empty directory keeps
    // them in memory only.
    TileCache(std::string directory, TileFetcher& fetcher, TileDecoder decode, UiHost& ui);

    // The tile when it is at hand, in memory or on disk; otherwise it is fetched (once) and
    // nothing is given.
    const RasterImage* Tile(std::string_view urlTemplate, const TileKey& key);
    // Takes the answers that arrived: true when a tile came, so the map should be drawn again.
    // A tile that cannot be had is not asked for again, and the first failure is said in the
    // status bar.
    bool Poll();
    int Requests() const { return requests_; }
    size_t Pending() const { return pending_.size(); }

  private:
    void Use(std::string_view urlTemplate);
    std::string FileOf(const TileKey& key) const;
    void Failed(const TileKey& key, const std::string& why);

    std::string directory_;
    TileFetcher& fetcher_;
    TileDecoder decode_;
    UiHost& ui_;
    std::string template_;
    std::string folder_;
    std::map<TileKey, RasterImage> images_;
    std::map<std::string, TileKey> pending_;  // by address
    std::set<TileKey> failed_;
    bool failureSaid_ = false;
    int requests_ = 0;
};

// $XDG_CACHE_HOME/Orvane/Teltrace/tiles, or ~/.cache/... when it is not set.
std::string DefaultTileCacheDirectory();

}  // namespace teltrace

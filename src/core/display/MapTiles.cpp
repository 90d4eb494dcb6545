#include "core/display/MapTiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <system_error>
#include <vector>

#include "core/interfaces/TileFetcher.h"
#include "core/interfaces/UiHost.h"
#include "core/util/FileBytes.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr double kDegrees = 180 / std::numbers::pi;
// A view holds a few dozen tiles; more than this many in memory start the memory afresh.
constexpr size_t kMaxTilesInMemory = 512;
constexpr long kHttpOk = 200;

// FNV-1a: the cache folder of a tile server, so that two servers never share tiles.
uint64_t TemplateHash(std::string_view text) {
    uint64_t h = 1469598103934665603ULL;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

// Written beside and renamed, so that a half-written tile is never read back.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const std::string part = path + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) return;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) == 0 && written) {
        std::filesystem::rename(part, path, error);
    } else {
        std::filesystem::remove(part, error);
    }
}

}  // namespace

std::string TileAddress(std::string_view urlTemplate, const TileKey& tile) {
    std::string address;
    for (size_t i = 0; i < urlTemplate.size(); ++i) {
        const std::string_view rest = urlTemplate.substr(i);
        if (rest.starts_with("{z}")) {
            AppendFormat(address, "%d", tile.zoom);
        } else if (rest.starts_with("{x}")) {
            AppendFormat(address, "%lld", static_cast<long long>(tile.x));
        } else if (rest.starts_with("{y}")) {
            AppendFormat(address, "%lld", static_cast<long long>(tile.y));
        } else {
            address.push_back(urlTemplate[i]);
            continue;
        }
        i += 2;
    }
    return address;
}

TilePoint TileOf(double lat, double lon, int zoom) {
    const double n = std::ldexp(1.0, zoom);
    const double phi = std::clamp(lat, -kMaxTileLatitude, kMaxTileLatitude) / kDegrees;
    return {(lon + 180) / 360 * n,
            (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / std::numbers::pi) / 2 * n};
}

LatLon PositionOfTile(double x, double y, int zoom) {
    const double n = std::ldexp(1.0, zoom);
    return {std::atan(std::sinh(std::numbers::pi * (1 - 2 * y / n))) * kDegrees, x / n * 360 - 180};
}

int TileZoomFor(double pixelsPerDegreeLongitude) {
    if (!(pixelsPerDegreeLongitude > 0)) return 0;
    const double zoom = std::log2(pixelsPerDegreeLongitude * 360 / kTilePixels);
    if (!std::isfinite(zoom)) return zoom > 0 ? kMaxTileZoom : 0;
    return static_cast<int>(std::clamp(std::round(zoom), 0.0, double{kMaxTileZoom}));
}

TileCache::TileCache(std::string directory, TileFetcher& fetcher, TileDecoder decode, UiHost& ui)
    : directory_(std::move(directory)), fetcher_(fetcher), decode_(std::move(decode)), ui_(ui) {}

void TileCache::Use(std::string_view urlTemplate) {
    if (urlTemplate == template_) return;
    // Another server: its own tiles, and its failures said afresh.
    template_ = urlTemplate;
    folder_ = directory_.empty()
                  ? std::string()
                  : directory_ + Format("/%016llx",
                                        static_cast<unsigned long long>(TemplateHash(urlTemplate)));
    images_.clear();
    pending_.clear();
    failed_.clear();
    failureSaid_ = false;
}

std::string TileCache::FileOf(const TileKey& key) const {
    return folder_ + Format("/%d/%lld/%lld", key.zoom, static_cast<long long>(key.x),
                            static_cast<long long>(key.y));
}

const RasterImage* TileCache::Tile(std::string_view urlTemplate, const TileKey& key) {
    Use(urlTemplate);
    if (const auto found = images_.find(key); found != images_.end()) return &found->second;
    if (failed_.contains(key)) return nullptr;
    if (images_.size() >= kMaxTilesInMemory) images_.clear();
    if (!folder_.empty()) {
        if (const auto bytes = ReadWholeFile(FileOf(key))) {
            if (auto image = decode_(*bytes)) return &(images_[key] = std::move(*image));
        }
    }
    const std::string address = TileAddress(template_, key);
    if (!pending_.contains(address)) {
        pending_[address] = key;
        ++requests_;
        fetcher_.Fetch(address);
    }
    return nullptr;
}

void TileCache::Failed(const TileKey& key, const std::string& why) {
    failed_.insert(key);
    if (failureSaid_) return;
    failureSaid_ = true;
    ui_.setStatusText("Map tiles could not be fetched: " + why);
}

bool TileCache::Poll() {
    bool arrived = false;
    for (TileAnswer& answer : fetcher_.TakeAnswers()) {
        const auto found = pending_.find(answer.url);
        if (found == pending_.end()) continue;  // asked for another server's template
        const TileKey key = found->second;
        pending_.erase(found);
        if (!answer.error.empty()) {
            Failed(key, answer.error);
            continue;
        }
        if (answer.status != kHttpOk) {
            Failed(key, Format("the server answered %ld", answer.status));
            continue;
        }
        auto image = decode_(answer.body);
        if (!image) {
            Failed(key, "the server's answer is not a PNG or JPEG image");
            continue;
        }
        if (!folder_.empty()) WriteFile(FileOf(key), answer.body);
        if (images_.size() >= kMaxTilesInMemory) images_.clear();
        images_[key] = std::move(*image);
        arrived = true;
    }
    return arrived;
}

std::string DefaultTileCacheDirectory() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.cache";
    } else {
        return {};
    }
    return base + "/Orvane/Teltrace/tiles";
}

}  // namespace teltrace

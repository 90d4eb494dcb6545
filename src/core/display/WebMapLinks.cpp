#include "core/display/WebMapLinks.h"

#include "core/display/MapState.h"
#include "core/gps/OrbitDataLinks.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

// Replaces every `field` in `text` by `value`.
void Fill(std::string& text, std::string_view field, std::string_view value) {
    for (size_t at = text.find(field); at != std::string::npos;
         at = text.find(field, at + value.size())) {
        text.replace(at, field.size(), value);
    }
}

}  // namespace

std::optional<LatLon> WebMapPosition(const SondeStore& store) {
    return LatestTrackPosition(store);
}

std::string OpenStreetMapAddress(const LatLon& position) {
    return Format("https://www.openstreetmap.org/?mlat=%.6f&mlon=%.6f#map=%d/%.6f/%.6f",
                  position.latitude, position.longitude, kWebMapZoom, position.latitude,
                  position.longitude);
}

std::optional<std::string> WebMapAddress(std::string_view urlTemplate, const LatLon& position) {
    std::string address(urlTemplate);
    Fill(address, "{lat}", Format("%.6f", position.latitude));
    Fill(address, "{lon}", Format("%.6f", position.longitude));
    Fill(address, "{z}", Format("%d", kWebMapZoom));
    return BrowserAddress(address);
}

}  // namespace teltrace

#include "core/display/MapTiles.h"

#include "core/util/Text.h"

namespace teltrace {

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

}  // namespace teltrace

// The flight's ground track as a KML file for Google Earth: one line, extruded to the
// ground, of every point with a good position so far. Written on command, on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace teltrace {

struct PointHistory;

// The XML declaration and the KML 2.0 root element, shared by every KML text we write.
inline constexpr const char* kKmlHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kml xmlns=\"http://earth.google.com/kml/2.0\">\n";

// "sondetrackYYYYMMDDHHZ.kml": the mid-flight date and the middle point's hour.
std::string HistoryKmlFileName(const PointHistory& points,
                               const std::array<int32_t, 3>& flightDate);

// The whole file's text.
std::string HistoryKmlText(const PointHistory& points, double launchLat, double launchLon);

// Writes the file at `path`, replacing an older one; false when it cannot be written.
bool WriteHistoryKml(const std::string& path, const PointHistory& points, double launchLat,
                     double launchLon);

}  // namespace teltrace

#include "core/display/CursorData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/util/NumericHelpers.h"

namespace teltrace {

namespace {

constexpr double kMsPerDay = 86400000;
constexpr double kMsPerHour = 3600000;
constexpr double kMsPerMinute = 60000;
constexpr double kMsPerSecond = 1000;
constexpr double kMaxTowMs = 7 * kMsPerDay;

std::string TimeOfWeekText(double towMs) {
    if (!(towMs >= 0 && towMs < kMaxTowMs)) return "undefined";
    const int day = static_cast<int>(towMs / kMsPerDay);
    double rest = towMs - day * kMsPerDay;
    const int hours = static_cast<int>(rest / kMsPerHour);
    rest -= hours * kMsPerHour;
    const int minutes = static_cast<int>(rest / kMsPerMinute);
    rest -= minutes * kMsPerMinute;
    char text[32];
    std::snprintf(text, sizeof text, "%02d %02d:%02d:%06.3f", day, hours, minutes,
                  rest / kMsPerSecond);
    return text;
}

std::string HourOfDayText(double hourOfDay) {
    if (!(hourOfDay > 0 && hourOfDay < 24)) return "undefined";
    const double seconds = hourOfDay * 3600;
    const int hours = static_cast<int>(seconds / 3600);
    const int minutes = static_cast<int>((seconds - hours * 3600) / 60);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%06.3f", hours, minutes,
                  seconds - hours * 3600 - minutes * 60);
    return text;
}

}  // namespace

bool CursorReadsPoints(int32_t viewMode) {
    return viewMode == static_cast<int32_t>(ViewMode::Map) ||
           viewMode == static_cast<int32_t>(ViewMode::TphiGraph);
}

bool CursorWindowOpensIn(int32_t viewMode) {
    return (viewMode >= 3 && viewMode <= 5) || CursorReadsPoints(viewMode);
}

std::optional<int32_t> NearestMapPoint(const MapState& map, int x, int y, int width, int height,
                                       const SondeStore& store, bool goodOnly) {
    const auto projection = map.Projection(width, height, store);
    if (!projection || !projection->calibration.calibrated) return std::nullopt;
    const PointHistory& p = store.points;
    const int32_t count = std::clamp(p.pointCount, 0, kPointCapacity);
    std::optional<int32_t> nearest;
    double best = std::numeric_limits<double>::infinity();
    for (int32_t i = 0; i < count; ++i) {
        const auto k = static_cast<size_t>(i);
        if (p.pointLat[k] == 0) continue;
        if (goodOnly && !(p.pointStatusOk[k] && p.pointPtuOk[k] && p.pointGpsTimeOk[k])) continue;
        const ImagePoint screen = projection->viewport.ScreenOf(
            projection->calibration.PixelOf(p.pointLat[k], p.pointLon[k]));
        const double dx = screen.x - x;
        const double dy = screen.y - y;
        const double distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

void ResetCursorRecord(CurrentSondeRecord& record, const CurrentSondeRecord& current) {
    record.Reset();
    record.calibrationMissing = current.calibrationMissing;
    record.blockFlags = -1;
}

void FillCursorRecord(CurrentSondeRecord& record, const SondeStore& store, int32_t i,
                      double towMs) {
    const PointHistory& p = store.points;
    const auto k = static_cast<size_t>(std::clamp(i, 0, kLastPointIndex));
    record.frame = p.pointFrameNumber[k];
    record.dateTime = towMs >= 0 ? TimeOfWeekText(towMs) : HourOfDayText(p.pointHourOfDay[k]);
    record.pressure = p.pointPressure[k];
    record.temperature = p.pointTemperature[k];
    record.relativehumidity = p.pointHumidity[k];
    record.dewpoint = DewPointText(record.temperature, record.relativehumidity);
    record.latitude = p.pointLat[k];
    record.longitude = p.pointLon[k];
    record.altitude = p.pointHeight[k];
    record.residual = p.pointResidual[k];
    record.windspeed = p.pointWindSpeed[k];
    record.winddirection = p.pointWindDir[k];
    record.vspeed = p.pointClimb[k];
    record.blockFlags = (p.pointStatusOk[k] ? 1 : 0) | (p.pointPtuOk[k] ? 2 : 0) |
                        (p.pointGpsTimeOk[k] ? 4 : 0) | (p.pointGpsRawOk[k] ? 8 : 0);
}

}  // namespace teltrace

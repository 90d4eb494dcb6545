#include "core/decoders/common/TrackRegressions.h"

#include <cmath>

#include "core/util/NumericHelpers.h"
#include "core/util/SlopeFit.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr int kWindWindow = 40;
constexpr int kWindMinPoints = 15;  // a line needs more than this many points
constexpr int kClimbWindow = 21;
constexpr int kClimbMinPoints = 10;
constexpr double kMetresPerDegree = 111240.0;
constexpr double kPi = 3.1415926536;
constexpr double kRadToDeg = 57.29577951289617;
static_assert(kWindWindow <= OverflowPoints::kRecentCapacity &&
                  kClimbWindow <= OverflowPoints::kRecentCapacity,
              "a full history keeps the fit windows in the overflow's ring");

}  // namespace

LatLon DriftLandingPoint(double latitude, double longitude, double height, double windDirection,
                         double windSpeed, double climb) {
    const double direction = windDirection * kPi / 180.0;
    const double degreesPerSecond = windSpeed / kMetresPerDegree;
    return {latitude + std::cos(direction) * degreesPerSecond * height / climb,
            longitude + std::sin(direction) * degreesPerSecond * height / climb};
}

WindVector TrackRegressions::ComputeWind(int n, const PointSlot* newest) {
    WindVector wind;
    const PointHistory& p = store_.points;
    if (n < kWindWindow + 1 || n > p.pointCount) return wind;

    const TrackRules& rules = rulesOf_(mode_);
    SlopeFit lat, lon, height;
    // Past the history's capacity the window reaches back into the overflow's copies.
    const int64_t last = p.FlightPointOf(n);
    for (int64_t i = last - kWindWindow; i < last; ++i) {
        const TrackPoint q = p.PointAt(i);
        const double x = q.frameNumber;
        const double residual = q.residual;
        if (!(rules.windNeedsPosition ? q.positionOk : q.gpsTimeOk)) continue;
        if (residual > 0 && residual < 0.5 && q.statusOk) lat.Add(x, q.lat);
        if (residual > 0 && residual < 1.0) {
            lon.Add(x, q.lon);
            height.Add(x, q.height);
        }
    }
    const double sLat = lat.n > kWindMinPoints ? lat.Slope() : 0;
    const double sLon = lon.n > kWindMinPoints ? lon.Slope() : 0;
    double sHeight = height.n > kWindMinPoints ? height.Slope() : 0;
    sHeight *= rules.counterStepsPerSecond;

    if (sLat != 0 && sLon != 0) {
        const double sEast = sLon * std::cos(launchLat_ * kPi / 180.0);
        double direction = std::atan2(sEast, sLat) * kRadToDeg + 180.0;
        if (direction < 0) direction += 360.0;
        if (direction >= 360.0) direction -= 360.0;
        wind.direction = direction;
        wind.speed = std::sqrt(sEast * sEast + sLat * sLat) * kMetresPerDegree;
        wind.climb = sHeight;
    }

    const auto i = static_cast<size_t>(n);
    const bool gpsTimeOk = newest ? newest->gpsTimeOk != 0 : p.pointGpsTimeOk[i] != 0;
    if (gpsTimeOk) {
        const double newestHeight = newest ? newest->height : p.pointHeight[i];
        store_.flight.landingPrediction = {};
        if (wind.climb < 0) {
            store_.flight.landingPrediction.latitude =
                (newest ? newest->lat : p.pointLat[i]) - sLat * newestHeight / wind.climb;
            store_.flight.landingPrediction.longitude =
                (newest ? newest->lon : p.pointLon[i]) - sLon * newestHeight / wind.climb;
            if (landingMoved_) landingMoved_();
        }
    }
    return wind;
}

void TrackRegressions::ComputeClimbRate(int n, const PointSlot* newest) {
    if (n < kClimbWindow) return;
    const PointHistory& p = store_.points;
    const TrackRules& rules = rulesOf_(mode_);
    const bool gpsHeight = rules.climbFrom == ClimbFrom::GpsHeight;
    if (!gpsHeight && !rs92Pressure_) return;

    SlopeFit fit;
    const int64_t last = p.FlightPointOf(n);
    for (int64_t i = last - kClimbWindow + 1; i <= last; ++i) {
        const TrackPoint q = newest && i == last ? newest->Track() : p.PointAt(i);
        const double x = q.frameNumber;
        if (gpsHeight) {
            if (q.positionOk) fit.Add(x, q.height);
        } else if (q.ptuOk) {
            // A pressure no atmosphere has says nothing of the height.
            const double pressure = rs92Pressure_(i);
            if (PlausibleAtmospheric(Atmospheric::Pressure, pressure))
                fit.Add(x, PressureAltitude(pressure));
        }
    }
    FlightValues& flight = store_.flight;
    if (fit.n > kClimbMinPoints) {
        double slope = fit.Slope();
        slope *= rules.counterStepsPerSecond;
        flight.climbRate = slope;
        flight.climbRateText = Format("^%1.1lfm/s", slope);
    } else {
        flight.climbRateText.clear();
    }
}

}  // namespace teltrace

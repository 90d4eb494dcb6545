#include "core/display/MapPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/display/MapTiles.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr std::string_view kChartText = "Chart";
constexpr Colour kBackground = Rgb(240, 240, 255);
constexpr Colour kResidualOneGrey = Rgb(190, 190, 190);
constexpr Colour kCalibrationPointColour = Rgb(255, 0, 0);
constexpr Colour kGridColour = Rgb(255, 0, 0);

constexpr double kMaxTrackResidualKm = 10;
constexpr double kGreyResidualKm = 1;
constexpr int kDotSize = 2;

constexpr int kMarkerPenWidth = 2;
constexpr int kMarkerRadius = 10;
constexpr int kTickOuter = 13;
constexpr int kTickInner = 5;

// The rings' kilometres to the minute of latitude, as the map has always drawn them.
constexpr double kKmPerMinute = 1.854;
constexpr int kSolidRingEvery = 10;  // km
constexpr int kRingPenWidth = 1;

constexpr int kGridArm = 5;
constexpr double kMinutesPerDegree = 60.0;
constexpr double kMaxLatitude = 90;
// Longitudes of an affine chart run on past 180; three turns are more than any view shows.
constexpr double kMaxLongitude = 540;
// Screen positions further out than this are not drawn around (far beyond 32-bit trouble).
constexpr double kFarAway = 1e8;

constexpr Colour kPlainGridColour = Rgb(200, 200, 220);
constexpr Colour kPlainLabelColour = Rgb(90, 90, 120);
constexpr double kPlainGridPixels = 120;
// A view of a few screens' size holds a few dozen tiles; more means a zoom far off the tiles'.
constexpr int64_t kMaxTilesDrawn = 100;
constexpr int kLabelInset = 2;
constexpr double kScaleBarShare = 4;  // at most a quarter of the view's width
constexpr int kScaleBarInset = 12;
constexpr int kScaleBarTick = 5;
constexpr int kScaleBarPen = 2;

// The largest round step (1, 2 or 5 times a power of ten; for degrees also the whole and
// half minutes, and 10, 15, 20 and 30 minutes) not above `most`; the smallest step offered
// when even that is too large.
double RoundSpacing(double most, bool kilometres = false) {
    static constexpr double kDegrees[] = {
        1 / 3600.0, 2 / 3600.0, 5 / 3600.0, 10 / 3600.0, 15 / 3600.0, 30 / 3600.0, 1 / 60.0,
        2 / 60.0,   5 / 60.0,   10 / 60.0,  15 / 60.0,   20 / 60.0,   30 / 60.0,   1,
        2,          5,          10,         15,          30,          45};
    static constexpr double kKilometres[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5,  1,    2,    5,    10,
                                             20,   50,   100,  200, 500, 1000, 2000, 5000, 10000};
    const std::span<const double> steps =
        kilometres ? std::span<const double>(kKilometres) : std::span<const double>(kDegrees);
    double chosen = steps.front();
    for (const double step : steps) {
        if (step <= most) chosen = step;
    }
    return chosen;
}

// A grid line's label: degrees, with minutes and seconds as far as the spacing needs them.
std::string GridLabel(double value, char positive, char negative, double spacing) {
    const char hemisphere = value < 0 ? negative : positive;
    const auto seconds = static_cast<int64_t>(std::llround(std::fabs(value) * 3600));
    const int64_t degrees = seconds / 3600;
    const int64_t minutes = seconds / 60 % 60;
    const int64_t rest = seconds % 60;
    const double spacingSeconds = spacing * 3600;
    if (spacingSeconds >= 3600 - 0.5)
        return Format("%lld%c%c", static_cast<long long>(degrees), kDegreeSign, hemisphere);
    if (spacingSeconds >= 60 - 0.5) {
        return Format("%lld%c%02lld'%c", static_cast<long long>(degrees), kDegreeSign,
                      static_cast<long long>(minutes), hemisphere);
    }
    return Format("%lld%c%02lld'%02lld\"%c", static_cast<long long>(degrees), kDegreeSign,
                  static_cast<long long>(minutes), static_cast<long long>(rest), hemisphere);
}

std::string ScaleLabel(double km) {
    if (km < 1) return Format("%d m", static_cast<int>(std::lround(km * 1000)));
    return Format("%d km", static_cast<int>(std::lround(km)));
}

class MapPaint {
  public:
    MapPaint(Canvas& canvas, int width, int height, const MapProjection& projection,
             const Settings& settings)
        : canvas_(canvas),
          width_(width),
          height_(height),
          view_(projection.viewport),
          calibration_(projection.calibration),
          settings_(settings),
          zoom_(projection.viewport.zoom),
          ringPixelsPerKm_(projection.calibration.pixelsPerMinute * projection.viewport.zoom /
                           kKmPerMinute) {}

    void Chart(const RasterImage& chart) {
        if (chart.Empty()) return;
        canvas_.FillRect(0, 0, width_, height_, kBackground);
        // The part of the image the view covers, cut to the image itself.
        const ImagePoint topLeft = view_.ImageOf(0, 0);
        const ImagePoint bottomRight = view_.ImageOf(width_, height_);
        const double left = std::max(topLeft.x, 0.0);
        const double top = std::max(topLeft.y, 0.0);
        const double right = std::min(bottomRight.x, static_cast<double>(chart.width));
        const double bottom = std::min(bottomRight.y, static_cast<double>(chart.height));
        if (!(right > left && bottom > top)) return;
        const ImagePoint from = view_.ScreenOf({left, top});
        const ImagePoint to = view_.ScreenOf({right, bottom});
        canvas_.StretchImage(chart.View(), {left, top, right - left, bottom - top},
                             {from.x, from.y, to.x - from.x, to.y - from.y});
    }

    void Track(const SondeStore& store) {
        const PointHistory& p = store.points;
        const int32_t count = std::clamp(p.pointCount, 0, kPointCapacity);
        const int32_t burst = store.flight.burstPoint;
        for (int32_t i = 0; i < count; ++i) {
            const double residual = p.pointResidual[static_cast<size_t>(i)];
            if (residual == 0 || !(residual < kMaxTrackResidualKm)) continue;
            const ImagePoint screen =
                ScreenOf(p.pointLat[static_cast<size_t>(i)], p.pointLon[static_cast<size_t>(i)]);
            const std::optional<CanvasPoint> at = Inside(screen);
            if (at) {
                const bool good = p.pointGpsTimeOk[static_cast<size_t>(i)] != 0;
                const bool ascent = burst == 0 || i < burst;
                Colour colour = static_cast<Colour>(
                    good ? (ascent ? settings_.ascentGoodColour : settings_.descentGoodColour)
                         : (ascent ? settings_.ascentBadColour : settings_.descentBadColour));
                if (residual == kGreyResidualKm) colour = kResidualOneGrey;
                canvas_.FillRect(at->x, at->y, kDotSize, kDotSize, colour);
            }
            if (i == count - 1) {
                const Colour current = static_cast<Colour>(settings_.currentColour);
                if (at) Marker(*at, current);
                if (settings_.currentRings) Rings(screen, current);
            }
        }
    }

    // A marker where the position is known (neither coordinate 0) and on the view, then its
    // rings when they are asked for.
    void Position(double lat, double lon, int32_t colour, bool rings) {
        if (lat == 0 || lon == 0) return;
        const ImagePoint screen = ScreenOf(lat, lon);
        const std::optional<CanvasPoint> at = Inside(screen);
        if (!at) return;
        Marker(*at, static_cast<Colour>(colour));
        if (rings) Rings(screen, static_cast<Colour>(colour));
    }

    // The tiles of the zoom level nearest to the view's scale, each stretched between where
    // its corners land (the plain projection is close to Web Mercator across one tile).
    void Tiles(TileCache& tiles, std::string_view urlTemplate) {
        const int zoom = TileZoomFor(zoom_ / calibration_.longitude.c1);
        const ImagePoint topLeft = view_.ImageOf(0, 0);
        const ImagePoint bottomRight = view_.ImageOf(width_, height_);
        const auto clampLon = [](double lon) { return std::clamp(lon, -180.0, 180.0); };
        const TilePoint first = TileOf(calibration_.LatitudeOf(0, topLeft.y),
                                       clampLon(calibration_.LongitudeOf(topLeft.x, 0)), zoom);
        const TilePoint last = TileOf(calibration_.LatitudeOf(0, bottomRight.y),
                                      clampLon(calibration_.LongitudeOf(bottomRight.x, 0)), zoom);
        const int64_t n = int64_t{1} << zoom;
        const int64_t x0 = std::clamp<int64_t>(static_cast<int64_t>(std::floor(first.x)), 0, n - 1);
        const int64_t x1 = std::clamp<int64_t>(static_cast<int64_t>(std::floor(last.x)), 0, n - 1);
        const int64_t y0 = std::clamp<int64_t>(static_cast<int64_t>(std::floor(first.y)), 0, n - 1);
        const int64_t y1 = std::clamp<int64_t>(static_cast<int64_t>(std::floor(last.y)), 0, n - 1);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxTilesDrawn) return;
        for (int64_t y = y0; y <= y1; ++y) {
            for (int64_t x = x0; x <= x1; ++x) {
                const RasterImage* tile = tiles.Tile(urlTemplate, {zoom, x, y});
                if (!tile || tile->Empty()) continue;
                const LatLon nw =
                    PositionOfTile(static_cast<double>(x), static_cast<double>(y), zoom);
                const LatLon se =
                    PositionOfTile(static_cast<double>(x + 1), static_cast<double>(y + 1), zoom);
                const ImagePoint from = ScreenOf(nw.latitude, nw.longitude);
                const ImagePoint to = ScreenOf(se.latitude, se.longitude);
                canvas_.StretchImage(
                    tile->View(),
                    {0, 0, static_cast<double>(tile->width), static_cast<double>(tile->height)},
                    {from.x, from.y, to.x - from.x, to.y - from.y});
            }
        }
    }

    void PlainBackground(TileCache* tiles, std::string_view tileUrl) {
        canvas_.FillRect(0, 0, width_, height_, kBackground);
        if (tiles && !tileUrl.empty()) Tiles(*tiles, tileUrl);
        PlainGrid();
    }

    // The plain map's latitude and longitude lines, labelled along the top and left edges,
    // as close as a round spacing allows to one line per kPlainGridPixels.
    void PlainGrid() {
        const double pixelsPerDegree = calibration_.pixelsPerMinute * zoom_ * kMinutesPerDegree;
        const double spacing = RoundSpacing(kPlainGridPixels / pixelsPerDegree);
        const ImagePoint topLeft = view_.ImageOf(0, 0);
        const ImagePoint bottomRight = view_.ImageOf(width_, height_);
        const double north = std::min(calibration_.LatitudeOf(0, topLeft.y), kMaxLatitude);
        const double south = std::max(calibration_.LatitudeOf(0, bottomRight.y), -kMaxLatitude);
        const double west = std::max(calibration_.LongitudeOf(topLeft.x, 0), -kMaxLongitude);
        const double east = std::min(calibration_.LongitudeOf(bottomRight.x, 0), kMaxLongitude);
        canvas_.SetPen(kPlainGridColour, 1, PenStyle::Solid);
        canvas_.SetTextColour(kPlainLabelColour);
        canvas_.SetTextBackground(kBackground);
        for (int64_t i = static_cast<int64_t>(std::ceil(south / spacing)); i * spacing <= north;
             ++i) {
            const double lat = i * spacing;
            const int y = static_cast<int>(std::floor(ScreenOf(lat, west).y));
            canvas_.Line(0, y, width_, y);
            canvas_.Text(kLabelInset, y + kLabelInset, GridLabel(lat, 'N', 'S', spacing));
        }
        for (int64_t j = static_cast<int64_t>(std::ceil(west / spacing)); j * spacing <= east;
             ++j) {
            const double lon = j * spacing;
            const int x = static_cast<int>(std::floor(ScreenOf(south, lon).x));
            canvas_.Line(x, 0, x, height_);
            canvas_.Text(x + kLabelInset, kLabelInset,
                         GridLabel(WrappedLongitude(lon), 'E', 'W', spacing));
        }
    }

    // A bar of a round number of kilometres, at most a quarter of the view wide, in the
    // bottom-left corner, to the same scale as the range rings.
    void ScaleBar() {
        if (!(ringPixelsPerKm_ > 0)) return;
        const double km = RoundSpacing(width_ / kScaleBarShare / ringPixelsPerKm_, true);
        const int length = static_cast<int>(std::lround(km * ringPixelsPerKm_));
        const int x0 = kScaleBarInset;
        const int y = height_ - kScaleBarInset;
        const Colour colour = static_cast<Colour>(settings_.scaleColour);
        canvas_.SetPen(colour, kScaleBarPen, PenStyle::Solid);
        canvas_.Line(x0, y, x0 + length, y);
        canvas_.Line(x0, y - kScaleBarTick, x0, y);
        canvas_.Line(x0 + length, y - kScaleBarTick, x0 + length, y);
        const std::string label = ScaleLabel(km);
        const TextExtent extent = canvas_.MeasureText(label);
        canvas_.SetTextColour(kPlainLabelColour);
        canvas_.SetTextBackground(kBackground);
        canvas_.Text(x0 + (length - extent.width) / 2, y - kScaleBarTick - extent.height, label);
    }

    void CalibrationPoints() {
        for (int i = 0; i < calibration_.pointCount; ++i) {
            const CalibrationPoint& p = calibration_.points[static_cast<size_t>(i)];
            if (const auto at =
                    Inside(view_.ScreenOf({static_cast<double>(p.x), static_cast<double>(p.y)}))) {
                Marker(*at, kCalibrationPointColour);
            }
        }
    }

    // A red cross at every crossing of whole grid lines inside the view; the spacing grows
    // with the view's extent.
    void Grid() {
        double minLat = kMaxLatitude, maxLat = -kMaxLatitude;
        double minLon = kMaxLongitude, maxLon = -kMaxLongitude;
        bool first = true;
        const CanvasPoint corners[] = {{0, 0}, {width_, 0}, {0, height_}, {width_, height_}};
        for (const CanvasPoint& corner : corners) {
            const ImagePoint pixel = view_.ImageOf(corner.x, corner.y);
            const double lat = calibration_.LatitudeOf(pixel.x, pixel.y);
            const double lon = calibration_.LongitudeOf(pixel.x, pixel.y);
            minLat = first ? lat : std::min(minLat, lat);
            maxLat = first ? lat : std::max(maxLat, lat);
            minLon = first ? lon : std::min(minLon, lon);
            maxLon = first ? lon : std::max(maxLon, lon);
            first = false;
        }
        const double extent = std::max(maxLat - minLat, maxLon - minLon);
        const double spacing = extent > 30     ? 10
                               : extent > 3    ? 1
                               : extent > 0.25 ? 10 / kMinutesPerDegree
                                               : 1 / kMinutesPerDegree;
        if (!std::isfinite(extent)) return;
        const auto lowest = [spacing](double v, double limit) {
            return static_cast<int64_t>(std::ceil(std::max(v, -limit) / spacing));
        };
        const auto highest = [spacing](double v, double limit) {
            return static_cast<int64_t>(std::floor(std::min(v, limit) / spacing));
        };
        canvas_.SetPen(kGridColour, 1, PenStyle::Solid);
        for (int64_t i = lowest(minLat, kMaxLatitude); i <= highest(maxLat, kMaxLatitude); ++i) {
            for (int64_t j = lowest(minLon, kMaxLongitude); j <= highest(maxLon, kMaxLongitude);
                 ++j) {
                const auto at = Inside(ScreenOf(i * spacing, j * spacing));
                if (!at) continue;
                canvas_.Line(at->x - kGridArm, at->y - kGridArm, at->x + kGridArm,
                             at->y + kGridArm);
                canvas_.Line(at->x + kGridArm, at->y - kGridArm, at->x - kGridArm,
                             at->y + kGridArm);
            }
        }
    }

  private:
    ImagePoint ScreenOf(double lat, double lon) const {
        return view_.ScreenOf(calibration_.PixelOf(lat, lon));
    }

    // The whole pixel of a screen position when it lies on the view.
    std::optional<CanvasPoint> Inside(ImagePoint screen) const {
        if (!(screen.x > -1 && screen.x < width_ && screen.y > -1 && screen.y < height_))
            return std::nullopt;
        return CanvasPoint{static_cast<int>(screen.x), static_cast<int>(screen.y)};
    }

    void Marker(CanvasPoint at, Colour colour) {
        canvas_.SetPen(colour, kMarkerPenWidth, PenStyle::Solid);
        canvas_.SetNoBrush();
        canvas_.Ellipse(at.x - kMarkerRadius, at.y - kMarkerRadius, at.x + kMarkerRadius,
                        at.y + kMarkerRadius);
        canvas_.Line(at.x - kTickOuter, at.y, at.x - kTickInner, at.y);
        canvas_.Line(at.x + kTickOuter, at.y, at.x + kTickInner, at.y);
        canvas_.Line(at.x, at.y - kTickOuter, at.x, at.y - kTickInner);
        canvas_.Line(at.x, at.y + kTickOuter, at.x, at.y + kTickInner);
    }

    // Rings at RingMin, RingMin + RingStep, ... up to RingMax km, solid at whole tens of km.
    // Only rings that cross the view are drawn, and one ring per whole-pixel radius, so that
    // no setting makes the loop long; a step below 1 km gives the first ring alone.
    void Rings(ImagePoint centre, Colour colour) {
        if (!(ringPixelsPerKm_ > 0) || !(std::fabs(centre.x) < kFarAway) ||
            !(std::fabs(centre.y) < kFarAway)) {
            return;
        }
        // Distances from the centre to the nearest point and the farthest corner of the view.
        const double dxNear = std::max({0.0, -centre.x, centre.x - width_});
        const double dyNear = std::max({0.0, -centre.y, centre.y - height_});
        const double nearest = std::hypot(dxNear, dyNear);
        const double farthest = std::hypot(std::max(centre.x, width_ - centre.x),
                                           std::max(centre.y, height_ - centre.y));
        const int64_t first = settings_.ringMin;
        const int64_t last = settings_.ringMax;
        const int64_t step = settings_.ringStep;
        if (last < first) return;
        const int cx = static_cast<int>(centre.x);
        const int cy = static_cast<int>(centre.y);
        canvas_.SetNoBrush();
        // The ring index of a radius in pixels, rounded up, within the rings that exist.
        const auto indexOf = [&](double pixels) {
            if (step < 1) return int64_t{0};
            const double k = std::ceil((pixels / ringPixelsPerKm_ - first) / step);
            return static_cast<int64_t>(
                std::clamp(k, 0.0, static_cast<double>((last - first) / step + 1)));
        };
        for (int64_t k = indexOf(nearest);;) {
            const int64_t km = first + k * step;
            if (km > last) break;
            const double radius = km / kKmPerMinute * calibration_.pixelsPerMinute * zoom_;
            if (radius > farthest) break;
            if (km >= 0) {
                const int r = static_cast<int>(radius);
                canvas_.SetPen(colour, kRingPenWidth,
                               km % kSolidRingEvery == 0 ? PenStyle::Solid : PenStyle::Dashed);
                canvas_.Ellipse(cx - r, cy - r, cx + r, cy + r);
            }
            if (step < 1) break;
            k = std::max(k + 1, indexOf(std::floor(radius) + 1));
        }
    }

    Canvas& canvas_;
    int width_;
    int height_;
    MapViewport view_;
    const ChartCalibration& calibration_;
    const Settings& settings_;
    double zoom_;
    double ringPixelsPerKm_;
};

}  // namespace

void PaintMapBackground(Canvas& canvas, int width, int height, const MapState& map,
                        const Settings& settings, const SondeStore& store) {
    const std::optional<MapProjection> projection = map.Projection(width, height, store);
    if (!projection || !projection->plain) return;
    MapPaint(canvas, width, height, *projection, settings)
        .PlainBackground(map.tiles, settings.tileUrl);
}

void PaintMap(Canvas& canvas, int width, int height, const MapState& map, const Settings& settings,
              const SondeStore& store) {
    canvas.Text(0, 0, kChartText);
    const std::optional<MapProjection> projection = map.Projection(width, height, store);
    if (!projection) return;  // the plain map before any position is known
    MapPaint paint(canvas, width, height, *projection, settings);
    if (projection->plain) {
        paint.PlainBackground(map.tiles, settings.tileUrl);
    } else {
        paint.Chart(map.chart);
    }
    if (projection->calibration.calibrated) {
        paint.Track(store);
        const FlightValues& f = store.flight;
        paint.Position(settings.launchLat, settings.launchLon, settings.launchColour,
                       settings.launchRings != 0);
        paint.Position(settings.homeLat, settings.homeLon, settings.homeColour,
                       settings.homeRings != 0);
        paint.Position(f.burstLat, f.burstLon, settings.burstColour, false);
        paint.Position(f.clickLandingLat, f.clickLandingLon, settings.landingColour, false);
        paint.Position(f.landingPrediction.latitude, f.landingPrediction.longitude,
                       settings.aimColour, false);
        if (f.localGpsOn) {
            paint.Position(f.localGps.latitude, f.localGps.longitude, settings.gpsColour,
                           settings.gpsRings != 0);
        }
    }
    if (projection->plain) {
        paint.ScaleBar();
        return;
    }
    if (map.showPoints) paint.CalibrationPoints();
    if (map.geoGrid && map.calibration.calibrated) paint.Grid();
}

}  // namespace teltrace

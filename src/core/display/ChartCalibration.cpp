#include "core/display/ChartCalibration.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/display/CoordinateFormats.h"
#include "core/util/LinearSolve.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr double kMinutesPerDegree = 60.0;
constexpr int kFileMinuteDecimals = 4;  // "%7.4lf"
constexpr int kPointFields = 9;
constexpr double kRandomSpan = 4294967295.0;  // the generator's largest value
// A model changing by less than this many degrees per pixel (a tenth of a micrometre) comes
// from points along a single parallel or meridian, and solving it for pixels gives noise.
constexpr double kFlatModel = 1e-12;

// Least squares of value = c0 + c1 x + c2 y over the points, each pixel moved by a fresh
// random offset in [0, 1] in x and y; the normal equations solved by Gaussian elimination
// with partial pivoting. The sums are taken about the means, which gives the same plane with
// far less rounding: a value that does not change at all then gives slopes of exactly 0.
std::optional<PlaneModel> FitPlane(const ChartCalibration& c, double CalibrationPoint::*value,
                                   CalibrationRandom& random) {
    const auto count = static_cast<size_t>(c.pointCount);
    if (count == 0) return std::nullopt;
    std::array<ImagePoint, kMaxCalibrationPoints> moved;
    double meanX = 0, meanY = 0, meanValue = 0;
    for (size_t i = 0; i < count; ++i) {
        const double dx = random() / kRandomSpan;
        const double dy = random() / kRandomSpan;
        moved[i] = {c.points[i].x + dx, c.points[i].y + dy};
        meanX += moved[i].x / static_cast<double>(count);
        meanY += moved[i].y / static_cast<double>(count);
        meanValue += c.points[i].*value / static_cast<double>(count);
    }
    std::array<std::array<double, 4>, 3> m{};
    for (size_t i = 0; i < count; ++i) {
        const double row[3] = {1, moved[i].x - meanX, moved[i].y - meanY};
        for (size_t r = 0; r < 3; ++r) {
            for (size_t k = 0; k < 3; ++k)
                m[r][k] += row[r] * row[k];
            m[r][3] += row[r] * (c.points[i].*value - meanValue);
        }
    }
    const std::optional<std::array<double, 3>> solved = SolveLinearSystem<3>(m);
    if (!solved) return std::nullopt;
    const std::array<double, 3>& solution = *solved;
    const PlaneModel model{meanValue + solution[0] - solution[1] * meanX - solution[2] * meanY,
                           solution[1], solution[2]};
    if (!std::isfinite(model.c0) || !std::isfinite(model.c1) || !std::isfinite(model.c2))
        return std::nullopt;
    return model;
}

}  // namespace

void ChartCalibration::AddPoint(const CalibrationPoint& point) {
    points[static_cast<size_t>(std::min(pointCount, kMaxCalibrationPoints - 1))] = point;
    pointCount = std::min(pointCount + 1, kMaxCalibrationPoints);
}

void ChartCalibration::Clear() {
    pointCount = 0;
    calibrated = false;
}

bool ChartCalibration::Fit(CalibrationRandom& random) {
    calibrated = false;
    const std::optional<PlaneModel> lat = FitPlane(*this, &CalibrationPoint::latitude, random);
    const std::optional<PlaneModel> lon = FitPlane(*this, &CalibrationPoint::longitude, random);
    if (!lat || !lon) return false;
    latitude = *lat;
    longitude = *lon;
    for (const PlaneModel* m : {&latitude, &longitude}) {
        if (!(std::fabs(m->c1) + std::fabs(m->c2) > kFlatModel)) return false;
    }
    const double determinant = latitude.c1 * longitude.c2 - longitude.c1 * latitude.c2;
    if (!(std::fabs(determinant) > 0) || !std::isfinite(determinant)) return false;

    // Scale and north at the centre of the points: where one degree further north lies.
    double sumLat = 0, sumLon = 0;
    for (int i = 0; i < pointCount; ++i) {
        sumLat += points[static_cast<size_t>(i)].latitude;
        sumLon += points[static_cast<size_t>(i)].longitude;
    }
    const double centreLat = sumLat / pointCount;
    const double centreLon = sumLon / pointCount;
    const ImagePoint p0 = PixelOf(centreLat, centreLon);
    const ImagePoint p1 = PixelOf(centreLat + 1, centreLon);
    const double dx = p0.x - p1.x;
    const double dy = p0.y - p1.y;
    pixelsPerMinute = std::hypot(dx, dy) / kMinutesPerDegree;
    chartNorth = std::atan2(dx, dy);
    if (!std::isfinite(pixelsPerMinute) || !(pixelsPerMinute > 0)) return false;
    calibrated = true;
    return true;
}

ImagePoint ChartCalibration::PixelOf(double lat, double lon) const {
    const double a0 = latitude.c0, a1 = latitude.c1, a2 = latitude.c2;
    const double b0 = longitude.c0, b1 = longitude.c1, b2 = longitude.c2;
    return {(lat * b2 - lon * a2 - a0 * b2 + b0 * a2) / (a1 * b2 - b1 * a2),
            (lat * b1 - lon * a1 - b1 * a0 + a1 * b0) / (b1 * a2 - a1 * b2)};
}

ChartKind ChartKindOf(std::string_view chartPath) {
    const size_t slash = chartPath.find_last_of('/');
    const size_t dot = chartPath.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return ChartKind::Other;
    std::string extension(chartPath.substr(dot));
    for (char& ch : extension)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (extension == ".bmp") return ChartKind::Bitmap;
    if (extension == ".jpg") return ChartKind::Jpeg;
    return ChartKind::Other;
}

std::string CalibrationFileName(std::string_view chartPath) {
    std::string name(chartPath);
    if (ChartKindOf(chartPath) != ChartKind::Other) name.erase(name.find_last_of('.'));
    return name + ".clb";
}

int ReadCalibrationText(std::string_view text, ChartCalibration& calibration) {
    const ClassicLocaleScope classic;
    int read = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string line(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        int number = 0, x = 0, y = 0, latDegrees = 0, lonDegrees = 0;
        double latMinutes = 0, lonMinutes = 0;
        char latLetter = 0, lonLetter = 0;
        if (std::sscanf(line.c_str(), "Point%d,xy,%d,%d,in,deg,%d,%lf,%c,%d,%lf,%c", &number, &x,
                        &y, &latDegrees, &latMinutes, &latLetter, &lonDegrees, &lonMinutes,
                        &lonLetter) != kPointFields) {
            continue;
        }
        double lat = latDegrees + latMinutes / kMinutesPerDegree;
        double lon = lonDegrees + lonMinutes / kMinutesPerDegree;
        if (!std::isfinite(lat) || !std::isfinite(lon)) continue;
        if (latLetter == 'S') lat = -lat;
        if (lonLetter == 'W') lon = -lon;
        calibration.AddPoint({x, y, lat, lon});
        ++read;
    }
    return read;
}

std::string CalibrationText(const ChartCalibration& calibration) {
    std::string text;
    for (int i = 0; i < calibration.pointCount; ++i) {
        const CalibrationPoint& p = calibration.points[static_cast<size_t>(i)];
        const DegreesMinutes lat = SplitDegrees(std::fabs(p.latitude), kFileMinuteDecimals);
        const DegreesMinutes lon = SplitDegrees(std::fabs(p.longitude), kFileMinuteDecimals);
        AppendFormat(text, "Point%02d,xy,%d,%d,in,deg,%02d,%7.4lf,%c,%03d,%7.4lf,%c\n", i, p.x, p.y,
                     lat.degrees, lat.minutes, p.latitude < 0 ? 'S' : 'N', lon.degrees, lon.minutes,
                     p.longitude < 0 ? 'W' : 'E');
    }
    return text;
}

}  // namespace teltrace

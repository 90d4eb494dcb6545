// A chart's calibration: up to 63 points tying image pixels to latitude and longitude, the two
// linear models fitted to them (latitude and longitude as planes over the image), the chart's
// scale and north derived from the models, the transforms both ways, and the ".clb" text that
// keeps the points beside the chart.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace teltrace {

inline constexpr int kMaxCalibrationPoints = 63;

struct CalibrationPoint {
    int32_t x = 0;  // image pixel
    int32_t y = 0;
    double latitude = 0;  // degrees, north and east positive
    double longitude = 0;
};

// A position on the image, in (fractional) image pixels.
struct ImagePoint {
    double x = 0;
    double y = 0;
};

// value = c0 + c1 x + c2 y over image pixels.
struct PlaneModel {
    double c0 = 0;
    double c1 = 0;
    double c2 = 0;
    double At(double x, double y) const { return c0 + c1 * x + c2 * y; }
};

// The fit's random offsets come from here; seeded, so that a fit can be repeated.
using CalibrationRandom = std::mt19937;

struct ChartCalibration {
    std::array<CalibrationPoint, kMaxCalibrationPoints> points{};
    int32_t pointCount = 0;
    bool calibrated = false;
    PlaneModel latitude;         // a0, a1, a2
    PlaneModel longitude;        // b0, b1, b2
    double pixelsPerMinute = 0;  // image pixels per minute of latitude at the points' centre
    double chartNorth = 0;       // radians: atan2 of the x and y steps from north to south

    // Keeps a point; once 63 are held, a further point replaces the 63rd.
    void AddPoint(const CalibrationPoint& point);
    void Clear();
    // Fits both models to the points, each pixel moved by a random offset in [0, 1] in x and
    // in y (new offsets for each model) so that points sharing a row or a column still give a
    // solvable system, then derives the scale and north. Calibrated only when the result can
    // be used both ways: fewer than three points, or points along one parallel or meridian,
    // leave the chart uncalibrated.
    bool Fit(CalibrationRandom& random);

    double LatitudeOf(double x, double y) const { return latitude.At(x, y); }
    double LongitudeOf(double x, double y) const { return longitude.At(x, y); }
    // The image pixel of a position: both models solved for x and y. Meaningful only while
    // calibrated (the models are then independent).
    ImagePoint PixelOf(double lat, double lon) const;
};

// A chart file by its extension, ".bmp" or ".jpg" in any case.
enum class ChartKind { Bitmap, Jpeg, Other };
ChartKind ChartKindOf(std::string_view chartPath);
// The ".clb" name of a chart: its ".bmp" or ".jpg" extension replaced, other names with ".clb"
// added.
std::string CalibrationFileName(std::string_view chartPath);

// Adds the points of ".clb" text: lines "Point%d,xy,%d,%d,in,deg,%d,%lf,%c,%d,%lf,%c" (point
// number, pixel x, y, latitude degrees, minutes, 'S' or another letter, longitude degrees,
// minutes, 'W' or another letter). Other lines, and lines whose values are not numbers, are
// skipped. Returns the number of points read.
int ReadCalibrationText(std::string_view text, ChartCalibration& calibration);
// The points as ".clb" text, one line each, numbered from 0.
std::string CalibrationText(const ChartCalibration& calibration);

}  // namespace teltrace

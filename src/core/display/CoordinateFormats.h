// The coordinate formats of the sonde finder: a position drawn as two rows of text in the
// format the user picks in "Coordinate display" - degrees and minutes, decimal degrees, UTM on
// the European Datum 1950 or the British National Grid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/interfaces/Canvas.h"

namespace teltrace {

// The setting `CoordinateCode`.
enum CoordinateCode : int32_t {
    kCoordinatesDegreesMinutes = 0,
    kCoordinatesNationalGrid = 1,
    kCoordinatesUtm = 2,
    kCoordinatesDecimalDegrees = 3,
};

// Draws the two rows of a position (WGS-84 degrees) at row top y, labels at x = 0 and values
// at x = valueX, in the canvas's current font and colours. An unknown code draws nothing.
void FormatPosition(Canvas& canvas, std::string_view label, double latitude, double longitude,
                    int32_t code, int y, int rowHeight, int valueX);

// The two rows as text, for tests and other front ends: each row's label (drawn at x = 0) and
// value (drawn at the value column; empty when the row is a single text). A row that is not
// drawn is absent.
struct PositionRows {
    int count = 0;
    std::string label[2];
    std::string value[2];
};
PositionRows PositionText(std::string_view label, double latitude, double longitude, int32_t code);

// Whole degrees and minutes of a magnitude, with the minutes as printed with `decimals`
// places: a value that would print as 60 minutes carries into the degrees instead.
struct DegreesMinutes {
    int degrees = 0;
    double minutes = 0;
};
DegreesMinutes SplitDegrees(double magnitude, int decimals);

}  // namespace teltrace

// What the displays of the main view draw with: the colours and pens, and the elements they
// share - the title, the hint, the legend, the burst line, the horizontal scale of record and
// point graphs, and the dots of the channel graphs.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/interfaces/Canvas.h"

namespace teltrace {

inline constexpr Colour kViewBackground = Rgb(240, 240, 255);
inline constexpr Colour kWhite = Rgb(255, 255, 255);
inline constexpr Colour kBlack = Rgb(0, 0, 0);
// The two-pixel pens of the view.
inline constexpr Colour kRed = Rgb(255, 0, 0);
inline constexpr Colour kGreen = Rgb(0, 255, 0);
inline constexpr Colour kBlue = Rgb(0, 0, 255);
inline constexpr Colour kCyan = Rgb(0, 255, 255);
inline constexpr Colour kYellow = Rgb(255, 255, 0);
inline constexpr Colour kMagenta = Rgb(255, 0, 255);
inline constexpr Colour kLightGrey = Rgb(200, 200, 200);
inline constexpr Colour kOrange = Rgb(255, 127, 0);
inline constexpr Colour kDarkRed = Rgb(127, 0, 0);
inline constexpr int kTracePenWidth = 2;

// The colours of digital channels 1 .. 12.
inline constexpr Colour kChannelColours[12] = {
    Rgb(128, 0, 0),   Rgb(255, 0, 0),     Rgb(255, 128, 0), Rgb(255, 255, 0),
    Rgb(0, 255, 0),   Rgb(0, 0, 255),     Rgb(255, 0, 255), Rgb(192, 192, 192),
    Rgb(0, 255, 255), Rgb(255, 192, 192), Rgb(0, 192, 0),   Rgb(0, 0, 192),
};

// A pixel coordinate from a computed value, by truncation. Values far outside any surface
// (and NaN, from a zero range) are pinned far off it, so that the conversion stays defined.
int PixelOf(double value);
inline CanvasPoint CanvasPointOf(double x, double y) {
    return {PixelOf(x), PixelOf(y)};
}

// One pixel; a 2 x 2 square with the pixel at its top left; a round dot three pixels across
// (the 3 x 3 square without its corners) centred on the pixel.
enum class DotShape { Pixel, Square, Round };

struct LegendEntry {
    std::string_view label;
    Colour colour;
};

class GraphPaint {
  public:
    GraphPaint(Canvas& canvas, int width, int height);

    Canvas& canvas;
    const int width;
    const int height;

    int TextHeight() const { return textHeight_; }
    // Centred at the top.
    void Title(std::string_view text);
    // "Left click to define ballon burst" at the bottom right; five pixels higher in the
    // digital families.
    void Hint(bool digital);
    // The labels in their colours from the top left, one a line, then optionally the burst's.
    void Legend(std::span<const LegendEntry> entries, bool burstLabel = true);
    // Black text at (x, y).
    void Text(int x, int y, std::string_view text);
    // The vertical line at the burst record or point, in the black one-pixel pen; nothing
    // while there are no records to scale by.
    void BurstLine(int index, int count);
    // Record or point i of n across the width.
    int X(int i, int n) const { return static_cast<int>(static_cast<int64_t>(i) * width / n); }
    // A vertical value v in 0 .. 1 from the bottom to the top.
    int YOfShare(double v) const { return PixelOf(height - v * height); }
    void Dot(int x, int y, Colour colour, DotShape shape);
    // A polyline in the current pen; fewer than two points draw nothing.
    void Trace(std::span<const CanvasPoint> points);
    // A buffer for building polylines, reused within the paint.
    std::vector<CanvasPoint>& Points() {
        points_.clear();
        return points_;
    }

  private:
    int textHeight_;
    std::vector<CanvasPoint> points_;
};

}  // namespace teltrace

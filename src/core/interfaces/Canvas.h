// Canvas: the drawing surface every display paints on - the information window, the sonde
// finder, the graphs and the map are written once against it. The desktop program draws
// with QPainter; tests record the calls. Coordinates are pixels from the top-left corner;
// colours are packed 0x00BBGGRR; texts are single-byte (0xB0 = degree sign). A canvas is used
// on the main thread for the duration of one paint.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace teltrace {

using Colour = uint32_t;

constexpr Colour Rgb(uint8_t red, uint8_t green, uint8_t blue) {
    return Colour{red} | Colour{green} << 8 | Colour{blue} << 16;
}
constexpr uint8_t RedOf(Colour c) {
    return static_cast<uint8_t>(c);
}
constexpr uint8_t GreenOf(Colour c) {
    return static_cast<uint8_t>(c >> 8);
}
constexpr uint8_t BlueOf(Colour c) {
    return static_cast<uint8_t>(c >> 16);
}

enum class PenStyle { Solid, Dashed, None };

struct CanvasPoint {
    int x = 0;
    int y = 0;
};

struct TextExtent {
    int width = 0;
    int height = 0;
};

// An image in memory, not owned: rows from the top, each pixel 32 bits 0xFFRRGGBB (the order
// of BMP files and of 32-bit screen images, so a chart is drawn without conversion).
struct ImageView {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// A rectangle with fractional edges: a part of an image, or where it lands on the canvas.
struct RectF {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

class Canvas {
  public:
    virtual ~Canvas() = default;

    virtual void SetPen(Colour colour, int width = 1, PenStyle style = PenStyle::Solid) = 0;
    // The default pen: black, one pixel, solid.
    void SetDefaultPen() { SetPen(Rgb(0, 0, 0)); }
    virtual void SetBrush(Colour colour) = 0;
    virtual void SetNoBrush() = 0;
    virtual void SetTextColour(Colour colour) = 0;
    // Text is drawn on an opaque background of this colour.
    virtual void SetTextBackground(Colour colour) = 0;
    // Text font by family and size in tenths of a point, and back to the surface's own.
    virtual void SetFont(std::string_view family, int tenthsOfPoint) = 0;
    virtual void SetDefaultFont() = 0;

    virtual void FillRect(int left, int top, int width, int height, Colour colour) = 0;
    virtual void SetPixel(int x, int y, Colour colour) = 0;
    virtual void Line(int x0, int y0, int x1, int y1) = 0;
    virtual void Polyline(std::span<const CanvasPoint> points) = 0;
    virtual void Polygon(std::span<const CanvasPoint> points) = 0;
    // The ellipse inscribed in the box, outlined with the pen and filled with the brush.
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    // Text with its top-left corner at (x, y).
    virtual void Text(int x, int y, std::string_view text) = 0;
    virtual TextExtent MeasureText(std::string_view text) = 0;
    // The part `source` of the image (image pixels) stretched onto `target`, nearest pixel;
    // `source` lies inside the image.
    virtual void StretchImage(const ImageView& image, const RectF& source, const RectF& target) = 0;
};

}  // namespace teltrace

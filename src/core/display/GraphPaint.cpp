#include "core/display/GraphPaint.h"

#include <cmath>

namespace teltrace {

namespace {

constexpr std::string_view kHint = "Left click to define ballon burst";
constexpr std::string_view kBurstLabel = "Balloon burst";
constexpr int kDigitalHintLift = 5;
// Far outside any window, yet small enough for every drawing back end's fixed-point maths.
constexpr double kFarOff = 1e6;
// Any text measures as high as this one.
constexpr std::string_view kHeightProbe = "Ag";

}  // namespace

int PixelOf(double value) {
    if (std::isnan(value)) return static_cast<int>(kFarOff);
    if (value > kFarOff) return static_cast<int>(kFarOff);
    if (value < -kFarOff) return static_cast<int>(-kFarOff);
    return static_cast<int>(value);
}

GraphPaint::GraphPaint(Canvas& c, int w, int h)
    : canvas(c), width(w), height(h), textHeight_(c.MeasureText(kHeightProbe).height) {}

void GraphPaint::Title(std::string_view text) {
    Text((width - canvas.MeasureText(text).width) / 2, 0, text);
}

void GraphPaint::Hint(bool digital) {
    const TextExtent extent = canvas.MeasureText(kHint);
    Text(width - extent.width, height - extent.height - (digital ? kDigitalHintLift : 0), kHint);
}

void GraphPaint::Legend(std::span<const LegendEntry> entries, bool burstLabel) {
    int line = 0;
    for (const LegendEntry& entry : entries) {
        canvas.SetTextColour(entry.colour);
        canvas.Text(0, line++ * textHeight_, entry.label);
    }
    canvas.SetTextColour(kBlack);
    if (burstLabel) canvas.Text(0, line * textHeight_, kBurstLabel);
}

void GraphPaint::Text(int x, int y, std::string_view text) {
    canvas.SetTextColour(kBlack);
    canvas.Text(x, y, text);
}

void GraphPaint::BurstLine(int index, int count) {
    if (count <= 0) return;
    const int x = X(index, count);
    canvas.SetPen(kBlack, 1);
    canvas.Line(x, 0, x, height);
}

void GraphPaint::Dot(int x, int y, Colour colour, DotShape shape) {
    switch (shape) {
        case DotShape::Pixel:
            canvas.SetPixel(x, y, colour);
            break;
        case DotShape::Square:
            canvas.SetPixel(x, y, colour);
            canvas.SetPixel(x + 1, y, colour);
            canvas.SetPixel(x + 1, y + 1, colour);
            canvas.SetPixel(x, y + 1, colour);
            break;
        case DotShape::Round:
            canvas.SetPixel(x, y - 1, colour);
            canvas.SetPixel(x - 1, y, colour);
            canvas.SetPixel(x, y, colour);
            canvas.SetPixel(x + 1, y, colour);
            canvas.SetPixel(x, y + 1, colour);
            break;
    }
}

void GraphPaint::Trace(std::span<const CanvasPoint> points) {
    if (points.size() >= 2) canvas.Polyline(points);
}

}  // namespace teltrace

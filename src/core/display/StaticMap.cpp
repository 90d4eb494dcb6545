#include "core/display/StaticMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "core/display/MapPainter.h"

namespace teltrace {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr int kBmpFileHeader = 14;
constexpr int kBmpInfoHeader = 40;

// Draws what the static map holds: filled areas, one-pixel lines and stretched tiles. Text is
// left out (there is no font without a screen), and so are shapes the background never uses.
class ImageCanvas : public Canvas {
  public:
    ImageCanvas(int width, int height) {
        image_.width = width;
        image_.height = height;
        image_.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kOpaque);
    }
    RasterImage Take() { return std::move(image_); }

    void SetPen(Colour colour, int, PenStyle style) override {
        pen_ = colour;
        noPen_ = style == PenStyle::None;
    }
    void SetBrush(Colour) override {}
    void SetNoBrush() override {}
    void SetTextColour(Colour) override {}
    void SetTextBackground(Colour) override {}
    void SetFont(std::string_view, int) override {}
    void SetDefaultFont() override {}
    void FillRect(int left, int top, int width, int height, Colour colour) override {
        const int x0 = std::max(left, 0), x1 = std::min(left + width, image_.width);
        const int y0 = std::max(top, 0), y1 = std::min(top + height, image_.height);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                Put(x, y, colour);
        }
    }
    void SetPixel(int x, int y, Colour colour) override { Put(x, y, colour); }
    // Horizontal and vertical lines, which is all the background draws.
    void Line(int x0, int y0, int x1, int y1) override {
        if (noPen_) return;
        if (y0 == y1) {
            for (int x = std::max(std::min(x0, x1), 0);
                 x <= std::min(std::max(x0, x1), image_.width - 1); ++x)
                Put(x, y0, pen_);
        } else if (x0 == x1) {
            for (int y = std::max(std::min(y0, y1), 0);
                 y <= std::min(std::max(y0, y1), image_.height - 1); ++y)
                Put(x0, y, pen_);
        }
    }
    void Polyline(std::span<const CanvasPoint>) override {}
    void Polygon(std::span<const CanvasPoint>) override {}
    void Ellipse(int, int, int, int) override {}
    void Text(int, int, std::string_view) override {}
    TextExtent MeasureText(std::string_view) override { return {}; }
    // Nearest pixel, as the screen draws charts.
    void StretchImage(const ImageView& source, const RectF& from, const RectF& to) override {
        if (!(to.width > 0 && to.height > 0) || source.width <= 0 || source.height <= 0) return;
        const int x0 = std::max(static_cast<int>(std::floor(to.left)), 0);
        const int y0 = std::max(static_cast<int>(std::floor(to.top)), 0);
        const int x1 = std::min(static_cast<int>(std::ceil(to.left + to.width)), image_.width);
        const int y1 = std::min(static_cast<int>(std::ceil(to.top + to.height)), image_.height);
        for (int y = y0; y < y1; ++y) {
            const double v = from.top + (y + 0.5 - to.top) / to.height * from.height;
            const int sy = std::clamp(static_cast<int>(v), 0, source.height - 1);
            for (int x = x0; x < x1; ++x) {
                const double u = from.left + (x + 0.5 - to.left) / to.width * from.width;
                const int sx = std::clamp(static_cast<int>(u), 0, source.width - 1);
                image_.pixels[static_cast<size_t>(y) * static_cast<size_t>(image_.width) +
                              static_cast<size_t>(x)] =
                    source.pixels[static_cast<size_t>(sy) * static_cast<size_t>(source.width) +
                                  static_cast<size_t>(sx)] |
                    kOpaque;
            }
        }
    }

  private:
    // Colours come as 0x00BBGGRR, pixels are 0xFFRRGGBB.
    void Put(int x, int y, Colour colour) {
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
        const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
        image_.pixels[static_cast<size_t>(y) * static_cast<size_t>(image_.width) +
                      static_cast<size_t>(x)] = kOpaque | r << 16 | g << 8 | b;
    }

    RasterImage image_;
    Colour pen_ = 0;
    bool noPen_ = false;
};

void PutLe(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::optional<RasterImage> RenderStaticMap(int width, int height, const MapState& map,
                                           const Settings& settings, const SondeStore& store) {
    if (width <= 0 || height <= 0 || !map.Plain() || !map.Projection(width, height, store))
        return std::nullopt;
    ImageCanvas canvas(width, height);
    PaintMapBackground(canvas, width, height, map, settings, store);
    return canvas.Take();
}

std::optional<ChartCalibration> StaticMapCalibration(int width, int height, const MapState& map,
                                                     const SondeStore& store) {
    const auto projection = map.Projection(width, height, store);
    if (!projection || !projection->plain) return std::nullopt;
    ChartCalibration corners;
    for (const CanvasPoint pixel :
         {CanvasPoint{0, 0}, CanvasPoint{width - 1, 0}, CanvasPoint{0, height - 1}}) {
        // The middle of the picture's pixel on the plain projection.
        const ImagePoint at = projection->viewport.ImageOf(pixel.x + 0.5, pixel.y + 0.5);
        corners.AddPoint({pixel.x, pixel.y, projection->calibration.LatitudeOf(at.x, at.y),
                          projection->calibration.LongitudeOf(at.x, at.y)});
    }
    return corners;
}

std::vector<uint8_t> BmpFileBytes(const RasterImage& image) {
    const size_t rowBytes = (static_cast<size_t>(image.width) * 3 + 3) / 4 * 4;
    const size_t pixelBytes = rowBytes * static_cast<size_t>(image.height);
    const size_t offset = kBmpFileHeader + kBmpInfoHeader;
    std::vector<uint8_t> bytes(offset + pixelBytes, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLe(bytes, 2, static_cast<uint32_t>(bytes.size()), 4);
    PutLe(bytes, 10, static_cast<uint32_t>(offset), 4);
    PutLe(bytes, 14, kBmpInfoHeader, 4);
    PutLe(bytes, 18, static_cast<uint32_t>(image.width), 4);
    PutLe(bytes, 22, static_cast<uint32_t>(image.height), 4);
    PutLe(bytes, 26, 1, 2);   // planes
    PutLe(bytes, 28, 24, 2);  // bits per pixel
    PutLe(bytes, 34, static_cast<uint32_t>(pixelBytes), 4);
    for (int y = 0; y < image.height; ++y) {
        const size_t row = offset + rowBytes * static_cast<size_t>(image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p =
                image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                             static_cast<size_t>(x)];
            PutLe(bytes, row + 3 * static_cast<size_t>(x), p & 0xFFFFFF, 3);
        }
    }
    return bytes;
}

std::string SaveStaticMap(const std::string& path, int width, int height, const MapState& map,
                          const Settings& settings, const SondeStore& store) {
    if (ChartKindOf(path) != ChartKind::Bitmap) return "the static map is a .bmp file: " + path;
    if (!map.Plain()) return "a chart is loaded (Mapname): the static map is made without one";
    const auto image = RenderStaticMap(width, height, map, settings, store);
    const auto corners = StaticMapCalibration(width, height, map, store);
    if (!image || !corners) return "the map knows no position yet";
    const std::vector<uint8_t> bytes = BmpFileBytes(*image);
    const std::string clb = CalibrationFileName(path);
    const std::string text = CalibrationText(*corners);
    for (const auto& [name, data, size] :
         {std::tuple{path, static_cast<const void*>(bytes.data()), bytes.size()},
          std::tuple{clb, static_cast<const void*>(text.data()), text.size()}}) {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (!f) return "cannot write " + name;
        const bool written = std::fwrite(data, 1, size, f) == size;
        if (std::fclose(f) != 0 || !written) return "cannot write " + name;
    }
    return {};
}

}  // namespace teltrace

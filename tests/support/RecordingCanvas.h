// A canvas that remembers what was drawn, for painter tests. Text is measured as 7 pixels a
// character and 16 pixels high.
#pragma once

#include <string>
#include <vector>

#include "core/interfaces/Canvas.h"

namespace teltrace::test {

class RecordingCanvas : public Canvas {
  public:
    struct TextItem {
        int x, y;
        std::string text;
        Colour colour;
    };
    struct EllipseItem {
        int left, top, right, bottom;
        Colour brush;
    };
    // A line, polyline or polygon with the pen (and, for polygons, the brush) it was drawn
    // with; `width` repeats the pen width.
    struct ShapeItem {
        std::vector<CanvasPoint> points;
        Colour pen;
        int penWidth;
        Colour brush;
        int width;
    };
    // A line also by its two ends.
    struct LineItem : ShapeItem {
        int x0, y0, x1, y1;
    };
    struct PixelItem {
        int x, y;
        Colour colour;
    };

    std::vector<TextItem> texts;
    std::vector<EllipseItem> ellipses;
    std::vector<LineItem> lines;
    std::vector<ShapeItem> polylines;
    std::vector<ShapeItem> polygons;
    std::vector<PixelItem> pixels;
    std::vector<std::string> operations;  // every call in order, briefly

    void SetPen(Colour c, int w, PenStyle) override {
        pen_ = c;
        penWidth_ = w;
        operations.push_back("pen " + std::to_string(c) + " " + std::to_string(w));
        pen_ = c;
        penWidth_ = w;
    }
    void SetBrush(Colour c) override { brush_ = c; }
    void SetNoBrush() override { brush_ = 0xFFFFFFFF; }
    void SetTextColour(Colour c) override { textColour_ = c; }
    void SetTextBackground(Colour c) override {
        operations.push_back("textbg " + std::to_string(c));
    }
    void FillRect(int l, int t, int w, int h, Colour c) override {
        operations.push_back("fill " + std::to_string(l) + "," + std::to_string(t) + " " +
                             std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(c));
    }
    void SetFont(std::string_view family, int tenths) override {
        operations.push_back("font " + std::string(family) + " " + std::to_string(tenths));
    }
    void SetDefaultFont() override { operations.push_back("font default"); }
    void SetPixel(int x, int y, Colour c) override {
        pixels.push_back({x, y, c});
        operations.push_back("pixel");
    }
    void Line(int x0, int y0, int x1, int y1) override {
        lines.push_back({{{{x0, y0}, {x1, y1}}, pen_, penWidth_, brush_, penWidth_}, x0, y0, x1, y1});
        operations.push_back("line");
    }
    void Polyline(std::span<const CanvasPoint> p) override {
        polylines.push_back({{p.begin(), p.end()}, pen_, penWidth_, brush_, penWidth_});
        operations.push_back("polyline");
    }
    void Polygon(std::span<const CanvasPoint> p) override {
        polygons.push_back({{p.begin(), p.end()}, pen_, penWidth_, brush_, penWidth_});
        operations.push_back("polygon");
    }
    void Ellipse(int l, int t, int r, int b) override {
        ellipses.push_back({l, t, r, b, brush_});
        operations.push_back("ellipse");
    }
    void Text(int x, int y, std::string_view text) override {
        texts.push_back({x, y, std::string(text), textColour_});
        operations.push_back("text");
    }
    TextExtent MeasureText(std::string_view text) override {
        return {7 * static_cast<int>(text.size()), 16};
    }

    struct ImageItem {
        int imageWidth, imageHeight;
        RectF source, target;
    };
    std::vector<ImageItem> images;
    void StretchImage(const ImageView& image, const RectF& source, const RectF& target) override {
        images.push_back({image.width, image.height, source, target});
        operations.push_back("image");
    }

    // The text drawn at a position, or "<none>".
    std::string TextAt(int x, int y) const {
        std::string found = "<none>";
        for (const TextItem& t : texts) {
            if (t.x == x && t.y == y) found = t.text;
        }
        return found;
    }

    // The first text item with exactly this text, or nothing.
    const TextItem* FindText(std::string_view text) const {
        for (const TextItem& t : texts) {
            if (t.text == text) return &t;
        }
        return nullptr;
    }

  private:
    Colour brush_ = 0xFFFFFFFF;
    Colour pen_ = 0;
    int penWidth_ = 1;
    Colour textColour_ = 0;
};

}  // namespace teltrace::test

// QtCanvas: the core's Canvas drawn with a QPainter, for the desktop program's windows.
#pragma once

#include <QPainter>

#include "core/interfaces/Canvas.h"

namespace teltrace {

QColor ToQColor(Colour colour);
// Single-byte text of the core (0xB0 = degree sign) for the screen.
QString ToQString(std::string_view text);

class QtCanvas : public Canvas {
  public:
    explicit QtCanvas(QPainter& painter);

    void SetPen(Colour colour, int width, PenStyle style) override;
    void SetBrush(Colour colour) override;
    void SetNoBrush() override;
    void SetTextColour(Colour colour) override;
    void SetTextBackground(Colour colour) override;
    void SetFont(std::string_view family, int tenthsOfPoint) override;
    void SetDefaultFont() override;
    void FillRect(int left, int top, int width, int height, Colour colour) override;
    void SetPixel(int x, int y, Colour colour) override;
    void Line(int x0, int y0, int x1, int y1) override;
    void Polyline(std::span<const CanvasPoint> points) override;
    void Polygon(std::span<const CanvasPoint> points) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Text(int x, int y, std::string_view text) override;
    TextExtent MeasureText(std::string_view text) override;
    void StretchImage(const ImageView& image, const RectF& source, const RectF& target) override;

  private:
    QPainter& painter_;
    QColor textColour_{Qt::black};
    QFont defaultFont_;
    // The image's pixels when the painter draws plainly onto a 32-bit image: single pixels go
    // straight into its memory, as the painter would have set them.
    QRgb* pixels_ = nullptr;
    qsizetype stride_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace teltrace

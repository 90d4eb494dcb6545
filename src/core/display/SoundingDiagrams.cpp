// The sounding diagrams: the Stuve diagram (temperature against p^(R/cp), so that the dry
// adiabats are straight), the tephigram (temperature against entropy, turned so that the
// isobars lie nearly level), the Skew-T log-p (isotherms at 45 degrees) and the wind against
// log pressure with barbs. Every line family is computed on each paint; nothing is tabulated.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/display/Sounding.h"
#include "core/display/ViewDisplays.h"
#include "core/display/WindBarb.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"
#include "core/util/Thermodynamics.h"

namespace teltrace {

namespace {

constexpr double kBottomPressure = 1050;
constexpr double kTopPressure = 100;
constexpr double kIsobars[] = {1000, 925, 850, 700, 500, 400, 300, 250, 200,
                               150,  100, 70,  50,  30,  20,  10,  7,   5};
constexpr double kMixingRatiosGramPerKg[] = {0.1, 0.4, 1, 2, 4, 7, 10, 16, 24};
constexpr double kMixingRatioTop = 300;
constexpr int kCurveSamples = 80;
constexpr double kKnotsPerMetrePerSecond = 1.943844;

constexpr Colour kGrid = Rgb(170, 170, 170);
constexpr Colour kDryAdiabat = Rgb(230, 140, 60);
constexpr Colour kSaturatedAdiabat = Rgb(60, 170, 60);
constexpr Colour kMixingRatioLine = Rgb(190, 60, 190);
constexpr Colour kDewPoint = Rgb(0, 140, 0);
// The published sounding beside the sonde's: temperature solid, dew point dashed.
constexpr Colour kPublished = Rgb(0, 150, 200);

enum class Chart { Stuve, Tephigram, SkewT };

struct PointF {
    double x, y;
};

// The plot area inside the axis labels.
struct Plot {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(PointF p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
};

Plot PlotOf(const GraphPaint& g, int rightMargin) {
    const int th = g.TextHeight();
    return {48, th + 6, std::max(60, g.width - rightMargin),
            std::max(th + 30, g.height - 2 * th - 8)};
}

// Where a temperature (degC) and a pressure (hPa) lie on the chart.
class Projection {
  public:
    Projection(Chart chart, const Plot& plot) : chart_(chart), plot_(plot) {
        switch (chart) {
            case Chart::Stuve:
                tMin_ = -80;
                tMax_ = 40;
                break;
            case Chart::SkewT:
                tMin_ = -40;
                tMax_ = 50;
                break;
            case Chart::Tephigram: {
                const PointF a = Raw(-40, kBottomPressure), b = Raw(45, kBottomPressure);
                const PointF c = Raw(-95, kTopPressure), d = Raw(-30, kTopPressure);
                x0_ = a.x;
                x1_ = b.x;
                y0_ = std::min(a.y, b.y);
                // Between the ends of the top isobar, which rises to the right.
                y1_ = (c.y + d.y) / 2;
                break;
            }
        }
    }

    PointF At(double celsius, double pressure) const {
        const double w = plot_.Width(), h = plot_.Height();
        switch (chart_) {
            case Chart::Stuve: {
                const double top = std::pow(kTopPressure, kPoissonExponent);
                const double bottom = std::pow(kBottomPressure, kPoissonExponent);
                return {
                    plot_.left + (celsius - tMin_) / (tMax_ - tMin_) * w,
                    plot_.top + (std::pow(pressure, kPoissonExponent) - top) / (bottom - top) * h};
            }
            case Chart::SkewT: {
                const double y = plot_.top + std::log(pressure / kTopPressure) /
                                                 std::log(kBottomPressure / kTopPressure) * h;
                return {plot_.left + (celsius - tMin_) / (tMax_ - tMin_) * w + (plot_.bottom - y),
                        y};
            }
            case Chart::Tephigram: {
                const PointF r = Raw(celsius, pressure);
                return {plot_.left + (r.x - x0_) / (x1_ - x0_) * w,
                        plot_.bottom - (r.y - y0_) / (y1_ - y0_) * h};
            }
        }
        return {0, 0};
    }

  private:
    // Temperature and entropy (ln theta, scaled so that a kelvin along an isobar near 0 degC
    // moves as far on both axes) on axes turned by 45 degrees; y upwards.
    static PointF Raw(double celsius, double pressure) {
        const double t = celsius + kKelvinOffset;
        const double s = kKelvinOffset * std::log(PotentialTemperature(t, pressure));
        return {(t + s) / std::sqrt(2.0), (s - t) / std::sqrt(2.0)};
    }

    Chart chart_;
    Plot plot_;
    double tMin_ = 0, tMax_ = 0;
    double x0_ = 0, x1_ = 1, y0_ = 0, y1_ = 1;
};

double PressureSample(int i, int count, double bottom = kBottomPressure,
                      double top = kTopPressure) {
    return bottom * std::pow(top / bottom, static_cast<double>(i) / count);
}

// Draws a curve through the points in the current pen, leaving out what falls outside the
// plot; End() gives the first point drawn (x < 0 when none was), where labels go.
class CurveDrawer {
  public:
    CurveDrawer(GraphPaint& g, const Plot& plot) : g_(g), plot_(plot) {}

    void Begin() {
        run_.clear();
        first_ = {-1, -1};
    }
    void Add(PointF p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !plot_.Contains(p)) {
            Flush();
            return;
        }
        const CanvasPoint c = CanvasPointOf(p.x, p.y);
        if (first_.x < 0) first_ = c;
        if (!run_.empty() && run_.back().x == c.x && run_.back().y == c.y) return;
        run_.push_back(c);
    }
    CanvasPoint End() {
        Flush();
        return first_;
    }

  private:
    void Flush() {
        g_.Trace(run_);
        run_.clear();
    }
    GraphPaint& g_;
    const Plot& plot_;
    std::vector<CanvasPoint> run_;
    CanvasPoint first_{-1, -1};
};

void TextCentred(GraphPaint& g, int x, int y, const std::string& text) {
    g.Text(x - g.canvas.MeasureText(text).width / 2, y, text);
}

void Frame(GraphPaint& g, const Plot& plot) {
    g.canvas.SetPen(kBlack, 1);
    const CanvasPoint box[] = {{plot.left, plot.top},
                               {plot.right, plot.top},
                               {plot.right, plot.bottom},
                               {plot.left, plot.bottom},
                               {plot.left, plot.top}};
    g.canvas.Polyline(box);
}

std::string ValueText(double v, int decimals, std::string_view unit) {
    return std::isnan(v) ? std::string(kUnknownText) : Format("%.*f", decimals, v).append(unit);
}

// The derived values, one a line, at the top right of the plot.
void DerivedValues(GraphPaint& g, const Plot& plot, const SoundingValues& v) {
    const std::string lines[] = {
        "LCL " + ValueText(v.lclPressure, 0, " hPa") + ", " + ValueText(v.lclHeight, 0, " m"),
        "Freezing level " + ValueText(v.freezingHeight, 0, " m"),
        "Tropopause " + ValueText(v.tropopausePressure, 0, " hPa") + ", " +
            ValueText(v.tropopauseHeight, 0, " m"),
        "Precipitable water " + ValueText(v.precipitableWater, 1, " mm"),
        "CAPE " + ValueText(v.cape, 0, " J/kg") + ", CIN " + ValueText(v.cin, 0, " J/kg"),
    };
    int width = 0;
    for (const std::string& line : lines)
        width = std::max(width, g.canvas.MeasureText(line).width);
    const int x = plot.right - width - 4;
    for (int k = 0; k < 5; ++k)
        g.Text(x, plot.top + 4 + k * g.TextHeight(), lines[k]);
}

// The burst isobar across the plot, or a note when the burst lies above the chart.
void BurstLevel(GraphPaint& g, const Plot& plot, double burst, double top, const auto& project) {
    if (std::isnan(burst)) return;
    if (burst < top) {
        const std::string above = Format("Burst %.1f hPa (above)", burst);
        g.Text(plot.right - g.canvas.MeasureText(above).width - 4, plot.bottom - g.TextHeight() - 4,
               above);
        return;
    }
    const std::string label = Format("Burst %.1f hPa", burst);
    const int labelWidth = g.canvas.MeasureText(label).width;
    g.canvas.SetPen(kBlack, 1, PenStyle::Dashed);
    CurveDrawer curve(g, plot);
    curve.Begin();
    for (int i = 0; i <= kCurveSamples; ++i)
        curve.Add(project(i, kCurveSamples, burst));
    curve.End();
    const PointF at = project(kCurveSamples, kCurveSamples, burst);
    g.Text(std::min(static_cast<int>(at.x), plot.right) - labelWidth - 4,
           static_cast<int>(at.y) - g.TextHeight() - 1, label);
}

// The published levels' temperature, and the dew point of those that carry a humidity; a level
// the atmosphere does not allow (a listing's missing-value marker) breaks the curves.
void PublishedCurves(CurveDrawer& curve, Canvas& c, const PublishedSounding& published,
                     const Projection& proj) {
    const auto levels = static_cast<size_t>(std::min(published.count, kPublishedCapacity));
    const auto plausible = [&published](size_t k) {
        return PlausibleAtmospheric(Atmospheric::Pressure, published.pressure[k]) &&
               PlausibleAtmospheric(Atmospheric::Temperature, published.temperature[k]);
    };
    c.SetPen(kPublished, kTracePenWidth);
    curve.Begin();
    for (size_t k = 0; k < levels; ++k) {
        if (published.pressure[k] < kTopPressure) break;
        if (!plausible(k)) {
            curve.End();
            curve.Begin();
            continue;
        }
        curve.Add(proj.At(published.temperature[k], published.pressure[k]));
    }
    curve.End();
    c.SetPen(kPublished, kTracePenWidth, PenStyle::Dashed);
    curve.Begin();
    for (size_t k = 0; k < levels; ++k) {
        if (published.pressure[k] < kTopPressure) break;
        const std::optional<double> dewPoint =
            plausible(k) ? DewPoint(published.temperature[k], published.humidity[k]) : std::nullopt;
        if (!dewPoint) {
            curve.End();
            curve.Begin();
            continue;
        }
        curve.Add(proj.At(*dewPoint, published.pressure[k]));
    }
    curve.End();
}

void PaintThermo(GraphPaint& g, const ViewSources& data, Chart chart) {
    const Plot plot = PlotOf(g, 8);
    const Projection proj(chart, plot);
    CurveDrawer curve(g, plot);
    Canvas& c = g.canvas;
    const int th = g.TextHeight();

    // Isobars, labelled on the left where there is room.
    c.SetPen(kGrid, 1);
    int lastLabel = g.height + th;
    for (double p : kIsobars) {
        if (p < kTopPressure) break;
        curve.Begin();
        for (double t = -140; t <= 60; t += 2)
            curve.Add(proj.At(t, p));
        const CanvasPoint first = curve.End();
        if (first.x < 0 || first.y > lastLabel - th) continue;
        lastLabel = first.y;
        const std::string label = Format("%.0f", p);
        g.Text(first.x - c.MeasureText(label).width - 3, first.y - th / 2, label);
    }
    // Isotherms every 10 degC, labelled below; the 0 degC isotherm stands out.
    for (int t = -140; t <= 50; t += 10) {
        c.SetPen(t == 0 ? kBlue : kGrid, t == 0 ? kTracePenWidth : 1);
        curve.Begin();
        for (int i = 0; i <= kCurveSamples; ++i)
            curve.Add(proj.At(t, PressureSample(i, kCurveSamples)));
        curve.End();
        // Below the frame where the isotherm meets it; on the tephigram, whose bottom isobar
        // is curved, along the 1000 hPa isobar.
        if (chart == Chart::Tephigram) {
            const PointF at = proj.At(t, kReferencePressure);
            if (plot.Contains(at))
                TextCentred(g, static_cast<int>(at.x) + 6, static_cast<int>(at.y), Format("%d", t));
        } else {
            const PointF foot = proj.At(t, kBottomPressure);
            if (foot.x >= plot.left && foot.x <= plot.right)
                TextCentred(g, static_cast<int>(foot.x), plot.bottom + 2, Format("%d", t));
        }
    }
    // Dry adiabats every 10 K of potential temperature.
    c.SetPen(kDryAdiabat, 1);
    for (int theta = -40; theta <= 200; theta += 10) {
        curve.Begin();
        for (int i = 0; i <= kCurveSamples; ++i) {
            const double p = PressureSample(i, kCurveSamples);
            curve.Add(proj.At(DryAdiabatTemperature(theta + kKelvinOffset, p) - kKelvinOffset, p));
        }
        curve.End();
    }
    // Saturated adiabats by their wet-bulb potential temperature, integrated from 1000 hPa
    // up to the top and down to the bottom.
    c.SetPen(kSaturatedAdiabat, 1);
    for (int thetaW = -20; thetaW <= 36; thetaW += 4) {
        curve.Begin();
        double t = thetaW + kKelvinOffset, p = kReferencePressure;
        const double below = SaturatedAdiabatTemperature(t, p, kBottomPressure);
        curve.Add(proj.At(below - kKelvinOffset, kBottomPressure));
        for (int i = 0; i <= kCurveSamples; ++i) {
            const double next = PressureSample(i, kCurveSamples, kReferencePressure);
            t = SaturatedAdiabatTemperature(t, p, next);
            p = next;
            curve.Add(proj.At(t - kKelvinOffset, p));
        }
        curve.End();
    }
    // Saturation mixing-ratio lines in the lower atmosphere, labelled at their tops.
    c.SetPen(kMixingRatioLine, 1, PenStyle::Dashed);
    for (double w : kMixingRatiosGramPerKg) {
        curve.Begin();
        for (int i = 0; i <= kCurveSamples / 4; ++i) {
            const double p = PressureSample(i, kCurveSamples / 4, kBottomPressure, kMixingRatioTop);
            curve.Add(proj.At(DewPointOfMixingRatio(w / 1000, p), p));
        }
        curve.End();
        const PointF top =
            proj.At(DewPointOfMixingRatio(w / 1000, kMixingRatioTop), kMixingRatioTop);
        if (plot.Contains(top))
            TextCentred(g, static_cast<int>(top.x), static_cast<int>(top.y) - th,
                        Format(w < 1 ? "%.1f" : "%.0f", w));
    }

    // The sounding: temperature, then dew point.
    std::vector<SoundingLevel> levels;
    ReadAscent(data.store, levels);
    c.SetPen(kRed, kTracePenWidth);
    curve.Begin();
    // The chart ends at its top; the wind diagram goes higher.
    for (const SoundingLevel& l : levels) {
        if (l.pressure < kTopPressure) break;
        curve.Add(proj.At(l.temperature, l.pressure));
    }
    curve.End();
    c.SetPen(kDewPoint, kTracePenWidth);
    curve.Begin();
    for (const SoundingLevel& l : levels) {
        if (l.pressure < kTopPressure) break;
        if (std::isnan(l.dewPoint)) {
            curve.End();
            curve.Begin();
            continue;
        }
        curve.Add(proj.At(l.dewPoint, l.pressure));
    }
    curve.End();
    const PublishedSounding& published = data.store.published;
    if (published.count > 0) PublishedCurves(curve, c, published, proj);

    Frame(g, plot);
    BurstLevel(g, plot, BurstPressure(data.store), kTopPressure,
               [&](int i, int n, double p) { return proj.At(-140 + 200.0 * i / n, p); });
    // Heights from the ground's, or from the standard atmosphere when the sonde gives none.
    double ground = 0;
    if (!levels.empty())
        ground =
            std::isnan(levels[0].height) ? PressureAltitude(levels[0].pressure) : levels[0].height;
    DerivedValues(g, plot, AnalyseSounding(levels, ground));

    // Axis titles and the legend.
    g.Text(2, plot.top - th - 2 < 0 ? 0 : plot.top - th - 2, "hPa");
    const char* name = chart == Chart::Stuve       ? "Stuve diagram"
                       : chart == Chart::Tephigram ? "Tephigram"
                                                   : "Skew-T log-p";
    g.Text(plot.left + 4, plot.top + 4, name);
    TextCentred(g, (plot.left + plot.right) / 2, plot.bottom + th + 4,
                std::string("Temperature (") + kDegreeSign + "C)");
    const LegendEntry legend[] = {{"Temperature", kRed},
                                  {"Dew point", kDewPoint},
                                  {"Published temperature", kPublished},
                                  {"Published dew point (dashed)", kPublished}};
    for (int k = 0; k < (published.count > 0 ? 4 : 2); ++k) {
        c.SetTextColour(legend[k].colour);
        c.Text(plot.left + 4, plot.top + 4 + (k + 1) * th, legend[k].label);
    }
    c.SetTextColour(kBlack);
}

}  // namespace

void PaintThermoDiagram(GraphPaint& g, const ViewSources& data, ViewMode mode) {
    PaintThermo(g, data,
                mode == ViewMode::SkewT ? Chart::SkewT
                : data.diagramOption    ? Chart::Tephigram
                                        : Chart::Stuve);
}

void PaintWindDiagram(GraphPaint& g, const ViewSources& data) {
    constexpr int kBarbColumn = 70;
    const Plot plot = PlotOf(g, kBarbColumn);
    Canvas& c = g.canvas;
    const int th = g.TextHeight();
    std::vector<SoundingLevel> levels;
    ReadAscent(data.store, levels);

    // Up to the burst: the wind is measured far above the thermodynamic charts' top.
    double top = kTopPressure, maxSpeed = 0;
    for (const SoundingLevel& l : levels) {
        if (std::isnan(l.windSpeed)) continue;
        maxSpeed = std::max(maxSpeed, l.windSpeed);
        while (top > 5 && l.pressure < top)
            top = top == 100 ? 50 : top == 50 ? 20 : top == 20 ? 10 : 5;
    }
    // The published wind beside the sonde's shares the scale.
    const PublishedSounding& published = data.store.published;
    const auto publishedLevels = static_cast<size_t>(std::min(published.count, kPublishedCapacity));
    bool publishedWind = false;
    for (size_t k = 0; k < publishedLevels; ++k) {
        if (std::isnan(published.windSpeed[k])) continue;
        publishedWind = true;
        maxSpeed = std::max(maxSpeed, published.windSpeed[k]);
    }
    const double speedRange = std::max(30.0, std::ceil(maxSpeed / 10) * 10);
    const auto yOf = [&](double p) {
        return plot.top + std::log(p / top) / std::log(kBottomPressure / top) * plot.Height();
    };
    const auto speedX = [&](double s) { return plot.left + s / speedRange * plot.Width(); };
    const auto directionX = [&](double d) { return plot.left + d / 360.0 * plot.Width(); };

    c.SetPen(kGrid, 1);
    int lastLabel = g.height + th;
    for (double p : kIsobars) {
        if (p < top) break;
        const int y = PixelOf(yOf(p));
        c.Line(plot.left, y, plot.right, y);
        if (y > lastLabel - th) continue;
        lastLabel = y;
        const std::string label = Format("%.0f", p);
        g.Text(plot.left - c.MeasureText(label).width - 3, y - th / 2, label);
    }
    for (double s = 0; s <= speedRange; s += 10) {
        const int x = PixelOf(speedX(s));
        c.Line(x, plot.top, x, plot.bottom);
        TextCentred(g, x, plot.bottom + 2, Format("%.0f", s));
    }
    TextCentred(g, (plot.left + plot.right) / 2, plot.bottom + th + 4, "Speed (m/s)");
    g.Text(2, plot.top - th - 2 < 0 ? 0 : plot.top - th - 2, "hPa");

    CurveDrawer curve(g, plot);
    c.SetPen(kBlue, kTracePenWidth);
    curve.Begin();
    for (const SoundingLevel& l : levels) {
        if (std::isnan(l.windSpeed)) continue;
        curve.Add({speedX(l.windSpeed), yOf(l.pressure)});
    }
    curve.End();
    // Directions as dots on their own scale (0 .. 360 degrees across the plot).
    for (const SoundingLevel& l : levels) {
        if (std::isnan(l.windDirection)) continue;
        const PointF p{directionX(std::fmod(l.windDirection + 360.0, 360.0)), yOf(l.pressure)};
        if (plot.Contains(p)) g.Dot(PixelOf(p.x), PixelOf(p.y), kRed, DotShape::Square);
    }
    c.SetPen(kPublished, kTracePenWidth);
    curve.Begin();
    for (size_t k = 0; k < publishedLevels; ++k) {
        const double p = published.pressure[k];
        if (std::isnan(published.windSpeed[k]) || !PlausibleAtmospheric(Atmospheric::Pressure, p)) {
            curve.End();
            curve.Begin();
            continue;
        }
        curve.Add({speedX(published.windSpeed[k]), yOf(p)});
        const PointF at{directionX(published.windDirection[k]), yOf(p)};
        if (plot.Contains(at)) g.Dot(PixelOf(at.x), PixelOf(at.y), kPublished, DotShape::Square);
    }
    curve.End();
    // Barbs (in knots, as charts draw them) down the right, one every 40 pixels, of the
    // level nearest to each.
    constexpr int kBarbPitch = 40;
    const double logSpan = std::log(kBottomPressure / top);
    for (int y = plot.bottom - kBarbPitch / 2; y > plot.top; y -= kBarbPitch) {
        const double p =
            top * std::exp(static_cast<double>(y - plot.top) / plot.Height() * logSpan);
        const SoundingLevel* nearest = nullptr;
        double distance = 0.5 * kBarbPitch / plot.Height() * logSpan;  // in ln p
        for (const SoundingLevel& l : levels) {
            const double d = std::fabs(std::log(l.pressure / p));
            if (!std::isnan(l.windSpeed) && d < distance) {
                distance = d;
                nearest = &l;
            }
        }
        if (nearest)
            DrawWindBarb(c, plot.right + kBarbColumn / 2, y, nearest->windDirection,
                         nearest->windSpeed * kKnotsPerMetrePerSecond);
    }
    Frame(g, plot);
    const LegendEntry legend[] = {{"Speed (m/s)", kBlue},
                                  {"Direction (0 .. 360\xB0)", kRed},
                                  {"Published speed and direction", kPublished}};
    for (int k = 0; k < (publishedWind ? 3 : 2); ++k) {
        c.SetTextColour(legend[k].colour);
        c.Text(plot.left + 4, plot.top + 4 + k * th, legend[k].label);
    }
    c.SetTextColour(kBlack);
    BurstLevel(g, plot, BurstPressure(data.store), top, [&](int i, int n, double p) {
        return PointF{plot.left + static_cast<double>(plot.Width()) * i / n, yOf(p)};
    });
}

}  // namespace teltrace

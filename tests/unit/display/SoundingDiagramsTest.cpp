// The geometry of the sounding diagrams, as the painter hands it to the canvas: what makes each
// chart the chart it is (straight dry adiabats on the Stuve diagram, isotherms at 45 degrees on
// the Skew-T, curved isobars and perpendicular line families on the tephigram), the derived
// values in their corner and the wind barbs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/display/GraphPaint.h"
#include "core/display/Sounding.h"
#include "core/display/ViewModes.h"
#include "core/display/ViewPainter.h"
#include "core/session/Document.h"
#include "core/util/Text.h"
#include "support/DemoSounding.h"
#include "support/RecordingCanvas.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

using test::RecordingCanvas;
using Shape = RecordingCanvas::ShapeItem;

constexpr int kW = 700;
constexpr int kH = 500;
// The plot frame with the recording canvas's 16-pixel text.
constexpr int kLeft = 48, kRight = kW - 8, kBottom = kH - 2 * 16 - 8;
constexpr Colour kGrid = Rgb(170, 170, 170);
constexpr Colour kDryAdiabat = Rgb(230, 140, 60);

struct Diagrams {
    Diagrams() {
        test::FillDemoFlight(doc.store);
        doc.settings.decode = 13;
    }
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;

    RecordingCanvas Paint(ViewMode mode, bool option = false) {
        doc.settings.viewState = static_cast<int32_t>(mode);
        doc.SetDiagramControlOption(option);
        RecordingCanvas canvas;
        PaintView(canvas, doc.ViewData(), kW, kH);
        return canvas;
    }
};

std::vector<const Shape*> Curves(const RecordingCanvas& c, Colour pen, int width = 1) {
    std::vector<const Shape*> found;
    for (const Shape& s : c.polylines) {
        if (s.pen == pen && s.penWidth == width && s.points.size() >= 3) found.push_back(&s);
    }
    return found;
}

// The farthest any point lies from the straight line through the curve's ends.
double Bow(const Shape& s) {
    const CanvasPoint a = s.points.front(), b = s.points.back();
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    double most = 0;
    for (const CanvasPoint& p : s.points) {
        most = std::max(most,
                        std::fabs((b.x - a.x) * (a.y - p.y) - (a.x - p.x) * (b.y - a.y)) / length);
    }
    return most;
}

TEST(SoundingDiagrams, StuveHasStraightDryAdiabatsAndUprightIsotherms) {
    Diagrams d;
    const RecordingCanvas c = d.Paint(ViewMode::TphiGraph);
    ASSERT_NE(c.FindText("Stuve diagram"), nullptr);
    const auto adiabats = Curves(c, kDryAdiabat);
    ASSERT_GE(adiabats.size(), 10u);
    for (const Shape* s : adiabats)
        EXPECT_LE(Bow(*s), 1.5);
    const auto zero = Curves(c, kBlue, kTracePenWidth);
    ASSERT_EQ(zero.size(), 1u);
    // 0 degC at two thirds of -80 .. +40.
    EXPECT_NEAR(zero[0]->points.front().x, kLeft + (kRight - kLeft) * 80 / 120, 1);
    EXPECT_EQ(zero[0]->points.front().x, zero[0]->points.back().x);
    // The isobars are labelled down the left side, the isotherms along the bottom.
    for (const char* label : {"1000", "850", "500", "300", "100"})
        EXPECT_LT(c.FindText(label)->x + 7 * static_cast<int>(std::string(label).size()), kLeft);
    EXPECT_EQ(c.FindText("-40")->y, kBottom + 2);
}

TEST(SoundingDiagrams, SkewTIsothermsLeanAt45Degrees) {
    Diagrams d;
    const RecordingCanvas c = d.Paint(ViewMode::SkewT);
    const auto zero = Curves(c, kBlue, kTracePenWidth);
    ASSERT_EQ(zero.size(), 1u);
    const CanvasPoint foot = zero[0]->points.front(), head = zero[0]->points.back();
    EXPECT_NEAR(foot.x, kLeft + (kRight - kLeft) * 40 / 90, 1);
    EXPECT_NEAR(head.x - foot.x, foot.y - head.y, 2);
    EXPECT_GT(head.x - foot.x, 200);
    EXPECT_NE(c.FindText("Skew-T log-p"), nullptr);
}

TEST(SoundingDiagrams, TephigramIsobarsCurveAcrossPerpendicularFamilies) {
    Diagrams d;
    const RecordingCanvas c = d.Paint(ViewMode::TphiGraph, true);
    ASSERT_NE(c.FindText("Tephigram"), nullptr);
    // Isotherms rise to the right, dry adiabats to the left.
    const Shape& zero = *Curves(c, kBlue, kTracePenWidth).at(0);
    EXPECT_GT(zero.points.back().x, zero.points.front().x);
    EXPECT_LT(zero.points.back().y, zero.points.front().y);
    for (const Shape* s : Curves(c, kDryAdiabat)) {
        EXPECT_LT(s->points.back().x, s->points.front().x);
        EXPECT_LT(s->points.back().y, s->points.front().y);
    }
    int curvedIsobars = 0;
    for (const Shape* s : Curves(c, kGrid)) {
        const int dx = s->points.back().x - s->points.front().x;
        const int dy = s->points.back().y - s->points.front().y;
        if (std::abs(dy) < std::abs(dx) && Bow(*s) > 2) ++curvedIsobars;
    }
    EXPECT_GE(curvedIsobars, 5);
}

// The corner shows the demo flight's values; a flight without points shows them unknown.
TEST(SoundingDiagrams, DerivedValuesInTheCorner) {
    Diagrams d;
    const RecordingCanvas c = d.Paint(ViewMode::SkewT);
    std::vector<SoundingLevel> levels;
    ReadAscent(d.doc.store, levels);
    const SoundingValues v = AnalyseSounding(levels, levels[0].height);
    // The demo's tropopause is at 12 km above its 100 m ground; its air freezes at 3.7 km.
    EXPECT_NEAR(v.tropopauseHeight, 12100, 50);
    EXPECT_NEAR(v.freezingHeight, 100 + 1200 + (28 - 11.76) / 6.5e-3, 40);
    EXPECT_GT(v.cape, 1000);
    const std::string tropopause =
        Format("Tropopause %.0f hPa, %.0f m", v.tropopausePressure, v.tropopauseHeight);
    const RecordingCanvas::TextItem* shown = c.FindText(tropopause);
    ASSERT_NE(shown, nullptr);
    EXPECT_GT(shown->x, kW / 2);
    EXPECT_NE(c.FindText(Format("Burst %.1f hPa (above)", BurstPressure(d.doc.store))), nullptr);

    d.doc.store.points.pointCount = 0;
    const RecordingCanvas empty = d.Paint(ViewMode::TphiGraph);
    for (const char* text : {"LCL undef, undef", "Freezing level undef", "Tropopause undef, undef",
                             "Precipitable water undef", "CAPE undef, CIN undef"})
        EXPECT_NE(empty.FindText(text), nullptr) << text;
    EXPECT_TRUE(Curves(empty, kRed, kTracePenWidth).empty());
}

TEST(SoundingDiagrams, WindProfileWithBarbsUpToTheBurst) {
    Diagrams d;
    const RecordingCanvas c = d.Paint(ViewMode::Wind);
    // One barb every 40 pixels of the plot from 20 above its bottom (eleven slots), right of
    // it; the top slot lies above the burst, where there is no wind.
    EXPECT_EQ(c.ellipses.size(), 10u);
    for (const auto& e : c.ellipses)
        EXPECT_GT(e.left, kW - 70);
    ASSERT_EQ(Curves(c, kBlue, kTracePenWidth).size(), 1u);
    // The burst at 8 hPa lifts the top of the scale to 5 hPa.
    EXPECT_NE(c.FindText("5"), nullptr);
    EXPECT_NE(c.FindText(Format("Burst %.1f hPa", BurstPressure(d.doc.store))), nullptr);
}

// A published sounding at some of the sonde's own levels lies on the sonde's temperature curve,
// in its own colour and with its legend; its dew point breaks where a level carries no humidity.
TEST(SoundingDiagrams, PublishedSoundingBesideTheSondes) {
    constexpr Colour kPublished = Rgb(0, 150, 200);
    Diagrams d;
    for (ViewMode mode : {ViewMode::TphiGraph, ViewMode::SkewT}) {
        d.doc.store.published.count = 0;
        const RecordingCanvas without = d.Paint(mode);
        EXPECT_TRUE(Curves(without, kPublished, kTracePenWidth).empty());
        EXPECT_EQ(without.FindText("Published temperature"), nullptr);
    }
    std::vector<SoundingLevel> levels;
    ReadAscent(d.doc.store, levels);
    PublishedSounding& pub = d.doc.store.published;
    for (size_t k = 0; k < levels.size() && pub.count < 20; k += levels.size() / 30) {
        if (levels[k].pressure < 120) break;
        const auto at = static_cast<size_t>(pub.count++);
        pub.pressure[at] = levels[k].pressure;
        pub.temperature[at] = levels[k].temperature;
        pub.humidity[at] = at == 6 ? 0 : 60;
    }
    ASSERT_GE(pub.count, 10);
    for (bool tephigram : {false, true}) {
        for (ViewMode mode : {ViewMode::TphiGraph, ViewMode::SkewT}) {
            if (tephigram && mode == ViewMode::SkewT) continue;
            const RecordingCanvas c = d.Paint(mode, tephigram);
            const auto sonde = Curves(c, kRed, kTracePenWidth);
            ASSERT_FALSE(sonde.empty());
            const auto published = Curves(c, kPublished, kTracePenWidth);
            // Temperature through every level, the dew point in two runs around level 6.
            ASSERT_EQ(published.size(), 3u);
            EXPECT_EQ(published[0]->points.size(), static_cast<size_t>(pub.count));
            for (const CanvasPoint& p : published[0]->points) {
                bool onSondeCurve = false;
                for (const Shape* s : sonde) {
                    for (const CanvasPoint& q : s->points)
                        onSondeCurve |= std::abs(q.x - p.x) <= 1 && std::abs(q.y - p.y) <= 1;
                }
                EXPECT_TRUE(onSondeCurve) << p.x << "," << p.y;
            }
            // Dew points lie left of (colder than) the temperatures at the same level.
            EXPECT_LT(published[1]->points.front().x, published[0]->points.front().x);
            const RecordingCanvas::TextItem* legend = c.FindText("Published temperature");
            ASSERT_NE(legend, nullptr);
            EXPECT_EQ(legend->colour, kPublished);
            EXPECT_NE(c.FindText("Published dew point (dashed)"), nullptr);
        }
    }

    // The wind diagram: the published speed as a curve and its directions as dots once the
    // listing gave a wind; the legend says so.
    EXPECT_EQ(d.Paint(ViewMode::Wind).FindText("Published speed and direction"), nullptr);
    for (size_t k = 0; k < static_cast<size_t>(pub.count); ++k) {
        pub.windSpeed[k] = 5 + static_cast<double>(k);
        pub.windDirection[k] = 270;
    }
    const RecordingCanvas wind = d.Paint(ViewMode::Wind);
    const auto speed = Curves(wind, kPublished, kTracePenWidth);
    ASSERT_EQ(speed.size(), 1u);
    EXPECT_EQ(speed[0]->points.size(), static_cast<size_t>(pub.count));
    // Faster aloft: the curve leans right as it climbs.
    EXPECT_GT(speed[0]->points.back().x, speed[0]->points.front().x);
    EXPECT_LT(speed[0]->points.back().y, speed[0]->points.front().y);
    EXPECT_NE(wind.FindText("Published speed and direction"), nullptr);
}

}  // namespace
}  // namespace teltrace

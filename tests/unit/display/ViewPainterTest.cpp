#include "core/display/ViewPainter.h"

#include <gtest/gtest.h>

#include "core/decoders/rs41/Rs41Decoder.h"
#include "core/display/GraphPaint.h"
#include "core/display/ViewModes.h"
#include "core/display/WindBarb.h"
#include "core/session/Document.h"
#include "core/util/Text.h"
#include "support/DecoderAccess.h"
#include "support/RecordingCanvas.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

using test::RecordingCanvas;

constexpr int kW = 700;
constexpr int kH = 500;
constexpr int kTextHeight = 16;

struct View {
    View() { doc.settings.logDirectory = logs.slashed(); }

    test::TempDir logs;  // the median file written at the end goes here
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;

    RecordingCanvas Paint(int32_t decoderMode, ViewMode mode) {
        doc.settings.decode = decoderMode;
        doc.settings.viewState = static_cast<int32_t>(mode);
        RecordingCanvas canvas;
        PaintView(canvas, doc.ViewData(), kW, kH);
        return canvas;
    }
};

int CentredX(std::string_view text) {
    return (kW - 7 * static_cast<int>(text.size())) / 2;
}

std::vector<int> Ys(const RecordingCanvas::ShapeItem& shape) {
    std::vector<int> ys;
    for (const CanvasPoint& p : shape.points)
        ys.push_back(p.y);
    return ys;
}

// Nothing but the background.
bool Empty(const RecordingCanvas& c) {
    return c.texts.empty() && c.lines.empty() && c.polylines.empty() && c.polygons.empty() &&
           c.pixels.empty() && c.ellipses.empty();
}

Colour ColourOf(const RecordingCanvas& c, std::string_view text) {
    for (const auto& t : c.texts) {
        if (t.text == text) return t.colour;
    }
    return 0xFFFFFFFF;
}

int Count(const RecordingCanvas& c, std::string_view text) {
    int n = 0;
    for (const auto& t : c.texts)
        n += t.text == text;
    return n;
}

TEST(ViewPainter, WithOneRecordOrPointOnlyTheFrameIsDrawn) {
    struct Case {
        int32_t decoder;
        ViewMode view;
        std::string_view title;
        int burstLabelLine;
        int hintLift;
    };
    for (const Case& c :
         {Case{0, ViewMode::FreqGraph, "Raw frequency graph", 6, 0},
          Case{3, ViewMode::MedianParmGraph, "Median filtered parameter graph", 3, 0},
          Case{7, ViewMode::ParmGraph, "Raw parameter graph (rescaleable)", 12, 5},
          Case{4, ViewMode::FreqGraph, "Raw parameter graph", 3, 5}}) {
        View v;
        v.doc.analogue.medianCount = 1;
        v.doc.store.points.pointCount = 1;
        v.doc.store.points.pointPtuOk[0] = 1;
        const RecordingCanvas canvas = v.Paint(c.decoder, c.view);
        EXPECT_EQ(canvas.operations.front(), "fill 0,0 700x500 " + std::to_string(kViewBackground));
        EXPECT_EQ(canvas.TextAt(CentredX(c.title), 0), c.title) << c.title;
        EXPECT_EQ(canvas.TextAt(0, c.burstLabelLine * kTextHeight), "Balloon burst") << c.title;
        EXPECT_EQ(canvas.TextAt(kW - 7 * 33, kH - kTextHeight - c.hintLift),
                  "Left click to define ballon burst")
            << c.title;
        EXPECT_TRUE(canvas.polylines.empty()) << c.title;
        EXPECT_TRUE(canvas.pixels.empty()) << c.title;
        ASSERT_EQ(canvas.lines.size(), 1u) << c.title;
        const auto& burst = canvas.lines[0];
        EXPECT_EQ(std::vector<int>({burst.x0, burst.y0, burst.x1, burst.y1}),
                  std::vector<int>({0, 0, 0, kH}));
        EXPECT_EQ(burst.pen, kBlack);
        EXPECT_EQ(burst.width, 1);
    }
}

TEST(ViewPainter, RecordAndPointGraphsNeedARecordExceptTheRs80MedianFrequencies) {
    View v;
    EXPECT_TRUE(Empty(v.Paint(0, ViewMode::FreqGraph)));
    EXPECT_TRUE(v.Paint(7, ViewMode::ParmGraph).lines.empty());  // no burst line over 0
    const RecordingCanvas median = v.Paint(0, ViewMode::MedianFreqGraph);
    EXPECT_EQ(median.TextAt(CentredX("Median filtered frequency graph"), 0),
              "Median filtered frequency graph");
    EXPECT_EQ(median.TextAt(0, 6 * kTextHeight), "Balloon burst");
    EXPECT_TRUE(median.lines.empty());
}

TEST(ViewPainter, TablesShowTheLastTwentyNineCompleteRecords) {
    View v;
    AnalogueRecords& a = v.doc.analogue;
    a.medianCount = 100;
    for (int i = 0; i < 100; ++i) {
        a.analogK1[i] = 10000 + i;
        a.analogTs[i] = 1000 + i;
        a.analogP[i] = 2000 + i;
        a.analogK2[i] = 3000 + i;
        a.analogK3[i] = 4000 + i;
        a.analogT[i] = 5000 + i;
        a.analogU[i] = 6000 + i;
        a.analogU2[i] = 7000 + i;
    }
    const RecordingCanvas rs80 = v.Paint(0, ViewMode::FreqTable);
    EXPECT_EQ(rs80.texts.size(), 30u);
    EXPECT_EQ(rs80.TextAt(0, 15), "10070 1070 2070 3070 5070 6070");
    EXPECT_EQ(rs80.TextAt(0, 29 * 15), "10098 1098 2098 3098 5098 6098");
    // The KL's last column is the pressure channel.
    const RecordingCanvas kl = v.Paint(3, ViewMode::FreqTable);
    EXPECT_EQ(kl.TextAt(0, 15), "10070 5070 6070 7070 3070 4070 2070");
    EXPECT_EQ(kl.TextAt(CentredX("Raw frequency table (K1   T    U1    U2    K2   K3   T)"), 0),
              "Raw frequency table (K1   T    U1    U2    K2   K3   T)");

    PointHistory& p = v.doc.store.points;
    p.pointCount = 3;
    p.pointPtuRaw[1] = {1, -2, 3, 4, 5, 6, 7, 123456789};
    const RecordingCanvas digital = v.Paint(1, ViewMode::FreqTable);
    EXPECT_EQ(digital.texts.size(), 3u);
    EXPECT_EQ(digital.TextAt(0, 30),
              "       1       -2        3        4        5        6        7 123456789");
}

TEST(ViewPainter, FrequencyGraphsPutSevenAndAHalfKilohertzOnTheBottomEdge) {
    for (const ViewMode mode : {ViewMode::FreqGraph, ViewMode::MedianFreqGraph}) {
        View v;
        AnalogueRecords& a = v.doc.analogue;
        const bool median = mode == ViewMode::MedianFreqGraph;
        a.medianCount = 3;
        for (FixedArray<double>* slot :
             median ? std::vector<FixedArray<double>*>{&a.medianK1, &a.medianTs, &a.medianP,
                                                       &a.medianK2, &a.medianT, &a.medianU}
                    : std::vector<FixedArray<double>*>{&a.analogK1, &a.analogTs, &a.analogP,
                                                       &a.analogK2, &a.analogT, &a.analogU}) {
            (*slot)[0] = 7500;
            (*slot)[1] = 7500 + 4 * kH;
            (*slot)[2] = 99999;  // the newest record is left out
        }
        const RecordingCanvas canvas = v.Paint(0, mode);
        ASSERT_EQ(canvas.polylines.size(), 6u);
        for (const auto& trace : canvas.polylines) {
            ASSERT_EQ(trace.points.size(), 2u);
            EXPECT_EQ(trace.points[0].x, 0);
            EXPECT_EQ(trace.points[0].y, kH);
            EXPECT_EQ(trace.points[1].x, kW / 3);
            EXPECT_EQ(trace.points[1].y, 0);
            EXPECT_EQ(trace.width, 2);
        }
        // T is labelled olive and traced yellow.
        EXPECT_EQ(canvas.polylines[4].pen, Rgb(255, 255, 0));
        EXPECT_EQ(ColourOf(canvas, "T - temperature"), Rgb(127, 127, 0));
    }
}

TEST(ViewPainter, ParametersRunFromTheLowReferenceToK1) {
    View v;
    AnalogueRecords& a = v.doc.analogue;
    a.medianCount = 3;
    for (int i = 0; i < 2; ++i) {
        a.analogK1[i] = 11000;
        a.analogK2[i] = 8000;
        a.analogK3[i] = 9000;
        a.analogTs[i] = 8000;  // RS80: = K2
        a.analogP[i] = 11000;  // RS80: = K1;  KL: = K1
        a.analogT[i] = 8500;   // KL: = (K2 + K3) / 2
        a.analogU[i] = 8000;   // KL: U1 and U2 average to the low reference
        a.analogU2[i] = 9000;
    }
    const RecordingCanvas rs80 = v.Paint(0, ViewMode::ParmGraph);
    ASSERT_EQ(rs80.polylines.size(), 4u);
    EXPECT_EQ(Ys(rs80.polylines[0]), std::vector<int>({kH, kH}));  // Ts
    EXPECT_EQ(Ys(rs80.polylines[1]), std::vector<int>({0, 0}));    // P
    EXPECT_EQ(v.Paint(0, ViewMode::ParmTable).TextAt(0, 15), "0.000 1.000 0.216 0.000");

    const RecordingCanvas kl = v.Paint(3, ViewMode::ParmGraph);
    ASSERT_EQ(kl.polylines.size(), 3u);
    // Traced T, P, U; labelled P, T, U.
    EXPECT_EQ(kl.polylines[0].pen, Rgb(127, 0, 0));
    EXPECT_EQ(Ys(kl.polylines[0]), std::vector<int>({kH, kH}));
    EXPECT_EQ(kl.polylines[1].pen, Rgb(0, 0, 255));
    EXPECT_EQ(Ys(kl.polylines[1]), std::vector<int>({0, 0}));
    EXPECT_EQ(Ys(kl.polylines[2]), std::vector<int>({kH, kH}));
    EXPECT_EQ(kl.TextAt(0, 0), "P - pressure");
    EXPECT_EQ(v.Paint(3, ViewMode::ParmTable).TextAt(0, 15), "1.000 0.000 0.000");
}

TEST(ViewPainter, Rs92ParameterGraphsPlotChannelsAgainstTheReferencesOrTheLimits) {
    View v;
    PointHistory& p = v.doc.store.points;
    p.pointCount = 122;
    p.pointPtuRaw[0] = {850000, 1150000, 849999, 0, 0, 0, 800000, 900000};
    p.pointAux64[0] = 0x8000;
    p.pointPtuOk[0] = 1;
    p.windProfileSpeed[1] = 20;  // a barb at point 120 only
    p.windProfileDir[1] = 90;

    const RecordingCanvas referenced = v.Paint(1, ViewMode::FreqGraph);
    EXPECT_EQ(referenced.TextAt(0, 0), "Channel 1 Temp");
    EXPECT_EQ(referenced.TextAt(0, 12 * kTextHeight), "Balloon burst");
    EXPECT_EQ(referenced.pixels.size(), 4u * 12 + 120 * 12);
    // Channel 1 at the references' mean, a large dot on the bottom edge.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(referenced.pixels[k].colour, Rgb(128, 0, 0));
        EXPECT_EQ(referenced.pixels[k].y, kH + (k >= 2 ? 1 : 0));
        EXPECT_EQ(referenced.pixels[k].x, k == 1 || k == 2 ? 1 : 0);
    }
    EXPECT_EQ(referenced.pixels[4 * 8].y, kH / 2);  // the first auxiliary word, 0x8000
    ASSERT_EQ(referenced.ellipses.size(), 1u);
    EXPECT_EQ(referenced.ellipses[0].left, 120 * kW / 122 - 4);
    EXPECT_EQ(referenced.ellipses[0].top, kH - 50 - 4);

    const RecordingCanvas rescaled = v.Paint(2, ViewMode::ParmGraph);
    EXPECT_EQ(rescaled.pixels[0].y, kH);          // at Dmin
    EXPECT_EQ(rescaled.pixels[4].y, 0);           // at Dmin + Drange
    EXPECT_EQ(rescaled.pixels[8].y, -1000000);    // below Dmin wraps far above the top
    EXPECT_EQ(rescaled.pixels[4 * 8].y, kH / 2);  // aux slots: offset 0, range 0x10000

    // Other digital modes: no legend and no dots, the wind barbs and the burst line still.
    const RecordingCanvas pilot = v.Paint(12, ViewMode::ParmTable);
    EXPECT_TRUE(pilot.pixels.empty());
    EXPECT_EQ(Count(pilot, "Balloon burst"), 0);
    EXPECT_EQ(pilot.ellipses.size(), 1u);
    EXPECT_EQ(Count(pilot, "Raw parameter graph"), 1);
}

TEST(ViewPainter, SatelliteAndM10GraphsScaleTheirValues) {
    View v;
    PointHistory& p = v.doc.store.points;
    p.pointCount = 2;
    p.pointGpsRaw32[0][0] = -28000000;
    p.pointGpsRaw32[0][1] = 28000000;
    p.pointGpsRaw24[0][0] = 8250000;
    p.pointTemperature[0] = -80;
    p.pointHumidity[0] = 100;
    p.pointHeight[0] = 17000;

    const RecordingCanvas ranges = v.Paint(1, ViewMode::MedianFreqGraph);
    EXPECT_EQ(ranges.TextAt(CentredX("GPS Satellite pseudoranges"), 0),
              "GPS Satellite pseudoranges");
    ASSERT_EQ(ranges.pixels.size(), 12u);  // the time block failed: single pixels
    EXPECT_EQ(ranges.pixels[0].y, kH);
    EXPECT_EQ(ranges.pixels[1].y, 0);
    EXPECT_EQ(ranges.texts[10].colour, Rgb(0, 0, 255));
    EXPECT_EQ(Count(ranges, "Balloon burst") + Count(ranges, "Left click to define ballon burst"),
              0);
    const RecordingCanvas carriers = v.Paint(1, ViewMode::MedianParmGraph);
    EXPECT_EQ(carriers.pixels[0].y, kH);
    EXPECT_EQ(carriers.texts[10].colour, Rgb(0, 255, 255));

    for (const ViewMode mode : {ViewMode::FreqGraph, ViewMode::MedianParmGraph}) {
        const RecordingCanvas m10 = v.Paint(4, mode);
        ASSERT_EQ(m10.pixels.size(), 12u);   // three large dots, whatever the flags
        EXPECT_EQ(m10.pixels[0].y, kH);      // -80 degC
        EXPECT_EQ(m10.pixels[4].y, 0);       // 100 %
        EXPECT_EQ(m10.pixels[8].y, kH / 2);  // 17000 m
        EXPECT_EQ(m10.TextAt(0, 2 * kTextHeight), "Channel 6 Altitude");
    }
    EXPECT_TRUE(Empty(v.Paint(4, ViewMode::FreqTable)));  // nothing in mode 2
}

TEST(ViewPainter, Dfm09DrawsItsFamilyGraphOverTheGeneralDigitalFrame) {
    View v;
    PointHistory& p = v.doc.store.points;
    p.pointCount = 3;
    p.pointPtuRaw[0] = {850000, 1150000, 0, 0, 0, 0};
    p.pointPtuOk[0] = 1;
    v.doc.store.flight.burstPoint = 1;
    const RecordingCanvas c = v.Paint(13, ViewMode::ParmGraph);
    // The general digital graph: title, hint and burst line; the DFM-09 graph: the same
    // frame with its legend and dots.
    EXPECT_EQ(Count(c, "Raw parameter graph (rescaleable)"), 2);
    EXPECT_EQ(Count(c, "Left click to define ballon burst"), 2);
    EXPECT_EQ(Count(c, "Channel 1 Temp"), 0);
    EXPECT_EQ(c.TextAt(0, 0), "Channel 0");
    EXPECT_EQ(c.TextAt(0, 5 * kTextHeight), "Channel 5");
    EXPECT_EQ(c.TextAt(0, 6 * kTextHeight), "Balloon burst");
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_EQ(c.lines[0].x0, kW / 3);
    EXPECT_EQ(c.lines[1].x0, kW / 3);
    // Point 0 passed its check: round dots of five pixels; point 1 single pixels.
    ASSERT_EQ(c.pixels.size(), 6u * 5 + 6);
    EXPECT_EQ(c.pixels[2].y, kH);  // the dot's centre: channel 0 at Dmin
    EXPECT_EQ(c.pixels[7].y, 0);   // channel 1 at Dmin + Drange
    EXPECT_EQ(c.pixels[7].colour, Rgb(255, 0, 0));
}

TEST(ViewPainter, SignalDisplaysDrawTheRingsTheDecodersWrite) {
    View v;
    for (int j = 0; j < 1024; ++j) {
        v.doc.DecoderFor(2)->ProcessSample(static_cast<uint8_t>(128 + j % 50));
    }
    const RecordingCanvas raw = v.Paint(2, ViewMode::RawSignal);
    ASSERT_EQ(raw.polylines.size(), 1u);
    ASSERT_EQ(raw.polylines[0].points.size(), 512u);
    EXPECT_EQ(raw.polylines[0].points[60].y, 200 - (512 + 60) % 50);
    EXPECT_EQ(raw.polylines[0].points[60].x, 60);
    const RecordingCanvas processed = v.Paint(2, ViewMode::FilteredSignal);
    EXPECT_EQ(processed.TextAt(CentredX("Raw audio signal"), 0), "Raw audio signal");
    ASSERT_EQ(processed.polylines.size(), 1u);
    EXPECT_EQ(processed.polylines[0].points.size(), 1024u);
    EXPECT_EQ(processed.polylines[0].points[1000].y, 200 - 0);
    const RecordingCanvas pilot = v.Paint(12, ViewMode::FilteredSignal);
    ASSERT_EQ(pilot.polylines.size(), 3u);
    EXPECT_EQ(pilot.polylines[1].pen, Rgb(255, 127, 0));
    EXPECT_EQ(pilot.polylines[2].pen, Rgb(0, 255, 0));

    // The RS41 from loudspeaker audio: its two traces below the baseline.
    test::Rs41(v.doc)->rs41SpeakerAudio = 1;
    for (int j = 0; j < 600; ++j) {
        v.doc.DecoderFor(7)->ProcessSample(static_cast<uint8_t>(j % 20 < 10 ? 28 : 228));
    }
    const RecordingCanvas rs41 = v.Paint(7, ViewMode::FilteredSignal);
    ASSERT_EQ(rs41.lines.size(), 1u);
    EXPECT_EQ(rs41.lines[0].y0, 200);
    EXPECT_EQ(rs41.lines[0].x1, 512);
    ASSERT_EQ(rs41.polylines.size(), 3u);
    EXPECT_EQ(rs41.polylines[1].pen, Rgb(255, 0, 0));
    EXPECT_EQ(rs41.polylines[2].pen, Rgb(0, 0, 255));
    const int slot = 599 % 512;
    EXPECT_EQ(rs41.polylines[0].points[slot].y, 200 - 100);
    EXPECT_EQ(rs41.polylines[1].points[slot].y,
              200 + test::Rs41(v.doc)->SpeakerEdgeDisplay()[slot]);
    EXPECT_EQ(rs41.polylines[2].points[slot].y, 200 + 200 / 7);
}

TEST(ViewPainter, DiagramsShowTheirTitleAndWhetherTheCalibrationIsComplete) {
    View v;
    constexpr std::string_view kIncomplete = "Calibration data not yet fully received";
    v.doc.store.calibration.calibrationMissing = kCalibrationAllMissing;
    const RecordingCanvas incomplete = v.Paint(7, ViewMode::Wind);
    EXPECT_EQ(Count(incomplete, "Wind vs. Pressure"), 1);
    EXPECT_EQ(Count(incomplete, kIncomplete), 1);
    EXPECT_TRUE(Empty(v.Paint(7, ViewMode::SkewT)));  // no Skew-T for the RS41
    EXPECT_EQ(Count(v.Paint(13, ViewMode::TphiGraph), "Temp, Humid. vs. Pressure"), 1);
    EXPECT_EQ(Count(v.Paint(0, ViewMode::TphiGraph), kIncomplete), 0);  // analogue: none sent
    v.doc.store.calibration.calibrationMissing = 0;
    const RecordingCanvas complete = v.Paint(1, ViewMode::SkewT);
    EXPECT_EQ(Count(complete, "Skew-T"), 1);
    EXPECT_EQ(Count(complete, kIncomplete), 0);
    // View mode 9 draws no diagram; it is the map.
    EXPECT_FALSE(Empty(v.Paint(1, ViewMode::Map)));
}

TEST(WindBarb, FeathersForTheSpeed) {
    struct Feather {
        int x0, y0, x1, y1;
    };
    struct Case {
        double speed;
        int pennants;
        std::vector<Feather> lines;
    };
    // Wind from the north: the staff points straight up from (100, 100); feathers leave it
    // at 45 degrees to the right, from 25 pixels out and 5 pixels further in each.
    for (const Case& c :
         {Case{5, 0, {{100, 75, 103, 71}}}, Case{15, 0, {{100, 75, 107, 67}, {100, 80, 103, 76}}},
          Case{50, 1, {}}, Case{65, 1, {{100, 80, 107, 72}, {100, 85, 103, 81}}}}) {
        RecordingCanvas canvas;
        DrawWindBarb(canvas, 100, 100, 0, c.speed);
        ASSERT_EQ(canvas.ellipses.size(), 1u);
        EXPECT_EQ(canvas.ellipses[0].left, 96);
        EXPECT_EQ(canvas.ellipses[0].bottom, 104);
        EXPECT_EQ(canvas.ellipses[0].brush, kBlack);
        ASSERT_EQ(canvas.lines.size(), c.lines.size() + 1) << c.speed;
        const auto& staff = canvas.lines[0];
        EXPECT_EQ(std::vector<int>({staff.x0, staff.y0, staff.x1, staff.y1}),
                  std::vector<int>({100, 96, 100, 70}));
        for (size_t k = 0; k < c.lines.size(); ++k) {
            const auto& l = canvas.lines[k + 1];
            EXPECT_EQ(
                std::vector<int>({l.x0, l.y0, l.x1, l.y1}),
                std::vector<int>({c.lines[k].x0, c.lines[k].y0, c.lines[k].x1, c.lines[k].y1}))
                << c.speed << " feather " << k;
        }
        ASSERT_EQ(canvas.polygons.size(), static_cast<size_t>(c.pennants)) << c.speed;
        if (c.pennants) {
            const auto& corners = canvas.polygons[0].points;
            ASSERT_EQ(corners.size(), 3u);
            EXPECT_EQ(std::vector<int>({corners[0].x, corners[0].y, corners[1].x, corners[1].y,
                                        corners[2].x, corners[2].y}),
                      std::vector<int>({100, 75, 107, 67, 100, 70}));
        }
    }
    // A corrupt speed cannot run the feathers past the centre.
    RecordingCanvas wild;
    DrawWindBarb(wild, 100, 100, 0, 1e300);
    EXPECT_EQ(wild.polygons.size(), 6u);
}

}  // namespace
}  // namespace teltrace

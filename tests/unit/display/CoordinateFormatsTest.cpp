#include "core/display/CoordinateFormats.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/display/GridReferences.h"
#include "support/RecordingCanvas.h"

namespace teltrace {
namespace {

using test::RecordingCanvas;

constexpr int kTop = 40;
constexpr int kRowHeight = 16;
constexpr int kValueX = 112;

RecordingCanvas Draw(double lat, double lon, int32_t code) {
    RecordingCanvas canvas;
    FormatPosition(canvas, "Sonde", lat, lon, code, kTop, kRowHeight, kValueX);
    return canvas;
}

TEST(CoordinateFormats, LatitudeAndLongitudeRows) {
    struct Case {
        int32_t code;
        double lat, lon;
        const char* latValue;
        const char* lonValue;
    };
    const Case cases[] = {
        {kCoordinatesDegreesMinutes, -33.5, 151.25,
         "33\xB0"
         "30.0000S",
         "151\xB0"
         "15.0000E"},
        {kCoordinatesDegreesMinutes, 37.195, -8.6,
         "37\xB0"
         "11.7000N",
         "008\xB0"
         "36.0000W"},
        {kCoordinatesDegreesMinutes, 0, 0,
         "00\xB0"
         "00.0000N",
         "000\xB0"
         "00.0000E"},
        // Minutes that print as 60 carry into the degrees.
        {kCoordinatesDegreesMinutes, 33.999999999, -9.999999999,
         "34\xB0"
         "00.0000N",
         "010\xB0"
         "00.0000W"},
        {kCoordinatesDecimalDegrees, 37.195, -8.6, "37.19500N", "  8.60000W"},
        {kCoordinatesDecimalDegrees, -33.5, 151.25, "33.50000S", "151.25000E"},
    };
    for (const Case& c : cases) {
        const RecordingCanvas canvas = Draw(c.lat, c.lon, c.code);
        ASSERT_EQ(canvas.texts.size(), 4u) << c.latValue;
        EXPECT_EQ(canvas.TextAt(0, kTop), "Sonde latitude");
        EXPECT_EQ(canvas.TextAt(kValueX, kTop), c.latValue);
        EXPECT_EQ(canvas.TextAt(0, kTop + kRowHeight), "Sonde longitude");
        EXPECT_EQ(canvas.TextAt(kValueX, kTop + kRowHeight), c.lonValue);
    }
}

TEST(CoordinateFormats, GridFormatsAtZeroZeroDrawOnlyTheHeader) {
    RecordingCanvas utm = Draw(0, 0, kCoordinatesUtm);
    ASSERT_EQ(utm.texts.size(), 1u);
    EXPECT_EQ(utm.TextAt(0, kTop), "Sonde UTM Zone 31 ");
    RecordingCanvas ngr = Draw(0, 0, kCoordinatesNationalGrid);
    ASSERT_EQ(ngr.texts.size(), 1u);
    EXPECT_EQ(ngr.TextAt(0, kTop), "Sonde UK NGR");
    // One coordinate of zero is enough.
    EXPECT_EQ(Draw(51.5, 0, kCoordinatesNationalGrid).texts.size(), 1u);
    EXPECT_EQ(Draw(0, 13.4, kCoordinatesUtm).texts.size(), 1u);
    EXPECT_TRUE(Draw(51.5, -0.1, 7).texts.empty());  // no such format
}

TEST(CoordinateFormats, GridRowsFromTheConversions) {
    // Grid positions as PROJ gives them (390722.707 5784686.761; 530011.053 180447.521).
    RecordingCanvas canvas = Draw(52.2, 13.4, kCoordinatesUtm);
    EXPECT_EQ(canvas.TextAt(0, kTop), "Sonde UTM Zone 33 ");
    EXPECT_EQ(canvas.TextAt(0, kTop + kRowHeight), "UTM 00390.723 05784.687");
    canvas = Draw(51.50801, -0.12803, kCoordinatesNationalGrid);
    EXPECT_EQ(canvas.TextAt(0, kTop), "Sonde UK NGR");
    EXPECT_EQ(canvas.TextAt(0, kTop + kRowHeight), "  TQ 3001 8044");
}

TEST(CoordinateFormats, SouthernUtmNorthingsCarryTheFalseNorthing) {
    // Just south of the equator the northing is just below 10000 km, not just below 0.
    const UtmPosition south = UtmEd50(-0.01, 30.2);
    EXPECT_GT(south.northingKm, 9990.0);
    EXPECT_LT(south.northingKm, 10000.0);
    const UtmPosition sydney = UtmEd50(-33.5, 151.25);
    EXPECT_EQ(sydney.zone, 56);
    EXPECT_NEAR(sydney.northingKm, 6291.851, 0.001);  // PROJ: 6291851.365
    EXPECT_LT(UtmEd50(10, 30.2).northingKm, 1200.0);
}

TEST(CoordinateFormats, PositionsNoGridKnows) {
    EXPECT_EQ(UtmEd50(45, 180).zone, 60);  // not a 61st zone
    EXPECT_EQ(UtmEd50(45, -179.99).zone, 1);
    // Not a number, or far outside the National Grid: texts, whatever they mean, and no fault.
    for (const int32_t code : {0, 1, 2, 3}) {
        EXPECT_EQ(PositionText("Sonde", NAN, NAN, code).count, 2) << code;
        EXPECT_EQ(PositionText("Sonde", -89.9, 179.9, code).count, 2) << code;
    }
}

TEST(CoordinateFormats, NationalGridLetters) {
    struct Case {
        double e, n;
        const char* letters;
        long figuresE, figuresN;
    };
    const Case cases[] = {
        {530.0, 180.0, "TQ", 3000, 8000}, {150.0, 50.0, "SW", 5000, 5000},
        {325.0, 673.0, "NT", 2500, 7300}, {429.157, 1164.123, "HU", 2915, 6412},  // Lerwick
        {0.0, 0.0, "SV", 0, 0},
    };
    for (const Case& c : cases) {
        const GridSquareReference r = NationalGridSquare({c.e, c.n});
        EXPECT_EQ(std::string({r.first, r.second}), c.letters) << c.e << " " << c.n;
        EXPECT_EQ(r.easting, c.figuresE) << c.letters;
        EXPECT_EQ(r.northing, c.figuresN) << c.letters;
    }
}

TEST(CoordinateFormats, DegreesAndMinutesSplit) {
    EXPECT_EQ(SplitDegrees(33.5, 4).degrees, 33);
    EXPECT_DOUBLE_EQ(SplitDegrees(33.5, 4).minutes, 30.0);
    EXPECT_EQ(SplitDegrees(8.99999, 4).degrees, 8);    // 59.9994 minutes still print as such
    EXPECT_EQ(SplitDegrees(8.9999999, 4).degrees, 9);  // 59.999994 would print as 60.0000
    EXPECT_DOUBLE_EQ(SplitDegrees(8.9999999, 4).minutes, 0.0);
    EXPECT_EQ(SplitDegrees(8.9999999, 5).degrees, 8);  // but as 59.99999 with five places
}

}  // namespace
}  // namespace teltrace

#include "core/decoders/common/TrackRegressions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/decoders/DecoderRegistry.h"
#include "core/util/NumericHelpers.h"

namespace teltrace {
namespace {

struct Regression : ::testing::Test {
    SondeStore store;
    int landingMoves = 0;
    int32_t mode = static_cast<int32_t>(DecoderMode::Rs41);
    double launchLat = 0.0;
    TrackRegressions regressions{store, mode, TrackRulesOf, launchLat, [this] { ++landingMoves; }};

    // A track moving north-east by (dLat, dLon) a frame and climbing `climb` m a frame.
    void Track(int points, double dLat, double dLon, double climb, double height0 = 1000) {
        PointHistory& p = store.points;
        for (int i = 0; i < points; ++i) {
            p.pointFrameNumber[i] = 100 + i;
            p.pointLat[i] = 10 + dLat * i;
            p.pointLon[i] = 20 + dLon * i;
            p.pointHeight[i] = height0 + climb * i;
            p.pointResidual[i] = 0.001;
            p.pointStatusOk[i] = p.pointPositionOk[i] = p.pointGpsTimeOk[i] = 1;
            p.pointPtuOk[i] = 1;
        }
        p.pointCount = points;
    }
};

TEST_F(Regression, WindFromAStraightTrack) {
    Track(60, 0.0001, 0.0001, 5);
    const WindVector w = regressions.ComputeWind(59);
    // Moving north-east means the wind comes from the south-west.
    EXPECT_NEAR(w.direction, 225.0, 1e-6);
    EXPECT_NEAR(w.speed, std::sqrt(2.0) * 0.0001 * 111240, 1e-6);
    EXPECT_NEAR(w.climb, 5.0, 1e-9);
    EXPECT_EQ(store.flight.landingPrediction.latitude, 0);  // climbing: no landing yet
}

TEST_F(Regression, DescentPredictsTheLanding) {
    Track(60, 0.0001, 0.00005, -10, 2000);
    const WindVector w = regressions.ComputeWind(59);
    EXPECT_NEAR(w.climb, -10, 1e-9);
    const double height = store.points.pointHeight[59];
    EXPECT_NEAR(store.flight.landingPrediction.latitude,
                store.points.pointLat[59] + 0.0001 * height / 10, 1e-9);
    EXPECT_NEAR(store.flight.landingPrediction.longitude,
                store.points.pointLon[59] + 0.00005 * height / 10, 1e-9);
    EXPECT_GT(landingMoves, 0);
}

TEST_F(Regression, TooFewUsablePointsClearTheLandingButGiveNoWind) {
    Track(60, 0.0001, 0.0001, -10, 2000);
    store.flight.landingPrediction = {1, 2};
    // The window of point 59 is 19..58; leave 15 usable points in it.
    for (int i = 19; i < 59; ++i)
        store.points.pointPositionOk[i] = i < 19 + 15;
    const WindVector w = regressions.ComputeWind(59);
    EXPECT_EQ(w.direction, 0);
    EXPECT_EQ(w.speed, 0);
    EXPECT_EQ(w.climb, 0);
    EXPECT_EQ(store.flight.landingPrediction.latitude, 0);
    EXPECT_EQ(store.flight.landingPrediction.longitude, 0);
}

TEST_F(Regression, WindNeedsFortyOnePoints) {
    Track(60, 0.0001, 0.0001, 5);
    store.flight.landingPrediction = {1, 2};
    EXPECT_EQ(regressions.ComputeWind(40).speed, 0);
    EXPECT_EQ(store.flight.landingPrediction.latitude, 1);  // untouched
}

TEST_F(Regression, ClimbRateFromGpsHeightsInRs41Mode) {
    Track(30, 0, 0, 4.5);
    regressions.ComputeClimbRate(29);
    EXPECT_NEAR(store.flight.climbRate, 4.5, 1e-9);
    EXPECT_EQ(store.flight.climbRateText, "^4.5m/s");
    for (int i = 9; i <= 29; ++i)
        store.points.pointPositionOk[i] = i < 19;  // 10 usable
    regressions.ComputeClimbRate(29);
    EXPECT_TRUE(store.flight.climbRateText.empty());
    EXPECT_NEAR(store.flight.climbRate, 4.5, 1e-9);
}

TEST_F(Regression, ClimbRateOfRs92ModesUsesTheirPressureSeam) {
    mode = static_cast<int32_t>(DecoderMode::Rs92Agp);
    Track(30, 0, 0, 4.5);
    regressions.ComputeClimbRate(29);
    EXPECT_TRUE(store.flight.climbRateText.empty());  // no RS92 formulas yet: left alone
    regressions.SetRs92Pressure(
        [this](int i) { return PressureFromHeight(store.points.pointHeight[i]); });
    regressions.ComputeClimbRate(29);
    EXPECT_NEAR(store.flight.climbRate, 2 * 4.5, 1e-4);  // AGP frames come every half second
}

// A station decoding for more than the history's 24000 points: the wind, climb and landing go on
// following the sonde after the history is full, as a decoder drives them (fill the slot, fit,
// advance). The wind turns and the sonde starts falling only once the history is full.
TEST_F(Regression, DerivedValuesFollowTheSondePastTheHistorysCapacity) {
    constexpr int kTurn = kPointCapacity + 1000;
    constexpr int kFrames = kTurn + 1000;
    constexpr double kStep = 0.0001;  // degrees a frame
    PointHistory& p = store.points;
    double lat = 50, lon = 10, height = 100;
    WindVector wind;
    const auto frame = [&](int i) {
        const bool turned = i >= kTurn;
        lat += turned ? kStep : kStep / 4;   // drifting north-west after the turn,
        lon += turned ? -kStep / 2 : kStep;  // east-north-east before
        height += turned ? -19.5 : 1.0;
        const int n = p.pointCount;
        p.pointFrameNumber[n] = 4000 + i;
        p.pointLat[n] = lat;
        p.pointLon[n] = lon;
        p.pointHeight[n] = height;
        p.pointResidual[n] = 0.001;
        p.SetBlockFlags(n, true, true, true, true, true, true);
        wind = regressions.ComputeWind(n);
        regressions.ComputeClimbRate(n);
        p.AdvancePoint();
    };
    // Where the wind comes from for a drift of (north, east) a frame (the launch latitude is 0).
    const auto from = [](double north, double east) {
        return std::atan2(east, north) * 180 / 3.14159265358979 + 180;
    };
    int i = 0;
    for (; i < kTurn - 10; ++i)
        frame(i);
    EXPECT_EQ(p.pointCount, kLastPointIndex);
    EXPECT_NEAR(wind.direction, from(kStep / 4, kStep), 1e-6);
    EXPECT_NEAR(wind.climb, 1, 1e-6);
    EXPECT_EQ(store.flight.landingPrediction.latitude, 0);  // climbing

    for (; i < kFrames; ++i)
        frame(i);
    EXPECT_EQ(p.pointCount, kLastPointIndex);
    EXPECT_EQ(p.FlightPointNumber(), kFrames);
    EXPECT_NEAR(wind.direction, from(kStep, -kStep / 2), 1e-6);
    EXPECT_NEAR(wind.speed, std::hypot(kStep, kStep / 2) * 111240, 1e-6);
    EXPECT_NEAR(wind.climb, -19.5, 1e-6);
    EXPECT_NEAR(store.flight.climbRate, -19.5, 1e-6);
    EXPECT_EQ(store.flight.climbRateText, "^-19.5m/s");
    // Straight on down the track from the newest point (slot 23999) to the ground.
    EXPECT_NEAR(store.flight.landingPrediction.latitude, lat + kStep * height / 19.5, 1e-9);
    EXPECT_NEAR(store.flight.landingPrediction.longitude, lon - kStep / 2 * height / 19.5, 1e-9);

    // A new capture starts over in the history's slots.
    store.ResetAtCaptureStart(true);
    EXPECT_EQ(p.FlightPointNumber(), 0);
}

}  // namespace
}  // namespace teltrace

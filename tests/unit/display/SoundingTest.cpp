#include "core/display/Sounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/util/NumericHelpers.h"
#include "core/util/Thermodynamics.h"

namespace teltrace {
namespace {

// The ICAO standard atmosphere every 50 m up to 30 km: 15 degC at 1013.25 hPa, 6.5 K/km to
// the tropopause at 11 km, isothermal to 20 km, warming by 1 K/km above; a constant mixing
// ratio of 2 g/kg up to 700 hPa and no humidity above.
std::vector<SoundingLevel> StandardAtmosphere() {
    std::vector<SoundingLevel> levels;
    for (double z = 0; z <= 30000; z += 50) {
        SoundingLevel level;
        level.pressure = PressureFromHeight(z);
        level.temperature = z < 11000   ? 15 - 6.5e-3 * z
                            : z < 20000 ? -56.5
                                        : -56.5 + 1e-3 * (z - 20000);
        if (level.pressure >= 700) level.dewPoint = DewPointOfMixingRatio(0.002, level.pressure);
        levels.push_back(level);
    }
    return levels;
}

TEST(Sounding, StandardAtmosphereLevels) {
    const std::vector<SoundingLevel> levels = StandardAtmosphere();
    const SoundingValues v = AnalyseSounding(levels, 0);
    // 15 K at 6.5 K/km; the hypsometric heights come within a few metres of the geometric.
    EXPECT_NEAR(v.freezingHeight, 15 / 6.5e-3, 20);
    EXPECT_NEAR(v.tropopauseHeight, 11000, 100);
    EXPECT_NEAR(v.tropopausePressure, 226.3, 3);
    // A constant specific humidity q over a layer holds q dp / g of water.
    const double q = 0.002 / 1.002;
    double lowest = 1013.25, last = 0;
    for (const SoundingLevel& l : levels) {
        if (!std::isnan(l.dewPoint)) last = l.pressure;
    }
    EXPECT_NEAR(v.precipitableWater, q * (lowest - last) * 100 / kStandardGravity, 0.01);
    EXPECT_NEAR(v.lclPressure,
                CondensationPressure(288.15, levels[0].dewPoint + kKelvinOffset, 1013.25), 1e-9);
    EXPECT_GT(v.lclHeight, 1500);
    EXPECT_LT(v.lclHeight, 3000);
}

// An analytic sounding: the air is 1 K warmer than the surface parcel up to 700 hPa and 3 K
// colder from there to 200 hPa (its mixing ratio the parcel's, so that the virtual temperatures
// differ by the same amount within 0.5 %), then warmer again. CIN = -Rd x 1 K x ln(1000/700),
// CAPE = Rd x 3 K x ln(700/200).
TEST(Sounding, CapeAndCinOfAKnownSounding) {
    const double t0 = 303.15, td0 = 293.15;
    const double lclP = CondensationPressure(t0, td0, 1000);
    const double w0 = SaturationMixingRatio(td0 - kKelvinOffset, 1000);
    std::vector<SoundingLevel> levels;
    double parcel = CondensationTemperature(t0, td0), parcelP = lclP;
    for (double p = 1000; p >= 150; p -= 0.5) {
        double t, w;
        if (p >= lclP) {
            t = DryAdiabatTemperature(PotentialTemperature(t0, 1000), p);
            w = w0;
        } else {
            parcel = SaturatedAdiabatTemperature(parcel, parcelP, p);
            parcelP = p;
            t = parcel;
            w = SaturationMixingRatio(t - kKelvinOffset, p);
        }
        const double offset = p > 700 ? 1.0 : p > 200 ? -3.0 : 5.0;
        SoundingLevel level;
        level.pressure = p;
        level.temperature = t - kKelvinOffset + offset;
        level.dewPoint = DewPointOfMixingRatio(w, p);
        levels.push_back(level);
    }
    // The surface is the parcel itself.
    levels[0].temperature = t0 - kKelvinOffset;
    levels[0].dewPoint = td0 - kKelvinOffset;
    const SoundingValues v = AnalyseSounding(levels, 0);
    EXPECT_NEAR(v.cin, -kGasConstantDryAir * std::log(1000.0 / 700.0), 1.5);
    EXPECT_NEAR(v.cape, 3 * kGasConstantDryAir * std::log(700.0 / 200.0), 6);
    EXPECT_NEAR(v.lclPressure, lclP, 1e-9);
}

// Too little to tell, no surface humidity: unknown, never 0.
TEST(Sounding, UnknownStaysUnknown) {
    EXPECT_TRUE(std::isnan(AnalyseSounding({}, 0).freezingHeight));
    std::vector<SoundingLevel> levels = StandardAtmosphere();
    levels.resize(100);  // up to 5 km: no tropopause yet
    for (SoundingLevel& l : levels)
        l.dewPoint = kUnknownValue;
    const SoundingValues v = AnalyseSounding(levels, 0);
    EXPECT_FALSE(std::isnan(v.freezingHeight));
    EXPECT_TRUE(std::isnan(v.tropopausePressure));
    EXPECT_TRUE(std::isnan(v.lclPressure));
    EXPECT_TRUE(std::isnan(v.precipitableWater));
    EXPECT_TRUE(std::isnan(v.cape));
    EXPECT_TRUE(std::isnan(v.cin));
}

// The ascent ends at the burst point, skips what is unknown, impossible or out of line with the
// points around it, and thins the rest.
TEST(Sounding, AscentFromThePointHistory) {
    SondeStore store;
    PointHistory& p = store.points;
    p.pointCount = 2000;
    for (size_t i = 0; i < 2000; ++i) {
        p.pointPressure[i] = i < 1500 ? 1000.0 - 0.6 * i : 100.0 + 0.6 * (i - 1500);
        p.pointTemperature[i] = 20.0 - 0.05 * i;
        p.pointHumidity[i] = i == 10 ? 1.0 : 50.0;
    }
    p.pointTemperature[20] = kUnknownValue;
    p.pointPressure[30] = 5000;
    // A garbled frame before the calibration was complete, and one during the ascent.
    p.pointPressure[2] = 2.0;
    p.pointPressure[700] = 3.0;
    store.flight.burstPoint = 1500;
    std::vector<SoundingLevel> levels;
    ReadAscent(store, levels);
    ASSERT_GT(levels.size(), 100u);
    EXPECT_DOUBLE_EQ(levels.front().pressure, 1000.0);
    EXPECT_NEAR(levels.back().pressure, 100.0, 0.7);
    EXPECT_DOUBLE_EQ(BurstPressure(store), 100.0);
    for (size_t i = 1; i < levels.size(); ++i) {
        const double step = std::log(levels[i - 1].pressure / levels[i].pressure);
        ASSERT_GT(step, 0.002 - 1e-12);
        ASSERT_LT(step, 0.01);  // no hole where a garbled frame was
        EXPECT_TRUE(std::isnan(levels[i].windSpeed));
    }
    // Still at the top: not a burst yet.
    p.pointCount = 1510;
    EXPECT_TRUE(std::isnan(BurstPressure(store)));
    p.pointCount = 2000;
    store.flight.burstPoint = 0;
    EXPECT_TRUE(std::isnan(BurstPressure(store)));
}

}  // namespace
}  // namespace teltrace

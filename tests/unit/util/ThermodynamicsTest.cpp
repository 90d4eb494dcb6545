#include "core/util/Thermodynamics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/util/NumericHelpers.h"

namespace teltrace {
namespace {

// Saturation vapour pressure over water (hPa) of the Smithsonian Meteorological Tables
// (Goff-Gratch); the Magnus form holds them to 0.2 % from -20 to +40 degC and to 1.2 % at -40.
TEST(Thermodynamics, SaturationVapourPressureFollowsTheTables) {
    struct Row {
        double celsius, hPa, tolerance;
    };
    const Row table[] = {{-40, 0.1897, 0.012}, {-30, 0.5088, 0.004}, {-20, 1.2540, 0.002},
                         {-10, 2.8627, 0.002}, {0, 6.1121, 0.001},   {10, 12.272, 0.002},
                         {20, 23.373, 0.002},  {30, 42.430, 0.002},  {40, 73.777, 0.002}};
    for (const Row& r : table) {
        EXPECT_NEAR(SaturationVapourPressure(r.celsius) / r.hPa, 1.0, r.tolerance) << r.celsius;
    }
}

TEST(Thermodynamics, PotentialTemperatureAndDryAdiabat) {
    EXPECT_DOUBLE_EQ(PotentialTemperature(288.15, 1000), 288.15);
    // Worked examples: 0 degC at 500 hPa, -40 degC at 250 hPa.
    EXPECT_NEAR(PotentialTemperature(273.15, 500), 332.9, 0.1);
    EXPECT_NEAR(PotentialTemperature(233.15, 250), 346.3, 0.1);
    EXPECT_NEAR(DryAdiabatTemperature(PotentialTemperature(250.0, 321.0), 321.0), 250.0, 1e-9);
}

// The dew point of the displays and the vapour-pressure inverse are one formula; the
// mixing-ratio line lands back on its saturation mixing ratio.
TEST(Thermodynamics, DewPointAndMixingRatioInvertEachOther) {
    for (double t : {-35.0, -5.0, 0.0, 12.5, 31.0}) {
        for (double rh : {10.0, 55.0, 100.0}) {
            const double e = rh / 100.0 * SaturationVapourPressure(t);
            EXPECT_NEAR(DewPointOfVapourPressure(e), *DewPoint(t, rh), 1e-9);
        }
        for (double p : {1000.0, 700.0, 400.0}) {
            EXPECT_NEAR(DewPointOfMixingRatio(SaturationMixingRatio(t, p), p), t, 1e-9);
        }
    }
    // 20 degC at 1000 hPa holds 14.9 g/kg at saturation.
    EXPECT_NEAR(SaturationMixingRatio(20, 1000) * 1000, 14.9, 0.05);
    EXPECT_TRUE(std::isnan(DewPointOfVapourPressure(0)));
}

// Bolton's closed form (1980, eq. 15) against the search it replaces: lifted dry, the air
// saturates where its temperature meets the dew point of its (kept) mixing ratio.
TEST(Thermodynamics, CondensationLevelMeetsTheMixingRatioLine) {
    struct Case {
        double kelvin, dewKelvin, pressure;
    };
    for (const Case& c : {Case{303.15, 293.15, 1000}, Case{288.15, 270.0, 950},
                          Case{275.0, 274.0, 850}, Case{310.0, 260.0, 1010}}) {
        const double w = SaturationMixingRatio(c.dewKelvin - kKelvinOffset, c.pressure);
        const double theta = PotentialTemperature(c.kelvin, c.pressure);
        double low = 100, high = c.pressure;
        for (int i = 0; i < 60; ++i) {
            const double p = (low + high) / 2;
            const bool saturated =
                DryAdiabatTemperature(theta, p) - kKelvinOffset < DewPointOfMixingRatio(w, p);
            (saturated ? low : high) = p;
        }
        EXPECT_NEAR(CondensationPressure(c.kelvin, c.dewKelvin, c.pressure), low, 2.0);
        EXPECT_NEAR(CondensationTemperature(c.kelvin, c.dewKelvin),
                    DryAdiabatTemperature(theta, low), 0.15);
    }
}

// Bolton's pseudo-equivalent potential temperature (1980, eq. 43) is constant along a
// pseudo-adiabat to better than 0.3 K; it holds along the integrated one.
double BoltonThetaE(double kelvin, double pressure) {
    const double r = 1000 * SaturationMixingRatio(kelvin - kKelvinOffset, pressure);
    return kelvin * std::pow(1000 / pressure, 0.2854 * (1 - 0.28e-3 * r)) *
           std::exp((3.376 / kelvin - 0.00254) * r * (1 + 0.81e-3 * r));
}

TEST(Thermodynamics, SaturatedAdiabatsKeepTheirEquivalentPotentialTemperature) {
    for (double thetaW = -10; thetaW <= 30; thetaW += 5) {
        const double start = thetaW + kKelvinOffset;
        const double thetaE = BoltonThetaE(start, 1000);
        for (double p = 950; p >= 200; p -= 50) {
            const double t = SaturatedAdiabatTemperature(start, 1000, p);
            EXPECT_NEAR(BoltonThetaE(t, p), thetaE, 0.5) << thetaW << " " << p;
        }
    }
}

// The pseudo-adiabat from 293 K at 1000 hPa as MetPy's reference values give it (K), to 0.5 K;
// integrating down again returns to the start.
TEST(Thermodynamics, SaturatedAdiabatFollowsTheReferenceTable) {
    const double pressures[] = {800, 600, 500, 400};
    const double kelvin[] = {284.64, 272.81, 264.42, 252.91};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(SaturatedAdiabatTemperature(293.0, 1000, pressures[i]), kelvin[i], 0.5);
    }
    const double up = SaturatedAdiabatTemperature(300.0, 1000, 200);
    EXPECT_NEAR(SaturatedAdiabatTemperature(up, 200, 1000), 300.0, 0.01);
    // Saturated air cools more slowly than dry air, and the two meet where the air is dry.
    EXPECT_GT(SaturatedAdiabatTemperature(300.0, 1000, 500), DryAdiabatTemperature(300.0, 500));
    EXPECT_NEAR(SaturatedAdiabatTemperature(220.0, 300, 200),
                DryAdiabatTemperature(PotentialTemperature(220.0, 300), 200), 0.3);
}

}  // namespace
}  // namespace teltrace

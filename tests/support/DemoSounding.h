// A whole flight for the diagram tests and benchmarks: 24000 points, an ascent from the ground
// to 33 km and the descent after the burst. The air is a textbook summer afternoon:
// 28 degC and 65 % at the ground, a dry-adiabatic layer to 1.2 km, 6.5 K/km to the tropopause
// at 12 km, isothermal to 20 km and warming above; a jet of 40 m/s at 11 km, veering winds.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/model/SondeStore.h"

namespace teltrace::test {

inline double DemoTemperature(double z) {
    const double mixed = 28.0 - 9.8e-3 * std::min(z, 1200.0);
    if (z <= 1200) return mixed;
    const double tropopause = mixed - 6.5e-3 * (12000 - 1200);
    if (z <= 12000) return mixed - 6.5e-3 * (z - 1200);
    if (z <= 20000) return tropopause;
    return tropopause + 1.5e-3 * (z - 20000);
}

// Pressures from the temperatures by the hypsometric equation (dry air), so that the heights a
// diagram derives come back to the flight's.
inline void FillDemoFlight(SondeStore& store, int count = kPointCapacity) {
    PointHistory& p = store.points;
    const int burst = count * 27 / 32;
    constexpr double kTop = 33000, kGround = 100;
    double pressure = 1013.0, lastZ = 0;
    for (int i = 0; i <= burst; ++i) {
        const auto n = static_cast<size_t>(i);
        const double z = kTop * i / burst;
        const double meanKelvin = (DemoTemperature(lastZ) + DemoTemperature(z)) / 2 + 273.15;
        pressure *= std::exp(-9.80665 * (z - lastZ) / (287.04 * meanKelvin));
        lastZ = z;
        p.pointHeight[n] = z + kGround;
        p.pointPressure[n] = pressure;
        p.pointTemperature[n] = DemoTemperature(z);
        p.pointHumidity[n] = z < 1200    ? 65 - 10 * z / 1200
                             : z < 12000 ? 55 - 45 * (z - 1200) / 10800
                                         : 5;
        p.pointWindSpeed[n] = 4 + 36 * std::exp(-std::pow((z - 11000) / 3500, 2)) + z / 5000;
        p.pointWindDir[n] = std::fmod(180 + z / 100, 360);
        p.pointPtuOk[n] = 1;
    }
    // The descent retraces the ascent four times as fast.
    for (int i = burst + 1; i < count; ++i) {
        const auto n = static_cast<size_t>(i);
        const auto from = static_cast<size_t>(std::max(0, burst - 4 * (i - burst)));
        p.pointHeight[n] = p.pointHeight[from];
        p.pointPressure[n] = p.pointPressure[from];
        p.pointTemperature[n] = p.pointTemperature[from] + 2;
        p.pointHumidity[n] = p.pointHumidity[from];
        p.pointWindSpeed[n] = p.pointWindSpeed[from];
        p.pointWindDir[n] = p.pointWindDir[from];
        p.pointPtuOk[n] = 1;
    }
    p.pointCount = std::min(count, kLastPointIndex);
    store.flight.burstPoint = burst;
    store.calibration.calibrationMissing = 0;
}

}  // namespace teltrace::test

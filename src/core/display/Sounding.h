// The sounding of a flight as the diagrams draw it - the ascent's levels from the point
// history - and the values read off such a diagram: the lifting condensation level, the
// freezing level, the tropopause, the precipitable water and the surface parcel's CAPE and CIN.
#pragma once

#include <span>
#include <vector>

#include "core/model/SondeStore.h"

namespace teltrace {

// Pressure hPa, temperature and dew point degC, height m, wind m/s and degrees; NaN where
// unknown.
struct SoundingLevel {
    double pressure = 0;
    double temperature = 0;
    double height = kUnknownValue;
    double dewPoint = kUnknownValue;
    double windSpeed = kUnknownValue;
    double windDirection = kUnknownValue;
};

// The pressure of the burst point, or NaN while none is marked, its pressure is unknown or the
// sonde has not fallen from it yet.
double BurstPressure(const SondeStore& store);

// The ascent (up to the burst point when one is marked) as levels of falling pressure, each at
// least 0.2 % below the one before, so that a whole flight stays a few thousand levels. Points
// whose pressure or temperature is unknown or impossible are left out. Reuses `levels`.
void ReadAscent(const SondeStore& store, std::vector<SoundingLevel>& levels);

// NaN where the sounding does not tell. Heights (m) are hypsometric from `surfaceHeight`.
struct SoundingValues {
    double lclPressure = kUnknownValue, lclHeight = kUnknownValue;
    double freezingPressure = kUnknownValue, freezingHeight = kUnknownValue;
    double tropopausePressure = kUnknownValue, tropopauseHeight = kUnknownValue;
    double precipitableWater = kUnknownValue;          // mm
    double cape = kUnknownValue, cin = kUnknownValue;  // J/kg
};

SoundingValues AnalyseSounding(std::span<const SoundingLevel> levels, double surfaceHeight);

}  // namespace teltrace

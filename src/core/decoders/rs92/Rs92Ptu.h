// RS92 measurement conversions. The RS92 keeps only raw PTU channels per point; pressure,
// temperature and humidity of any point are computed from them and the calibration image on
// demand - by the decoder for the newest point, by the displays and exports for the others.
//
// The calibration image carries 66 coefficients from byte 64 on, each an index byte followed
// by a little-endian single; coefficient c(k) is the single after index byte k. Every sensor
// is a polynomial of r = 1 / (c - (ch3 - chX) / (ch3 - chLow)), chLow being channel 7 for the
// air temperature (c30..c35, c37) and the pressure (c10..c15, c17), channel 6 for the two
// humidity sensors (c40..c43, c47 and c50..c53, c57) and the pressure sensor's temperature
// (c20..c23, c27); the pressure is corrected for that temperature by c60..c63, c70..c73 and
// c80..c82. A formula whose index bytes are missing from the image measures nothing (NaN).
#pragma once

#include <cstdint>

#include "core/model/SondeStore.h"

namespace teltrace {

namespace rs92cal {
inline constexpr int kFrequency = 2;   // unsigned 16-bit: 400 + value / 100 MHz
inline constexpr int kFrameLimit = 4;  // unsigned 16-bit, 0xFFFF: no limit
}  // namespace rs92cal

double Rs92Frequency(const CalibrationStore& cal);
int32_t Rs92FrameLimit(const CalibrationStore& cal);

// The air temperature's r, the variable of its polynomial; NaN while its coefficient is missing.
double Rs92TemperatureRatio(const CalibrationStore& cal, const ChannelSet& channels);

// The conversions of one set of raw channels.
double Rs92Temperature(const CalibrationStore& cal, const ChannelSet& channels);
double Rs92PressureSensorTemp(const CalibrationStore& cal, const ChannelSet& channels);
double Rs92PressureOf(const CalibrationStore& cal, const ChannelSet& channels);
double Rs92Humidity(const CalibrationStore& cal, const ChannelSet& channels);

// The same for a point of the history.
double Rs92Temperature(const SondeStore& store, int point);
double Rs92PressureSensorTemp(const SondeStore& store, int point);
double Rs92PressureOf(const SondeStore& store, int point);
double Rs92Humidity(const SondeStore& store, int point);
// The decoder's form: a new lowest pressure of a point with a good PTU block and a complete
// calibration moves `minPressure` and `burstPoint`.
double Rs92Pressure(SondeStore& store, int point);

}  // namespace teltrace

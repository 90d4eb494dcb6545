// RS92 measurement conversions. The RS92 keeps only raw PTU channels per point; pressure,
// temperature and humidity of any point are computed from them and the calibration image on
// demand - by the decoder for the newest point, by the displays and exports for the others.
// A formula whose tag is missing from the calibration gives 0.
#pragma once

#include <cstdint>

#include "core/acquisition/SondeStore.h"

namespace teltrace {

namespace rs92cal {
inline constexpr int kFrequency = 2;   // unsigned 16-bit: 400 + value / 100 MHz
inline constexpr int kFrameLimit = 4;  // unsigned 16-bit, 0xFFFF: no limit
}  // namespace rs92cal

double Rs92Frequency(const CalibrationStore& cal);
int32_t Rs92FrameLimit(const CalibrationStore& cal);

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

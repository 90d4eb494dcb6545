// Pressure, temperature and humidity of a point of the history, whatever the family: most
// decoders store them per point, the RS92 keeps raw channels that are converted on demand.
#pragma once

#include <cstdint>

namespace teltrace {

struct SondeStore;

struct Measurements {
    double pressure = 0;
    double temperature = 0;
    double humidity = 0;
};

Measurements PointMeasurements(const SondeStore& store, int32_t decoderMode, int point);

}  // namespace teltrace

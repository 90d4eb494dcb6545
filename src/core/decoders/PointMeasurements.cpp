#include "core/decoders/PointMeasurements.h"

#include "core/acquisition/DecoderMode.h"
#include "core/acquisition/SondeStore.h"
#include "core/decoders/vaisala/Rs92Ptu.h"

namespace teltrace {

Measurements PointMeasurements(const SondeStore& store, int32_t mode, int n) {
    if (mode == static_cast<int32_t>(DecoderMode::Rs92Sgp) ||
        mode == static_cast<int32_t>(DecoderMode::Rs92Agp)) {
        return {Rs92PressureOf(store, n), Rs92Temperature(store, n), Rs92Humidity(store, n)};
    }
    const PointHistory& p = store.points;
    return {p.pointPressure[n], p.pointTemperature[n], p.pointHumidity[n]};
}

}  // namespace teltrace

#include "core/decoders/common/PointMeasurements.h"

#include "core/decoders/DecoderRegistry.h"
#include "core/decoders/rs92/Rs92Ptu.h"
#include "core/model/SondeStore.h"

namespace teltrace {

double Measurements::Value(Atmospheric quantity) const {
    switch (quantity) {
        case Atmospheric::Pressure:
            return pressure;
        case Atmospheric::Temperature:
            return temperature;
        case Atmospheric::Humidity:
            return humidity;
    }
    return kUnknownValue;
}

bool Measurements::AnyImpossible() const {
    for (const Atmospheric q : kMeasuredQuantities) {
        if (ClassifyAtmospheric(q, Value(q)) == Reading::Impossible) return true;
    }
    return false;
}

Measurements PointMeasurements(const SondeStore& store, int32_t mode, int n) {
    const FamilyDescriptor* family = FindFamily(mode);
    if (family && family->ptu == PtuSource::Rs92Raw) {
        return {Rs92PressureOf(store, n), Rs92Temperature(store, n), Rs92Humidity(store, n)};
    }
    const PointHistory& p = store.points;
    return {p.pointPressure[n], p.pointTemperature[n], p.pointHumidity[n]};
}

bool MeasurementsPublished(const SondeStore& store, int n) {
    return store.points.pointPtuOk[n] && store.calibration.Complete();
}

void ImplausibleMeasurementCounter::FixPublished(const DecodedFix& fix) {
    const int n = fix.point;
    if (n < 0) return;
    if (!MeasurementsPublished(store_, n) || !PointMeasurements(store_, mode_, n).AnyImpossible())
        return;
    ++store_.flight.implausiblePoints;
    store_.record.implausiblePoints = store_.flight.implausiblePoints;
}

}  // namespace teltrace

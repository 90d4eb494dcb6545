// Pressure, temperature and humidity of a point of the history, whatever the family: most
// decoders store them per point, the RS92 keeps raw channels that are converted on demand.
// Every reader - the runner's lines, the plausibility count - takes them from here, so one
// rule (PlausibleAtmospheric) decides for every family what is data.
#pragma once

#include <cstdint>

#include "core/model/FixPublisher.h"
#include "core/util/NumericHelpers.h"

namespace teltrace {

struct SondeStore;

struct Measurements {
    double pressure = kUnknownValue;
    double temperature = kUnknownValue;
    double humidity = kUnknownValue;

    double Value(Atmospheric quantity) const;
    bool Plausible(Atmospheric quantity) const {
        return PlausibleAtmospheric(quantity, Value(quantity));
    }
    // Whether any of the three lies outside what the atmosphere allows.
    bool AnyImpossible() const;
};

inline constexpr Atmospheric kMeasuredQuantities[] = {
    Atmospheric::Pressure, Atmospheric::Temperature, Atmospheric::Humidity};

Measurements PointMeasurements(const SondeStore& store, int32_t decoderMode, int point);

// A point's measurements count once its PTU block passed its check and the calibration is
// complete; before that they are unknown, whatever the formulas give.
bool MeasurementsPublished(const SondeStore& store, int point);

// Counts, per flight, the points whose published measurements the atmosphere does not allow,
// into the flight values and the current-sonde record (the information window shows it with
// its next frame). The document subscribes it to the completed points before any other.
class ImplausibleMeasurementCounter final : public FixSubscriber {
  public:
    ImplausibleMeasurementCounter(SondeStore& store, const int32_t& decoderMode)
        : store_(store), mode_(decoderMode) {}
    void FixPublished(const DecodedFix& fix) override;

  private:
    SondeStore& store_;
    const int32_t& mode_;
};

}  // namespace teltrace

// Wind, climb rate and landing prediction: straight-line fits over the newest points of the
// history against the sonde's frame counter. They read the history and write their results
// into the flight-wide values of the store.
#pragma once

#include <functional>
#include <utility>

#include "core/model/FamilyTraits.h"
#include "core/model/SondeStore.h"

namespace teltrace {

// Where a descending sonde lands if it keeps drifting with the present wind: down-wind of it,
// height / |climb| seconds ahead (wind direction is where the wind comes from, in degrees;
// climb below 0).
LatLon DriftLandingPoint(double latitude, double longitude, double height, double windDirection,
                         double windSpeed, double climb);

class TrackRegressions {
  public:
    // Pressure the RS92 formulas give for a point of the flight, by its flight point number
    // (the RS92 keeps only raw PTU values). Empty until an RS92 decoder provides it; the climb
    // rate of RS92-type modes is then left alone.
    using PointPressure = std::function<double(int64_t flightPoint)>;

    // The fit rules of a decoder mode: the registry's, handed in so that this helper knows no
    // family. `landingMoved` hears of every new landing prediction (the document redraws its
    // views).
    using RulesOf = const TrackRules& (*)(int32_t decoderMode);

    TrackRegressions(SondeStore& store, const int32_t& decoderMode, RulesOf rulesOf,
                     const double& launchLat, std::function<void()> landingMoved)
        : store_(store),
          mode_(decoderMode),
          rulesOf_(rulesOf),
          launchLat_(launchLat),
          landingMoved_(std::move(landingMoved)) {}

    void SetRs92Pressure(PointPressure pressure) { rs92Pressure_ = std::move(pressure); }

    // Wind direction (from), speed and climb over the 40 points before slot n; updates the
    // landing prediction when point n carries GPS time. For the slot being filled of a full
    // history the points before it are the newest ones of the flight, not the stale slots.
    // `newest`: point n's values when the decoder has not stored them yet (they go to the
    // store with its fix).
    WindVector ComputeWind(int n, const PointSlot* newest = nullptr);
    // Climb rate over the 21 points up to slot n into climbRate / climbRateText (the same
    // window rule; the RS92's pressures are always read from the store).
    void ComputeClimbRate(int n, const PointSlot* newest = nullptr);

  private:
    SondeStore& store_;
    const int32_t& mode_;
    RulesOf rulesOf_;
    const double& launchLat_;
    std::function<void()> landingMoved_;
    PointPressure rs92Pressure_;
};

}  // namespace teltrace

// The road of a decoded fix: a decoder fills one DecodedFix - the point slot and the
// current-sonde record as the fix leaves them, its session-file lines, what the outputs are
// told - and hands it to the FixPublisher, which runs the steps once and always in the same
// order: store point, current-sonde record, session files, NMEA, live KML, Memory-Map, finder
// target, information window, and last the point counter and the observers of a completed
// point. The session files and the outputs subscribe to a step; the document wires the
// concrete ones, so a decoder knows none of them. Signal traces for the signal views go
// through SignalDisplay, beside this. Owned by the document; main thread only; subscribers
// outlive it or unsubscribe.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/model/SessionFileKind.h"
#include "core/model/SondeStore.h"
#include "core/util/NumericHelpers.h"

namespace teltrace {

// What one decoded frame tells the outputs. Each `to...` flag is the family's rule for that
// output (a running capture, the blocks that passed their checks); a step whose flag is off is
// skipped, and an output that is switched off ignores the fix.
struct DecodedFix {
    GeoPosition position;                // latitude, longitude (degrees), height (m)
    double speed = 0;                    // horizontal speed, m/s
    double direction = 0;                // the direction NMEA and the live KML are given, degrees
    double climb = 0;                    // m/s
    double pressure = kUnknownValue;     // hPa, for the live KML
    double temperature = kUnknownValue;  // deg C, for the live KML
    double nmeaResidual = 0;             // the two quality values of the NMEA sentences
    double nmeaSatellites = 0;
    LatLon landing;  // the finder's aiming point

    bool toNmea = false;
    bool toLiveKml = false;
    bool toMemoryMap = false;
    bool toFinder = false;  // finder target := position, aiming at `landing`
    bool refreshInfoWindow = false;
    bool advancePoint = false;  // the point counter moves past `point`
    int point = -1;             // point of the history this fix completed, -1: none
    int analogueRecord = -1;    // analogue record this fix completed, -1: none

    // What the store steps write: slot `point` and the current-sonde record as this fix leaves
    // them (none: the decoder wrote them itself), and the fix's session-file lines, in order.
    std::optional<PointSlot> slot;
    std::optional<CurrentSondeRecord> record;
    std::vector<SessionLine> lines;

    // The slot this fix completes, starting from what it holds now (fields the family does not
    // send keep their value).
    PointSlot& StartPoint(const PointHistory& points, int n) {
        point = n;
        return slot.emplace(points.ReadSlot(n));
    }
    // The record as this fix leaves it, starting from the one shown now.
    CurrentSondeRecord& StartRecord(const CurrentSondeRecord& shown) {
        return record.emplace(shown);
    }
    void AddLine(SessionFile file, std::string text) { lines.push_back({file, std::move(text)}); }

    // Position, wind and landing point of a family whose frames carry no quality values of
    // their own: NMEA gets the nominal ones.
    void SetPosition(const GeoPosition& at, const WindVector& wind, const LatLon& landingPoint) {
        position = at;
        speed = wind.speed;
        direction = wind.direction;
        climb = wind.climb;
        landing = landingPoint;
        SetNominalNmeaQuality();
    }

    // The quality values NMEA is given for a family whose frames carry none of their own.
    void SetNominalNmeaQuality() {
        nmeaResidual = 1.0;
        nmeaSatellites = 7;
    }
};

enum class FixStep {
    SessionFiles,
    Nmea,
    LiveKml,
    MemoryMap,
    Finder,
    InfoWindow,
    PointAdded,
    Count
};

class FixSubscriber {
  public:
    virtual ~FixSubscriber() = default;
    // Called for each published fix whose step applies (see FixPublisher::Publish).
    virtual void FixPublished(const DecodedFix& fix) = 0;
};

// A subscriber made of a function (the information window, tests).
class FixCallback final : public FixSubscriber {
  public:
    explicit FixCallback(std::function<void(const DecodedFix&)> call) : call_(std::move(call)) {}
    void FixPublished(const DecodedFix& fix) override { call_(fix); }

  private:
    std::function<void(const DecodedFix&)> call_;
};

class FixPublisher {
  public:
    explicit FixPublisher(SondeStore& store) : store_(store) {}

    void Subscribe(FixStep step, FixSubscriber* subscriber) {
        steps_[Index(step)].push_back(subscriber);
    }
    void Unsubscribe(FixStep step, FixSubscriber* subscriber);

    // The steps in their fixed order: the store's slot and record first, so that every output
    // reads the fix's values; the point counter advances (when asked) after every output and
    // before the observers of a completed point hear of it.
    void Publish(const DecodedFix& fix);
    // Only the information window: a frame that changed the record but completed no fix.
    void RefreshInfoWindow() { Run(FixStep::InfoWindow, DecodedFix{}); }

  private:
    static constexpr size_t Index(FixStep step) { return static_cast<size_t>(step); }
    void Run(FixStep step, const DecodedFix& fix) const {
        for (FixSubscriber* subscriber : steps_[Index(step)])
            subscriber->FixPublished(fix);
    }

    SondeStore& store_;
    std::array<std::vector<FixSubscriber*>, static_cast<size_t>(FixStep::Count)> steps_;
};

}  // namespace teltrace

// The sonde finder's state: the finder record the window shows (its own copy of the target,
// the reference, the aiming point, the colours and the coordinate format), whether the window
// is open, and the operations that write the record - opening, the decoders' target, the
// periodic refresh and the coordinate-display commands. Owned by the document for its whole
// life; the window itself belongs to the UiHost and exists only while open.
#pragma once

#include <cstdint>

#include "core/interfaces/Canvas.h"
#include "core/model/FixPublisher.h"
#include "core/model/Settings.h"
#include "core/model/SondeStore.h"

namespace teltrace {

class UiHost;

struct FinderRecord {
    double sondeLat = 0, sondeLon = 0, sondeAlt = 0;  // degrees, metres
    double refLat = 0, refLon = 0, refAlt = 0;
    double refHeading = 0;          // degrees true
    double aimLat = 0, aimLon = 0;  // 0: no aiming point
    Colour sondeColour = 0;
    Colour aimColour = 0;
    int32_t coordinateCode = 0;
    int originX = 0, originY = 0;  // screen position at creation
};

class SondeFinder final : public FixSubscriber {
  public:
    SondeFinder(Settings& settings, const FlightValues& flight, UiHost& ui)
        : settings_(settings), flight_(flight), ui_(ui) {}

    FinderRecord record;
    bool Shown() const { return shown_; }

    // "Sonde finder window": closes the open window, keeping its position in HomX/HomY, or
    // opens it at that position with the record filled afresh.
    void Toggle();
    // The periodic refresh: takes up the coordinate format and repaints the open window.
    void Refresh();
    // A decoder's newest valid position and the landing prediction.
    void SetTarget(const GeoPosition& target, const LatLon& aim);
    // A decoded fix aims the open finder at its position.
    void FixPublished(const DecodedFix& fix) override {
        if (Shown()) SetTarget(fix.position, fix.landing);
    }
    // The local GPS link's new home position and course: the open window takes them and the
    // coordinate format, and is repainted.
    void SetReference(const GeoPosition& reference, double heading);
    // "Coordinate display": the setting, and the open window's copy at once.
    void SetCoordinateCode(int32_t code);

  private:
    Settings& settings_;
    const FlightValues& flight_;
    UiHost& ui_;
    bool shown_ = false;
};

}  // namespace teltrace

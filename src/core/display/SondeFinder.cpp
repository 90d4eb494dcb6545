#include "core/display/SondeFinder.h"

#include "core/interfaces/UiHost.h"

namespace teltrace {

namespace {

constexpr std::string_view kFinderTitle = "Sonde finder";

}  // namespace

void SondeFinder::Toggle() {
    if (shown_) {
        if (const auto position = ui_.closeFinderWindow()) {
            settings_.homX = position->x;
            settings_.homY = position->y;
        }
        shown_ = false;
        return;
    }
    record.originX = settings_.homX;
    record.originY = settings_.homY;
    SetTarget(flight_.lastGoodPosition, flight_.landingPrediction);
    record.refLat = flight_.reference.latitude;
    record.refLon = flight_.reference.longitude;
    record.refAlt = flight_.reference.height;
    record.refHeading = flight_.referenceCourse;
    record.sondeColour = static_cast<Colour>(settings_.currentColour);
    record.aimColour = static_cast<Colour>(settings_.aimColour);
    record.coordinateCode = settings_.coordinateCode;
    ui_.showFinderWindow({record.originX, record.originY}, kFinderTitle, record);
    shown_ = true;
}

void SondeFinder::Refresh() {
    if (!shown_) return;
    record.coordinateCode = settings_.coordinateCode;
    ui_.refreshFinderWindow();
}

void SondeFinder::SetTarget(const GeoPosition& target, const LatLon& aim) {
    record.sondeLat = target.latitude;
    record.sondeLon = target.longitude;
    record.sondeAlt = target.height;
    record.aimLat = aim.latitude;
    record.aimLon = aim.longitude;
}

void SondeFinder::SetReference(const GeoPosition& reference, double heading) {
    if (!shown_) return;
    record.refLat = reference.latitude;
    record.refLon = reference.longitude;
    record.refAlt = reference.height;
    record.refHeading = heading;
    Refresh();
}

void SondeFinder::SetCoordinateCode(int32_t code) {
    settings_.coordinateCode = code;
    Refresh();
}

}  // namespace teltrace

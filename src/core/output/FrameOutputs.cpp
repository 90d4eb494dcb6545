#include "core/output/FrameOutputs.h"

#include <algorithm>
#include <cmath>

#include "core/display/SondeFinder.h"
#include "core/gps/NmeaOutput.h"
#include "core/gps/Rs92GpsSolution.h"
#include "core/output/LiveGoogleEarth.h"

namespace teltrace {

void FrameOutputs::RemovePointObserver(PointObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

bool FrameOutputs::NmeaOutputOn() const {
    return nmea_ && nmea_->Enabled();
}

void FrameOutputs::SendNmeaPosition(double lat, double lon, double height, double direction,
                                    double speed, double residual, double satellites) {
    if (!nmea_) return;
    const int count = std::isfinite(satellites) ? static_cast<int>(std::lround(satellites)) : 0;
    nmea_->SendNmeaPosition({lat, lon, height, direction, speed, residual, count});
}

bool FrameOutputs::FinderOpen() const {
    return finder_ && finder_->Shown();
}

void FrameOutputs::SetFinderTarget(const GeoPosition& target, const LatLon& landing) {
    if (finder_) finder_->SetTarget(target, landing);
}

bool FrameOutputs::LiveKmlOn() const {
    return live_ && live_->On();
}

void FrameOutputs::PublishLiveFix(const LiveFix& fix) {
    if (live_) live_->document.UpdateLiveDocument(fix);
}

bool FrameOutputs::Rs92GpsArmed() const {
    return gps_ && gps_->gpsArmed;
}

void FrameOutputs::ProcessRs92GpsFrame(int point) {
    if (gps_) gps_->ProcessRs92GpsFrame(point);
}

}  // namespace teltrace

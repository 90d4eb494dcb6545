#include "core/output/FrameOutputs.h"

#include <algorithm>

#include "core/display/SondeFinder.h"
#include "core/gps/Rs92GpsSolution.h"
#include "core/output/LiveGoogleEarth.h"

namespace teltrace {

void FrameOutputs::RemovePointObserver(PointObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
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

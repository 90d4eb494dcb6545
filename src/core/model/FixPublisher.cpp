#include "core/model/FixPublisher.h"

#include <algorithm>

namespace teltrace {

void FixPublisher::Unsubscribe(FixStep step, FixSubscriber* subscriber) {
    std::vector<FixSubscriber*>& list = steps_[Index(step)];
    list.erase(std::remove(list.begin(), list.end(), subscriber), list.end());
}

void FixPublisher::Publish(const DecodedFix& fix) {
    if (fix.slot && fix.point >= 0) store_.points.WriteSlot(fix.point, *fix.slot);
    if (fix.record) store_.record = *fix.record;
    if (!fix.lines.empty()) Run(FixStep::SessionFiles, fix);
    if (fix.toNmea) Run(FixStep::Nmea, fix);
    if (fix.toLiveKml) Run(FixStep::LiveKml, fix);
    if (fix.toMemoryMap) Run(FixStep::MemoryMap, fix);
    if (fix.toFinder) Run(FixStep::Finder, fix);
    if (fix.refreshInfoWindow) Run(FixStep::InfoWindow, fix);
    if (fix.advancePoint) store_.points.AdvancePoint();
    if (fix.point >= 0 || fix.analogueRecord >= 0) Run(FixStep::PointAdded, fix);
}

}  // namespace teltrace

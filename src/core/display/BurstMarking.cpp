#include "core/display/BurstMarking.h"

#include <algorithm>
#include <cstdint>

#include "core/decoders/DecoderRegistry.h"
#include "core/util/SlopeFit.h"

namespace teltrace {

namespace {

// A point takes part in the fits when its frame number, height and position residual are
// those of a sound position.
constexpr int32_t kMaxFrameNumber = 16000;
constexpr double kMaxHeight = 40000;
constexpr double kMaxResidualKm = 1;

bool FitsPoint(const PointHistory& p, int32_t i) {
    const auto k = static_cast<size_t>(i);
    const int32_t frame = p.pointFrameNumber[k];
    const double height = p.pointHeight[k];
    const double residual = p.pointResidual[k];
    return frame > i && frame < kMaxFrameNumber && height > 0 && height < kMaxHeight &&
           residual > 0 && residual < kMaxResidualKm;
}

// The marker under x, in integer arithmetic; 64 bits so that no count overflows it.
int32_t IndexAt(int x, int left, int right, int32_t count) {
    return static_cast<int32_t>(static_cast<int64_t>(x - left) * count / (right - left));
}

}  // namespace

bool MarkBurstAt(int x, int left, int right, const Settings& settings, SondeStore& store,
                 AnalogueRecords& analogue) {
    const FamilyDescriptor* family = FindFamily(settings.decode);
    if (!family || !family->burstMarkViews.Contains(settings.viewState) || right <= left)
        return false;
    analogue.analogBurstIndex = IndexAt(x, left, right, analogue.medianCount);
    store.flight.burstPoint = IndexAt(x, left, right, store.points.pointCount);
    const auto b = static_cast<size_t>(std::clamp(store.flight.burstPoint, 0, kLastPointIndex));
    if (family->kind == ModeKind::Digital && store.points.pointLat[b] != 0)
        ProjectLandingFromBurst(store, settings);
    return true;
}

bool ProjectLandingFromBurst(SondeStore& store, const Settings& settings) {
    const PointHistory& p = store.points;
    FlightValues& f = store.flight;
    const int32_t n = std::clamp(p.pointCount, 0, kPointCapacity);
    const int32_t b = std::clamp(f.burstPoint, 0, n);
    SlopeFit ascent, descent;
    for (int32_t i = 0; i < n; ++i) {
        if (!FitsPoint(p, i)) continue;
        const auto k = static_cast<size_t>(i);
        if (i < b) {
            ascent.Add(p.pointFrameNumber[k], p.pointHeight[k]);
            f.burstLat = p.pointLat[k];
            f.burstLon = p.pointLon[k];
        } else {
            descent.Add(p.pointFrameNumber[k], p.pointHeight[k]);
        }
    }
    const double up = ascent.Slope();
    const double down = descent.Slope();
    if (up == 0 || down == 0) return false;
    const double ratio = -down / up;
    f.clickLandingLat = f.burstLat + (f.burstLat - settings.launchLat) / ratio;
    f.clickLandingLon = f.burstLon + (f.burstLon - settings.launchLon) / ratio;
    return true;
}

}  // namespace teltrace

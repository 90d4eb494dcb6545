// The per-frame work of the track fits (wind, climb, landing) while the point history fills and
// once it is full, and the memory a long unattended run adds past the history's capacity.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#include "core/decoders/DecoderRegistry.h"
#include "core/decoders/common/TrackRegressions.h"
#include "core/interfaces/UiHost.h"
#include "core/model/SondeStore.h"

namespace teltrace {
namespace {

struct TrackRig {
    SondeStore store;
    HeadlessUiHost ui;
    int32_t mode = static_cast<int32_t>(DecoderMode::Rs41);
    double launchLat = 52.2;
    TrackRegressions regressions{store, mode, TrackRulesOf, launchLat,
                                 [this] { ui.redrawAllViews(); }};
    int frame = 0;

    // What a decoder does for one frame with a position: fill the slot, fit, advance.
    void Frame() {
        PointHistory& p = store.points;
        const int n = p.pointCount;
        p.pointFrameNumber[n] = 4000 + frame;
        p.pointLat[n] = 52.2 + frame * 1e-5;
        p.pointLon[n] = 13.4 + frame * 2e-5;
        p.pointHeight[n] = 100 + frame * 5.0;
        p.pointResidual[n] = 0.001;
        p.SetBlockFlags(n, true, true, true, true, true, true);
        benchmark::DoNotOptimize(regressions.ComputeWind(n));
        regressions.ComputeClimbRate(n);
        p.AdvancePoint();
        ++frame;
    }
};

// Argument 0: a history with room left; 1: a full history, the fits reading the overflow.
void TrackFitsOfAFrame(benchmark::State& state) {
    TrackRig rig;
    const int before = state.range(0) == 0 ? 1000 : kPointCapacity + 1000;
    while (rig.frame < before)
        rig.Frame();
    for (auto _ : state) {
        if (state.range(0) == 0 && rig.store.points.pointCount > kLastPointIndex - 100) {
            rig.store.points.pointCount = 1000;  // keep the history from filling up
        }
        rig.Frame();
    }
}
BENCHMARK(TrackFitsOfAFrame)->Arg(0)->Arg(1);

long ResidentKiB() {
    long size = 0;
    long resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * ::sysconf(_SC_PAGESIZE) / 1024;
}

// Resident memory added by a day of frames once the history and the overflow's thinned track
// are full (both are fixed; the count should be 0).
void ResidentGrowthOfADayPastCapacity(benchmark::State& state) {
    long grown = 0;
    for (auto _ : state) {
        TrackRig rig;
        while (rig.frame < kPointCapacity + 2 * OverflowPoints::kTrackCapacity)
            rig.Frame();
        const long before = ResidentKiB();
        for (int i = 0; i < 86400; ++i)
            rig.Frame();
        grown = ResidentKiB() - before;
    }
    state.counters["resident_growth_KiB"] = static_cast<double>(grown);
}
BENCHMARK(ResidentGrowthOfADayPastCapacity)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace teltrace

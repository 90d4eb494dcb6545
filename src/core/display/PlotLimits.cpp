#include "core/display/PlotLimits.h"

#include <algorithm>
#include <limits>

#include "core/decoders/DecoderRegistry.h"
#include "core/model/Settings.h"
#include "core/model/SondeStore.h"

namespace teltrace {

namespace {

// Raw channel values from this on are not measurements.
constexpr int64_t kRawValidBelow = 1500000;
constexpr int32_t kRawSearchStart = 0x100000;
constexpr int32_t kRawSearchStep = 0x80000;
constexpr int32_t kAuxSearchStart = 0x8000;
constexpr int32_t kAuxSearchStep = 0x4000;
constexpr int kLowTenths = 1;
constexpr int kHighTenths = 9;
constexpr int kAuxWords = 4;

constexpr int32_t kLimitStep = 1000;
constexpr int32_t kSmallestRange = 1000;

// One halving search: from `start` with `step`, the level moves down while more than
// `tenths`/10 of the valid values lie below it and up while fewer do.
template <typename Value, typename Valid>
int32_t PercentileSearch(int count, Value value, Valid valid, int32_t start, int32_t step,
                         int tenths) {
    int32_t level = start;
    for (; step != 0; step /= 2) {
        int64_t validCount = 0;
        int64_t below = 0;
        for (int i = 0; i < count; ++i) {
            const int64_t v = value(i);
            if (!valid(v)) continue;
            ++validCount;
            if (v < level) ++below;
        }
        const int64_t share = validCount * tenths / 10;
        if (below > share) {
            level -= step;
        } else if (below < share) {
            level += step;
        }
    }
    return level;
}

// The 10th-90th percentile band [low, high] in the middle half of the plot.
void SetBand(Settings& settings, int slot, int32_t low, int32_t high) {
    const auto half = [](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) >> 1); };
    settings.dmin[static_cast<size_t>(slot)] = 2 * low - half(high) - half(low);
    settings.drange[static_cast<size_t>(slot)] = 2 * (high - low);
}

int32_t Saturated(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

void AutoPlotLimits(Settings& settings, const PointHistory& points, int32_t decoderMode) {
    const int n = points.pointCount;
    const FamilyDescriptor* family = FindFamily(decoderMode);
    const int channels = family ? family->autoPlotChannels : kPlotChannels;
    for (int k = 0; k < channels; ++k) {
        const auto value = [&](int i) -> int64_t {
            return points.pointPtuRaw[static_cast<size_t>(i)][static_cast<size_t>(k)];
        };
        const int32_t low = PercentileSearch(
            n, value, [](int64_t v) { return v > 0 && v < kRawValidBelow; }, kRawSearchStart,
            kRawSearchStep, kLowTenths);
        const int32_t high = PercentileSearch(
            n, value, [](int64_t v) { return v < kRawValidBelow; }, kRawSearchStart, kRawSearchStep,
            kHighTenths);
        SetBand(settings, k, low, high);
    }
    // The slots the raw channels leave take the auxiliary words.
    if (channels >= kPlotSlots) return;
    for (int w = 0; w < kAuxWords; ++w) {
        const auto word = [&](int i) -> int64_t {
            return static_cast<int64_t>(
                (static_cast<uint64_t>(points.pointAux64[static_cast<size_t>(i)]) >> (16 * w)) &
                0xFFFF);
        };
        const auto any = [](int64_t) { return true; };
        const int32_t low =
            PercentileSearch(n, word, any, kAuxSearchStart, kAuxSearchStep, kLowTenths);
        const int32_t high =
            PercentileSearch(n, word, any, kAuxSearchStart, kAuxSearchStep, kHighTenths);
        SetBand(settings, kPlotChannels + w, low, high);
    }
}

ChannelLimits StepChannelLimits(ChannelLimits limits, LimitButton button) {
    // The edits may hold any number; the sums saturate instead of wrapping.
    switch (button) {
        case LimitButton::ScalePlus:
            limits.range = std::max(Saturated(int64_t{limits.range} - kLimitStep), kSmallestRange);
            break;
        case LimitButton::ScaleMinus:
            limits.range = Saturated(int64_t{limits.range} + kLimitStep);
            break;
        case LimitButton::OffsetPlus:
            limits.offset = Saturated(int64_t{limits.offset} - kLimitStep);
            break;
        case LimitButton::OffsetMinus:
            limits.offset = Saturated(int64_t{limits.offset} + kLimitStep);
            break;
    }
    return limits;
}

ChannelLimits ChannelLimitsOf(const Settings& settings, int slot) {
    return {settings.drange[static_cast<size_t>(slot)], settings.dmin[static_cast<size_t>(slot)]};
}

void StoreChannelLimits(Settings& settings, int slot, ChannelLimits limits) {
    settings.drange[static_cast<size_t>(slot)] = limits.range;
    settings.dmin[static_cast<size_t>(slot)] = limits.offset;
}

}  // namespace teltrace

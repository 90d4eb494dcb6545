// The plot limits of the digital channel graphs (offset `Dmin`, range `Drange`, twelve slots in
// the settings): automatic limits from the history, and the steps of the "Digital parameter
// setting" dialog.
#pragma once

#include <cstdint>

namespace teltrace {

struct Settings;
struct PointHistory;

// "Auto": for each raw channel (twelve in decoder mode 7, else eight) the 10th and 90th
// percentiles of the history are found by two halving searches, and the limits are set so that
// this band fills the middle half of the plot; outside mode 7 the four auxiliary words too.
void AutoPlotLimits(Settings& settings, const PointHistory& points, int32_t decoderMode);

// The dialog's edits of one slot and its four buttons (step 1000).
struct ChannelLimits {
    int32_t range = 0;
    int32_t offset = 0;
};
enum class LimitButton { ScalePlus, ScaleMinus, OffsetPlus, OffsetMinus };

ChannelLimits StepChannelLimits(ChannelLimits limits, LimitButton button);
ChannelLimits ChannelLimitsOf(const Settings& settings, int slot);
void StoreChannelLimits(Settings& settings, int slot, ChannelLimits limits);

}  // namespace teltrace

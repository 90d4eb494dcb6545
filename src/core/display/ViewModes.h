// The view modes 0 .. 11 of the main view (the setting ViewState), their View-menu texts, and
// which view modes each display family draws.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/model/FamilyTraits.h"

namespace teltrace {

enum class ViewMode : int32_t {
    RawSignal = 0,
    FilteredSignal = 1,
    FreqTable = 2,
    ParmTable = 3,
    FreqGraph = 4,
    ParmGraph = 5,
    MedianFreqGraph = 6,
    MedianParmGraph = 7,
    TphiGraph = 8,
    Map = 9,
    Wind = 10,
    SkewT = 11,
};

inline constexpr int kViewModeCount = 12;

// The display families of a decoder mode (its descriptor's), in painting order. An unknown mode
// has none.
DisplayFamilies DisplayFamiliesOf(int32_t decoderMode);

// Whether the family's own display (signals, tables, graphs) shows the view mode.
bool FamilyDrawsDisplay(DisplayFamily family, int32_t viewMode);
// Whether the family shows the view mode as one of its diagrams.
bool FamilyDrawsDiagram(DisplayFamily family, int32_t viewMode);

// The menu text of a view mode's entry in a decoder mode.
std::string_view ViewMenuText(int32_t viewMode, int32_t decoderMode);

}  // namespace teltrace

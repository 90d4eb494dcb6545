#include "core/display/ViewModes.h"

#include <array>
#include <initializer_list>

#include "core/decoders/DecoderRegistry.h"

namespace teltrace {

namespace {

constexpr uint32_t Bits(std::initializer_list<ViewMode> modes) {
    uint32_t bits = 0;
    for (const ViewMode m : modes)
        bits |= uint32_t{1} << static_cast<int>(m);
    return bits;
}

using enum ViewMode;
constexpr uint32_t kSignalsTablesGraphs =
    Bits({RawSignal, FilteredSignal, FreqTable, ParmTable, FreqGraph, ParmGraph, MedianFreqGraph,
          MedianParmGraph});

struct FamilyRow {
    DisplayFamily family;
    uint32_t displays;  // view modes drawn by the family's own displays
    uint32_t diagrams;  // view modes drawn as diagrams
};

// The map of the digital families is painted by the map display, not here.
constexpr FamilyRow kFamilies[] = {
    {DisplayFamily::AnalogueRs80, kSignalsTablesGraphs, Bits({TphiGraph})},
    {DisplayFamily::AnalogueRs92Kl, kSignalsTablesGraphs, Bits({TphiGraph})},
    {DisplayFamily::GeneralDigital, kSignalsTablesGraphs, Bits({TphiGraph, SkewT})},
    {DisplayFamily::M10,
     Bits({RawSignal, FilteredSignal, FreqGraph, ParmGraph, MedianFreqGraph, MedianParmGraph}),
     Bits({TphiGraph})},
    {DisplayFamily::Dfm06, Bits({RawSignal, FilteredSignal, ParmGraph}), Bits({TphiGraph, Wind})},
    {DisplayFamily::SrsC34, Bits({RawSignal, FilteredSignal, ParmGraph}), Bits({TphiGraph})},
    {DisplayFamily::Rs41, Bits({RawSignal, FilteredSignal, ParmGraph}), Bits({TphiGraph, Wind})},
    {DisplayFamily::Imet, Bits({RawSignal, FilteredSignal, ParmGraph}), Bits({TphiGraph, Wind})},
    {DisplayFamily::Dfm09, Bits({RawSignal, FilteredSignal, ParmGraph}), Bits({TphiGraph, Wind})},
};

const FamilyRow& RowOf(DisplayFamily family) {
    for (const FamilyRow& row : kFamilies) {
        if (row.family == family) return row;
    }
    return kFamilies[0];
}

bool Has(uint32_t bits, int32_t number) {
    return number >= 0 && number < 32 && ((bits >> number) & 1) != 0;
}

// Modes 0 .. 8: the analogue families' texts and everyone else's.
struct MenuTexts {
    std::string_view analogue;
    std::string_view digital;
};
constexpr std::array<MenuTexts, 9> kMenuTexts = {{
    {"Raw input signal", "Raw input signal"},
    {"Filtered input signal", "Raw input signal"},
    {"Raw data table", "Raw data table"},
    {"Raw parameter table", "Raw data table"},
    {"Raw data graph", "Raw data graph"},
    {"Raw parameter graph", "Raw data graph (scalable)"},
    {"Median data graph", "GPS pseudoranges"},
    {"Median parameter graph", "GPS parameters"},
    {"Temp, Humid. vs. Pressure", "Temp, Humid. vs. Pressure"},
}};

}  // namespace

DisplayFamilies DisplayFamiliesOf(int32_t decoderMode) {
    const FamilyDescriptor* family = FindFamily(decoderMode);
    return family ? family->displays : DisplayFamilies{};
}

bool FamilyDrawsDisplay(DisplayFamily family, int32_t viewMode) {
    return Has(RowOf(family).displays, viewMode);
}

bool FamilyDrawsDiagram(DisplayFamily family, int32_t viewMode) {
    return Has(RowOf(family).diagrams, viewMode);
}

std::string_view ViewMenuText(int32_t viewMode, int32_t decoderMode) {
    switch (static_cast<ViewMode>(viewMode)) {
        case ViewMode::Map:
            return "Map";
        case ViewMode::Wind:
            return "Wind";
        case ViewMode::SkewT:
            return "Skew-T";
        default:
            break;
    }
    if (viewMode < 0 || viewMode >= static_cast<int32_t>(kMenuTexts.size())) return {};
    const MenuTexts& texts = kMenuTexts[static_cast<size_t>(viewMode)];
    return IsAnalogueMode(decoderMode) ? texts.analogue : texts.digital;
}

}  // namespace teltrace

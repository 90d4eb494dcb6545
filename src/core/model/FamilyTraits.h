// The per-family values that the data model's helpers and the displays read from a family's
// descriptor: which displays paint a decoder mode, how the wind and climb fits read its points,
// where its measurements come from and which plot-limit commands apply. Plain data, so that the
// layers below the decoders can use them without knowing any family.
#pragma once

#include <cstdint>

namespace teltrace {

// The displays of the main view: the general digital one and the families' own.
enum class DisplayFamily {
    AnalogueRs80,
    AnalogueRs92Kl,
    GeneralDigital,
    M10,
    Dfm06,
    SrsC34,
    Rs41,
    Imet,
    Dfm09,
};

// The displays of a decoder mode in painting order: the general digital display first where a
// mode has two.
struct DisplayFamilies {
    DisplayFamily family[2]{};
    int count = 0;
};

// Where the climb-rate fit takes its heights from.
enum class ClimbFrom : uint8_t {
    GpsHeight,     // the decoded position's height
    Rs92Pressure,  // the pressure altitude of the RS92 formulas over the raw PTU values
};

// How the wind, climb and landing fits read a family's points.
struct TrackRules {
    // The wind fit takes points whose position is good; otherwise those with a GPS time.
    bool windNeedsPosition = false;
    ClimbFrom climbFrom = ClimbFrom::Rs92Pressure;
    // Frame-counter steps per second: slopes per step are scaled by it to slopes per second.
    int counterStepsPerSecond = 1;
};

// Where a point's pressure, temperature and humidity are read.
enum class PtuSource : uint8_t {
    PointValues,  // the values the decoder stored with the point
    Rs92Raw,      // computed from the raw channels with the RS92 formulas
};

// Which plot-limit commands of the View menu apply to a mode.
struct PlotLimitMenus {
    bool channels = false;   // the per-channel limit dialogs
    bool automatic = false;  // limits from the received data
    bool defaults = false;   // back to the default limits
};

}  // namespace teltrace

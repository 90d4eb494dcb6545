// The main view's picture: the background and the display that the decoder mode and the view
// mode select, painted afresh on every paint from the plain state it shows.
#pragma once

#include "core/interfaces/Canvas.h"

namespace teltrace {

struct Settings;
struct SondeStore;
struct AnalogueRecords;
struct SignalDisplay;
class MapState;
class SampleDecoder;

// What the main view shows, read only: the owner (the document) hands these in, so that the
// painters know nothing of it.
struct ViewSources {
    const Settings& settings;
    const SondeStore& store;
    const AnalogueRecords& analogue;
    const SignalDisplay& signal;
    const MapState& map;
    const SampleDecoder* decoder;  // the selected mode's decoder (its signal traces), or none
    // Ctrl was held with the T-phi command: the tephigram instead of the Stuve diagram.
    bool diagramOption = false;
};

void PaintView(Canvas& canvas, const ViewSources& data, int width, int height);

}  // namespace teltrace

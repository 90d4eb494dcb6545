// The displays of the main view, one function per kind, called by the view painter for the
// display families of the decoder mode.
#pragma once

#include "core/display/GraphPaint.h"
#include "core/display/ViewModes.h"
#include "core/display/ViewPainter.h"
#include "core/model/AnalogueRecords.h"
#include "core/model/Settings.h"
#include "core/model/SignalDisplay.h"
#include "core/model/SondeStore.h"

namespace teltrace {

// View modes 0 and 1 of every family.
void PaintSignalDisplay(GraphPaint& g, const ViewSources& data, DisplayFamily family,
                        ViewMode mode);
// The analogue families' tables (modes 2, 3) and graphs (modes 4 .. 7).
void PaintAnalogueDisplay(GraphPaint& g, const ViewSources& data, DisplayFamily family,
                          ViewMode mode);
// The general digital table, parameter graphs and satellite graphs (modes 2 .. 7).
void PaintGeneralDigitalDisplay(GraphPaint& g, const ViewSources& data, ViewMode mode);
// The M10/M20 graph of temperature, humidity and height (modes 4 .. 7).
void PaintM10Display(GraphPaint& g, const ViewSources& data);
// The rescalable raw channel graph of the DFM, SRS-C34, RS41 and iMet families (mode 5).
void PaintFamilyGraph(GraphPaint& g, const ViewSources& data, DisplayFamily family);
// The T-phi diagram (Stuve, or with the command's option the tephigram) and the Skew-T log-p:
// the sounding over isobars, isotherms, dry and saturated adiabats and mixing-ratio lines,
// with the values derived from it.
void PaintThermoDiagram(GraphPaint& g, const ViewSources& data, ViewMode mode);
// Wind speed and direction against log pressure, with barbs.
void PaintWindDiagram(GraphPaint& g, const ViewSources& data);

}  // namespace teltrace

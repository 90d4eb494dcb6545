#include "core/display/ViewPainter.h"

#include "core/display/MapPainter.h"
#include "core/display/MapState.h"

#include "core/decoders/DecoderRegistry.h"
#include "core/display/ViewDisplays.h"

namespace teltrace {

namespace {

constexpr std::string_view kCalibrationIncomplete = "Calibration data not yet fully received";

void PaintFamilyDisplay(GraphPaint& g, const ViewSources& data, DisplayFamily family,
                        ViewMode mode) {
    if (mode == ViewMode::RawSignal || mode == ViewMode::FilteredSignal) {
        PaintSignalDisplay(g, data, family, mode);
        return;
    }
    switch (family) {
        case DisplayFamily::AnalogueRs80:
        case DisplayFamily::AnalogueRs92Kl:
            PaintAnalogueDisplay(g, data, family, mode);
            break;
        case DisplayFamily::GeneralDigital:
            PaintGeneralDigitalDisplay(g, data, mode);
            break;
        case DisplayFamily::M10:
            PaintM10Display(g, data);
            break;
        case DisplayFamily::Dfm06:
        case DisplayFamily::SrsC34:
        case DisplayFamily::Rs41:
        case DisplayFamily::Imet:
        case DisplayFamily::Dfm09:
            PaintFamilyGraph(g, data, family);
            break;
    }
}

// The diagrams under their titles; while the sonde's calibration (which their values need)
// is incomplete, a note says so over them.
void PaintDiagram(GraphPaint& g, const ViewSources& data, ViewMode mode) {
    switch (mode) {
        case ViewMode::TphiGraph:
            PaintThermoDiagram(g, data, mode);
            g.Title("Temp, Humid. vs. Pressure");
            break;
        case ViewMode::Wind:
            PaintWindDiagram(g, data);
            g.Title("Wind vs. Pressure");
            break;
        case ViewMode::SkewT:
            PaintThermoDiagram(g, data, mode);
            g.Title("Skew-T");
            break;
        default:
            return;
    }
    // Analogue sondes send no calibration.
    if (IsDigitalMode(data.settings.decode) && !data.store.calibration.Complete()) {
        const TextExtent extent = g.canvas.MeasureText(kCalibrationIncomplete);
        g.Text((g.width - extent.width) / 2, (g.height - extent.height) / 2,
               kCalibrationIncomplete);
    }
}

}  // namespace

void PaintView(Canvas& canvas, const ViewSources& data, int width, int height) {
    canvas.FillRect(0, 0, width, height, kViewBackground);
    canvas.SetTextBackground(kWhite);
    canvas.SetTextColour(kBlack);
    canvas.SetPen(kBlack, 1);
    canvas.SetNoBrush();
    GraphPaint g(canvas, width, height);

    const int32_t view = data.settings.viewState;
    const DisplayFamilies families = DisplayFamiliesOf(data.settings.decode);
    bool diagram = false;
    for (int f = 0; f < families.count; ++f) {
        if (FamilyDrawsDisplay(families.family[f], view)) {
            PaintFamilyDisplay(g, data, families.family[f], static_cast<ViewMode>(view));
        }
        diagram = diagram || FamilyDrawsDiagram(families.family[f], view);
    }
    // Two families showing the same diagram show it once.
    if (diagram) PaintDiagram(g, data, static_cast<ViewMode>(view));
    // Every digital family shows the same map.
    if (MapShown(data.settings))
        PaintMap(canvas, width, height, data.map, data.settings, data.store);
}

}  // namespace teltrace

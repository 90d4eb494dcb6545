// View modes 0 and 1: the signal rings drawn as stored, one entry a pixel across, around a
// baseline 200 pixels from the top.
#include <span>

#include "core/decoders/DecoderRegistry.h"
#include "core/decoders/SampleDecoder.h"
#include "core/display/ViewDisplays.h"

namespace teltrace {

namespace {

constexpr std::string_view kRawTitle = "Raw audio signal";
constexpr std::string_view kFilteredTitle = "Band pass filtered audio signal";
constexpr int kBaseline = 200;
constexpr int kShortTrace = 512;
constexpr int kLongTrace = kSignalRingEntries;

// Entries 0 .. count - 1 at x = j; the analogue and digital rings hang below the baseline
// for positive values (y = 200 - v), the loudspeaker traces above it (y = 200 + v).
template <typename Ring>
void RingTrace(GraphPaint& g, const Ring& entries, int count, int direction) {
    std::vector<CanvasPoint>& points = g.Points();
    for (int j = 0; j < count; ++j)
        points.push_back(
            {j, PixelOf(kBaseline +
                        direction * static_cast<double>(entries[static_cast<size_t>(j)]))});
    g.Trace(points);
}

constexpr int kUp = -1;
constexpr int kDown = 1;

void RawSignal(GraphPaint& g, const SignalDisplay& s) {
    g.Title(kRawTitle);
    g.canvas.SetPen(kBlack, 1);
    RingTrace(g, s.raw.entries, kShortTrace, kUp);
}

void Rs41Signal(GraphPaint& g, const ViewSources& data) {
    g.Title(kRawTitle);
    g.canvas.SetPen(kBlack, 1);
    g.canvas.Line(0, kBaseline, kShortTrace, kBaseline);
    RingTrace(g, data.signal.raw.entries, kShortTrace, kUp);
    const SampleDecoder* decoder = data.decoder;
    if (!decoder) return;
    const std::span<const int32_t> edge = decoder->Trace(DecoderTrace::SpeakerEdge);
    const std::span<const int32_t> threshold = decoder->Trace(DecoderTrace::SpeakerThreshold);
    if (edge.size() < static_cast<size_t>(kShortTrace) ||
        threshold.size() < static_cast<size_t>(kShortTrace))
        return;
    g.canvas.SetPen(kRed, 1);
    RingTrace(g, edge, kShortTrace, kDown);
    g.canvas.SetPen(kBlue, 1);
    RingTrace(g, threshold, kShortTrace, kDown);
}

// The general digital family's mode 1: the processed signal, with the M10 pilot's raw and
// threshold rings over it.
void ProcessedSignal(GraphPaint& g, const ViewSources& data) {
    const SignalDisplay& s = data.signal;
    g.Title(kRawTitle);
    g.canvas.SetPen(kBlack, 1);
    RingTrace(g, s.processed.entries, kLongTrace, kUp);
    const FamilyDescriptor* family = FindFamily(data.settings.decode);
    if (!family || !family->pilotSignalTraces) return;
    g.canvas.SetPen(kOrange, kTracePenWidth);
    RingTrace(g, s.raw.entries, kLongTrace, kUp);
    g.canvas.SetPen(kGreen, kTracePenWidth);
    RingTrace(g, s.pilot.entries, kLongTrace, kUp);
}

}  // namespace

void PaintSignalDisplay(GraphPaint& g, const ViewSources& data, DisplayFamily family,
                        ViewMode mode) {
    const SignalDisplay& s = data.signal;
    const bool filtered = mode == ViewMode::FilteredSignal;
    switch (family) {
        case DisplayFamily::AnalogueRs80:
        case DisplayFamily::AnalogueRs92Kl:
            if (!filtered) {
                RawSignal(g, s);
                return;
            }
            g.Title(kFilteredTitle);
            g.canvas.SetPen(kBlack, 1);
            RingTrace(g, s.processed.entries, kShortTrace, kUp);
            return;
        case DisplayFamily::GeneralDigital:
            if (filtered) {
                ProcessedSignal(g, data);
            } else {
                RawSignal(g, s);
            }
            return;
        case DisplayFamily::Rs41:
            Rs41Signal(g, data);
            return;
        case DisplayFamily::M10:
        case DisplayFamily::Dfm06:
        case DisplayFamily::SrsC34:
        case DisplayFamily::Imet:
        case DisplayFamily::Dfm09:
            RawSignal(g, s);
            return;
    }
}

}  // namespace teltrace

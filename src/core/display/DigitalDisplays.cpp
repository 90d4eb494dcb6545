// The digital families' tables and point graphs: the general digital raw parameter table and
// graphs, the satellite pseudorange and carrier graphs, the M10/M20 measurement graph and the
// rescalable channel graphs of the DFM, SRS-C34, RS41 and iMet families. A point is drawn as
// a dot per channel, larger when its block check passed; every 120 points a wind barb.
#include <algorithm>

#include "core/decoders/DecoderRegistry.h"
#include "core/display/ViewDisplays.h"
#include "core/display/WindBarb.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr int kTableRows = 30;
constexpr int kTablePitch = 15;
constexpr int kBarbLift = 50;
constexpr int kChannels = 12;
constexpr int kRawChannels = 8;
// The RS92's channels 7 and 8 are references; the others are plotted against their mean.
constexpr double kReferencedScale = 300000;
constexpr double kAuxWordScale = 65536;

constexpr std::string_view kParameterTitle = "Raw parameter graph";
constexpr std::string_view kRescaledTitle = "Raw parameter graph (rescaleable)";

constexpr std::string_view kRs92Labels[kChannels] = {"Channel 1 Temp",
                                                     "Channel 2 Humidity-a",
                                                     "Channel 3 Humidity-b",
                                                     "Channel 4 ref",
                                                     "Channel 5 ref",
                                                     "Channel 6 Pressure",
                                                     "Channel 7 ref",
                                                     "Channel 8 ref",
                                                     "Aux 1",
                                                     "Aux 2",
                                                     "Aux 3",
                                                     "Aux 4"};
constexpr std::string_view kSatelliteLabels[kChannels] = {
    "Channel 1", "Channel 2", "Channel 3", "Channel 4",  "Channel 5",  "Channel 6",
    "Channel 7", "Channel 8", "Channel 9", "Channel 10", "Channel 11", "Channel 12"};
constexpr std::string_view kDfmLabels[] = {"Channel 0", "Channel 1", "Channel 2",
                                           "Channel 3", "Channel 4", "Channel 5"};
constexpr std::string_view kC34Labels[] = {"Channel 1 - P", "Channel 2",     "Channel 3 - T",
                                           "Channel 4",     "Channel 5 - T", "Channel 6 - T",
                                           "Channel 7",     "Channel 8"};
constexpr std::string_view kRs41Labels[] = {
    "Channel  1 Temp", "Channel  2 ref",      "Channel  3 ref",  "Channel  4 humidity",
    "Channel  5 ref",  "Channel  6 ref",      "Channel  7 Temp", "Channel  8 ref",
    "Channel  9 ref",  "Channel 10 Pressure", "Channel 11 ref",  "Channel 12 ref"};

struct SatelliteGraph {
    std::string_view title;
    double offset;  // y = H - (v + offset) / scale x H
    double scale;
    Colour slot10;
    const FixedArray<ChannelSet> PointHistory::*values;
};
constexpr SatelliteGraph kPseudoranges{"GPS Satellite pseudoranges", 28000000, 56000000, kBlue,
                                       &PointHistory::pointGpsRaw32};
constexpr SatelliteGraph kCarriers{"GPS Satellite carrier frequency/phases", -8250000, 3500000,
                                   kCyan, &PointHistory::pointGpsRaw24};

int PointCount(const PointHistory& points) {
    return std::clamp(points.pointCount, 0, kPointCapacity);
}

size_t At(int i) {
    return static_cast<size_t>(i);
}

uint32_t AuxWord(const PointHistory& points, int i, int word) {
    return static_cast<uint32_t>((static_cast<uint64_t>(points.pointAux64[At(i)]) >> (16 * word)) &
                                 0xFFFF);
}

// Legend entries for labels in the channel colours.
std::span<const LegendEntry> ChannelLegend(std::span<const std::string_view> labels,
                                           std::span<const Colour> colours, LegendEntry* out) {
    for (size_t k = 0; k < labels.size(); ++k)
        out[k] = {labels[k], colours[k]};
    return {out, labels.size()};
}

// Every 120th point, once the wind profile holds a speed for its slot.
bool BarbDue(const PointHistory& points, int i) {
    return i % kWindProfilePoints == 0 && points.windProfileSpeed[At(i / kWindProfilePoints)] != 0;
}

void RawTable(GraphPaint& g, const PointHistory& points, int n) {
    g.Title("Raw parameter table");
    int y = kTablePitch;
    for (int i = std::max(0, n - kTableRows); i <= n - 2; ++i, y += kTablePitch) {
        const ChannelSet& c = points.pointPtuRaw[At(i)];
        g.Text(0, y,
               Format("%8d %8d %8d %8d %8d %8d %8d %8d", c[0], c[1], c[2], c[3], c[4], c[5], c[6],
                      c[7]));
    }
}

// View modes 3 and 4 (referenced values) and 5 (rescaled by the plot limits). Only the modes
// whose descriptor asks for the channel legend (the RS92's) have a legend and dots; every mode
// shows the wind barbs.
void ParameterGraph(GraphPaint& g, const ViewSources& data, int n, bool rescaled) {
    const PointHistory& points = data.store.points;
    const Settings& s = data.settings;
    const FamilyDescriptor* family = FindFamily(data.settings.decode);
    const bool channelLegend = family && family->rawChannelLegend;
    g.Title(rescaled ? kRescaledTitle : kParameterTitle);
    g.Hint(true);
    LegendEntry legend[kChannels];
    if (channelLegend) g.Legend(ChannelLegend(kRs92Labels, kChannelColours, legend));

    const auto rescale = [&](uint32_t value, int k) {
        return static_cast<uint32_t>(value - static_cast<uint32_t>(s.dmin[At(k)])) /
               static_cast<double>(s.drange[At(k)]);
    };
    for (int i = 0; i <= n - 2; ++i) {
        const int x = g.X(i, n);
        if (channelLegend) {
            const ChannelSet& c = points.pointPtuRaw[At(i)];
            const DotShape shape = points.pointPtuOk[At(i)] ? DotShape::Square : DotShape::Pixel;
            const int64_t reference = (int64_t{c[6]} + c[7]) / 2;
            for (int k = 0; k < kChannels; ++k) {
                double v;
                if (k < kRawChannels) {
                    v = rescaled ? rescale(static_cast<uint32_t>(c[At(k)]), k)
                                 : static_cast<double>(c[At(k)] - reference) / kReferencedScale;
                } else {
                    const uint32_t word = AuxWord(points, i, k - kRawChannels);
                    v = rescaled ? rescale(word, k) : word / kAuxWordScale;
                }
                g.Dot(x, g.YOfShare(v), kChannelColours[k], shape);
            }
        }
        if (BarbDue(points, i)) {
            const size_t slot = At(i / kWindProfilePoints);
            DrawWindBarb(g.canvas, x, g.height - kBarbLift, points.windProfileDir[slot],
                         points.windProfileSpeed[slot]);
        }
    }
    g.BurstLine(data.store.flight.burstPoint, n);
}

void SatellitesGraph(GraphPaint& g, const PointHistory& points, int n, int32_t burstPoint,
                     const SatelliteGraph& graph) {
    Colour colours[kChannels];
    std::copy(std::begin(kChannelColours), std::end(kChannelColours), colours);
    colours[8] = Rgb(128, 128, 64);
    colours[9] = graph.slot10;
    colours[10] = Rgb(0, 128, 0);
    colours[11] = Rgb(0, 0, 128);

    g.Title(graph.title);
    LegendEntry legend[kChannels];
    g.Legend(ChannelLegend(kSatelliteLabels, colours, legend), false);
    const FixedArray<ChannelSet>& values = points.*graph.values;
    for (int i = 0; i <= n - 2; ++i) {
        const int x = g.X(i, n);
        const DotShape shape = points.pointGpsTimeOk[At(i)] ? DotShape::Square : DotShape::Pixel;
        for (int k = 0; k < kChannels; ++k) {
            const double v = values[At(i)][At(k)];
            g.Dot(x, g.YOfShare((v + graph.offset) / graph.scale), colours[k], shape);
        }
    }
    g.BurstLine(burstPoint, n);
}

}  // namespace

void PaintGeneralDigitalDisplay(GraphPaint& g, const ViewSources& data, ViewMode mode) {
    const PointHistory& points = data.store.points;
    const int n = PointCount(points);
    if (n == 0) return;
    switch (mode) {
        case ViewMode::FreqTable:
            RawTable(g, points, n);
            break;
        case ViewMode::ParmTable:
        case ViewMode::FreqGraph:
            ParameterGraph(g, data, n, false);
            break;
        case ViewMode::ParmGraph:
            ParameterGraph(g, data, n, true);
            break;
        case ViewMode::MedianFreqGraph:
            SatellitesGraph(g, points, n, data.store.flight.burstPoint, kPseudoranges);
            break;
        case ViewMode::MedianParmGraph:
            SatellitesGraph(g, points, n, data.store.flight.burstPoint, kCarriers);
            break;
        default:
            break;
    }
}

void PaintM10Display(GraphPaint& g, const ViewSources& data) {
    // Temperature -80 .. +40 degC, humidity 0 .. 100 %, height 0 .. 34000 m.
    constexpr double kTemperatureFloor = -80;
    constexpr double kTemperatureSpan = 120;
    constexpr double kHumiditySpan = 100;
    constexpr double kHeightSpan = 34000;
    constexpr Colour kTemperatureColour = kChannelColours[0];
    constexpr Colour kHumidityColour = kChannelColours[1];
    constexpr Colour kHeightColour = kChannelColours[5];
    constexpr LegendEntry kLegend[] = {{"Channel 1 Temp", kTemperatureColour},
                                       {"Channel 2 Humidity", kHumidityColour},
                                       {"Channel 6 Altitude", kHeightColour}};

    const PointHistory& points = data.store.points;
    const int n = PointCount(points);
    g.Title(kParameterTitle);
    g.Hint(true);
    g.Legend(kLegend);
    for (int i = 0; i <= n - 2; ++i) {
        const int x = g.X(i, n);
        const double t = (points.pointTemperature[At(i)] - kTemperatureFloor) / kTemperatureSpan;
        g.Dot(x, g.YOfShare(t), kTemperatureColour, DotShape::Square);
        g.Dot(x, g.YOfShare(points.pointHumidity[At(i)] / kHumiditySpan), kHumidityColour,
              DotShape::Square);
        g.Dot(x, g.YOfShare(points.pointHeight[At(i)] / kHeightSpan), kHeightColour,
              DotShape::Square);
        // The barb shows the point's own wind.
        if (BarbDue(points, i)) {
            DrawWindBarb(g.canvas, x, g.height - kBarbLift, points.pointWindDir[At(i)],
                         points.pointWindSpeed[At(i)]);
        }
    }
    g.BurstLine(data.store.flight.burstPoint, n);
}

void PaintFamilyGraph(GraphPaint& g, const ViewSources& data, DisplayFamily family) {
    std::span<const std::string_view> labels;
    switch (family) {
        case DisplayFamily::Dfm06:
        case DisplayFamily::Dfm09:
            labels = kDfmLabels;
            break;
        case DisplayFamily::SrsC34:
            labels = kC34Labels;
            break;
        case DisplayFamily::Rs41:
        case DisplayFamily::Imet:
            labels = kRs41Labels;
            break;
        default:
            return;
    }
    const PointHistory& points = data.store.points;
    const Settings& s = data.settings;
    const int n = PointCount(points);
    g.Title(kRescaledTitle);
    g.Hint(true);
    LegendEntry legend[kChannels];
    g.Legend(ChannelLegend(labels, kChannelColours, legend));
    const int channels = static_cast<int>(labels.size());
    for (int i = 0; i <= n - 2; ++i) {
        const int x = g.X(i, n);
        const ChannelSet& c = points.pointPtuRaw[At(i)];
        const DotShape shape = points.pointPtuOk[At(i)] ? DotShape::Round : DotShape::Pixel;
        for (int k = 0; k < channels; ++k) {
            const double v = static_cast<double>(int64_t{c[At(k)]} - s.dmin[At(k)]) /
                             static_cast<double>(s.drange[At(k)]);
            g.Dot(x, g.YOfShare(v), kChannelColours[k], shape);
        }
    }
    g.BurstLine(data.store.flight.burstPoint, n);
}

}  // namespace teltrace

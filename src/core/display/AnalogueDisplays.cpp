// The analogue families' tables and graphs of the channel frequencies and of the parameters
// derived from them (a channel's position between the two calibration references).
#include <algorithm>

#include "core/display/ViewDisplays.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

// The eight channel slots of the records and their arrays.
enum Slot { K1 = 0, Ts = 1, P = 2, K2 = 3, K3 = 4, T = 5, U = 6, U2 = 7 };
using SlotArray = FixedArray<double> AnalogueRecords::*;
constexpr SlotArray kAnalogFreq[8] = {
    &AnalogueRecords::analogK1, &AnalogueRecords::analogTs, &AnalogueRecords::analogP,
    &AnalogueRecords::analogK2, &AnalogueRecords::analogK3, &AnalogueRecords::analogT,
    &AnalogueRecords::analogU,  &AnalogueRecords::analogU2,
};
constexpr SlotArray kAnalogMedian[8] = {
    &AnalogueRecords::medianK1, &AnalogueRecords::medianTs, &AnalogueRecords::medianP,
    &AnalogueRecords::medianK2, &AnalogueRecords::medianK3, &AnalogueRecords::medianT,
    &AnalogueRecords::medianU,  &AnalogueRecords::medianU2,
};

constexpr int kTableRows = 30;
constexpr int kTablePitch = 15;
// Frequency graphs: 7500 Hz on the bottom edge, 4 Hz a pixel.
constexpr double kFrequencyFloor = 7500;
constexpr double kPixelsPerHz = 0.25;
constexpr Colour kOlive = Rgb(127, 127, 0);

struct Channel {
    std::string_view label;
    Colour legend;
    Colour pen;
    Slot slot;
};

constexpr Channel kRs80Frequencies[] = {
    {"K1 - high calibration", kRed, kRed, K1}, {"Ts - instrument temp", kGreen, kGreen, Ts},
    {"P - pressure", kBlue, kBlue, P},         {"K2 - low calibration", kCyan, kCyan, K2},
    {"T - temperature", kOlive, kYellow, T},   {"U - humidity", kMagenta, kMagenta, U},
};
constexpr Channel kRs80Parameters[] = {
    {"Ts - instrument temp", kGreen, kGreen, Ts},
    {"P - pressure", kBlue, kBlue, P},
    {"T - temperature", kOlive, kYellow, T},
    {"U - humidity", kMagenta, kMagenta, U},
};
constexpr Channel kKlFrequencies[] = {
    {"K1 - high calibration", kYellow, kYellow, K1},
    {"P - pressure", kBlue, kBlue, P},
    {"K2 - low calibration", kLightGrey, kLightGrey, K2},
    {"K3 - low calibration", kMagenta, kMagenta, K3},
    {"T - temperature", kDarkRed, kDarkRed, T},
    {"U1 - humidity", kRed, kRed, U},
    {"U2 - humidity", kOrange, kOrange, U2},
};
constexpr Channel kKlParameters[] = {
    {"P - pressure", kBlue, kBlue, P},
    {"T - temperature", kDarkRed, kDarkRed, T},
    {"U - humidity", kRed, kRed, U},
};
// The KL parameter traces go T, P, U.
constexpr int kKlParameterOrder[] = {1, 0, 2};
constexpr int kListedOrder[] = {0, 1, 2, 3, 4, 5, 6};

// One record's frequencies of the raw or the median arrays.
class Records {
  public:
    Records(const AnalogueRecords& r, bool median)
        : records_(r), arrays_(median ? kAnalogMedian : kAnalogFreq) {}
    double operator()(Slot slot, int i) const {
        return (records_.*arrays_[slot])[static_cast<size_t>(i)];
    }

  private:
    const AnalogueRecords& records_;
    const SlotArray* arrays_;
};

// The position of a frequency between the low reference and K1: 0 at the one, 1 at the other.
double Parameter(double f, double k1, double low) {
    return (1 / low - 1 / f) / (1 / low - 1 / k1);
}

// The parameter of a channel; the RS92 KL's low reference is the mean of K2 and K3 and its
// humidity the mean of U1 and U2. The graphs take a frequency of exactly 0 as 1.
double ParameterOf(const Records& rec, bool kl, Slot slot, int i, bool zeroAsOne) {
    const auto guard = [zeroAsOne](double f) { return zeroAsOne && f == 0 ? 1.0 : f; };
    const double low = kl ? (rec(K2, i) + rec(K3, i)) / 2 : rec(K2, i);
    const double f = kl && slot == U ? (rec(U, i) + rec(U2, i)) / 2 : rec(slot, i);
    return Parameter(guard(f), guard(rec(K1, i)), guard(low));
}

int RecordCount(const AnalogueRecords& r) {
    return std::clamp(r.medianCount, 0, kAnalogueRecordCapacity);
}

void Table(GraphPaint& g, const AnalogueRecords& records, bool kl, ViewMode mode) {
    const int n = RecordCount(records);
    if (n == 0) return;
    const Records rec(records, false);
    const bool frequencies = mode == ViewMode::FreqTable;
    if (kl) {
        g.Title(frequencies ? "Raw frequency table (K1   T    U1    U2    K2   K3   T)"
                            : "Raw parameter table (P   T    U)");
    } else {
        g.Title(frequencies ? "Raw frequency table (K1   Ts   P    K2   T    U)"
                            : "Raw parameter table (Ts   P   T    U)");
    }
    int y = kTablePitch;
    for (int i = std::max(0, n - kTableRows); i <= n - 2; ++i, y += kTablePitch) {
        const auto p = [&](Slot slot) { return ParameterOf(rec, kl, slot, i, false); };
        std::string line;
        if (frequencies && kl) {
            line = Format("%4.0lf %4.0lf %4.0lf %4.0lf %4.0lf %4.0lf %4.0lf", rec(K1, i), rec(T, i),
                          rec(U, i), rec(U2, i), rec(K2, i), rec(K3, i), rec(P, i));
        } else if (frequencies) {
            line = Format("%4.0lf %4.0lf %4.0lf %4.0lf %4.0lf %4.0lf", rec(K1, i), rec(Ts, i),
                          rec(P, i), rec(K2, i), rec(T, i), rec(U, i));
        } else if (kl) {
            line = Format("%4.3lf %4.3lf %4.3lf", p(P), p(T), p(U));
        } else {
            line = Format("%4.3lf %4.3lf %4.3lf %4.3lf", p(Ts), p(P), p(T), p(U));
        }
        g.Text(0, y, line);
    }
}

void Graph(GraphPaint& g, const AnalogueRecords& records, bool kl, ViewMode mode) {
    const int n = RecordCount(records);
    const bool median = mode == ViewMode::MedianFreqGraph || mode == ViewMode::MedianParmGraph;
    const bool frequencies = mode == ViewMode::FreqGraph || mode == ViewMode::MedianFreqGraph;
    // Only the RS80's median frequency graph shows its frame before the first record.
    if (n == 0 && !(!kl && mode == ViewMode::MedianFreqGraph)) return;

    std::span<const Channel> channels;
    std::span<const int> order = kListedOrder;
    if (frequencies) {
        channels = kl ? std::span<const Channel>(kKlFrequencies) : kRs80Frequencies;
    } else {
        channels = kl ? std::span<const Channel>(kKlParameters) : kRs80Parameters;
        if (kl) order = kKlParameterOrder;
    }
    order = order.first(channels.size());

    static constexpr std::string_view kTitles[] = {"Raw frequency graph", "Raw parameter graph",
                                                   "Median filtered frequency graph",
                                                   "Median filtered parameter graph"};
    g.Title(kTitles[static_cast<int>(mode) - static_cast<int>(ViewMode::FreqGraph)]);
    g.Hint(false);
    LegendEntry legend[8];
    for (size_t c = 0; c < channels.size(); ++c)
        legend[c] = {channels[c].label, channels[c].legend};
    g.Legend(std::span<const LegendEntry>(legend, channels.size()));

    const Records rec(records, median);
    for (const int c : order) {
        const Channel& channel = channels[static_cast<size_t>(c)];
        g.canvas.SetPen(channel.pen, kTracePenWidth);
        std::vector<CanvasPoint>& points = g.Points();
        for (int i = 0; i <= n - 2; ++i) {
            const int y =
                frequencies
                    ? PixelOf(g.height - (rec(channel.slot, i) - kFrequencyFloor) * kPixelsPerHz)
                    : g.YOfShare(ParameterOf(rec, kl, channel.slot, i, true));
            points.push_back({g.X(i, n), y});
        }
        g.Trace(points);
    }
    g.BurstLine(records.analogBurstIndex, n);
}

}  // namespace

void PaintAnalogueDisplay(GraphPaint& g, const ViewSources& data, DisplayFamily family,
                          ViewMode mode) {
    const bool kl = family == DisplayFamily::AnalogueRs92Kl;
    switch (mode) {
        case ViewMode::FreqTable:
        case ViewMode::ParmTable:
            Table(g, data.analogue, kl, mode);
            break;
        case ViewMode::FreqGraph:
        case ViewMode::ParmGraph:
        case ViewMode::MedianFreqGraph:
        case ViewMode::MedianParmGraph:
            Graph(g, data.analogue, kl, mode);
            break;
        default:
            break;
    }
}

}  // namespace teltrace

#include "core/decoders/analogue/AnalogueDecoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "core/decoders/DecoderRegistry.h"
#include "core/interfaces/Clock.h"
#include "core/model/FixPublisher.h"
#include "core/model/Settings.h"
#include "core/model/SignalDisplay.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr int kDisplayRing = 512;
constexpr double kDisplayScale = 0.1;
constexpr double kSampleRate = 48000;
constexpr int32_t kSlotSamples = 480;  // 10 ms

// Band-pass 6 .. 12 kHz, symmetric: coefficient k equals coefficient 46 - k.
constexpr int kCentreTap = 23;
constexpr std::array<double, 47> kCoefficients = {
    0.13,  0.2,   -0.06, -0.34, -0.2, 0.08, 0.07, -0.05, 0.15,  0.39,  0.15,  -0.3,
    -0.27, 0.0,   -0.31, -0.75, 0.09, 1.92, 2.04, -0.86, -3.77, -2.59, 2.0,   4.6,
    2.0,   -2.59, -3.77, -0.86, 2.04, 1.92, 0.09, -0.75, -0.31, 0.0,   -0.27, -0.3,
    0.15,  0.39,  0.15,  -0.05, 0.07, 0.08, -0.2, -0.34, -0.06, 0.2,   0.13,
};

// The reference tone: the ten slot values' mean inside this band and their deviation below
// the limit.
constexpr double kReferenceLow = 9200;
constexpr double kReferenceHigh = 11000;
constexpr double kReferenceDeviation = 200;

constexpr int kMedianRecordsNeeded = 7;  // medians once more records than this are held
constexpr int kMedianLag = 4;            // the median is taken four records back

constexpr std::array<AnalogueSlot, 5> kRs80Slots = {{
    {25, &AnalogueRecords::analogTs, &AnalogueRecords::medianTs},
    {50, &AnalogueRecords::analogP, &AnalogueRecords::medianP},
    {75, &AnalogueRecords::analogK2, &AnalogueRecords::medianK2},
    {100, &AnalogueRecords::analogT, &AnalogueRecords::medianT},
    {125, &AnalogueRecords::analogU, &AnalogueRecords::medianU},
}};
constexpr std::array<AnalogueSlot, 6> kKlSlots = {{
    {12, &AnalogueRecords::analogT, &AnalogueRecords::medianT},
    {25, &AnalogueRecords::analogU, &AnalogueRecords::medianU},
    {37, &AnalogueRecords::analogU2, &AnalogueRecords::medianU2},
    {50, &AnalogueRecords::analogK2, &AnalogueRecords::medianK2},
    {62, &AnalogueRecords::analogK3, &AnalogueRecords::medianK3},
    {75, &AnalogueRecords::analogP, &AnalogueRecords::medianP},
}};

constexpr AnalogueArray kAllMedians[] = {
    &AnalogueRecords::medianK1, &AnalogueRecords::medianTs, &AnalogueRecords::medianP,
    &AnalogueRecords::medianK2, &AnalogueRecords::medianK3, &AnalogueRecords::medianT,
    &AnalogueRecords::medianU,  &AnalogueRecords::medianU2,
};

// The "Filter" command's running mean: 40 records before and 39 after.
constexpr int kFilterBefore = 40;
constexpr int kFilterAfter = 39;

std::span<const AnalogueSlot> SlotsOf(AnalogueSonde sonde) {
    if (sonde == AnalogueSonde::Rs80) return kRs80Slots;
    return kKlSlots;
}

// The record index the arrays can hold, whatever the count says.
size_t RecordIndex(int32_t count) {
    return static_cast<size_t>(std::clamp(count, 0, kAnalogueRecordCapacity - 1));
}

double ZeroAsOne(double f) {
    return f == 0 ? 1.0 : f;
}

// The pressure channel's position between the low reference and K1, zeros counted as 1 Hz.
// Equal references give no ratio (nothing to divide by).
void FollowRatio(AnalogueRecords& r, double k1, double p, double low) {
    k1 = ZeroAsOne(k1);
    p = ZeroAsOne(p);
    low = ZeroAsOne(low);
    const double ratio = (1 / low - 1 / p) / (1 / low - 1 / k1);
    if (!std::isfinite(ratio)) return;
    r.ratioMax = std::max(r.ratioMax, ratio);
    r.ratioMin = std::min(r.ratioMin, ratio);
}

// The RS92 KL's low reference: the mean of K2 and K3.
double KlLowReference(double k2, double k3) {
    return (ZeroAsOne(k2) + ZeroAsOne(k3)) / 2;
}

}  // namespace

AnalogueDecoder::AnalogueDecoder(const DecoderContext& context, AnalogueSonde sonde)
    : ctx_(context), sonde_(sonde) {}

std::span<const AnalogueSlot> AnalogueDecoder::Slots() const {
    return SlotsOf(sonde_);
}

void AnalogueDecoder::ResetForCaptureStart() {
    // The slot counter and the rings' contents carry over: they settle within a cycle.
    filterIndex_ = 0;
    sampleCounter_ = 0;
    previousOutput_ = 0;
    belowZero_ = false;
    slotSampleCounter_ = 0;
    frequencyIndex_ = 0;
    frequency_ = 0;
}

size_t AnalogueDecoder::ProcessBlock(std::span<const uint8_t> samples) {
    return ForEachSample(samples,
                         [this](uint8_t sample) { AnalogueDecoder::ProcessSample(sample); });
}

void AnalogueDecoder::ProcessSample(uint8_t sample) {
    const int32_t s = static_cast<int32_t>(sample) - 128;
    ctx_.signalDisplay.raw.Write(s, kDisplayRing);
    filterRing_[static_cast<size_t>(filterIndex_)] = s;
    filterRing_[static_cast<size_t>(filterIndex_ + kTaps)] = s;
    filterIndex_ = (filterIndex_ + 1) % kTaps;
    // Coefficient 0 meets the oldest sample. The taps are symmetric, so the samples are paired
    // first: exact integer sums, and an input that is odd about the centre gives exactly 0.
    const int32_t* oldest = &filterRing_[static_cast<size_t>(filterIndex_)];
    double y = kCoefficients[static_cast<size_t>(kCentreTap)] * oldest[kCentreTap];
    for (int k = 0; k < kCentreTap; ++k)
        y += kCoefficients[static_cast<size_t>(k)] * (oldest[k] + oldest[kTaps - 1 - k]);
    ctx_.signalDisplay.processed.Write(static_cast<int32_t>(y * kDisplayScale), kDisplayRing);

    sampleCounter_ += 1;
    // A rising crossing; an output of exactly 0 on the way up belongs to it (on clean 8-bit
    // audio a sample can sit right on the crossing, and the crossing must not be lost).
    if (y > 0 && (previousOutput_ < 0 || (previousOutput_ == 0 && belowZero_))) {
        // The share of the last sample interval that lies after the crossing.
        const double after = y / (y - previousOutput_);
        frequency_ = kSampleRate / (sampleCounter_ - after);
        sampleCounter_ = after;
    }
    if (y != 0) belowZero_ = y < 0;
    previousOutput_ = y;

    if (++slotSampleCounter_ >= kSlotSamples) {
        slotSampleCounter_ = 0;
        EndSlot();
    }
}

void AnalogueDecoder::EndSlot() {
    // Without a reference the count runs on; it stops short of overflowing.
    if (slotCounter_ < std::numeric_limits<int32_t>::max()) ++slotCounter_;
    frequencyRing_[static_cast<size_t>(frequencyIndex_)] = frequency_;
    frequencyIndex_ = (frequencyIndex_ + 1) % kSlotValues;
    double sum = 0;
    for (const double f : frequencyRing_)
        sum += f;
    const double mean = sum / kSlotValues;
    double squares = 0;
    for (const double f : frequencyRing_)
        squares += (f - mean) * (f - mean);
    const double deviation = std::sqrt(squares / (kSlotValues - 1));

    AnalogueRecords& r = ctx_.analogue;
    const std::span<const AnalogueSlot> slots = Slots();
    for (const AnalogueSlot& slot : slots) {
        if (slotCounter_ != slot.slot) continue;
        const size_t n = RecordIndex(r.medianCount);
        (r.*slot.record)[n] = mean;
        (r.*slot.median)[n] = mean;
        if (&slot == &slots.back()) EndCycle();
    }
    if (mean > kReferenceLow && mean < kReferenceHigh && deviation < kReferenceDeviation) {
        slotCounter_ = 0;
        const size_t n = RecordIndex(r.medianCount);
        r.analogK1[n] = mean;
        r.medianK1[n] = mean;
    }
}

std::string AnalogueDecoder::LogLine() const {
    const AnalogueRecords& r = ctx_.analogue;
    const size_t n = RecordIndex(r.medianCount);
    if (sonde_ == AnalogueSonde::Rs80) {
        return Format("K1 %4.0lf Ts %4.0lf P %4.0lf K2 %4.0lf T %4.0lf U %4.0lf\n", r.analogK1[n],
                      r.analogTs[n], r.analogP[n], r.analogK2[n], r.analogT[n], r.analogU[n]);
    }
    const CalendarTime now = ctx_.clock.utc(ctx_.clock.now());
    return Format(
        "K1 %4.0lf T %4.0lf U1 %4.0lf U2 %4.0lf K2 %4.0lf K3 %4.0lf P %4.0lf %02d:%02d:%02d\n",
        r.analogK1[n], r.analogT[n], r.analogU[n], r.analogU2[n], r.analogK2[n], r.analogK3[n],
        r.analogP[n], now.hour, now.minute, now.second);
}

void AnalogueDecoder::EndCycle() {
    DecodedFix fix;  // the analogue sondes keep records, not points
    fix.AddLine(SessionFile::AnalogueLog, LogLine());
    AnalogueRecords& r = ctx_.analogue;
    UpdateMedians(r, sonde_);
    const int32_t completed = static_cast<int32_t>(RecordIndex(r.medianCount));
    if (r.medianCount < kAnalogueRecordCapacity - 1) ++r.medianCount;
    fix.analogueRecord = completed;
    ctx_.publisher.Publish(fix);
    FrameWorkRan();
}

void AnalogueDecoder::ReplayStarting(const std::string& /*path*/) {
    replayFirstLine_ = true;
}

std::optional<FrameResult> AnalogueDecoder::ReplayLine(std::string_view line) {
    if (std::exchange(replayFirstLine_, false)) return std::nullopt;
    AnalogueRecords& r = ctx_.analogue;
    const size_t n = RecordIndex(r.medianCount);
    // Name and value in the log line's order, as far as they match (the RS92 KL's time at the
    // end is not read).
    const std::span<const AnalogueChannel> channels =
        FamilyOf(static_cast<DecoderMode>(ctx_.settings.decode)).analogueChannels;
    int read = 0;
    for (const AnalogueChannel& channel : channels) {
        const std::string_view name = NextWord(line);
        const std::string_view text = NextWord(line);
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (name != channel.name || error != std::errc() || end != text.data() + text.size()) break;
        (r.*channel.record)[n] = value;
        ++read;
    }
    if (read == 0) return std::nullopt;
    r.medianK1[n] = r.analogK1[n];
    for (const AnalogueSlot& slot : Slots())
        (r.*slot.median)[n] = (r.*slot.record)[n];
    UpdateMedians(r, sonde_);
    if (r.medianCount < kAnalogueRecordCapacity - 1) ++r.medianCount;
    DecodedFix fix;
    fix.analogueRecord = static_cast<int32_t>(n);
    ctx_.publisher.Publish(fix);
    return FrameResult::Ok;
}

void UpdateMedians(AnalogueRecords& r, AnalogueSonde sonde) {
    const auto count = static_cast<int>(RecordIndex(r.medianCount));
    if (count <= kMedianRecordsNeeded) return;
    const int i = count - kMedianLag;
    const auto at = static_cast<size_t>(i);
    r.medianK1[at] = Median7(r.analogK1.data(), i);
    for (const AnalogueSlot& slot : SlotsOf(sonde))
        (r.*slot.median)[at] = Median7((r.*slot.record).data(), i);
    if (sonde == AnalogueSonde::Rs80) {
        FollowRatio(r, r.medianK1[at], r.medianP[at], r.medianK2[at]);
    } else {
        FollowRatio(r, r.medianK1[at], r.medianP[at],
                    KlLowReference(r.medianK2[at], r.medianK3[at]));
    }
}

void FilterMedianRecords(AnalogueRecords& r) {
    r.ratioMax = kRatioMaxStart;
    r.ratioMin = kRatioMinStart;
    const int count = std::clamp(r.medianCount, 0, kAnalogueRecordCapacity);
    for (int j = 0; j < count; ++j) {
        const int first = std::max(0, j - kFilterBefore);
        const int last = std::min(count - 1, j + kFilterAfter);
        for (const AnalogueArray array : kAllMedians) {
            FixedArray<double>& values = r.*array;
            double sum = 0;
            for (int k = first; k <= last; ++k)
                sum += values[static_cast<size_t>(k)];
            values[static_cast<size_t>(j)] = sum / (last - first + 1);
        }
        const auto at = static_cast<size_t>(j);
        FollowRatio(r, r.medianK1[at], r.medianP[at],
                    KlLowReference(r.medianK2[at], r.medianK3[at]));
    }
}

namespace {

template <AnalogueSonde Sonde>
std::unique_ptr<SampleDecoder> MakeAnalogue(const DecoderContext& context) {
    return std::make_unique<AnalogueDecoder>(context, Sonde);
}

// The channels in the order of the families' log lines.
constexpr AnalogueChannel kRs80Channels[] = {
    {"K1", &AnalogueRecords::analogK1}, {"Ts", &AnalogueRecords::analogTs},
    {"P", &AnalogueRecords::analogP},   {"K2", &AnalogueRecords::analogK2},
    {"T", &AnalogueRecords::analogT},   {"U", &AnalogueRecords::analogU},
};
constexpr AnalogueChannel kKlChannels[] = {
    {"K1", &AnalogueRecords::analogK1}, {"T", &AnalogueRecords::analogT},
    {"U1", &AnalogueRecords::analogU},  {"U2", &AnalogueRecords::analogU2},
    {"K2", &AnalogueRecords::analogK2}, {"K3", &AnalogueRecords::analogK3},
    {"P", &AnalogueRecords::analogP},
};

}  // namespace

constinit const FamilyDescriptor kRs80Family{
    .mode = DecoderMode::Rs80,
    .cliName = "rs80",
    .familyName = "Vaisala RS80 (analogue)",
    .startCommandText = "Start analog sonde decoding",
    .infoCaption = "",
    .kind = ModeKind::Analogue,
    .factory = MakeAnalogue<AnalogueSonde::Rs80>,
    .sourceFolder = "analogue",
    .displays = {{DisplayFamily::AnalogueRs80}, 1},
    .startStatusText = "Start analog tone decoding",
    .startTooltip = "Analog (RS80)",
    .startMenuOrder = 2,
    .analogueChannels = kRs80Channels,
    .replayNamesWindow = true,
    .exportsMedians = true,
    .burstMarkViews = {4, 7},
};

constinit const FamilyDescriptor kRs92KlFamily{
    .mode = DecoderMode::Rs92Kl,
    .cliName = "rs92kl",
    .familyName = "Vaisala RS92 KL (analogue)",
    .startCommandText = "Start analog KL sonde decoding",
    .infoCaption = "",
    .kind = ModeKind::Analogue,
    .factory = MakeAnalogue<AnalogueSonde::Rs92Kl>,
    .sourceFolder = "analogue",
    .displays = {{DisplayFamily::AnalogueRs92Kl}, 1},
    .startMenuOrder = 3,
    .analogueChannels = kKlChannels,
    .replayNamesWindow = true,
    .burstMarkViews = {4, 7},
};

}  // namespace teltrace

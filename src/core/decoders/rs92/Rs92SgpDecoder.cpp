#include "core/decoders/rs92/Rs92SgpDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "core/model/SignalDisplay.h"

namespace teltrace {

namespace {

constexpr Rs92Variant kSgp{0x10, 10, 240, 32, false, {1, 1, 210, 211}};

constexpr int kSamplesPerDisplayEntry = 5;
// The raw display ring's length.
constexpr int kRawDisplayEntries = 512;
// A bit value (the difference of two ten-sample half sums) at a size the signal display shows.
constexpr int kDemodulatedDisplayDivisor = 40;

// The bytes leading every frame; the last three are the frame's first.
constexpr uint8_t kLead[Rs92SgpDecoder::kLeadBytes] = {0x2A, 0x2A, 0x2A, 0x2A,
                                                       0x2A, 0x10, 0x65, 0x10};
constexpr int kLeadIdleBytes = 5;
// The lead's bits with their start (0) and stop (1) bits, one bit level each.
struct LeadBits {
    std::array<int8_t, Rs92SgpDecoder::kLeadBits> level{};  // +1 or -1
    LeadBits() {
        for (int b = 0; b < Rs92SgpDecoder::kLeadBytes; ++b) {
            const int at = b * Rs92SgpDecoder::kSlotBits;
            level[static_cast<size_t>(at)] = -1;
            for (int i = 0; i < 8; ++i)
                level[static_cast<size_t>(at + 1 + i)] = ((kLead[b] >> i) & 1) ? 1 : -1;
            level[static_cast<size_t>(at + 9)] = 1;
        }
    }
};
const LeadBits kLeadLevels;

// Searching: wrong lead bits allowed where no frame is expected (random bits pass with a
// chance of about 1e-10 a sample position), and behind a frame, where the next lead is due.
constexpr int kSearchMostErrors = 7;
constexpr int kLockedMostErrors = 16;
// The lead is tested this far behind the newest sample: all its bits, and the phases tried
// up to a bit either side of the first position that shows it, must be in.
constexpr int kSearchLag =
    Rs92SgpDecoder::kPhaseRange + Rs92SgpDecoder::kLeadBits * Rs92SgpDecoder::kBitSamples;
// Clock: the bit value a few samples early and late; the phase moves towards the stronger by
// up to kClockGain samples a bit. A Manchester bit has its transition in the middle whatever
// the data, so the clock is pulled every bit.
constexpr double kEarlyLate = 3.0;
constexpr double kClockGain = 0.3;
constexpr double kLevelTracking = 1.0 / 64;
// The limited version: samples beyond this many times their usual size (followed over about
// 85 ms) are cut to it.
constexpr double kLimit = 1.3;
constexpr double kSampleSizeTracking = 1.0 / 4096;

constexpr uint16_t kMaxMargin = 0xFFFF;

}  // namespace

Rs92SlotByte Rs92ReadSlot(const int32_t* values) {
    int32_t weakest = std::min(std::max(0, values[0]), std::max(0, -values[9]));
    unsigned value = 0;
    for (int i = 0; i < 8; ++i) {
        const int32_t bit = values[1 + i];
        if (bit < 0) value |= 1u << i;
        weakest = std::min(weakest, bit < 0 ? -bit : bit);
    }
    return {static_cast<uint8_t>(value),
            static_cast<uint16_t>(std::min(weakest, int32_t{kMaxMargin}))};
}

Rs92SgpDecoder::Rs92SgpDecoder(const DecoderContext& context) : Rs92FrameDecoder(context, kSgp) {
    ResetForCaptureStart();
}

void Rs92SgpDecoder::ResetForCaptureStart() {
    // The sample positions go on, so the rings stay whole; only the frame is searched again.
    locked_ = false;
    bitsRead_ = 0;
}

int Rs92SgpDecoder::LeadErrors(const Bits& bits, int64_t at, int most, bool& inverted) const {
    int wrong = 0;
    for (int j = 0; j < kLeadBits; ++j) {
        const int32_t v = bits[static_cast<int>((at + int64_t{kBitSamples} * j) & (kRing - 1))];
        wrong += (v > 0) != (kLeadLevels.level[static_cast<size_t>(j)] > 0);
        if (wrong > most && j + 1 - wrong > most) return most + 1;
    }
    inverted = wrong > kLeadBits - wrong;
    return inverted ? kLeadBits - wrong : wrong;
}

bool Rs92SgpDecoder::Lock(const Bits& bits, int64_t at) {
    // A Manchester bit's value has a peak of the other sign half a bit on wherever the data
    // repeats, and the lead's bits can pass the test there, or a whole bit off, in the other
    // polarity. The lead's bits in their true place, polarity and phase are the strongest
    // over a bit either way; between samples the peak is placed by a parabola through the
    // best three.
    std::array<double, 2 * kPhaseRange + 1> strength{};
    int best = 0;
    for (int o = -kPhaseRange; o <= kPhaseRange; ++o) {
        double sum = 0;
        for (int j = 0; j < kLeadBits; ++j) {
            const int64_t k = at + o + int64_t{kBitSamples} * j;
            sum +=
                kLeadLevels.level[static_cast<size_t>(j)] * bits[static_cast<int>(k & (kRing - 1))];
        }
        strength[static_cast<size_t>(o + kPhaseRange)] = sum;
        if (std::fabs(sum) > std::fabs(strength[static_cast<size_t>(best)])) best = o + kPhaseRange;
    }
    const double sign = strength[static_cast<size_t>(best)] < 0 ? -1 : 1;
    bool inverted = false;
    if (LeadErrors(bits, at + best - kPhaseRange, kSearchMostErrors, inverted) >
            kSearchMostErrors ||
        inverted != (sign < 0)) {
        return false;
    }
    double fraction = 0;
    if (best > 0 && best < static_cast<int>(strength.size()) - 1) {
        const double a = sign * strength[static_cast<size_t>(best - 1)];
        const double b = sign * strength[static_cast<size_t>(best)];
        const double c = sign * strength[static_cast<size_t>(best + 1)];
        const double bend = a - 2 * b + c;
        if (bend < 0) fraction = std::clamp(0.5 * (a - c) / bend, -0.5, 0.5);
    }
    const double leadStart = static_cast<double>(at) + (best - kPhaseRange) + fraction;
    // Reading goes on from the frame's first byte, the lead's sixth.
    bitAt_ = leadStart + kLeadIdleBytes * kSlotBits * kBitSamples;
    // The lead's levels are positive at a stop bit; the values are kept with the start bit's
    // level positive.
    polarity_ = -sign;
    level_ = std::max(1.0, sign * strength[static_cast<size_t>(best)] / kLeadBits);
    locked_ = true;
    bitsRead_ = 0;
    return true;
}

namespace {

// A bit value at a fractional sample position, between the samples' values.
template <typename Bits>
double BitValue(const Bits& bits, double at, int mask) {
    const double whole = std::floor(at);
    const auto k = static_cast<int64_t>(whole);
    const double a = bits[static_cast<int>(k & mask)];
    const double b = bits[static_cast<int>((k + 1) & mask)];
    return a + (at - whole) * (b - a);
}

}  // namespace

void Rs92SgpDecoder::ReadBit() {
    constexpr int kMask = kRing - 1;
    const double plain = BitValue(plain_, bitAt_, kMask);
    const double limited = BitValue(limited_, bitAt_, kMask);
    values_[kPlain][static_cast<size_t>(bitsRead_)] = static_cast<int32_t>(polarity_ * plain);
    values_[kLimited][static_cast<size_t>(bitsRead_)] = static_cast<int32_t>(polarity_ * limited);
    // The clock follows the limited version, which a click cannot throw.
    const double early = std::fabs(BitValue(limited_, bitAt_ - kEarlyLate, kMask));
    const double late = std::fabs(BitValue(limited_, bitAt_ + kEarlyLate, kMask));
    level_ += (std::fabs(limited) - level_) * kLevelTracking;
    const double pull = std::clamp((late - early) / std::max(level_, 1.0), -1.0, 1.0);
    bitAt_ += kBitSamples + kClockGain * pull;
    ++bitsRead_;
    if (bitsRead_ == kProcessedBits) EndOfFrame();
    if (bitsRead_ == kBufferBits) EndOfLead();
}

void Rs92SgpDecoder::FrameBytes(int version, bool sequence) {
    const int32_t* values = values_[static_cast<size_t>(version)].data();
    if (sequence) {
        // From the frame's first start bit and the 10's first bit on, both 0.
        decider_.Decide(values, kProcessedBits, 0, 0, bits_.data(), bitMargins_.data());
    }
    for (int b = 0; b < kProcessedBytes; ++b) {
        const auto first = static_cast<size_t>(b * kSlotBits);
        if (!sequence) {
            const Rs92SlotByte byte = Rs92ReadSlot(values + first);
            frame_[static_cast<size_t>(b)] = byte.value;
            margins_[static_cast<size_t>(b)] = byte.margin;
            continue;
        }
        // A start bit decided 1 or a stop bit decided 0 leaves the byte no margin.
        const bool framed = bits_[first] == 0 && bits_[first + kSlotBits - 1] == 1;
        uint16_t weakest = std::min(bitMargins_[first], bitMargins_[first + kSlotBits - 1]);
        unsigned value = 0;
        for (size_t i = 0; i < 8; ++i) {
            value |= unsigned{bits_[first + 1 + i]} << i;
            weakest = std::min(weakest, bitMargins_[first + 1 + i]);
        }
        frame_[static_cast<size_t>(b)] = static_cast<uint8_t>(value);
        margins_[static_cast<size_t>(b)] = framed ? weakest : 0;
    }
    // The frame's first byte, outside the code word, is the lead's sixth: the frame was found
    // by it (with a few wrong bits allowed), so it is what the lead says.
    frame_[0] = kLead[kLeadIdleBytes];
}

void Rs92SgpDecoder::EndOfFrame() {
    // The first reading that passes every check once corrected: each version's bytes read
    // slot by slot, then decided as a sequence. None: the plain sequence, which fails its
    // checks as counted.
    for (const bool sequence : {false, true}) {
        for (int version = 0; version < kVersions; ++version) {
            FrameBytes(version, sequence);
            if (WouldPass(frame_.data(), frame_.size(), margins_.data())) {
                ProcessFrame(frame_.data(), frame_.size(), margins_.data());
                return;
            }
        }
    }
    FrameBytes(kPlain, true);
    ProcessFrame(frame_.data(), frame_.size(), margins_.data());
}

void Rs92SgpDecoder::EndOfLead() {
    // The next frame's lead should follow right behind; if it is there (in either version)
    // the clock goes on into that frame, otherwise it is searched for afresh.
    int fewest = kLeadBits;
    for (const auto& values : values_) {
        int wrong = 0;
        for (int b = 0; b < kLeadBytes; ++b) {
            const Rs92SlotByte byte =
                Rs92ReadSlot(values.data() + static_cast<size_t>((kFrameBytes + b) * kSlotBits));
            wrong += std::popcount(static_cast<unsigned>(byte.value ^ kLead[b]));
            wrong += byte.margin == 0;  // a start or stop bit of the wrong sign
        }
        fewest = std::min(fewest, wrong);
    }
    if (fewest > kLockedMostErrors) {
        locked_ = false;
        return;
    }
    // The lead's last three bytes are the next frame's first.
    constexpr int kCarried = (kLeadBytes - kLeadIdleBytes) * kSlotBits;
    for (auto& values : values_)
        std::copy_n(values.end() - kCarried, kCarried, values.begin());
    bitsRead_ = kCarried;
}

void Rs92SgpDecoder::ProcessRs92SgpSample(uint8_t sample) {
    const int32_t level = static_cast<int32_t>(sample) - 128;
    ctx_.signalDisplay.raw.Write(level, kRawDisplayEntries);
    ++newest_;
    const int at = static_cast<int>(newest_ & (kRing - 1));
    plain_.Push(at, level);
    const int32_t size = level < 0 ? -level : level;
    sampleSize_ += (size - sampleSize_) * kSampleSizeTracking;
    const auto limit = static_cast<int32_t>(kLimit * sampleSize_) + 1;
    limited_.Push(at, std::clamp(level, -limit, limit));
    if (newest_ % kSamplesPerDisplayEntry == 0) {
        // The newest bit value complete.
        const int32_t value = plain_[static_cast<int>((newest_ - kBitSamples + 1) & (kRing - 1))];
        ctx_.signalDisplay.processed.Write(value / kDemodulatedDisplayDivisor);
    }

    if (!locked_) {
        // Both versions are searched, on alternate samples: a lead shows over several.
        const Bits& bits = Version(static_cast<int>(newest_ & 1));
        const int64_t lead = newest_ - kSearchLag;
        bool inverted = false;
        if (lead - kPhaseRange >= 0 &&
            LeadErrors(bits, lead, kSearchMostErrors, inverted) <= kSearchMostErrors) {
            Lock(bits, lead);
        }
    }
    // A bit is read once its late phase is in (after a lock, the frame's first bits at once).
    const double readable = static_cast<double>(newest_ - kBitSamples) - kEarlyLate - 1;
    while (locked_ && bitAt_ <= readable)
        ReadBit();
}

constinit const FamilyDescriptor kRs92SgpFamily{
    .mode = DecoderMode::Rs92Sgp,
    .cliName = "rs92sgp",
    .familyName = "Vaisala RS92 SGP",
    .startCommandText = "Start SGP digital sonde decoding",
    .infoCaption = "Processing Vaisala SGP sonde",
    .kind = ModeKind::Digital,
    .factory = MakeDecoder<Rs92SgpDecoder>,
    .sourceFolder = "rs92",
    .displays = {{DisplayFamily::GeneralDigital}, 1},
    .plotMenus = {.channels = true, .automatic = true, .defaults = true},
    .rawChannelLegend = true,
    .ptu = PtuSource::Rs92Raw,
    .calibrationFragments = kRs92CalibrationFragments,
    .startStatusText = "Start RS92SGP digital decoding",
    .startTooltip = "Digital (RS92SGP)",
    .startMenuOrder = 0,
    .gpsTracking = true,
    .replayNamesWindow = true,
    .exportsPtuChannels = true,
    .burstMarkViews = {3, 5},
};

}  // namespace teltrace

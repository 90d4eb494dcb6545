#include "core/decoders/rs92/Rs92SgpDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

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
// Clock: the bit value half a bit cell's tenth early and late; the phase moves towards the
// stronger by up to kClockGain samples a bit. A Manchester bit has its transition in the
// middle whatever the data, so the clock is pulled every bit.
constexpr double kEarlyLate = 3.0;
constexpr double kClockGain = 0.3;
constexpr double kLevelTracking = 1.0 / 64;

}  // namespace

Rs92SlotByte Rs92ReadSlot(const double* bits) {
    double weakest = std::min(std::max(0.0, -bits[0]), std::max(0.0, bits[9]));
    unsigned value = 0;
    for (int i = 0; i < 8; ++i) {
        const double bit = bits[1 + i];
        if (bit > 0) value |= 1u << i;
        weakest = std::min(weakest, std::fabs(bit));
    }
    const double margin = std::min(weakest, 65535.0);
    return {static_cast<uint8_t>(value), static_cast<uint16_t>(margin)};
}

Rs92SgpDecoder::Rs92SgpDecoder(const DecoderContext& context) : Rs92FrameDecoder(context, kSgp) {
    ResetForCaptureStart();
}

void Rs92SgpDecoder::ResetForCaptureStart() {
    // The sample positions go on, so the ring stays whole; only the frame is searched again.
    locked_ = false;
    slotBit_ = 0;
    bytes_ = 0;
}

int Rs92SgpDecoder::LeadErrors(int64_t at, int most, bool& inverted) const {
    int wrong = 0;
    for (int j = 0; j < kLeadBits; ++j) {
        const int32_t v = biphase_[static_cast<int>((at + int64_t{kBitSamples} * j) & (kRing - 1))];
        wrong += (v > 0) != (kLeadLevels.level[static_cast<size_t>(j)] > 0);
        if (wrong > most && j + 1 - wrong > most) return most + 1;
    }
    inverted = wrong > kLeadBits - wrong;
    return inverted ? kLeadBits - wrong : wrong;
}

bool Rs92SgpDecoder::Lock(int64_t at) {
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
            sum += kLeadLevels.level[static_cast<size_t>(j)] *
                   biphase_[static_cast<int>(k & (kRing - 1))];
        }
        strength[static_cast<size_t>(o + kPhaseRange)] = sum;
        if (std::fabs(sum) > std::fabs(strength[static_cast<size_t>(best)])) best = o + kPhaseRange;
    }
    const double sign = strength[static_cast<size_t>(best)] < 0 ? -1 : 1;
    bool inverted = false;
    if (LeadErrors(at + best - kPhaseRange, kSearchMostErrors, inverted) > kSearchMostErrors ||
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
    polarity_ = sign;
    level_ = std::max(1.0, sign * strength[static_cast<size_t>(best)] / kLeadBits);
    locked_ = true;
    slotBit_ = 0;
    bytes_ = 0;
    return true;
}

double Rs92SgpDecoder::BitValue(double at) const {
    const double whole = std::floor(at);
    const double part = at - whole;
    const auto k = static_cast<int64_t>(whole);
    const double a = biphase_[static_cast<int>(k & (kRing - 1))];
    const double b = biphase_[static_cast<int>((k + 1) & (kRing - 1))];
    return a + part * (b - a);
}

void Rs92SgpDecoder::ReadBit() {
    const double value = BitValue(bitAt_);
    const double early = std::fabs(BitValue(bitAt_ - kEarlyLate));
    const double late = std::fabs(BitValue(bitAt_ + kEarlyLate));
    slot_[static_cast<size_t>(slotBit_)] = polarity_ * value;
    values_[static_cast<size_t>(bytes_ * kSlotBits + slotBit_)] =
        static_cast<int32_t>(-polarity_ * value);
    level_ += (std::fabs(value) - level_) * kLevelTracking;
    const double pull = std::clamp((late - early) / std::max(level_, 1.0), -1.0, 1.0);
    bitAt_ += kBitSamples + kClockGain * pull;
    if (++slotBit_ < kSlotBits) return;

    slotBit_ = 0;
    const Rs92SlotByte byte = Rs92ReadSlot(slot_.data());
    decoded_[static_cast<size_t>(bytes_)] = byte.value;
    margins_[static_cast<size_t>(bytes_)] = byte.margin;
    ++bytes_;
    if (bytes_ == kProcessedBytes) {
        // The frame's first byte, outside the code word, is the lead's sixth: the frame was
        // found by it (with a few wrong bits allowed), so it is what the lead says.
        decoded_[0] = kLead[kLeadIdleBytes];
        if (!AllBlocksGood(decoded_.data())) DecideFrame();
        ProcessFrame(decoded_.data(), static_cast<size_t>(kProcessedBytes), margins_.data());
    }
    if (bytes_ == kBufferBytes) EndOfLead();
}

void Rs92SgpDecoder::EndOfLead() {
    // The next frame's lead should follow right behind; if it is there the clock goes on
    // into that frame, otherwise it is searched for afresh.
    int wrong = 0;
    for (int b = 0; b < kLeadBytes; ++b) {
        const auto at = static_cast<size_t>(kFrameBytes + b);
        wrong += std::popcount(static_cast<unsigned>(decoded_[at] ^ kLead[b]));
        wrong += margins_[at] == 0;  // a start or stop bit of the wrong sign
    }
    if (wrong > kLockedMostErrors) {
        locked_ = false;
        return;
    }
    constexpr int kCarried = kLeadBytes - kLeadIdleBytes;
    for (int b = 0; b < kCarried; ++b) {
        decoded_[static_cast<size_t>(b)] =
            decoded_[static_cast<size_t>(kBufferBytes - kCarried + b)];
        margins_[static_cast<size_t>(b)] =
            margins_[static_cast<size_t>(kBufferBytes - kCarried + b)];
    }
    std::copy_n(values_.end() - kCarried * kSlotBits, kCarried * kSlotBits, values_.begin());
    bytes_ = kCarried;
}

void Rs92SgpDecoder::DecideFrame() {
    // From the frame's first start bit and the 10's first bit on, both 0.
    constexpr int kBits = kProcessedBytes * kSlotBits;
    decider_.Decide(values_.data(), kBits, 0, 0, bits_.data(), bitMargins_.data());
    for (int b = 1; b < kProcessedBytes; ++b) {
        const auto first = static_cast<size_t>(b * kSlotBits);
        // A start bit decided 1 or a stop bit decided 0 leaves the byte no margin.
        const bool framed = bits_[first] == 0 && bits_[first + kSlotBits - 1] == 1;
        uint16_t weakest = std::min(bitMargins_[first], bitMargins_[first + kSlotBits - 1]);
        unsigned value = 0;
        for (int i = 0; i < 8; ++i) {
            value |= unsigned{bits_[first + 1 + static_cast<size_t>(i)]} << i;
            weakest = std::min(weakest, bitMargins_[first + 1 + static_cast<size_t>(i)]);
        }
        decoded_[static_cast<size_t>(b)] = static_cast<uint8_t>(value);
        margins_[static_cast<size_t>(b)] = framed ? weakest : 0;
    }
}

void Rs92SgpDecoder::ProcessRs92SgpSample(uint8_t sample) {
    const int32_t level = static_cast<int32_t>(sample) - 128;
    ctx_.signalDisplay.raw.Write(level, kRawDisplayEntries);
    ++newest_;
    biphase_.Push(static_cast<int>(newest_ & (kRing - 1)), level);
    if (newest_ % kSamplesPerDisplayEntry == 0) {
        // The newest bit value complete.
        const int32_t value = biphase_[static_cast<int>((newest_ - kBitSamples + 1) & (kRing - 1))];
        ctx_.signalDisplay.processed.Write(value / kDemodulatedDisplayDivisor);
    }

    if (!locked_) {
        const int64_t at = newest_ - kSearchLag;
        bool inverted = false;
        if (at - kPhaseRange >= 0 &&
            LeadErrors(at, kSearchMostErrors, inverted) <= kSearchMostErrors) {
            Lock(at);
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
};

}  // namespace teltrace

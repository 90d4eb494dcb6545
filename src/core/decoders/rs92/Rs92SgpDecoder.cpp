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

constexpr double kTwoPi = 6.2831853072;
constexpr double kPi = 3.1415926536;
// The 1800 Hz oscillator repeats itself after 80 samples (three of its periods), so its
// values are a table.
constexpr int kOscillatorPeriod = 80;
constexpr int kOscillatorCycles = 3;
struct OscillatorTable {
    std::array<double, kOscillatorPeriod> cosine, sine;
    OscillatorTable() {
        for (int k = 0; k < kOscillatorPeriod; ++k) {
            const double phase = 2 * std::numbers::pi * kOscillatorCycles * k / kOscillatorPeriod;
            cosine[static_cast<size_t>(k)] = std::cos(phase);
            sine[static_cast<size_t>(k)] = std::sin(phase);
        }
    }
};
const OscillatorTable kOscillator;

// atan2(y, x) to within 1e-5 rad (a polynomial for the arc tangent on 0 .. 1, Abramowitz and
// Stegun 4.4.47; the chips are the signs of sums of a few radians), several times quicker
// than the library's: it runs 48000 times a second. The
// octant is folded in by arithmetic rather than branches, which noise would make
// unpredictable.
double PhaseOf(double y, double x) {
    const double ax = std::fabs(x), ay = std::fabs(y);
    const double larger = std::max(ax, ay);
    if (larger == 0) return 0;
    const double t = std::min(ax, ay) / larger;
    const double t2 = t * t;
    double a =
        t * (0.9998660 + t2 * (-0.3302995 + t2 * (0.1801410 + t2 * (-0.0851330 + t2 * 0.0208351))));
    const double steep = ay > ax;
    a += steep * (std::numbers::pi / 2 - 2 * a);
    const double behind = x < 0;
    a += behind * (std::numbers::pi - 2 * a);
    return std::copysign(a, y);
}
constexpr int kIntegration = 13;
constexpr int kPhaseLag = 18;
constexpr int kSamplesPerChip = 5;
constexpr uint8_t kIdleByte = 0x7E;
constexpr int kIdleBytesEndingAFrame = 4;
// The raw display ring is as long as the audio ring.
constexpr int kRawDisplayEntries = 512;
// The demodulated signal (five phase differences, a few radians) at a size the signal display
// shows.
constexpr double kDemodulatedDisplayScale = 10.0;

struct Alignment {
    int start;
    int32_t countdown;
};
// Tried in this order: the expected slot first, then one chip either side, then two.
constexpr Alignment kAlignments[] = {{42, 40}, {41, 39}, {43, 41}, {40, 38}, {44, 42}};
constexpr int kSlotChips = 40;
constexpr int kChipsPerBit = 4;
constexpr int kFirstBitChip = 3;
// The margin of a byte found in its slot; one that was not found has none.
constexpr uint16_t kSureByte = 1;

}  // namespace

Rs92ChipByte Rs92ExtractByte(const uint8_t* c) {
    for (const Alignment& a : kAlignments) {
        const int k = a.start;
        if (!(c[k] && c[k + 1] && c[k + kSlotChips] && c[k + kSlotChips + 1])) continue;
        unsigned bits = 0;
        for (int b = 0; b < 9; ++b) {
            const uint8_t* cell = c + k + kFirstBitChip + kChipsPerBit * b;
            if (cell[0] + cell[1] + cell[2] + cell[3] >= 3) bits |= 1u << b;
        }
        if (std::popcount(bits) % 2 == 1) {
            return {static_cast<uint8_t>(bits & 0xFF), a.countdown, kSureByte};
        }
    }
    return {};
}

uint8_t Rs92DecodeDifferential(uint8_t raw) {
    unsigned decoded = 0;
    unsigned running = 0;
    for (int i = 0; i < 8; ++i) {
        running ^= (raw >> i) & 1;
        decoded |= running << i;
    }
    return static_cast<uint8_t>(decoded);
}

Rs92SgpDecoder::Rs92SgpDecoder(const DecoderContext& context) : Rs92FrameDecoder(context, kSgp) {
    ResetForCaptureStart();
}

void Rs92SgpDecoder::ResetForCaptureStart() {
    oscillator_ = 0;
    sumI_ = 0;
    sumQ_ = 0;
    index_ = 0;
    displayIndex_ = 0;
    chipIndex_ = 0;
    byteIndex_ = 0;
    idleRun_ = 0;
}

void Rs92SgpDecoder::ProcessRs92SgpSample(uint8_t sample) {
    const double level = static_cast<int32_t>(sample) - 128;
    audio_[static_cast<size_t>(audioIndex_)] = static_cast<int32_t>(level);
    audioIndex_ = (audioIndex_ + 1) % static_cast<int>(audio_.size());
    ctx_.signalDisplay.raw.Write(static_cast<int32_t>(level), kRawDisplayEntries);

    const auto at = [](int index) { return static_cast<size_t>((index + kRing) % kRing); };
    const auto now = static_cast<size_t>(index_);
    const auto osc = static_cast<size_t>(oscillator_);
    const double newI = kOscillator.cosine[osc] * level;
    const double newQ = kOscillator.sine[osc] * level;
    oscillator_ = oscillator_ + 1 == kOscillatorPeriod ? 0 : oscillator_ + 1;
    i_[now] = newI;
    q_[now] = newQ;

    // The 13-sample sums move along; once per ring they are summed afresh, so that rounding
    // cannot build up and a capture start takes whatever the rings hold.
    if (index_ == 0) {
        sumI_ = 0;
        sumQ_ = 0;
        for (int k = 0; k < kIntegration; ++k) {
            sumI_ += i_[at(index_ - k)];
            sumQ_ += q_[at(index_ - k)];
        }
    } else {
        const size_t leaving = at(index_ - kIntegration);
        sumI_ += newI - i_[leaving];
        sumQ_ += newQ - q_[leaving];
    }
    phase_[now] = PhaseOf(sumI_, sumQ_);
    double delta = phase_[at(index_)] - phase_[at(index_ - kPhaseLag)];
    // Into -pi .. pi, without branches for the same reason.
    delta += kTwoPi * (static_cast<int>(delta < -kPi) - static_cast<int>(delta > kPi));
    delta_[at(index_)] = delta;

    if (index_ % kSamplesPerChip == 0) {
        double chipSum = 0;
        for (int k = 0; k < kSamplesPerChip; ++k)
            chipSum += delta_[at(index_ - k)];
        display_[static_cast<size_t>(displayIndex_)] = chipSum;
        displayIndex_ = (displayIndex_ + 1) % static_cast<int>(display_.size());
        ctx_.signalDisplay.processed.Write(
            static_cast<int32_t>(chipSum * kDemodulatedDisplayScale));
        chips_[static_cast<size_t>(chipIndex_)] = chipSum < 0 ? 1 : 0;
        chipIndex_ = (chipIndex_ + 1) % kChipRing;
        if (--chipCountdown_ < 1) ExtractByte();
    }
    index_ = (index_ + 1) % kRing;
}

void Rs92SgpDecoder::ExtractByte() {
    // c[125] is the third newest chip, c[0] the 128th newest.
    uint8_t window[kRs92ChipWindow];
    for (int j = 0; j < kRs92ChipWindow; ++j) {
        window[j] = chips_[static_cast<size_t>((chipIndex_ - 128 + j + kChipRing) % kChipRing)];
    }
    const Rs92ChipByte byte = Rs92ExtractByte(window);
    chipCountdown_ = byte.countdown;

    idleRun_ = byte.raw == kIdleByte ? idleRun_ + 1 : 0;
    if (!(byte.raw == kIdleByte && byteIndex_ == 0)) {
        raw_[static_cast<size_t>(byteIndex_)] = byte.raw;
        decoded_[static_cast<size_t>(byteIndex_)] = Rs92DecodeDifferential(byte.raw);
        margins_[static_cast<size_t>(byteIndex_)] = byte.margin;
        ++byteIndex_;
    }
    if (byteIndex_ == kFrameBytes || idleRun_ >= kIdleBytesEndingAFrame) {
        // Idle bytes between frames end an empty frame, which holds nothing to process.
        if (byteIndex_ > 0) {
            ProcessFrame(decoded_.data(), static_cast<size_t>(byteIndex_), margins_.data());
        }
        byteIndex_ = 0;
        idleRun_ = 0;
    }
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
};

}  // namespace teltrace

#include "core/decoders/rs92/Rs92AgpDecoder.h"

#include <algorithm>

#include "core/model/Settings.h"
#include "core/model/SignalDisplay.h"

namespace teltrace {

namespace {

constexpr Rs92Variant kAgp{0x40, 36, 256, 50, true, {1, 1, 231, 232}};

constexpr uint8_t kWhitening[64] = {
    0x67, 0xCD, 0xFA, 0xA6, 0xF1, 0x06, 0xBB, 0x39, 0xD9, 0xDE, 0x9F, 0x3D, 0x15, 0x86, 0xA2, 0x92,
    0x5E, 0xAB, 0x96, 0xB8, 0xF3, 0x23, 0x17, 0xA3, 0x0E, 0x08, 0x89, 0x7D, 0x80, 0xF8, 0x66, 0x5D,
    0xD3, 0x6C, 0x83, 0xCF, 0x9C, 0x0A, 0xEF, 0xD1, 0x9E, 0x2F, 0x43, 0x4B, 0x49, 0xF9, 0x55, 0x0B,
    0xDC, 0x87, 0x91, 0xC4, 0x51, 0x40, 0x84, 0xB3, 0x3E, 0x69, 0x7C, 0xC1, 0xAE, 0x4E, 0xB6, 0xF7};

// 27 A8 EA, received least significant bit first: bit k of the window is the k-th oldest.
constexpr uint32_t kSyncWord = 0xEAA827;
constexpr int32_t kHoldOffAfterFrame = 250;
// A sync word with up to this many wrong bits, a few bits either side of where the next
// frame is due.
constexpr int kMostSyncErrors = 3;
constexpr int kSyncSlack = 16;
constexpr int kRawDisplayEntries = 512;

}  // namespace

uint8_t Rs92AgpDecoder::WhiteningByte(int position) {
    return kWhitening[position % 64];
}

Rs92AgpDecoder::Rs92AgpDecoder(const DecoderContext& context) : Rs92FrameDecoder(context, kAgp) {
    slicer_.Reset();
}

void Rs92AgpDecoder::ProcessRs92AgpSample(uint8_t sample) {
    const int32_t level = static_cast<int32_t>(sample) - 128;
    // The bit slicer takes the audio as it is: it is both the raw and the processed signal.
    ctx_.signalDisplay.raw.Write(level, kRawDisplayEntries);
    ctx_.signalDisplay.processed.Write(level);
    if (!slicer_.Feed(level)) return;
    bool inverted = false;
    if (slicer_.Matches(kSyncWord, inverted)) {
        ExtractFrame(inverted, true);
        return;
    }
    // A sync word with a few wrong bits is taken where the code confirms the frame, and not
    // inside the frame just read, whose data would bring such near misses every frame.
    if (bitsSinceFrame_ < kFrameBits - kHoldOffAfterFrame - kSyncSlack) {
        ++bitsSinceFrame_;
        return;
    }
    if (ctx_.settings.errorCorrection &&
        slicer_.SyncDistance(kSyncWord, inverted) <= kMostSyncErrors) {
        ExtractFrame(inverted, false);
    }
}

void Rs92AgpDecoder::ExtractFrame(bool inverted, bool exactSync) {
    // The frame starts with the sync word itself.
    slicer_.ReadBytes(0, kRs92MaxFrameBytes, inverted, frame_.data(), margins_.data());
    for (int j = 0; j < kRs92MaxFrameBytes; ++j)
        frame_[static_cast<size_t>(j)] ^= WhiteningByte(j);
    bool passes = WouldPass(frame_.data(), frame_.size(), margins_.data());
    if (!passes) {
        DecideFrame(inverted);
        passes = WouldPass(frame_.data(), frame_.size(), margins_.data());
    }
    // Noise that came close to the sync word makes no frame; the search goes on.
    if (!exactSync && !passes) return;
    ProcessFrame(frame_.data(), frame_.size(), margins_.data());
    slicer_.HoldOff(kHoldOffAfterFrame);
    bitsSinceFrame_ = 0;
}

void Rs92AgpDecoder::DecideFrame(bool inverted) {
    // From the sync word's first two bits on (27: both 1).
    slicer_.ReadIntegrals(0, kFrameBits, inverted, integrals_.data());
    decider_.Decide(integrals_.data(), kFrameBits, 1, 1, bits_.data(), bitMargins_.data());
    for (int j = 0; j < kRs92MaxFrameBytes; ++j) {
        unsigned byte = 0;
        uint16_t weakest = 0xFFFF;
        for (int bit = 0; bit < 8; ++bit) {
            const auto k = static_cast<size_t>(8 * j + bit);
            byte |= unsigned{bits_[k]} << bit;
            weakest = std::min(weakest, bitMargins_[k]);
        }
        frame_[static_cast<size_t>(j)] = static_cast<uint8_t>(byte) ^ WhiteningByte(j);
        margins_[static_cast<size_t>(j)] = weakest;
    }
}

constinit const FamilyDescriptor kRs92AgpFamily{
    .mode = DecoderMode::Rs92Agp,
    .cliName = "rs92agp",
    .familyName = "Vaisala RS92 AGP",
    .startCommandText = "Start AGP digital sonde decoding",
    .infoCaption = "Processing Vaisala AGP sonde",
    .kind = ModeKind::Digital,
    .factory = MakeDecoder<Rs92AgpDecoder>,
    .sourceFolder = "rs92",
    .displays = {{DisplayFamily::GeneralDigital}, 1},
    .plotMenus = {.channels = true, .automatic = true, .defaults = true},
    .rawChannelLegend = true,
    .track = {.counterStepsPerSecond = 2},
    .ptu = PtuSource::Rs92Raw,
    .calibrationFragments = kRs92CalibrationFragments,
    .startStatusText = "Start RS92AGP digital decoding",
    .startTooltip = "Digital (RS92AGP)",
    .startMenuOrder = 1,
    .gpsTracking = true,
    .replayNamesWindow = true,
    .exportsPtuChannels = true,
    .burstMarkViews = {3, 5},
};

}  // namespace teltrace

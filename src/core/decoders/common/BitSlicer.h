// The clock and bit machinery of the Vaisala FSK decoders (RS41, RS92 AGP): levels are
// integrated over 10-sample bit cells whose boundaries zero crossings pull by 0.1 sample,
// each decision goes into a ring of bits, and the 24 oldest bits of the ring are kept as a
// window for the synchronisation search, and its integral beside it (for decisions over the
// whole frame, and its size as the decision's margin). A frame is read from the ring once its sync
// word has become the oldest bits, so the whole frame is in the ring by then.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace teltrace {

template <int kRingBits>
class BitSlicer {
  public:
    static constexpr int kSyncBits = 24;
    static constexpr uint32_t kSyncMask = (uint32_t{1} << kSyncBits) - 1;

    // The start values of a capture. The bits in the ring and the hold-off are kept.
    void Reset() {
        levels_.fill(0);
        levelCount_ = 0;
        cellSum_ = 0;
        bitPhase_ = 0;
        bitIndex_ = 0;
        syncWindow_ = 0;
        for (int k = 0; k < kSyncBits; ++k)
            syncWindow_ |= uint32_t{bits_[static_cast<size_t>(k)]} << k;
    }

    // Takes one level; true when a bit was decided and the sync search is due.
    bool Feed(int32_t level) {
        // The bit cell is the 10 oldest of the newest 21 levels, summed as they go by.
        const uint32_t count = levelCount_++;
        levels_[count & kLevelMask] = level;
        cellSum_ += levels_[(count - kCellDelay) & kLevelMask] -
                    levels_[(count - kCellDelay - kBitCellSamples) & kLevelMask];

        // Zero crossings pull the bit boundaries onto the signal's transitions. A crossing
        // exactly half a bit from the boundary moves the phase too: left alone, a clean signal
        // whose crossings fall there keeps the clock in the middle of the bits for good.
        // Without a branch: in noise the crossings come at random, and a mispredicted branch
        // would cost more than this sample's whole work.
        const int32_t crossed = int64_t{previousLevel_} * level < 0 ? 1 : 0;
        const int32_t nudge = crossed * (bitPhase_ <= kHalfBit ? -kPhaseNudge : kPhaseNudge);
        bitPhase_ += nudge;
        previousLevel_ = level;

        bitPhase_ += kSampleStep;
        if (bitPhase_ <= kBitPeriod - kSampleStep / 2) return false;

        const int32_t sum = cellSum_;
        bits_[static_cast<size_t>(bitIndex_)] = sum < 0 ? 1 : 0;
        integrals_[static_cast<size_t>(bitIndex_)] = sum;
        bitIndex_ = bitIndex_ + 1 == kRingBits ? 0 : bitIndex_ + 1;
        bitPhase_ -= kBitPeriod;
        int newestOfWindow = bitIndex_ + kSyncBits - 1;
        if (newestOfWindow >= kRingBits) newestOfWindow -= kRingBits;
        syncWindow_ = (syncWindow_ >> 1) | uint32_t{bits_[static_cast<size_t>(newestOfWindow)]}
                                               << (kSyncBits - 1);
        // Counting stops at 0: searching goes on from there, and the counter cannot wrap.
        if (holdOff_ > 0) --holdOff_;
        return holdOff_ <= 0;
    }

    // The 24 oldest bits, the oldest in bit 0.
    uint32_t SyncWindow() const { return syncWindow_; }
    // Whether the window holds the sync word (bytes least significant bit first) in normal or
    // inverted polarity.
    bool Matches(uint32_t syncWord, bool& inverted) const {
        inverted = syncWindow_ == (~syncWord & kSyncMask);
        return syncWindow_ == syncWord || inverted;
    }

    // `count` bytes, least significant bit first, from `offset` bits after the oldest bit;
    // with `margins`, also each byte's smallest bit margin (how sure its weakest bit is).
    void ReadBytes(int offset, int count, bool inverted, uint8_t* out,
                   uint16_t* margins = nullptr) const {
        const uint8_t flip = inverted ? 1 : 0;
        int index = (bitIndex_ + offset) % kRingBits;
        for (int j = 0; j < count; ++j) {
            unsigned byte = 0;
            uint16_t weakest = kMaxMargin;
            for (int bit = 0; bit < 8; ++bit) {
                byte |= unsigned(bits_[static_cast<size_t>(index)] ^ flip) << bit;
                const int32_t sum = integrals_[static_cast<size_t>(index)];
                const int32_t size = sum < 0 ? -sum : sum;
                if (size < weakest) weakest = static_cast<uint16_t>(size);
                index = index + 1 == kRingBits ? 0 : index + 1;
            }
            out[j] = static_cast<uint8_t>(byte);
            if (margins) margins[j] = weakest;
        }
    }

    // The integrals of `count` bits from `offset` bits after the oldest bit (positive: bit 0),
    // negated for the inverted polarity.
    void ReadIntegrals(int offset, int count, bool inverted, int32_t* out) const {
        int index = (bitIndex_ + offset) % kRingBits;
        for (int j = 0; j < count; ++j) {
            const int32_t sum = integrals_[static_cast<size_t>(index)];
            out[j] = inverted ? -sum : sum;
            index = index + 1 == kRingBits ? 0 : index + 1;
        }
    }

    // Wrong bits of the window against the sync word in the nearer polarity, which it says.
    int SyncDistance(uint32_t syncWord, bool& inverted) const {
        const int normal = BitCount(syncWindow_ ^ syncWord);
        inverted = normal > kSyncBits / 2;
        return inverted ? kSyncBits - normal : normal;
    }

    // Set bits of a word, without a library call where the processor has no instruction.
    static int BitCount(uint32_t x) {
        x = x - ((x >> 1) & 0x55555555u);
        x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
        x = (x + (x >> 4)) & 0x0F0F0F0Fu;
        return static_cast<int>((x * 0x01010101u) >> 24);
    }

    // Bits to wait before the next search.
    void HoldOff(int32_t bits) { holdOff_ = bits; }

  private:
    static constexpr int kBitCellSamples = 10;
    // The cell ends 11 levels before the newest: one level more than a bit cell behind it, so
    // that the integrated cell starts where the clock puts the transitions, not a sample after
    // them (which the receiver's filters would make the next bit's share of the integral larger
    // than the previous bit's).
    static constexpr uint32_t kCellDelay = kBitCellSamples + 1;
    static constexpr uint32_t kLevelMask = 31;  // a ring of 32 levels holds the 21 needed
    // The bit phase in tenths of a sample: a sample's step, and the nudge of a zero crossing.
    static constexpr int32_t kSampleStep = 10;
    static constexpr int32_t kPhaseNudge = 1;
    static constexpr int32_t kBitPeriod = kBitCellSamples * kSampleStep;
    static constexpr int32_t kHalfBit = kBitPeriod / 2;
    static constexpr uint16_t kMaxMargin = 0xFFFF;

    std::array<int32_t, kLevelMask + 1> levels_{};
    uint32_t levelCount_ = 0;
    int32_t cellSum_ = 0;
    int32_t previousLevel_ = 0;
    int32_t bitPhase_ = 0;
    std::array<uint8_t, kRingBits> bits_{};
    std::array<int32_t, kRingBits> integrals_{};
    int bitIndex_ = 0;
    uint32_t syncWindow_ = 0;
    int32_t holdOff_ = 0;
};

}  // namespace teltrace

// Vaisala RS92, SGP demodulator (mode 1): the receiver audio carries the sonde's data at
// 2400 bit/s, Manchester-coded (each bit a half at one level and a half at the other), in
// byte slots of ten bits: a start bit, eight data bits least significant first, a stop bit.
// A frame is 240 such bytes a second, back to back: five 2A bytes and 10 65 10 lead it. Each
// bit is read as the difference of its two halves' sums (the matched filter of a Manchester
// bit). The frame is found by its eight leading bytes with their start and stop bits, which
// fix the byte slots, the bit phase and the polarity; from there the bits are read on a clock
// that follows the mid-bit transitions, and the next frame is expected right behind. Each
// byte's least sure bit (or a start or stop bit of the wrong sign) is its margin, which lets
// the Reed-Solomon correction erase the least sure bytes. A frame that fails its checks so is
// read again from samples limited against the clicks of a weak FM signal, and decided again
// as a bit sequence with the neighbours' share of each bit. The frame layout is in
// Rs92FrameDecoder.h.
#pragma once

#include <array>
#include <cstdint>

#include "core/decoders/FamilyDescriptor.h"
#include "core/decoders/common/HalfBitDifferences.h"
#include "core/decoders/common/IsiSequenceDecider.h"
#include "core/decoders/rs92/Rs92FrameDecoder.h"

namespace teltrace {

// One byte slot from its ten bit values (start bit first; positive: the start bit's level).
struct Rs92SlotByte {
    uint8_t value = 0;
    uint16_t margin = 0;  // the least sure of its bits; 0 when a start or stop bit is wrong
};
Rs92SlotByte Rs92ReadSlot(const int32_t* values);

class Rs92SgpDecoder final : public Rs92FrameDecoder {
  public:
    explicit Rs92SgpDecoder(const DecoderContext& context);

    void ProcessSample(uint8_t sample) override { ProcessRs92SgpSample(sample); }
    size_t ProcessBlock(std::span<const uint8_t> samples) override {
        return ForEachSample(samples, [this](uint8_t sample) { ProcessRs92SgpSample(sample); });
    }
    void ResetForCaptureStart() override;
    void ProcessRs92SgpSample(uint8_t sample);

    static constexpr int kHalfBitSamples = 10;  // 48000 / 2400 / 2
    static constexpr int kBitSamples = 2 * kHalfBitSamples;
    static constexpr int kSlotBits = 10;
    static constexpr int kLeadBytes = 8;  // 2A 2A 2A 2A 2A 10 65 10
    static constexpr int kLeadBits = kLeadBytes * kSlotBits;
    // Phases tried either side of a position that shows the lead: a whole bit.
    static constexpr int kPhaseRange = kBitSamples;

  private:
    // Enough for the lead bytes behind the search position and the reading around it.
    static constexpr int kRing = 4096;
    using Bits = HalfBitDifferences<kRing, kHalfBitSamples>;
    // Frame bytes from the 10 of the lead on; the frame is processed with the next frame's
    // first four 2A bytes as well (the data file line shows them), and the next lead's eight
    // bytes are read behind it to confirm it.
    static constexpr int kFrameBytes = 235;
    static constexpr int kProcessedBytes = kFrameBytes + 4;
    static constexpr int kProcessedBits = kProcessedBytes * kSlotBits;
    static constexpr int kBufferBits = (kFrameBytes + kLeadBytes) * kSlotBits;
    // The bits are read from two versions of the audio: as it is, which is best against
    // white noise, and with its samples limited to a little more than their usual size,
    // which keeps the clicks of a weak FM signal from overturning bits.
    static constexpr int kPlain = 0;
    static constexpr int kLimited = 1;
    static constexpr int kVersions = 2;

    const Bits& Version(int version) const { return version == kPlain ? plain_ : limited_; }
    // Wrong lead bits at sample position `at` in the nearer polarity, giving up above `most`.
    int LeadErrors(const Bits& bits, int64_t at, int most, bool& inverted) const;
    // Takes the best bit phase and polarity near a lead found at `at`; false when the lead
    // does not hold there after all.
    bool Lock(const Bits& bits, int64_t at);
    void ReadBit();
    void EndOfFrame();
    void EndOfLead();
    // The frame's bytes into frame_/margins_, each slot read alone or, with `sequence`, the
    // bits decided again as a sequence with their neighbours' share.
    void FrameBytes(int version, bool sequence);

    Bits plain_;
    Bits limited_;
    double sampleSize_ = 32;  // the samples' usual size, for the limit
    int64_t newest_ = -1;     // sample position of the newest sample
    bool locked_ = false;
    double bitAt_ = 0;     // sample position where the next bit starts
    double level_ = 0;     // typical size of a bit value, for the clock's steps
    double polarity_ = 1;  // makes the start bit's level positive
    int bitsRead_ = 0;     // from the frame's first start bit
    // Each bit's value (positive: the start bit's level) in both versions.
    std::array<std::array<int32_t, kBufferBits>, kVersions> values_{};
    std::array<uint8_t, kProcessedBytes> frame_{};
    std::array<uint16_t, kProcessedBytes> margins_{};
    IsiSequenceDecider decider_;
    std::array<uint8_t, kProcessedBits> bits_{};
    std::array<uint16_t, kProcessedBits> bitMargins_{};
};

// The descriptor of the mode this decoder serves.
extern const FamilyDescriptor kRs92SgpFamily;

}  // namespace teltrace

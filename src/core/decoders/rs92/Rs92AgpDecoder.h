// Vaisala RS92, AGP demodulator (mode 2): 4800 bit/s FSK taken by the same clock and bit
// machinery as the RS41. The sync word 27 A8 EA (either polarity) starts a 300-byte frame
// that is whitened with the AGP sequence from its first byte on, so that it decodes to the
// header 40 65 10; the layout is in Rs92FrameDecoder.h. Two frames a second. A frame that
// fails its checks as first decided is decided again as a bit sequence, as the RS41's.
#pragma once

#include "core/decoders/FamilyDescriptor.h"
#include "core/decoders/common/BitSlicer.h"
#include "core/decoders/common/IsiSequenceDecider.h"
#include "core/decoders/rs92/Rs92FrameDecoder.h"

namespace teltrace {

class Rs92AgpDecoder final : public Rs92FrameDecoder {
  public:
    explicit Rs92AgpDecoder(const DecoderContext& context);

    void ProcessSample(uint8_t sample) override { ProcessRs92AgpSample(sample); }
    size_t ProcessBlock(std::span<const uint8_t> samples) override {
        return ForEachSample(samples, [this](uint8_t sample) { ProcessRs92AgpSample(sample); });
    }
    void ResetForCaptureStart() override {
        slicer_.Reset();
        bitsSinceFrame_ = kFrameBits;
    }
    void ProcessRs92AgpSample(uint8_t sample);

    // Whitening byte of frame position j.
    static uint8_t WhiteningByte(int position);

  private:
    static constexpr int kFrameBits = 8 * kRs92MaxFrameBytes;

    void ExtractFrame(bool inverted, bool exactSync);
    // The frame's bits decided again as a sequence, with their neighbours' share.
    void DecideFrame(bool inverted);

    BitSlicer<2500> slicer_;
    int bitsSinceFrame_ = kFrameBits;  // searched since the last frame
    std::array<uint8_t, kRs92MaxFrameBytes> frame_{};
    std::array<uint16_t, kRs92MaxFrameBytes> margins_{};
    IsiSequenceDecider decider_;
    std::array<int32_t, kFrameBits> integrals_{};
    std::array<uint8_t, kFrameBits> bits_{};
    std::array<uint16_t, kFrameBits> bitMargins_{};
};

// The descriptor of the mode this decoder serves.
extern const FamilyDescriptor kRs92AgpFamily;

}  // namespace teltrace

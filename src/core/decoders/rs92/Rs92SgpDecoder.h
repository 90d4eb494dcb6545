// Vaisala RS92, SGP demodulator (mode 1): the receiver audio carries the sonde's
// Manchester-coded data, whose tone sits below 1800 Hz where the data changes and above it
// where it repeats. The audio is mixed down by an 1800 Hz oscillator, the phase of the
// 13-sample sums is differenced over 18 samples, and every fifth sample the sign of five such
// differences gives a chip. Four chips make a bit, 40 chips a byte slot: two marker chips,
// nine bits (eight data bits, least significant first, then odd parity) and the next
// markers; the byte is found in one of five alignments and decoded differentially. A frame
// ends after 240 bytes or four idle bytes 0x7E; its layout is in Rs92FrameDecoder.h.
#pragma once

#include <array>
#include <cstdint>

#include "core/decoders/FamilyDescriptor.h"
#include "core/decoders/rs92/Rs92FrameDecoder.h"

namespace teltrace {

struct Rs92ChipByte {
    uint8_t raw = 0xFF;
    int32_t countdown = 39;  // chips to the next byte decision
    uint16_t margin = 0;     // 0: no slot alignment held a byte (a candidate for erasure)
};
inline constexpr int kRs92ChipWindow = 126;
// The byte in the 126 chips c[0..125] that end two chips before the newest (c[125] is the
// third newest): the first alignment whose markers are set and whose nine bits have odd parity.
Rs92ChipByte Rs92ExtractByte(const uint8_t* chips);
// Differential decoding: decoded bit i is the exclusive or of raw bits 0..i.
uint8_t Rs92DecodeDifferential(uint8_t raw);

class Rs92SgpDecoder final : public Rs92FrameDecoder {
  public:
    explicit Rs92SgpDecoder(const DecoderContext& context);

    void ProcessSample(uint8_t sample) override { ProcessRs92SgpSample(sample); }
    size_t ProcessBlock(std::span<const uint8_t> samples) override {
        return ForEachSample(samples, [this](uint8_t sample) { ProcessRs92SgpSample(sample); });
    }
    void ResetForCaptureStart() override;
    void ProcessRs92SgpSample(uint8_t sample);

    // The demodulated signal (sum of five phase differences per chip) for the signal display.
    const std::array<double, 8000>& DemodulatedSignal() const { return display_; }

  private:
    static constexpr int kRing = 400;
    static constexpr int kChipRing = 19200;
    static constexpr int kFrameBytes = 240;

    void ExtractByte();

    std::array<int32_t, 512> audio_{};
    int audioIndex_ = 0;
    int oscillator_ = 0;  // the oscillator's sample, 0 .. 79
    double sumI_ = 0;     // the newest 13 I and Q values
    double sumQ_ = 0;
    std::array<double, kRing> i_{};
    std::array<double, kRing> q_{};
    std::array<double, kRing> phase_{};
    std::array<double, kRing> delta_{};
    int index_ = 0;
    std::array<double, 8000> display_{};
    int displayIndex_ = 0;
    std::array<uint8_t, kChipRing> chips_{};
    int chipIndex_ = 0;
    int32_t chipCountdown_ = 0;
    std::array<uint8_t, kFrameBytes> raw_{};
    std::array<uint8_t, kFrameBytes> decoded_{};
    std::array<uint16_t, kFrameBytes> margins_{};
    int byteIndex_ = 0;
    int idleRun_ = 0;
};

// The descriptor of the mode this decoder serves.
extern const FamilyDescriptor kRs92SgpFamily;

}  // namespace teltrace

// M10 pilot balloon transmitter: asynchronous characters at 4800 bit/s (start bit 0, eight
// data bits least significant first, stop bit 1; 10 samples a bit, 100 a character), one
// frame of 50 characters a second.
//
// Frame (byte b; big-endian):
//
//   b        width  field                       scale / unit
//   0..2       3    AA AA AA                    required
//   6..9      s32   latitude                    x 1e-6 deg
//   10..13    s32   longitude                   x 1e-6 deg
//   14..17    u32   altitude                    x 0.01 m
//   18..19    s16   velocity V1 (east)          / 100 m/s
//   20..21    s16   velocity V2 (north)         / 100 m/s
//   22..23    s16   vertical velocity           / 100 m/s
//   24..27    u32   time as decimal HHMMSSmmm
//   28..31    u32   date as decimal DDMMYY
//   48..49    u16   check: CRC-16/MODBUS over bytes 0..47
//
// Demodulator: a bit is 1 where the signal lies below the middle of the newest 200 samples'
// swing (0 above it). Outside the pause after a frame, at every sample the oldest 4800 of
// the 8192 bits held are tested for bit edges at one phase of ten and for the framing of 35
// characters; where both hold, 50 characters are read from there.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/decoders/DecoderContext.h"
#include "core/decoders/FamilyDescriptor.h"
#include "core/decoders/SampleDecoder.h"

namespace teltrace {

inline constexpr int kM10PilotFrameBytes = 50;

// CRC-16/MODBUS (0xA001 reflected, from 0xFFFF, no final inversion) over the bytes.
uint16_t M10PilotCheck(std::span<const uint8_t> bytes);

class M10PilotDecoder final : public SampleDecoder {
  public:
    explicit M10PilotDecoder(const DecoderContext& context);

    void ProcessSample(uint8_t sample) override { ProcessM10PilotSample(sample); }
    size_t ProcessBlock(std::span<const uint8_t> samples) override;
    void ResetForCaptureStart() override;

    void ProcessM10PilotSample(uint8_t sample);
    // Decodes the 50 bytes of a frame into the store and the raw file; the replay of recorded
    // frames calls it too. Returns whether the frame passed its start bytes and check.
    bool DecodeFrame(std::span<const uint8_t> frame);

    int32_t FrameCountdown() const { return countdown_; }

  private:
    static constexpr int kRing = 8192;
    static constexpr int kEdgeWindow = 4800;  // bit positions tested for edges
    static constexpr int kPhases = 10;

    uint8_t BitAt(int64_t absolute) const { return bits_[static_cast<size_t>(absolute % kRing)]; }
    // Whether the bit at a position differs from the next one.
    int EdgeAt(int64_t absolute) const { return BitAt(absolute) != BitAt(absolute + 1); }
    void SearchFrame();

    DecoderContext ctx_;
    // Every sample is kept twice, at its position and one ring further, so that the level
    // window is read as one run without wrapping.
    std::array<int32_t, 2 * kRing> samples_{};
    std::array<uint8_t, kRing> bits_{};
    int index_ = 0;  // the oldest sample
    // Position of the oldest sample counted from the last start, and the bit edges among the
    // oldest 4800 positions by position modulo 10, kept as the window slides, so that the
    // phase test costs ten comparisons instead of 4800.
    int64_t oldest_ = 0;
    std::array<int, kPhases> edges_{};
    int32_t countdown_ = 0;
    std::array<uint8_t, kM10PilotFrameBytes> frame_{};
};

// The descriptor of the mode this decoder serves.
extern const FamilyDescriptor kM10PilotFamily;

}  // namespace teltrace

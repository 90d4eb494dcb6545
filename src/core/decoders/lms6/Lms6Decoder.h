// LMS-6: asynchronous serial characters at 9600 bit/s (start bit 0, eight data bits least
// significant first, stop bit 1), collected in a ring; a message begins with "$RT".
//
// Message (byte b from the "$"; big-endian):
//
//   b          width  field                         scale / unit
//   0..2         3    24 52 54 "$RT" (24 52 4D "$RM" is not decoded)
//   4..5        u16   serial number                 "LMS6-%d"
//   6..7        u16   frame number
//   8..9        u16   payload length n              valid 21..199
//   10..13      u32   GPS time of week              ms
//   18..21      s32   latitude                      x 180 / 2^31 deg
//   22..25      s32   longitude                     x 180 / 2^31 deg
//   26..29      s32   altitude                      / 1000 m
//   n+10..n+11  u16   check: Crc16 from 0 over bytes 0 .. n+9
//
// Demodulator: 5 samples a bit. Outside the pause after a character, the 64 newest samples
// are searched for bit edges at one phase of five; where they line up, eleven 5-sample cells
// against the middle of the window's swing give idle, start bit, eight data bits and stop bit.
// A message is decoded once its "$" is the oldest of the 500 characters held.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/decoders/DecoderContext.h"
#include "core/decoders/FamilyDescriptor.h"
#include "core/decoders/SampleDecoder.h"

namespace teltrace {

inline constexpr int kLms6MessageBytes = 400;
inline constexpr int kLms6MinPayload = 21;
inline constexpr int kLms6MaxPayload = 199;

// The check of a message with payload length n: over bytes 0 .. n + 9, started at 0.
uint16_t Lms6Check(std::span<const uint8_t> message, int payloadLength);

class Lms6Decoder final : public SampleDecoder {
  public:
    explicit Lms6Decoder(const DecoderContext& context);

    void ProcessSample(uint8_t sample) override { ProcessLms6Sample(sample); }
    void ResetForCaptureStart() override;

    void ProcessLms6Sample(uint8_t sample);
    // Decodes one "$RT" message into the store; the replay of recorded messages calls it too.
    // Returns whether it passed its length and check. Bytes beyond the span read as absent:
    // a message shorter than its length and check (plus the two bytes the log adds) is dropped.
    bool DecodeMessage(std::span<const uint8_t> message);

    // Characters found since the decoder was made (tests).
    uint64_t CharactersFound() const { return charactersFound_; }

  private:
    static constexpr int kSampleRing = 64;
    static constexpr int kCharacterRing = 500;

    void TestCharacter();

    DecoderContext ctx_;
    std::array<int32_t, kSampleRing> samples_{};
    int sampleIndex_ = 0;
    int32_t countdown_ = 0;
    std::array<uint8_t, kCharacterRing> characters_{};
    int characterIndex_ = 0;
    std::array<uint8_t, kLms6MessageBytes> message_{};
    uint64_t charactersFound_ = 0;
};

// The descriptor of the mode this decoder serves.
extern const FamilyDescriptor kLms6Family;

}  // namespace teltrace

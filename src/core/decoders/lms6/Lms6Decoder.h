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
// Demodulator: a bit clock that follows the sonde's rate (9590 .. 9630 bit/s) and sums each
// bit's samples; the bits go to two character readers, one per polarity, and a "$RT" header
// framed as characters in the bit stream (31 bits with the stop or idle bit before it) puts
// its polarity's reader in step at once. Either polarity decodes without a setting;
// `Lms6Polarity` set reads the inverted signal only. A message is decoded as soon as its
// check and the two characters after it have arrived (at a pause in the line once its check
// is in).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/decoders/DecoderContext.h"
#include "core/decoders/FamilyDescriptor.h"
#include "core/decoders/SampleDecoder.h"
#include "core/decoders/lms6/Lms6BitClock.h"
#include "core/decoders/lms6/Lms6CharacterReader.h"

namespace teltrace {

inline constexpr int kLms6MessageBytes = 400;
inline constexpr int kLms6MinPayload = 21;
inline constexpr int kLms6MaxPayload = 199;

// The check of a message with payload length n: over bytes 0 .. n + 9, started at 0.
uint16_t Lms6Check(std::span<const uint8_t> message, int payloadLength);

class Lms6Decoder final : public SampleDecoder {
  public:
    explicit Lms6Decoder(const DecoderContext& context);

    void ProcessSample(uint8_t sample) override;
    size_t ProcessBlock(std::span<const uint8_t> samples) override;
    void ResetForCaptureStart() override;
    void CaptureStopped() override;

    void ProcessLms6Sample(uint8_t sample);
    // Decodes one "$RT" message into the store; the replay of recorded messages calls it too.
    // Returns whether it passed its length and check. Bytes beyond the span read as absent:
    // a message shorter than its length and check (plus the two bytes the log adds) is dropped.
    bool DecodeMessage(std::span<const uint8_t> message);

    // A replayed line holds one "$RT" message as the data file has it; other lines are skipped.
    bool Replays() const override { return true; }
    std::optional<FrameResult> ReplayLine(std::string_view line) override;

    // Characters read in either polarity since the decoder was made (tests).
    uint64_t CharactersFound(bool inverted) const {
        return inverted ? inverted_.Characters() : normal_.Characters();
    }
    // The bit rate the clock follows now (tests).
    double BitRate() const { return clock_.BitRate(); }

  private:
    static constexpr size_t kReplayBytes = 301;  // the byte positions a replayed line has
    std::array<uint8_t, kReplayBytes> replayBytes_{};
    void TakeBit(unsigned bit);
    // Decodes a message that holds its check and at least `bytesBeyondCheck` bytes after it.
    FrameResult Decode(std::span<const uint8_t> message, int bytesBeyondCheck);

    DecoderContext ctx_;
    Lms6BitClock clock_;
    uint32_t window_ = 0;  // the newest bits, the newest in bit 0
    Lms6CharacterReader normal_;
    Lms6CharacterReader inverted_;
};

// The descriptor of the mode this decoder serves.
extern const FamilyDescriptor kLms6Family;

}  // namespace teltrace

// iMet: asynchronous serial characters (start bit 0, eight data bits least significant
// first, stop bit 1) at 1200 bit/s by audio FSK; messages begin with 0x01 and their type.
//
// Message (byte b; multi-byte values little-endian; the last two bytes the check, high first,
// Crc16 from 0x1D0F over the bytes before them):
//
//   type  length  b        field                          scale / unit
//   1     14      4..6     pressure (u24)                 / 100 hPa
//   (PTU)         7..8     temperature (s16)              / 100 degC
//                 9..10    humidity (u16)                 / 100 %
//   2     18      2..5     latitude (float)               deg
//   (GPS)         6..9     longitude (float)              deg
//                 10..11   altitude (u16)                 - 5000 m
//                 13..15   hour, minute, second
//   3     b2 + 5           auxiliary data, not decoded
//   4     20               as type 1
//   5     30      2..11    as type 2
//   (GPS          13..16   velocity A (float)             m/s
//   extended)     17..20   velocity B (float)             m/s
//                 21..24   vertical velocity (float)      m/s
//                 25..27   hour, minute, second
//
// A GPS message (type 2) opens the next point of the history; the messages after it write
// into that point. Values of exactly 0 count as absent and leave the previous ones in place.
//
// Demodulator: the audio is mixed down with a 1700 Hz oscillator and filtered over 15
// samples; the phase change over 23 samples, summed per 10 samples, gives four entries a bit
// (negative: the lower tone, bit 1). Every 10 samples the oldest 1200 entries of the 4000
// held are read as 30 characters, and a message starting with the character of 0x01 is
// decoded.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/decoders/DecoderContext.h"
#include "core/decoders/FamilyDescriptor.h"
#include "core/decoders/SampleDecoder.h"
#include "core/decoders/common/PhaseStepDemodulator.h"

namespace teltrace {

// Characters read for a message: the longest message, the extended GPS, fills them.
inline constexpr int kImetMessageCharacters = 30;

// A data byte as it is received: start bit 0, the byte, stop bit 1 (bit 0 first).
constexpr uint16_t ImetCharacter(uint8_t byte) {
    return static_cast<uint16_t>(0x200 | byte << 1);
}
// The length of a message of a type in bytes (check included), from its type and byte 2;
// 0 for unknown types and for auxiliary messages longer than the characters read.
int ImetMessageLength(int type, uint8_t byte2);
// The check over bytes 0 .. length - 3.
uint16_t ImetCheck(std::span<const uint8_t> bytes);

class ImetDecoder final : public SampleDecoder {
  public:
    explicit ImetDecoder(const DecoderContext& context);

    void ProcessSample(uint8_t sample) override { ProcessImetSample(sample); }
    size_t ProcessBlock(std::span<const uint8_t> samples) override {
        return ForEachSample(samples, [this](uint8_t sample) { ProcessImetSample(sample); });
    }
    void ResetForCaptureStart() override;
    void CaptureStopped() override;

    void ProcessImetSample(uint8_t sample);
    // Decodes a message of received characters (character 0 already found to be 0x01);
    // returns whether it was valid and went into the store.
    bool DecodeMessage(std::span<const uint16_t> characters);
    // The start command and the mode button clear the search pause ("the state word").
    void ClearSearchPause() { searchCountdown_ = 0; }
    void ResumeSearch() override { ClearSearchPause(); }

    int32_t SearchCountdown() const { return searchCountdown_; }

  private:
    bool Failed(FrameResult result);
    static constexpr int kRing = 800;
    static constexpr int kDecimatedRing = 4000;

    void SearchMessage();
    // Announces the point a GPS message opened, now that no more messages go into it.
    void CompleteOpenPoint();

    DecoderContext ctx_;
    PhaseStepDemodulator<kRing> demodulator_;
    std::array<double, kDecimatedRing> decimated_{};
    int decimatedIndex_ = 0;
    int32_t searchCountdown_ = 0;
    // A failed message waits this many entries before it is counted.
    int32_t failedCountdown_ = 0;
    FrameResult failed_ = FrameResult::CheckFailed;
    std::array<uint16_t, kImetMessageCharacters> characters_{};
    int openPoint_ = -1;  // the point the last GPS message opened, until it is announced
};

// The descriptor of the mode this decoder serves.
extern const FamilyDescriptor kImetFamily;

}  // namespace teltrace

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
// (negative: the lower tone, bit 1). The characters are read as a UART reads them: each one
// from its own start bit's edge (found where the sum over a bit's four entries turns positive,
// to a fraction of an entry), its bits at their middles, so that characters back to back,
// idle line between them and a bit clock off by a few per cent all read alike. Every
// character that is the 0x01 with good framing may begin a message; the oldest open one is
// decoded once its length has arrived, and a valid message takes its characters with it, so
// no part of it is read again as another message. A second watch looks for the 0x01 on the
// bit grid at every entry, where noise threw the characters' framing off; a message that
// fails is read again on one grid at a few offsets of its first start bit.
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
// Whether received characters make a message of that length with the framing and check its
// decoding asks for.
bool ImetMessageIntact(std::span<const uint16_t> characters, int length);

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
    // The start command and the mode button clear "the state word": the character half read
    // and the messages begun are given up, and the next start bit is looked for afresh.
    void ClearSearchPause();
    void ResumeSearch() override { ClearSearchPause(); }

    // Messages begun (a 0x01 read) and not yet decoded.
    int OpenMessages() const { return openCount_ + gridCount_; }

  private:
    static constexpr int kRing = 800;
    // Bit sums held, a power of two: the longest message and some room.
    static constexpr int kSumRing = 2048;
    static constexpr int kCharacterRing = 128;  // characters held, a power of two
    static constexpr int kOpenMessages = 8;

    // One decimated entry: the bit sum ending at it, the character reader, the messages.
    void TakeEntry(double entry);
    double BitSumAt(double entryTime) const;
    void TakeCharacter(uint16_t character, double middle);
    void WatchPattern(int64_t e);
    // Decodes the oldest open messages whose characters are all in.
    void DecodeReady();
    // Each decodes or drops its oldest message and returns true, or false while it waits.
    bool DecodeOpenHead();
    bool DecodeGridHead();
    double MiddleOf(int64_t character) const;
    bool NearOpened(double middle) const;
    // A message whose characters, read one by one, fail: read again on one grid of bits from
    // its first start bit, at a few offsets; true when one gives an intact message, which is
    // then in `characters_`.
    bool ReadAgainOnGrid(double firstMiddle, int length);
    uint16_t Received(int64_t k) const {
        return received_[static_cast<size_t>(k & (kCharacterRing - 1))];
    }
    // Announces the point a GPS message opened, now that no more messages go into it.
    void CompleteOpenPoint();

    DecoderContext ctx_;
    PhaseStepDemodulator<kRing> demodulator_;
    // The last four entries; the sum of four, a bit's cell, by the entry it ends at.
    std::array<double, 4> lastEntries_{};
    std::array<double, kSumRing> bitSums_{};
    int64_t entries_ = 0;
    // The character being read: the entry time of its next bit's middle (where that bit's
    // cell ends), and its bits so far.
    bool reading_ = false;
    double nextBitTime_ = 0;
    int bit_ = 0;
    uint16_t character_ = 0;
    std::array<uint16_t, kCharacterRing> received_{};
    std::array<double, kCharacterRing> receivedMiddle_{};  // entry time of the start bit's middle
    double characterMiddle_ = 0;
    int64_t receivedCount_ = 0;
    // The characters where open messages begin, oldest first. No message begins before
    // `takenUntil_` (entry time), inside the last valid one.
    std::array<int64_t, kOpenMessages> open_{};
    int openCount_ = 0;
    double takenUntil_ = -1;
    // The grid's watch for a first character the characters as read missed (noise threw
    // their framing off): the entries where the pattern of 0x01 holds, and the messages so
    // found, by their first start bit's middle.
    double patternFirst_ = -1, patternLast_ = -1;
    std::array<double, kOpenMessages> gridOpen_{};
    int gridCount_ = 0;
    // Where the characters began their newest messages (first start bits' middles).
    std::array<double, kOpenMessages> openedMiddles_{};
    uint32_t openedCount_ = 0;
    std::array<uint16_t, kImetMessageCharacters> characters_{};
    int openPoint_ = -1;  // the point the last GPS message opened, until it is announced
};

// The descriptor of the mode this decoder serves.
extern const FamilyDescriptor kImetFamily;

}  // namespace teltrace

// Graw DFM-06 and DFM-09: 1250 bit/s bi-phase (a 1 is high then low), a frame every few
// tenths of a second, every hexadecimal digit sent as an 8-bit code word that corrects one
// bit error.
//
// Frame (bits from the first sync bit, first bit most significant):
//
//   bit        width  field
//   0..15        16   sync 45 CF (BA 30: the signal arrives inverted)
//   16..71       56   configuration block: 7 code words, interleaved 8 x 7
//   72..175     104   data block 1: 13 code words, interleaved 8 x 13
//   176..279    104   data block 2: 13 code words, interleaved 8 x 13
//
// Frame line: "CVVVVVx DDDDDDDDDDDDN DDDDDDDDDDDDN" - channel C and its 20-bit value V (bits
// 16..19 inverted, bit 15 dropped, channels 1..3 with their 3-bit groups remapped), then two
// data blocks of 12 hex digits and the block number N. A cycle of blocks makes one point:
//
//   block  digits  field                   scale / unit
//   0      6..7    frame number
//   1      8..11   seconds                 ms
//   2      0..7    latitude (s32)          1e-7 deg
//   2      8..11   horizontal speed        cm/s
//   3      0..7    longitude (s32)         1e-7 deg
//   3      8..11   heading                 0.01 deg
//   4      0..7    altitude (s32)          cm
//   4      8..11   vertical speed (s16)    cm/s
//   8      0..7    year (3 digits), month (1), day << 11 | hour << 6 | minute (4)
//
// Temperature and humidity come from channels 1..3 by the formulas of each type.
//
// Demodulator: a bit is the sum of 19 samples minus the sum of the next 19 (38.4 samples a
// bit); at every sample the 16 bits starting at the oldest of 16384 held samples are tested
// for the sync word in both polarities, so no bit clock is needed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/decoders/DecoderContext.h"
#include "core/decoders/SampleDecoder.h"

namespace teltrace {

inline constexpr int kDfmLineLength = 35;
inline constexpr uint16_t kDfmSyncWord = 0x45CF;
inline constexpr int kDfmFrameBits = 264;  // behind the sync word
inline constexpr int kDfmChannels = 6;
inline constexpr int kDfmBlockNumbers = 16;

// The code word sent for a hexadecimal digit 0..15.
uint8_t DfmCodeWord(int digit);
// The digit ('0'..'9', 'A'..'F') of a received code word with at most one bit error, or 'X'.
char DfmCodeWordDigit(uint8_t received);
// The channel value of channels 1..3 from the rearranged configuration value; negative where
// the value has no mapping.
int32_t DfmRemap(int32_t value);
// The configuration value as it is sent back to the value it stands for (bits 16..19 inverted
// become bits 15..18).
int32_t DfmRearrange(uint32_t sentValue);
// Temperature and humidity of a decoder mode (5: DFM-06, 13: DFM-09) from channel values.
double DfmTemperature(int32_t mode, const std::array<int32_t, kDfmChannels>& channels);
double DfmHumidity(int32_t mode, const std::array<int32_t, kDfmChannels>& channels);

// The point time of a cycle: ((day x 24 + hour) x 60 + minute) x 60000 + whole ms of the
// seconds; from day 25 on it passes 2^31 and is kept as the unsigned 32-bit count it is.
int32_t DfmTimeMs(int day, int hour, int minute, double seconds);

class DfmDecoder final : public SampleDecoder {
  public:
    explicit DfmDecoder(const DecoderContext& context);

    void ProcessSample(uint8_t sample) override { ProcessDfmSample(sample); }
    void ResetForCaptureStart() override;

    void ProcessDfmSample(uint8_t sample);
    // A frame line (35 characters; more are ignored, fewer make it ignored). The replay of
    // recorded lines calls it too.
    void ParseLine(std::string_view line);
    // One data block: 12 data digits and the block number.
    void DecodeDataBlock(std::string_view block);
    // Empties the block store (the replay does before it reads).
    void ClearBlockStore();

    // Put in front of "debug.txt": empty while decoding live, the recording's name in a replay.
    std::string replayNamePrefix;

    const std::array<int32_t, kDfmChannels>& ChannelValues() const { return channelValues_; }
    uint16_t ReceivedMask() const { return receivedMask_; }

  private:
    static constexpr int kRing = 16384;
    static constexpr int kRingMask = kRing - 1;

    bool SyncAt(bool& inverted) const;
    void ReadFrame(bool inverted);
    void DecodeCycle();

    DecoderContext ctx_;
    std::array<int32_t, kRing> sampleRing_{};
    // Sum of the 19 samples from each ring position on, and the difference of two such
    // sums 19 apart (the bit decision): kept as samples arrive, one look-up per bit.
    std::array<int32_t, kRing> halfSums_{};
    std::array<int32_t, kRing> bitLevels_{};
    int32_t newestHalfSum_ = 0;
    int writeIndex_ = 0;
    int32_t holdOff_ = 0;

    std::array<int32_t, kDfmChannels> channelValues_{};
    std::array<std::string, kDfmBlockNumbers> blockTexts_;
    uint16_t receivedMask_ = 0;
    int lastBlockNumber_ = 0;
};

}  // namespace teltrace

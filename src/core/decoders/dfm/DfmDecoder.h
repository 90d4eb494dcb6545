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
// Frame line: "CVVVVVV DDDDDDDDDDDDN DDDDDDDDDDDDN" - configuration channel C with its 24-bit
// value V, then two data blocks of 12 hex digits and the block number N. A cycle of blocks
// makes one point:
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
// Configuration channels, one a frame, in the order 0, 1, then one of the others in turn:
//
//   channel   value                        meaning
//   0..4      E MMMMM: MMMMM / 2^E         measurements; the DFM-06 sends 16-bit mantissas
//                                          (last digit 0). 0: thermistor in series with the
//                                          resistor Rs, 3: Rs alone, 4: the 220 kOhm
//                                          reference; 1, 2: the humidity sensor
//   5 (DFM-06)  x 00000                    empty: marks the DFM-06 layout
//   6 (DFM-06)  six decimal digits         the serial number
//   A..D      C HHHH h                     the serial channel of the DFM-09 (A), DFM-17 (B),
//                                          DFM-09P (C), DFM-17P (D): h = 0 the high, h = 1 the
//                                          low 16 bits of the serial number
//
// The DFM-09P and DFM-17P measure the thermistor on channel 1, Rs on 5 and the reference on 6.
// Temperature: R = 220 kOhm x (thermistor - Rs) / reference, through the thermistor's curve;
// the ratio needs no gain. No conversion of the humidity channels is known: humidity stays
// unknown.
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
#include "core/decoders/FamilyDescriptor.h"
#include "core/decoders/SampleDecoder.h"
#include "core/decoders/common/HalfBitDifferences.h"

namespace teltrace {

inline constexpr int kDfmLineLength = 35;
inline constexpr uint16_t kDfmSyncWord = 0x45CF;
inline constexpr int kDfmFrameBits = 264;  // behind the sync word
inline constexpr int kDfmChannels = 16;
inline constexpr int kDfmBlockNumbers = 16;

// The code word sent for a hexadecimal digit 0..15.
uint8_t DfmCodeWord(int digit);
// The digit ('0'..'9', 'A'..'F') of a received code word with at most one bit error, or 'X'.
char DfmCodeWordDigit(uint8_t received);
// A measurement channel's value: the 20-bit mantissa of the 24 bits sent over 2 to the power
// of their first digit.
double DfmMeasurement(uint32_t sent);
// Temperature (deg C) of the thermistor from its channel, the series resistor's and the
// reference's (all as DfmMeasurement gives them); NaN where they make no resistance.
double DfmThermistorTemperature(double thermistorPlusRs, double rs, double reference);

// The point time of a cycle: ((day x 24 + hour) x 60 + minute) x 60000 + whole ms of the
// seconds; from day 25 on it passes 2^31 and is kept as the unsigned 32-bit count it is.
int32_t DfmTimeMs(int day, int hour, int minute, double seconds);

class DfmDecoder final : public SampleDecoder {
  public:
    explicit DfmDecoder(const DecoderContext& context);

    void ProcessSample(uint8_t sample) override { ProcessDfmSample(sample); }
    size_t ProcessBlock(std::span<const uint8_t> samples) override;
    void ResetForCaptureStart() override;

    void ProcessDfmSample(uint8_t sample);
    // A frame line (35 characters; more are ignored, fewer make it ignored). The replay of
    // recorded lines calls it too.
    void ParseLine(std::string_view line);
    // One data block: 12 data digits and the block number.
    void DecodeDataBlock(std::string_view block);
    // Empties the block store (the replay does before it reads).
    void ClearBlockStore();

    // A replayed line is a frame line of exactly 35 characters; others are skipped. A replay
    // starts with an empty block store and puts the replayed file's name in front of
    // "debug.txt" from then on.
    bool Replays() const override { return true; }
    void ReplayStarting(const std::string& path) override;
    std::optional<FrameResult> ReplayLine(std::string_view line) override;

    // Put in front of "debug.txt": empty while decoding live, the recording's name in a replay.
    std::string replayNamePrefix;

    // The last value of each configuration channel (24 bits as sent), and which have come since
    // the capture or replay began.
    const std::array<uint32_t, kDfmChannels>& ChannelValues() const { return channelValues_; }
    uint16_t ChannelsHeld() const { return channelsHeld_; }
    uint16_t ReceivedMask() const { return receivedMask_; }
    // The serial number the sonde sends, empty until it is complete.
    const std::string& SondeSerial() const { return sondeSerial_; }
    // From the channels held, in the layout the mode and the sonde tell; NaN while unknown.
    double Temperature(int32_t mode) const;

  private:
    static constexpr int kRing = 16384;
    static constexpr int kRingMask = kRing - 1;

    // A sample's work beyond the signal rings.
    void DecodeSample(int32_t s);
    // Bit i of a frame whose sync word begins `phase` samples behind the oldest sample.
    int32_t BitLevel(int phase, int i) const;
    bool SyncAt(int phase, bool& inverted) const;
    // The sync word showed at the oldest sample: finds the phase to read the frame at.
    void OnSync(bool inverted);
    // Bits of the sync word in the given polarity that differ at this phase.
    int SyncErrors(int phase, bool inverted) const;
    void ReadFrame(int phase, bool inverted);
    // Decodes the cycle held when it is complete and empties the block store for the next.
    void EndCycle();
    void DecodeCycle();
    void TakeConfiguration(int channel, uint32_t value);
    // Forgets the channels and the serial number: the next sonde may be another.
    void ForgetSonde();

    DecoderContext ctx_;
    // Half a bit is 19 samples; a bit's level is the difference of its two halves.
    static constexpr int kHalfBitSamples = 19;
    HalfBitDifferences<kRing, kHalfBitSamples> bitLevels_;
    int writeIndex_ = 0;
    int32_t holdOff_ = 0;
    // Samples processed, and their count at the last frame with a good data block.
    int64_t sampleCount_ = 0;
    int64_t lastBlockSample_ = 0;

    std::array<uint32_t, kDfmChannels> channelValues_{};
    uint16_t channelsHeld_ = 0;
    bool dfm06Layout_ = false;  // the empty channel 5 has come
    int serialChannel_ = 0;     // highest DFM-09-family serial channel seen, 0: none
    std::array<uint32_t, 2> serialHalves_{};
    uint8_t serialHalvesHeld_ = 0;
    std::string sondeSerial_;
    std::array<std::string, kDfmBlockNumbers> blockTexts_;
    uint16_t receivedMask_ = 0;
    int lastBlockNumber_ = 0;
};

// The descriptors of the modes this decoder serves.
extern const FamilyDescriptor kDfm06Family;
extern const FamilyDescriptor kDfm09Family;

}  // namespace teltrace

// Meteomodem M2K2, M10 and M20: 4800 bit/s, differentially coded (a bit is 1 when the signal
// keeps its sign over one bit, 0 when it turns over), one frame a second.
//
// Frame (byte b from the first byte of the sync word; big-endian unless marked LE):
//
//   b        width  field                                  scale / unit
//   0..3       4    00 00 ?? L (L = frame length byte: 0x64 M10, 0x45 M20)
//   4          1    type: 8F M2K2, 9F M10, AF M10 (new position block), 20 M20, 47 satellites
//   5          1    subtype, 20 or 02 on M10 types
//   L+2..L+3  u16   check over bytes 3..L+1 (M10CheckValue)
//
//   M10 (8F, 9F, AF)
//   7..12    3x s16 east, north, vertical velocity     x 0.005 m/s, x 0.02 when b29 bit 0 set
//   13..16    u32   GPS time of week                     ms
//   17..20    s32   latitude                             x 360 / 2^32 deg
//   21..24    u32   longitude                            x 360 / 2^32 deg (above 180: -360)
//   25..28    u32   altitude                             mm
//   56..58    u24LE humidity count                       x 0.00072742 - 404.84 %, 0..100
//   65         1    temperature range 0..2
//   66..67    u16LE temperature count W + 0xA000         degC by range (M10Temperature)
//   96, 98..100     serial: C = b96 & 0F, A B = b98 nibbles, w = b100:b99, D = w>>13, E = w&1FFF
//   AF instead of 7..29: latitude s32 7..10 and longitude s32 11..14 (1e-6 deg), altitude u24
//   15..17 (cm), north, east, vertical s16 18..23 (cm/s), time u24 24..26 (HHMMSS), date u24
//   27..29 (DDMMYY)
//
//   M20 (20)
//   5..6      u16LE humidity count H; 48..49, 50..51 u16LE references R0, R1: (H-R0)*55/(R1-R0) %
//   9..10     u16LE temperature count X (thermistor, M20Temperature)
//   11..13    u24   altitude                             cm
//   14..17    2x s16 east, north velocity               cm/s
//   18..20    u24   GPS time of week                     s
//   21..24          serial month index (b21 & 7F), serial word b23:b22, frame number b24
//   27..28    s16   vertical velocity                    cm/s
//   31..38    2x s32 latitude, longitude                 1e-6 deg
//
//   47: satellites: b5 = count n, then n records of number (1 byte) and level (float32 BE)
//
// Demodulator: the sondes send every bit as a bi-phase pair (a level, then its inverse), and
// the bit is 1 when its pair keeps the polarity of the one before. Each 10-sample bit is
// integrated as its first half minus its second; the sync word is tested at every sample on
// the oldest of 16384 held samples (a third of a second behind the audio), the frame is read
// at the best-fitting of the ten sample phases and its bit clock followed from there. A
// 700-in-701 resampling fits the M10's slightly fast bits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/decoders/DecoderContext.h"
#include "core/decoders/FamilyDescriptor.h"
#include "core/decoders/SampleDecoder.h"
#include "core/decoders/common/HalfBitDifferences.h"
#include "core/util/FixedArray.h"

namespace teltrace {

inline constexpr int kM10FrameBytes = 120;
inline constexpr int kM10HexLogBytes = 105;
inline constexpr int32_t kM10FrameLength = 0x64;
inline constexpr int32_t kM20FrameLength = 0x45;

// The frame check: over the L - 1 bytes 3 .. L + 1, sent in bytes L + 2 (high) and L + 3.
uint16_t M10CheckValue(const uint8_t* bytes, size_t count);

// Measurements by the sondes' own formulas.
double M10Humidity(uint32_t count);
// Range 0, 1 or 2; any other range gives 0.
double M10Temperature(int range, int32_t w);
// Unlimited; 0 when the two references are equal (the formula has no value then).
double M20Humidity(uint32_t h, uint32_t r0, uint32_t r1);
// Single precision, as the sonde's thermistor formula; 0 K (-273.15 degC) without a resistance.
double M20Temperature(uint32_t x);

// The values of one M10 or M20 frame, before they go into the store.
struct MeteomodemValues {
    bool m20 = false;
    uint8_t type = 0;
    std::string sondeTypeTag;  // type tag and serial number, e.g. "M10-912-3-12345"
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double east = 0;
    double north = 0;
    double vertical = 0;
    double towMs = 0;
    std::string timeText;
    double temperature = 0;
    double humidity = 0;
    int frameNumber = 0;  // M20 only
};

// Reads an M10 or M20 frame; nothing for other types (the satellite frame among them).
std::optional<MeteomodemValues> ReadMeteomodemFrame(std::span<const uint8_t, kM10FrameBytes> frame);

// The frame length byte as the "Frame length" dialog shows and reads it ("%X"); text without
// a hexadecimal number reads as 0.
std::string FrameLengthText(int32_t frameLength);
int32_t ParseFrameLengthText(std::string_view text);

class M10Decoder final : public SampleDecoder {
  public:
    explicit M10Decoder(const DecoderContext& context);

    void ProcessSample(uint8_t sample) override { ProcessM10Sample(sample); }
    size_t ProcessBlock(std::span<const uint8_t> samples) override;
    void ResetForCaptureStart() override;

    void ProcessM10Sample(uint8_t sample);
    // Decodes one frame into the store and returns its text line (empty for frames of other
    // types). Needs nothing of the demodulator: the replay of recorded frames calls it too.
    std::string DecodeFrame(std::span<const uint8_t, kM10FrameBytes> frame);

    // A replayed line holds the first bytes of a frame that passed its check (the hexadecimal
    // log keeps 105); the rest keep the previous line's.
    bool Replays() const override { return true; }
    std::optional<FrameResult> ReplayLine(std::string_view line) override;

    // GPS time of week of every point, ms; readers use it instead of pointGpsTowMs in this mode.
    const FixedArray<double>& PointM10TowMs() const { return pointM10TowMs_; }
    std::optional<double> PointTimeOfWeekMs(int point) const override {
        return pointM10TowMs_[static_cast<size_t>(point)];
    }

  private:
    static constexpr int kRing = 16384;
    static constexpr int kRingMask = kRing - 1;

    void ProcessOneSample(int32_t s);
    void SearchFrame();
    bool SyncAt(int start, int32_t length) const;
    // The sync word showed at the oldest bit: reads the frame at the best phase.
    void OnSync(int first, int32_t length);
    int32_t HalfStepValue(int halfStep) const;
    bool ReadFrameAt(int startHalfStep, int32_t length);
    void OnFrame();

    DecoderContext ctx_;
    // The bi-phase value of a bit starting at each ring position (first half of 5 samples
    // minus the second), one look-up per bit.
    static constexpr int kHalfBitSamples = 5;
    HalfBitDifferences<kRing, kHalfBitSamples> biphase_;
    int ringIndex_ = 0;
    int32_t holdOff_ = 0;
    int32_t resampleCount_ = 0;
    std::array<uint8_t, kM10FrameBytes> frame_{};
    FixedArray<double> pointM10TowMs_;
};

// The descriptor of the mode this decoder serves.
extern const FamilyDescriptor kM10Family;

}  // namespace teltrace

// SRS-C34 and SRS-C50: short messages of nine asynchronous characters (start bit 0, eight
// data bits least significant first, stop bits 1: one on the C50, three on the C34) at
// 2400 bit/s by audio FSK, 3000 Hz for a 1 and 4800 Hz for a 0; each message carries one value.
//
// Message (character c):
//
//   c      field                               check
//   0, 1   00 FF                               required
//   2      type
//   3..6   value V, 32 bits, c3 most significant
//   7, 8   Fletcher-16 of c2 .. c6             c7: low 8 bits of c2 + .. + c6; c8: complement
//                                              of the low 8 bits of 5 c2 + 4 c3 + .. + 1 c6
//
//   type  value read as                scale / unit
//   1     float F                      pressure, hPa (C34; the C50 reports 0)
//   3,5,6 float F                      temperature, degC
//   7     float F                      dew point, degC -> humidity from the latest temperature
//   16    float F                      relative humidity, % (C50)
//   20    decimal DDMMYY               date
//   21    decimal HHMMSS               time of day
//   22,23 integer                      latitude, longitude: degrees x 1e6 + minutes x 1e4
//                                      (C34), degrees x 1e7 + minutes x 1e5 (C50);
//                                      two's complement for south and west
//   24    integer                      altitude, dm: stores a point of the history
//   25    integer                      wind speed, 0.1 kt
//   26    integer                      wind direction, 0.1 deg (the way the wind blows)
//   102   integer                      equipment code (12, 56, 57, 63: no pressure sensor)
//
// A failed check: the C34 logs the message as "bad CRC" and uses only its equipment code;
// the C50 drops it unlogged. Every message goes to the message log "digitalsonde..._C34.txt"
// or "..._C50.txt".
//
// Demodulator: the audio is correlated with both tones over one bit (20 samples); the
// difference of the two magnitudes is the soft value of the bit ending at that sample (positive:
// 3000 Hz, bit 1). A message is found by correlating the soft values with the idle bit and the
// 00 FF pair at every sample. Each further character is then decided as a whole: of its 256
// values, and of the starts within three samples of where the characters before put it, the one
// whose bits' tone correlations add up best while the tone's phase runs on from bit to bit (the
// sonde's tones are phase-continuous; the phase the receiver's filters add at a change of tone
// is measured on the 00 FF pair). Where that fails the check and the bit-by-bit decision of
// the tones' magnitudes passes, the latter is taken: tones off their frequencies.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <span>

#include "core/decoders/DecoderContext.h"
#include "core/decoders/FamilyDescriptor.h"
#include "core/decoders/SampleDecoder.h"
#include "core/util/NumericHelpers.h"

namespace teltrace {

enum class SrsVariant { C34, C50 };

inline constexpr int kSrsMessageCharacters = 9;

// The message types: each message carries one value.
namespace srs {
inline constexpr int kTypePressure = 1;
inline constexpr int kTypeUnknown = 2;  // a sensor no display uses
inline constexpr int kTypeTemperature = 3;
inline constexpr int kTypeDewPoint = 7;
inline constexpr int kTypeHumidity = 16;
inline constexpr int kTypeDate = 20;
inline constexpr int kTypeTime = 21;
inline constexpr int kTypeLatitude = 22;
inline constexpr int kTypeLongitude = 23;
inline constexpr int kTypeAltitude = 24;
inline constexpr int kTypeWindSpeed = 25;
inline constexpr int kTypeWindDirection = 26;
inline constexpr int kTypeEquipment = 102;
}  // namespace srs

// The first check character of a message: the low 8 bits of the type and the four value
// characters.
uint8_t SrsChecksum(std::span<const uint8_t> characters);
// Whether both check characters of a message are right.
bool SrsCheckGood(std::span<const uint8_t> characters);
// The latitude or longitude of a value, in degrees.
double SrsAngle(SrsVariant variant, uint32_t value);

// What the decoder keeps between messages (the position and wind live in the store). A
// measurement is unknown (NaN) until its first message has come.
struct SrsLatestValues {
    double pressure = kUnknownValue;
    double temperature = kUnknownValue;
    double humidity = kUnknownValue;
    int32_t timeOfDayMs = 0;
    int32_t noPressure = 0;
};

class SrsDecoder final : public SampleDecoder {
  public:
    SrsDecoder(const DecoderContext& context, SrsVariant variant);

    void ProcessSample(uint8_t sample) override;
    size_t ProcessBlock(std::span<const uint8_t> samples) override {
        return ForEachSample(samples,
                             [this](uint8_t sample) { SrsDecoder::ProcessSample(sample); });
    }
    void ResetForCaptureStart() override;

    // Decodes the nine characters of one message; the replay of recorded messages calls it
    // too. Returns whether the message was taken (start pair right; for the C50 also the
    // check).
    bool DecodeMessage(std::span<const uint8_t> characters);

    const SrsLatestValues& Latest() const { return latest_; }

  private:
    static constexpr int kSamplesPerBit = 20;
    static constexpr uint32_t kRing = 4096;  // soft values, more than a message and its search
    static constexpr uint32_t kRingMask = kRing - 1;
    static constexpr int kLongestPeriod = 16;  // samples: 3000 Hz; 4800 Hz repeats after 10

    struct Character {
        uint32_t start = 0;  // the first sample of its start bit
        int value = 0;
        int framingErrors = 0;  // start and stop bits on the wrong tone
    };

    float Soft(uint32_t n) const { return soft_[n & kRingMask]; }
    // The header's agreement with a message starting at sample h: the soft values of the idle
    // bit and the 00 FF pair signed as expected, summed; and how many of those bits disagree.
    float HeaderScore(uint32_t h, int& errors) const;
    // Reads the message starting at sample h; true when one was found there (decoded, or
    // counted as failing its check).
    bool ReadMessage(uint32_t h);
    // One character whose start bit begins near sample `start`, which moves to the best fit.
    Character ReadCharacter(uint32_t& start) const;
    // Each bit of a character: its correlation with 4800 Hz and with 3000 Hz.
    using ToneCorrelations = std::array<std::array<std::complex<float>, 2>, 12>;
    void Correlate(uint32_t h, uint32_t start, ToneCorrelations& z) const;
    // The phase the receiver adds at a change of tone, found on the 00 FF pair.
    std::complex<float> Skew(uint32_t h, const Character& nulls, const ToneCorrelations& z0,
                             const Character& ones, const ToneCorrelations& z1) const;
    // Decides a character whose start is predicted near c.start again: the value (and start)
    // whose bits, with the tone's phase running on across them, match the audio best.
    void DecideCoherently(uint32_t h, std::complex<float> skew, Character& c) const;
    void StorePoint(double altitude);

    DecoderContext ctx_;
    SrsVariant variant_;
    int characterBits_;  // start, data and stop bits
    int messageSamples_;
    // Tone correlators: the samples of the last bit and running sums of each tone's products.
    std::array<int32_t, kSamplesPerBit> window_{};
    int32_t oneI_ = 0, oneQ_ = 0, zeroI_ = 0, zeroQ_ = 0;
    std::array<float, kRing> soft_{};
    std::array<int8_t, kRing> samples_{};
    uint32_t n_ = 0;  // samples taken
    int slot_ = 0;    // n_ modulo the bit window
    // The header search: the best start found so far, and the samples left to better it.
    bool holding_ = false;
    float bestScore_ = 0;
    uint32_t bestStart_ = 0;
    int holdLeft_ = 0;
    uint32_t searchFrom_ = 0;  // no message starts before this sample
    SrsLatestValues latest_;
};

// The descriptors of the modes this decoder serves.
extern const FamilyDescriptor kSrsC34Family;
extern const FamilyDescriptor kSrsC50Family;

}  // namespace teltrace

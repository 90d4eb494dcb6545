// SRS-C34 and SRS-C50: short messages of nine asynchronous characters (start bit 0, eight
// data bits least significant first, stop bit 1) at 2400 bit/s by audio FSK; each message
// carries one value.
//
// Message (character c):
//
//   c      field                               check
//   0, 1   00 FF                               required
//   2      type
//   3..6   value V, 32 bits, c3 most significant
//   7      checksum                            low 8 bits of c2 + c3 + c4 + c5 + c6
//   8      not used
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
// A failed checksum: the C34 logs the message as "bad CRC" and uses only its equipment code;
// the C50 drops it unlogged. Every message goes to the message log "digitalsonde..._C34.txt"
// or "..._C50.txt".
//
// Demodulator: mixed down at 3750 Hz and filtered over 13 samples; the phase change over 16
// samples summed per 5 samples gives four entries a bit (negative: the lower tone, bit 1).
// Each entry the oldest of the 19200 held (two seconds) is tried as the idle line before a
// message.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/decoders/DecoderContext.h"
#include "core/decoders/FamilyDescriptor.h"
#include "core/decoders/SampleDecoder.h"
#include "core/decoders/common/PhaseStepDemodulator.h"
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

// The checksum of a message's characters: the low 8 bits of the type and the four value
// characters.
uint8_t SrsChecksum(std::span<const uint8_t> characters);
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
    // checksum).
    bool DecodeMessage(std::span<const uint8_t> characters);

    const SrsLatestValues& Latest() const { return latest_; }
    int32_t MessageCountdown() const { return countdown_; }

  private:
    static constexpr int kRing = 400;
    static constexpr int kBitRing = 19200;

    void SearchMessage();
    // One character at bit-ring position p, or -1; p moves to where the next one is read.
    int ReadCharacter(int& p) const;
    void StorePoint(double altitude);

    DecoderContext ctx_;
    SrsVariant variant_;
    PhaseStepDemodulator<kRing> demodulator_;
    std::array<uint8_t, kBitRing> bits_{};
    int bitIndex_ = 0;  // the oldest entry
    int32_t countdown_ = 0;
    SrsLatestValues latest_;
};

// The descriptors of the modes this decoder serves.
extern const FamilyDescriptor kSrsC34Family;
extern const FamilyDescriptor kSrsC50Family;

}  // namespace teltrace

// SRS-C34 and SRS-C50 messages from the flight model: every second the time, pressure,
// temperature, dew point (C34) or humidity (C50), latitude, longitude, wind speed and
// direction and, last, the altitude that makes a receiver store a point; the date and the
// equipment code in the first second. Nine asynchronous characters a message (00 FF, type,
// four value bytes, two check bytes: a Fletcher-16 of the five) at 2400 bit/s by audio FSK,
// 3000 Hz for a 1 and 4800 Hz for a 0; a C50 character is start bit, eight data bits and a
// stop bit, a C34 character has three stop bits. The truth holds one line per altitude message a
// receiver takes: the latest values of the messages that passed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FlightModel.h"
#include "SondeModule.h"

namespace sondegen {

enum class SrsKind { C34, C50 };

// The message types the synthesizer sends.
namespace srs {
inline constexpr int kTypePressure = 1;
inline constexpr int kTypeUnknown = 2;  // a further sensor, which receivers pass by
inline constexpr int kTypeTemperature = 3;
inline constexpr int kTypeDewPoint = 7;   // C34
inline constexpr int kTypeHumidity = 16;  // C50
inline constexpr int kTypeDate = 20;      // DDMMYY
inline constexpr int kTypeTime = 21;      // HHMMSS
inline constexpr int kTypeLatitude = 22;
inline constexpr int kTypeLongitude = 23;
inline constexpr int kTypeAltitude = 24;       // 0.1 m
inline constexpr int kTypeWindSpeed = 25;      // 0.1 knot
inline constexpr int kTypeWindDirection = 26;  // 0.1 degree, where the wind blows to
inline constexpr int kTypeEquipment = 102;
}  // namespace srs

struct SrsOptions {
    SrsKind variant = SrsKind::C34;
    int firstSecondOfDay = 36000;  // 10:00:00 UTC
    uint32_t date = 151226;        // DDMMYY
    uint32_t equipment = 21;       // 12, 56, 57, 63: no pressure sensor
    // The message of this second and type fails its checksum.
    int damagedSecond = -1, damagedType = 0;
    std::string messageList;  // a file to list every message sent in
};

struct SrsMessage {
    int type = 0;
    uint32_t value = 0;
    bool damaged = false;
};

class SrsModule {
  public:
    static constexpr double kBitRate = 2400;
    static constexpr double kGaussianBt = 0.5;
    static constexpr double kToneOfOne = 3000;
    static constexpr double kToneOfZero = 4800;

    SrsModule(const SrsOptions& options, const FlightModel& flight);
    // The messages of second k in the order they are sent.
    std::vector<SrsMessage> Messages(int second) const;
    // The nine characters of a message, check characters included (or spoilt).
    static std::vector<uint8_t> Characters(const SrsMessage& message);
    // A latitude or longitude as the variant sends it (south and west in two's complement),
    // and the degrees a receiver reads from it.
    static uint32_t AngleValue(SrsKind variant, double degrees);
    static double AngleOf(SrsKind variant, uint32_t value);
    // Line bits (1: idle and stop level) of `seconds` seconds, and the truth of their points.
    std::vector<uint8_t> Bits(int seconds, std::vector<std::string>* truth) const;

  private:
    SrsOptions o_;
    const FlightModel& flight_;
};

class SrsFamily : public SondeModule {
  public:
    explicit SrsFamily(SrsKind variant) { options_.variant = variant; }
    bool TakeOption(const std::string& name, const std::function<const char*()>& value,
                    std::string& error) override;
    Transmission Transmit(const FlightModel& flight, int seconds) const override;
    std::string_view OptionsHelp() const override;

  private:
    SrsOptions options_;
};

}  // namespace sondegen

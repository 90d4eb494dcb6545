// SRS-C34 and SRS-C50 messages from the flight model: every second the time, pressure,
// temperature, dew point (C34) or humidity (C50), latitude, longitude, wind speed and
// direction and, last, the altitude that makes a receiver store a point; the date and the
// equipment code in the first second. Nine asynchronous characters a message (00 FF, type,
// four value bytes, checksum, one unused byte) at 2400 bit/s by audio FSK, 2900 Hz for a 1 and
// 4600 Hz for a 0. The truth holds one line per altitude message a receiver takes: the latest
// values of the messages that passed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FlightModel.h"
#include "SondeModule.h"
#include "core/decoders/other/SrsDecoder.h"

namespace sondegen {

struct SrsOptions {
    teltrace::SrsVariant variant = teltrace::SrsVariant::C34;
    int firstSecondOfDay = 36000;  // 10:00:00 UTC
    uint32_t date = 151226;        // DDMMYY
    uint32_t equipment = 21;       // 12, 56, 57, 63: no pressure sensor
    // The message of this second and type fails its checksum.
    int damagedSecond = -1, damagedType = 0;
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
    static constexpr double kToneOfOne = 2900;
    static constexpr double kToneOfZero = 4600;

    SrsModule(const SrsOptions& options, const FlightModel& flight);
    // The messages of second k in the order they are sent.
    std::vector<SrsMessage> Messages(int second) const;
    // The nine characters of a message, checksum included (or spoilt).
    static std::vector<uint8_t> Characters(const SrsMessage& message);
    // A latitude or longitude as the variant sends it.
    static uint32_t AngleValue(teltrace::SrsVariant variant, double degrees);
    // Line bits (1: idle and stop level) of `seconds` seconds, and the truth of their points.
    std::vector<uint8_t> Bits(int seconds, std::vector<std::string>* truth) const;

  private:
    SrsOptions o_;
    const FlightModel& flight_;
};

class SrsFamily : public SondeModule {
  public:
    explicit SrsFamily(teltrace::SrsVariant variant) { options_.variant = variant; }
    bool TakeOption(const std::string& name, const std::function<const char*()>& value,
                    std::string& error) override;
    Transmission Transmit(const FlightModel& flight, int seconds) const override;
    std::string_view OptionsHelp() const override;

  private:
    SrsOptions options_;
};

}  // namespace sondegen

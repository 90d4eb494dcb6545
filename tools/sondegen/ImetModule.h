// iMet messages from the flight model: every second a GPS message (type 2) and a PTU message
// (type 1), with --extended also the extended GPS (5), extended PTU (4) and an auxiliary
// message (3); sent as asynchronous characters (start bit, eight data bits least significant
// first, stop bit) at 1200 bit/s by audio FSK, 1200 Hz for a 1 and 2200 Hz for a 0. The truth
// holds one line per point a receiver builds: opened by a GPS message that passes, completed
// by the messages after it.
//
// --sonde sends what flying iMet-1-RS and iMet-4 sondes send instead: once a second, after
// the idle line, a GPS message and straight after it an extended PTU message (characters back
// to back, no idle between them), the tones switched at once as a UART-driven modem does,
// the first bit at a fraction of a sample.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FlightModel.h"
#include "SondeModule.h"

namespace sondegen {

struct ImetOptions {
    int firstSecondOfDay = 36000;  // 10:00:00 UTC
    bool extended = false;
    bool sonde = false;  // the schedule and signal of real sondes
    int gapBits = 0;     // idle bits after every character (a UART fed late)
    // A message of this second and type is sent with a flipped bit (check fails) ...
    int damagedSecond = -1, damagedType = 0;
    // ... or with a stop bit of 0 in one of its characters.
    int framingSecond = -1, framingType = 0;
};

struct ImetMessage {
    int type = 0;
    std::vector<uint8_t> bytes;  // check included
    bool damaged = false;        // the check fails
    bool framingError = false;   // a character has no stop bit
};

class ImetModule {
  public:
    static constexpr double kBitRate = 1200;
    static constexpr double kGaussianBt = 0.5;
    static constexpr double kToneOfOne = 1200;
    static constexpr double kToneOfZero = 2200;

    ImetModule(const ImetOptions& options, const FlightModel& flight);
    // The messages of second k in the order they are sent.
    std::vector<ImetMessage> Messages(int second) const;
    // Line bits (1: idle and stop level) of `seconds` seconds, and the truth of their points.
    std::vector<uint8_t> Bits(int seconds, std::vector<std::string>* truth) const;

    // A message of a type with its payload bytes 2 .. length - 3 given; writes the check.
    static std::vector<uint8_t> Seal(std::vector<uint8_t> bytes);
    // The characters of a message: start bit, byte least significant bit first, stop bit, and
    // `gapBits` of idle line after each.
    static void AppendMessage(std::vector<uint8_t>& bits, const ImetMessage& message,
                              int gapBits = 0);

  private:
    ImetOptions o_;
    const FlightModel& flight_;
};

class ImetFamily : public SondeModule {
  public:
    bool TakeOption(const std::string& name, const std::function<const char*()>& value,
                    std::string& error) override;
    Transmission Transmit(const FlightModel& flight, int seconds) const override;
    std::string_view OptionsHelp() const override;

  private:
    ImetOptions options_;
};

}  // namespace sondegen

// M10 pilot frames from the flight model: one frame of 50 bytes a second (AA AA AA, position,
// velocities, time and date, filler, CRC-16/MODBUS), sent as back-to-back asynchronous
// characters (start bit, eight data bits least significant first, stop bit) at 4800 bit/s,
// the line idle between frames. The truth holds one line per frame that passes its check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FlightModel.h"
#include "SondeModule.h"

namespace sondegen {

struct M10PilotOptions {
    int firstSecondOfDay = 36000;  // 10:00:00 UTC
    uint32_t date = 151226;        // DDMMYY
    int damagedSecond = -1;        // this second's frame fails its check
};

class M10PilotModule {
  public:
    static constexpr double kBitRate = 4800;
    static constexpr double kGaussianBt = 0.5;

    M10PilotModule(const M10PilotOptions& options, const FlightModel& flight);
    // The frame of second k (check included) and its truth line.
    std::vector<uint8_t> Frame(int second, std::string* truth) const;
    // Line bits (1: idle and stop level) of `seconds` seconds.
    std::vector<uint8_t> Bits(int seconds, std::vector<std::string>* truth) const;

  private:
    M10PilotOptions o_;
    const FlightModel& flight_;
};

class M10PilotFamily : public SondeModule {
  public:
    bool TakeOption(const std::string& name, const std::function<const char*()>& value,
                    std::string& error) override;
    Transmission Transmit(const FlightModel& flight, int seconds) const override;
    std::string_view OptionsHelp() const override;

  private:
    M10PilotOptions options_;
};

}  // namespace sondegen

// Meteomodem M10 (types 8F, 9F, AF) and M20 frames from the flight model: sync word, the
// layout's position, velocity and time fields, measurement counts solved so that the sonde's
// own formulas give the model's values, serial number, frame check; sent once a second,
// differentially coded (a 1 keeps the level, a 0 turns it over) and each level as a bi-phase
// pair of chips (the level, then its inverse), as the sondes send it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FlightModel.h"
#include "SondeModule.h"

namespace sondegen {

struct MeteomodemOptions {
    uint8_t type = 0x9F;              // 8F, 9F, AF (M10 layouts) or 20 (M20)
    uint8_t syncByte2 = 0xAB;         // the byte of the sync word the receiver does not test
    bool coarseVelocity = false;      // M10: velocities in 0.02 m/s instead of 0.005 m/s
    uint32_t firstTowMs = 302400000;  // Wednesday 12:00:00 (whole seconds)
    int firstFrame = 0;               // M20 frame counter
    // M10 serial "A BB - C - D EEEE" and the M20 month index and serial word.
    unsigned serialA = 9, serialB = 12, serialC = 3, serialD = 1, serialE = 2345;
    unsigned m20Month = 125, m20Word = 4937;  // "1006-3-01234"
};

struct MeteomodemFrame {
    std::vector<uint8_t> bytes;  // bytes 0 .. L + 3 as sent
    std::string truthJson;
};

class MeteomodemModule {
  public:
    MeteomodemModule(const MeteomodemOptions& options, const FlightModel& flight);
    MeteomodemFrame Frame(int index) const;
    // Chips (0/1) of `seconds` seconds, one frame at the start of every second.
    std::vector<uint8_t> Chips(int seconds, std::vector<std::string>* truth) const;
    double BitRate() const { return BitRateOf(o_.type); }
    double ChipRate() const { return 2 * BitRate(); }
    // The serial number as the decoder shows it, with its type tag.
    std::string SerialText() const;

    // Writes the length byte's check into a frame of bytes 0 .. L + 3.
    static void Seal(std::vector<uint8_t>& bytes);
    // Chips of the given frames, frame k sent at second k (idle bits between them).
    static std::vector<uint8_t> ChipsOf(const std::vector<std::vector<uint8_t>>& frames,
                                        double bitRate, int seconds);
    // M10 types are sent a little faster than 4800 bit/s (701 bits in the time of 700).
    static double BitRateOf(uint8_t type);
    static double ChipRateOf(uint8_t type) { return 2 * BitRateOf(type); }
    // Per chip: the sondes' chips are sharp, their signal fills some 20 kHz.
    static constexpr double kGaussianBt = 1.0;

  private:
    MeteomodemOptions o_;
    const FlightModel& flight_;
};

// The M10 family (types 8F, 9F, AF) of the synthesizer's command line.
class M10Family : public SondeModule {
  public:
    bool TakeOption(const std::string& name, const std::function<const char*()>& value,
                    std::string& error) override;
    Transmission Transmit(const FlightModel& flight, int seconds) const override;
    std::string_view OptionsHelp() const override;

  protected:
    MeteomodemOptions options_;
};

// The M20 of the synthesizer's command line.
class M20Family : public M10Family {
  public:
    M20Family() { options_.type = 0x20; }
    bool TakeOption(const std::string& name, const std::function<const char*()>& value,
                    std::string& error) override;
    std::string_view OptionsHelp() const override;
};

}  // namespace sondegen

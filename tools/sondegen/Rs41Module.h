// RS41 frames from the flight model: header, status block with serial and calibration
// fragment, PTU channels solved so that the sonde's own formulas give the model's values,
// GPS time, ECEF position, auxiliary bytes; every block with its check, the Reed-Solomon
// parity of the two interleaved code words over the frame; whitened.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ByteDamage.h"
#include "FlightModel.h"
#include "SondeModule.h"

namespace sondegen {

struct Rs41Options {
    std::string serial = "S3210123";
    int firstFrame = 4000;
    int firstFragment = 0;
    int gpsWeek = 2400;
    uint32_t firstTowMs = 302400000;  // Wednesday 12:00:00
    double frequencyMHz = 403.5;
    bool noFix = false;
    bool noPressureSensor = false;
    // (block name, frame index): that block of that frame is damaged after its check.
    std::set<std::pair<std::string, int>> corrupt;
    ByteDamage damage;
};

struct Rs41Frame {
    std::vector<uint8_t> bytes;  // 325 bytes as sent (header plain, the rest whitened)
    std::string truthJson;       // one line of truth
};

class Rs41Module {
  public:
    Rs41Module(const Rs41Options& options, const FlightModel& flight);
    Rs41Frame Frame(int index) const;
    // All bits of `seconds` seconds of transmission: idle, a frame, idle, every second.
    std::vector<uint8_t> Bits(int seconds, std::vector<std::string>* truth) const;

    static constexpr double kBitRate = 4800.0;
    static constexpr double kGaussianBt = 0.5;

  private:
    void BuildCalibration();

    Rs41Options o_;
    const FlightModel& flight_;
    std::vector<uint8_t> calibration_;  // 51 x 16 bytes
};

bool Rs41BlockNameValid(const std::string& name);

// The RS41 as a family of the synthesizer's command line.
class Rs41Family : public SondeModule {
  public:
    bool TakeOption(const std::string& name, const std::function<const char*()>& value,
                    std::string& error) override;
    Transmission Transmit(const FlightModel& flight, int seconds) const override;
    std::string_view OptionsHelp() const override;

  private:
    Rs41Options options_;
};

}  // namespace sondegen

// RS92 transmissions in both variants: the same frame content (status with serial and
// calibration fragment, PTU channels solved so that the RS92 formulas give the model's
// values, a GPS block with satellite records, the auxiliary value), sent either as SGP audio
// (Manchester-coded bytes in 40-chip slots with odd parity, differentially coded, idle bytes
// between one frame a second) or as AGP (4800 bit/s NRZ, two whitened frames a second).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SondeModule.h"

namespace sondegen {

struct Rs92Options {
    bool agp = false;
    std::string serial = "M3310456";
    int firstFrame = 2000;
    int firstFragment = 0;
    uint32_t firstTowMs = 302400000;  // Wednesday 12:00:00
    double frequencyMHz = 403.5;
    int frameLimit = 7200;
    std::set<std::pair<std::string, int>> corrupt;  // (block, frame index)
};

class Rs92Module : public SondeModule {
  public:
    explicit Rs92Module(bool agp) { options_.agp = agp; }

    bool TakeOption(const std::string& name, const std::function<const char*()>& value,
                    std::string& error) override;
    Transmission Transmit(const FlightModel& flight, int seconds) const override;
    std::string_view OptionsHelp() const override;

    // The decoded bytes of frame `index` (from the header on) and its truth line.
    std::vector<uint8_t> Frame(const FlightModel& flight, int index, std::string* truth) const;
    // The calibration image the frames carry, 51 fragments of 16 bytes.
    std::vector<uint8_t> Calibration() const;
    const Rs92Options& Options() const { return options_; }
    Rs92Options& Options() { return options_; }

  private:
    Rs92Options options_;
};

}  // namespace sondegen

// RS92 transmissions in both variants: the same frame content (status with serial and
// calibration fragment, PTU channel counts that the sonde's own calibration - 66 indexed
// coefficients as a real RS92 sends them - turns into the model's values, a GPS block with
// satellite records, the auxiliary value, the Reed-Solomon parity of the frame), sent either as SGP
// audio (Manchester-coded bytes in 40-chip slots with odd parity, differentially coded, idle bytes
// between one frame a second) or as AGP (4800 bit/s NRZ, two whitened frames a second).
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ByteDamage.h"
#include "GpsOrbit.h"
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
    ByteDamage damage;
    // (pressure or temperature, frame index): the sensor's channel reads far beyond its range,
    // so that the calibration makes a value of it that no atmosphere has; the block stays good.
    std::set<std::pair<std::string, int>> ptuFault;
    std::string orbitFile;  // where to write the satellites' almanac (empty: nowhere)
};

// The satellites the RS92 tracks: a fixed constellation of 31, published as a SEM almanac for
// the flight date. Its GPS week holds the frames' default time of week, Wednesday 12:00 of
// 2026-12-16, so a receiver solving with the almanac at that date finds the flight.
inline constexpr int kRs92FlightYear = 2026;
inline constexpr int kRs92FlightMonth = 12;
inline constexpr int kRs92FlightDay = 16;
std::string Rs92AlmanacText();

// What the sonde's receiver measured for one satellite.
struct Rs92Channel {
    int prn = 0;
    int32_t raw = 0;  // pseudorange count
};

class Rs92Module : public SondeModule {
  public:
    explicit Rs92Module(bool agp);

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
    // The twelve channels at a true position and time of week: the highest satellites, with
    // counts that the solution's relation turns back into their ranges plus the receiver's
    // clock offset; unused channels carry PRN 0.
    std::array<Rs92Channel, 12> Channels(double lat, double lon, double alt, uint32_t towMs) const;
    // The receiver's clock offset, as a range (km), at a time of week.
    static double ClockOffsetKm(uint32_t towMs);

  private:
    Rs92Options options_;
    std::vector<GpsElements> orbits_;  // the constellation, as its almanac file describes it
};

}  // namespace sondegen

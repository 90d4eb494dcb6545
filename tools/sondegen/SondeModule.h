// A sonde family of the synthesizer: it takes its own command-line options and turns a
// flight into the bits it transmits (with their rate and filtering), or the tones for the
// analogue sondes, and one truth line per frame or tone cycle. The audio rendering and the
// impairments are common to all families.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FlightModel.h"
#include "Modem.h"

namespace sondegen {

struct Transmission {
    std::vector<uint8_t> bits;  // in transmission order, 0/1
    double bitRate = 4800;
    double gaussianBt = 0.5;
    double symbolsPerBit = 1;  // line symbols (bits above) an information bit is sent as
    AudioTones tones;          // audio FSK families: the tones the bits are sent as
    double bitPhase = 0;       // where the first bit begins after the first sample, in bit periods
    std::vector<ToneSpan> toneSpans;  // analogue families: the tones sent instead of bits
    std::vector<std::string> truth;
};

class SondeModule {
  public:
    virtual ~SondeModule() = default;
    // Takes one of the family's options (reading its value through `value`); false when the
    // option is not the family's. A bad value sets `error`.
    virtual bool TakeOption(const std::string& name, const std::function<const char*()>& value,
                            std::string& error) = 0;
    virtual Transmission Transmit(const FlightModel& flight, int seconds) const = 0;
    // The family's options for the usage text.
    virtual std::string_view OptionsHelp() const = 0;
};

// The family of that name, or nothing.
std::unique_ptr<SondeModule> MakeSondeModule(std::string_view family);
// "rs41, ..." for the usage text.
std::string SondeFamilies();

}  // namespace sondegen

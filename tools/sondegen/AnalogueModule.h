// The analogue tone sondes, Vaisala RS80 and RS92 KL: a repeating cycle of audio tones, the
// reference K1 (10 kHz) for 250 ms, then one tone per channel, each lasting until 10 ms after
// the 10 ms slot in which a receiver timing from the reference's end reads it:
//
//   RS80     Ts to 260 ms, P to 510, K2 to 760, T to 1010, U to 1260   (cycle 1.51 s)
//   RS92 KL  T to 130 ms, U1 to 260, U2 to 380, K2 to 510, K3 to 630, P to 760   (1.01 s)
//
// The channel frequencies come from the flight: a channel's position p between the low
// reference K2 (7600 Hz; the KL's K3 7700 Hz) and K1, 1/f = 1/K2 - p (1/K2 - 1/K1), with p
// from pressure, temperature, humidity and the instrument's own temperature, kept below 0.7 so
// that no channel comes near the reference. An offset moves every tone (oscillators off).
#pragma once

#include <string>
#include <vector>

#include "FlightModel.h"
#include "SondeModule.h"

namespace sondegen {

enum class AnalogueKind { Rs80, Rs92Kl };

struct AnalogueTone {
    const char* name;  // the channel's name in the truth
    double hz;
    double untilMs;  // end of the tone after the reference, ms
};

class AnalogueModule {
  public:
    static constexpr double kReferenceHz = 10000;
    static constexpr double kReferenceMs = 250;

    AnalogueModule(AnalogueKind kind, double offsetHz, const FlightModel& flight);
    // Cycle k: the reference, then the channel tones, beginning `start` seconds in.
    std::vector<AnalogueTone> Cycle(double start) const;
    double CycleSeconds() const;
    // The cycles that fill `seconds`, as tones and one truth line per cycle.
    std::vector<ToneSpan> Tones(int seconds, std::vector<std::string>* truth) const;

  private:
    AnalogueKind kind_;
    double offsetHz_;
    const FlightModel& flight_;
};

class AnalogueFamily : public SondeModule {
  public:
    explicit AnalogueFamily(AnalogueKind kind) : kind_(kind) {}
    bool TakeOption(const std::string& name, const std::function<const char*()>& value,
                    std::string& error) override;
    Transmission Transmit(const FlightModel& flight, int seconds) const override;
    std::string_view OptionsHelp() const override;

  private:
    AnalogueKind kind_;
    double offsetHz_ = 0;
};

}  // namespace sondegen

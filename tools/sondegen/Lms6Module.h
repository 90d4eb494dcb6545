// LMS-6 messages from the flight model: every second a "$RT" message (serial, frame number,
// time of week, position, check) and a "$RM" message, then filler characters, sent as
// asynchronous characters at 9600 bit/s (start bit, eight data bits least significant first,
// stop bit) with the line idle between the seconds' bursts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FlightModel.h"
#include "SondeModule.h"

namespace sondegen {

struct Lms6Options {
    unsigned serial = 4321;
    int firstFrame = 1000;
    uint32_t firstTowMs = 302400000;  // Wednesday 12:00:00
    int payloadLength = 60;           // n, bytes 8..9
    int damagedSecond = -1;           // this second's "$RT" message gets a flipped bit
};

class Lms6Module {
  public:
    static constexpr double kBitRate = 9600;
    static constexpr double kGaussianBt = 0.5;
    static constexpr double kBitPhase = 0.3;
    // Characters a second carries before the line falls idle until the next second.
    static constexpr int kCharactersPerSecond = 880;

    Lms6Module(const Lms6Options& options, const FlightModel& flight);
    // The "$RT" message of second k (bytes 0 .. n + 11) and its truth line.
    std::vector<uint8_t> Message(int second, std::string* truth) const;
    // The characters of second k: the "$RT" and "$RM" messages, then filler.
    std::vector<uint8_t> Characters(int second, std::vector<std::string>* truth) const;
    // Line bits (1: the idle and stop level) of `seconds` seconds.
    std::vector<uint8_t> Bits(int seconds, std::vector<std::string>* truth) const;

    // Writes the check of a message whose payload length bytes are set.
    static void Seal(std::vector<uint8_t>& message);
    // Start bit, the byte least significant bit first, stop bit.
    static void AppendCharacter(std::vector<uint8_t>& bits, uint8_t byte);

  private:
    Lms6Options o_;
    const FlightModel& flight_;
};

class Lms6Family : public SondeModule {
  public:
    bool TakeOption(const std::string& name, const std::function<const char*()>& value,
                    std::string& error) override;
    Transmission Transmit(const FlightModel& flight, int seconds) const override;
    std::string_view OptionsHelp() const override;

  private:
    Lms6Options options_;
};

}  // namespace sondegen

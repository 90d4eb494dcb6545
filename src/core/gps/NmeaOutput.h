// The NMEA position output: the sonde's position as a "$GPRMC" and a "$GPGGA" sentence per fix
// on a serial port, so that navigation software expecting a GPS receiver follows the sonde.
// The "GPS output enable" toggle opens and closes the port; it subscribes to the decoded
// fixes and sends one pair of sentences per valid fix. Owned by the document; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/gps/SerialLink.h"
#include "core/interfaces/SerialPort.h"
#include "core/model/FixPublisher.h"

namespace teltrace {

struct Settings;
class Clock;
class UiHost;

struct NmeaFix {
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
    double altitude = 0;   // metres
    double direction = 0;  // degrees the sonde moves from
    double speed = 0;      // m/s
    double residual = 0;   // km, 0 when the decoder has none
    int satellites = 0;    // 0 when unknown
};

// The sentences of one fix made at `now` (seconds since 1970, UTC), each with its checksum
// and line end; none when the position or the residual is out of range.
std::vector<std::string> NmeaPositionSentences(const NmeaFix& fix, int64_t now, bool sendRmc,
                                               bool sendGga);

class NmeaOutput final : public FixSubscriber {
  public:
    NmeaOutput(Settings& settings, int32_t& gpsArmed, UiHost& ui, const Clock& clock,
               SerialPortFactory* ports)
        : settings_(settings), gpsArmed_(gpsArmed), ui_(ui), clock_(clock), ports_(ports) {}

    // "GPS output enable": flips GpsOutEnable, opening or closing the port; says why the port
    // did not open.
    PortResult Toggle();
    bool Enabled() const;
    bool PortOpen() const { return port_ != nullptr; }
    void SendNmeaPosition(const NmeaFix& fix);
    // A decoded fix goes out as its sentences while the output is enabled.
    void FixPublished(const DecodedFix& fix) override;
    // Flushes and closes the port (toggle off, program end).
    void Close();

  private:
    Settings& settings_;
    int32_t& gpsArmed_;
    UiHost& ui_;
    const Clock& clock_;
    SerialPortFactory* ports_;
    std::unique_ptr<SerialPort> port_;
};

}  // namespace teltrace

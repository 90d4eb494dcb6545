// The local GPS receiver link: the user's own receiver on a serial port, polled after every
// decoded audio block. Its NMEA sentences ($GPGLL, $GPGGA, $GPVTG, $GPRMC) set the local GPS
// position, course and speed and the home position the sonde finder and the map use; a SiRF
// receiver can also be switched to SiRF binary for a while to download its almanac (written as
// a SEM almanac) or its ephemeris (written as a raw ephemeris file). Owned by the document;
// main thread only. A download waits for its answers with UiHost::keepAlive, so that the
// pipeline, and with it the polling, goes on.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/gps/SerialLink.h"
#include "core/interfaces/SerialPort.h"
#include "core/model/SondeStore.h"

namespace teltrace {

struct Settings;
struct FlightValues;
class SessionFiles;
class Clock;
class UiHost;

struct LocalGpsContext {
    Settings& settings;
    FlightValues& flight;
    const SessionFiles& files;  // where the log directory's files are
    // The finder's home position and course follow the reference (the document wires it).
    std::function<void(const GeoPosition& reference, double course)> referenceMoved;
    int32_t& gpsArmed;
    const bool& running;  // decoding runs
    const Clock& clock;
    UiHost& ui;
    SerialPortFactory* ports;
};

// How a download runs: the menu's way, or the script engine's (shorter wait, no messages,
// fixed file names).
struct SirfDownloadOptions {
    int switchWaitSeconds = 3;
    bool messageBoxes = true;
    std::string almanacFile;    // empty: "gps_almanac_<UTC time>.txt"
    std::string ephemerisFile;  // empty: "gps_ephemeris_<UTC time>.txt"
};

inline constexpr size_t kGpsReceiveBufferSize = 500;

class LocalGpsLink {
  public:
    explicit LocalGpsLink(const LocalGpsContext& context) : ctx_(context) {}

    bool InputEnabled() const { return inputEnabled_; }
    bool PortOpen() const { return port_ != nullptr; }
    int AlmanacMessages() const { return almanacMessages_; }
    int EphemerisMessages() const { return ephemerisMessages_; }
    int EphemerisSatellites() const { return ephemerisSatellites_; }

    // "GPS input enable": opens the port when it turns on, flushes and closes it when off; says
    // why the port did not open.
    PortResult ToggleInput();
    // Reads what the receiver has sent and parses it (the pipeline calls it after each block).
    void PollGpsInput();
    // One received byte.
    void ParseByte(uint8_t byte);

    // The downloads do nothing (and give -1) without an open port, while decoding is stopped
    // or while another download waits; otherwise they give the number of messages stored.
    int DownloadAlmanac(const SirfDownloadOptions& options = {});
    int DownloadEphemeris(const SirfDownloadOptions& options = {});

    // Writes a SEM almanac from the first `count` lines of "rawalmanac.txt" into `fileName` in
    // the log directory; false when either file cannot be opened.
    bool ConvertRawAlmanacToSem(int count, std::string_view fileName) const;
    void SendSirfMessage(std::string_view hexPayload);
    void SendNmeaCommand(std::string_view text);
    // Flushes and closes the port (toggle off, program end).
    void Close();

  private:
    bool DownloadPossible() const;
    bool BinaryMessageComplete() const;
    void StoreBinaryMessage();
    void HandleSentence(std::string_view sentence);
    void RefreshFinder();
    void Write(std::span<const uint8_t> bytes);
    template <typename Condition>
    void WaitWhile(Condition condition);
    std::string SwitchToSirfCommand() const;
    std::string BackToNmeaPayload() const;

    LocalGpsContext ctx_;
    bool inputEnabled_ = false;
    std::unique_ptr<SerialPort> port_;
    std::array<uint8_t, kGpsReceiveBufferSize> buffer_{};
    size_t count_ = 0;
    bool almanacMode_ = false;
    bool ephemerisMode_ = false;
    int almanacMessages_ = 0;
    int ephemerisMessages_ = 0;
    int ephemerisSatellites_ = 0;
    std::string ephemerisPath_;
};

}  // namespace teltrace

// The serial-port pieces the local GPS link, the NMEA position output and the script engine
// share: opening a port with its three failure messages, the NMEA checksum suffix and the
// SiRF binary framing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/interfaces/SerialPort.h"

namespace teltrace {

class UiHost;

inline constexpr std::string_view kBuildLineSettingsFailed = "BuildCommDCB failed";
inline constexpr std::string_view kOpenPortFailed = "Error opening port";
inline constexpr std::string_view kSetLineSettingsFailed = "Error setting comm state";

// How switching a port on went: the reason is the message the user was shown (empty when the
// port opened, or when it was switched off).
struct PortResult {
    bool ok = true;
    std::string reason;
    explicit operator bool() const { return ok; }
};

struct OpenedPort {
    std::unique_ptr<SerialPort> port;  // none: it did not open
    PortResult result;
};

// Opens `port` at `rate`; on failure shows the failure's message and gives no port (callers
// disarm GPS tracking). Without a factory no port can be opened.
OpenedPort OpenGpsPort(SerialPortFactory* factory, int port, int rate,
                       const SerialTimeouts& timeouts, UiHost& ui);

// "*hh\r\n": the exclusive-or of every character after the leading '$' (up to an '*', if any).
std::string NmeaChecksumSuffix(std::string_view sentence);
// A received sentence's own checksum: true when it has none or when it matches.
bool NmeaChecksumValid(std::string_view sentence);

// A whole SiRF binary message around a payload given as hexadecimal byte pairs: A0 A2, the
// length (2 bytes), the payload, the 15-bit sum of the payload (2 bytes), B0 B3. Empty when the
// text is not whole hexadecimal byte pairs.
std::vector<uint8_t> SirfMessage(std::string_view hexPayload);
// Whether `message` is one whole SiRF binary message: start and end bytes, its length field
// and its payload sum.
bool SirfMessageValid(std::span<const uint8_t> message);

}  // namespace teltrace

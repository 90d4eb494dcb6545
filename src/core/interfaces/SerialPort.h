// SerialPort: one serial line to a GPS receiver or to a device reading NMEA. Core asks a
// SerialPortFactory for a port, opens it by port number at a rate (8 data bits, no parity,
// 1 stop bit, no flow control, DTR and RTS on) with read and write time-outs, reads what has
// arrived, writes, flushes and closes. How a port number becomes a device is the adapter's
// rule. Used on the main thread only; a port closes itself when destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace teltrace {

struct SerialTimeouts {
    int readTotalMs = 25;   // a read returns within this with what has arrived
    int writeTotalMs = 10;  // a write gives up after this plus the per-byte time
    int writePerByteMs = 0;
};

enum class SerialOpenResult {
    Ok,
    BadLineSettings,  // the rate (or the port number) makes no line settings
    OpenFailed,       // no such device, in use, or not allowed
    SettingsFailed,   // the device refused the line settings
};

class SerialPort {
  public:
    virtual ~SerialPort() = default;
    virtual SerialOpenResult Open(int port, int rate, const SerialTimeouts& timeouts) = 0;
    virtual bool IsOpen() const = 0;
    // Up to buffer.size() bytes; 0 when nothing arrived within the read time-out.
    virtual size_t Read(std::span<uint8_t> buffer) = 0;
    // The bytes written before the write time-out.
    virtual size_t Write(std::span<const uint8_t> bytes) = 0;
    // Waits (at most the write time-out) until the output has left.
    virtual void Flush() = 0;
    virtual void Close() = 0;
};

class SerialPortFactory {
  public:
    virtual ~SerialPortFactory() = default;
    virtual std::unique_ptr<SerialPort> Create() = 0;
};

}  // namespace teltrace

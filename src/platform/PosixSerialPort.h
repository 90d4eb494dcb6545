// PosixSerialPort: the SerialPort over a POSIX terminal device (termios), so that it also
// opens the pseudo-terminals tests and virtual port pairs use. Port numbers stand for devices
// by one fixed rule, and nothing else is ever opened:
//     1 …  99  ->  /dev/ttyUSB0 … /dev/ttyUSB98   (USB serial adapters, most GPS mice)
//   101 … 199  ->  /dev/ttyACM0 … /dev/ttyACM98   (USB CDC receivers)
//   201 … 299  ->  /dev/ttyS0 … /dev/ttyS98       (built-in serial ports)
//   301 … 399  ->  /dev/pts/0 … /dev/pts/98       (pseudo-terminals, e.g. a socat pair)
// The device must be a terminal; it is opened exclusively. Reads and writes wait with poll()
// for at most the time-outs. Main thread only; closes itself when destroyed.
#pragma once

#include <optional>
#include <string>

#include "core/interfaces/SerialPort.h"

namespace teltrace {

// The device of a port number, or nothing for a number outside the rule.
std::optional<std::string> SerialDevicePath(int port);
// The port number of a device path that the rule covers, or nothing.
std::optional<int> SerialPortNumber(const std::string& devicePath);

class PosixSerialPort : public SerialPort {
  public:
    PosixSerialPort() = default;
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    SerialOpenResult Open(int port, int rate, const SerialTimeouts& timeouts) override;
    bool IsOpen() const override { return fd_ >= 0; }
    size_t Read(std::span<uint8_t> buffer) override;
    size_t Write(std::span<const uint8_t> bytes) override;
    void Flush() override;
    void Close() override;

  private:
    int fd_ = -1;
    SerialTimeouts timeouts_;
};

class PosixSerialPortFactory : public SerialPortFactory {
  public:
    std::unique_ptr<SerialPort> Create() override { return std::make_unique<PosixSerialPort>(); }
};

}  // namespace teltrace

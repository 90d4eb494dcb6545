#include "platform/PosixSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>

namespace teltrace {

namespace {

struct DeviceFamily {
    int firstPort;
    std::string_view prefix;
};

constexpr DeviceFamily kDeviceFamilies[] = {
    {1, "/dev/ttyUSB"},
    {101, "/dev/ttyACM"},
    {201, "/dev/ttyS"},
    {301, "/dev/pts/"},
};
constexpr int kPortsPerFamily = 99;

struct RateSetting {
    int rate;
    speed_t speed;
};

constexpr RateSetting kRates[] = {
    {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

std::optional<speed_t> SpeedOf(int rate) {
    for (const RateSetting& r : kRates) {
        if (r.rate == rate) return r.speed;
    }
    return std::nullopt;
}

using SteadyClock = std::chrono::steady_clock;

int MillisecondsLeft(SteadyClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::optional<std::string> SerialDevicePath(int port) {
    for (const DeviceFamily& family : kDeviceFamilies) {
        if (port >= family.firstPort && port < family.firstPort + kPortsPerFamily) {
            return std::string(family.prefix) + std::to_string(port - family.firstPort);
        }
    }
    return std::nullopt;
}

std::optional<int> SerialPortNumber(const std::string& devicePath) {
    for (const DeviceFamily& family : kDeviceFamilies) {
        if (devicePath.rfind(family.prefix, 0) != 0) continue;
        const std::string_view digits = std::string_view(devicePath).substr(family.prefix.size());
        if (digits.empty() || digits.size() > 2 || (digits.size() > 1 && digits[0] == '0'))
            return std::nullopt;
        int number = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            number = number * 10 + (c - '0');
        }
        if (number < kPortsPerFamily) return family.firstPort + number;
    }
    return std::nullopt;
}

PosixSerialPort::~PosixSerialPort() {
    Close();
}

SerialOpenResult PosixSerialPort::Open(int port, int rate, const SerialTimeouts& timeouts) {
    Close();
    const std::optional<speed_t> speed = SpeedOf(rate);
    if (!speed) return SerialOpenResult::BadLineSettings;
    const std::optional<std::string> path = SerialDevicePath(port);
    if (!path) return SerialOpenResult::OpenFailed;

    const int fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return SerialOpenResult::OpenFailed;
    // Exclusive like a COM port: another program holding the lock keeps us out, and we keep
    // others out while open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return SerialOpenResult::OpenFailed;
    }
    termios tio{};
    if (!::isatty(fd) || ::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return SerialOpenResult::SettingsFailed;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0 ||
        ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return SerialOpenResult::SettingsFailed;
    }
    ::ioctl(fd, TIOCEXCL);
    // DTR and RTS on; pseudo-terminals have no modem lines, so a refusal is no failure.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &lines);
    fd_ = fd;
    timeouts_ = timeouts;
    return SerialOpenResult::Ok;
}

size_t PosixSerialPort::Read(std::span<uint8_t> buffer) {
    if (fd_ < 0 || buffer.empty()) return 0;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeouts_.readTotalMs) <= 0 || !(p.revents & POLLIN)) return 0;
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t PosixSerialPort::Write(std::span<const uint8_t> bytes) {
    if (fd_ < 0) return 0;
    const auto deadline =
        SteadyClock::now() +
        std::chrono::milliseconds(timeouts_.writeTotalMs +
                                  timeouts_.writePerByteMs * static_cast<int>(bytes.size()));
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        const int left = MillisecondsLeft(deadline);
        if (left == 0) break;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, left) <= 0) break;
    }
    return written;
}

void PosixSerialPort::Flush() {
    if (fd_ < 0) return;
    // tcdrain() could wait for ever on a line nobody reads; wait at most the write time-out.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeouts_.writeTotalMs);
    int queued = 0;
    while (::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 && MillisecondsLeft(deadline) > 0)
        ::poll(nullptr, 0, 1);
}

void PosixSerialPort::Close() {
    if (fd_ < 0) return;
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace teltrace

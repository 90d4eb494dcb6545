// The master side of a pseudo-terminal, for tests of code that opens serial ports: the slave is
// a real terminal device that the port rule of the serial adapter covers.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PosixSerialPort.h"

namespace teltrace::test {

inline constexpr int kEnoughMs = 2000;  // a bound for bytes already on their way, not a timing

// The master side of a fresh pseudo-terminal and the port number of its slave.
class Pty {
  public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        const char* name = ::ptsname(master_);
        if (name) port_ = SerialPortNumber(name);
    }
    ~Pty() {
        if (master_ >= 0) ::close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    std::optional<int> Port() const { return port_; }
    void Send(std::string_view bytes) const {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void Send(const std::vector<uint8_t>& bytes) const {
        Send(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // What has arrived, without waiting.
    std::string Available() const {
        std::string text;
        char chunk[512];
        ssize_t n;
        while ((n = ::read(master_, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<size_t>(n));
        return text;
    }
    // Exactly `count` bytes (fewer if they do not come).
    std::string Receive(size_t count) const {
        std::string text;
        while (text.size() < count) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, kEnoughMs) <= 0) break;
            // A hang-up with nothing left to read: no more bytes are coming.
            const std::string more = Available();
            if (more.empty() && (p.revents & POLLHUP)) break;
            text += more;
        }
        return text;
    }

  private:
    int master_ = -1;
    std::optional<int> port_;
};

}  // namespace teltrace::test

#define REQUIRE_PTY(pty) \
    if (!(pty).Port()) GTEST_SKIP() << "no pseudo-terminal with a number below 99"

// A packet engine played by a test: a TCP listener on the loopback address that accepts one
// client, reads what it sends and sends it monitored frames as the AGW protocol frames them.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace teltrace::test {

class FakePacketEngine {
  public:
    FakePacketEngine() : listen_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 4);
        socklen_t length = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
    }
    ~FakePacketEngine() {
        CloseClient();
        ::close(listen_);
    }
    int Port() const { return port_; }
    bool Accept() {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1) return false;
        client_ = ::accept(listen_, nullptr, nullptr);
        return client_ >= 0;
    }
    // What the client sent, waiting up to 2 s for `size` bytes.
    std::string Read(size_t size) {
        std::string got;
        while (got.size() < size) {
            pollfd p{client_, POLLIN, 0};
            if (::poll(&p, 1, 2000) != 1) break;
            char buffer[64];
            const ssize_t n =
                ::recv(client_, buffer, std::min(sizeof buffer, size - got.size()), 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }
    // One monitored UI frame: the 36-byte header, the text and its NUL.
    bool SendMonitor(const std::string& info) {
        std::string frame(36, '\0');
        frame[4] = 'U';
        frame.replace(8, 8, "N0CALL-7");
        frame += " 1:Fm N0CALL-7 To APRS <UI pid=F0 Len=20 >[12:00:00]\r" + info + "\r\r";
        frame.push_back('\0');
        return ::send(client_, frame.data(), frame.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(frame.size());
    }
    void CloseClient() {
        if (client_ >= 0) ::close(client_);
        client_ = -1;
    }

  private:
    int listen_;
    int client_ = -1;
    int port_ = 0;
};

}  // namespace teltrace::test

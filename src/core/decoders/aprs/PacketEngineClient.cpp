#include "core/decoders/aprs/PacketEngineClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/output/ServerSockets.h"

namespace teltrace {

namespace {

constexpr size_t kReceiveSize = 4096;
// A poll drains what has arrived but stops after this much, so that a flood cannot hold the
// user interface; the rest waits for the next tick.
constexpr size_t kReceivesPerService = 64;

}  // namespace

bool PacketEngineClient::Connect(const std::string& address, int port, int& code) {
    Close();
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    if (port <= 0 || port > 65535 || inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) {
        code = EINVAL;
        return false;
    }
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        code = errno;
        return false;
    }
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 &&
        errno != EINPROGRESS) {
        code = errno;
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    state_ = State::Connecting;
    requestSent_ = 0;
    return true;
}

PacketEngineClient::Event PacketEngineClient::Finish() {
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, 0) <= 0) return Event::None;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) {
        Close();
        return Event::ConnectFailed;
    }
    state_ = State::Connected;
    return Event::Connected;
}

void PacketEngineClient::SendPending() {
    static constexpr auto kRequest = MonitorRequest();
    while (requestSent_ < kRequest.size()) {
        int code = 0;
        const long sent =
            SendSome(fd_, reinterpret_cast<const char*>(kRequest.data()) + requestSent_,
                     kRequest.size() - requestSent_, code);
        if (sent <= 0) return;  // full or failing: the next tick tries again or sees the end
        requestSent_ += static_cast<size_t>(sent);
    }
}

PacketEngineClient::Event PacketEngineClient::Service(MonitorStream& stream) {
    Event event = Event::None;
    if (state_ == State::Connecting) {
        event = Finish();
        if (state_ != State::Connected) return event;
    }
    if (state_ != State::Connected) return event;
    SendPending();
    uint8_t buffer[kReceiveSize];
    for (size_t i = 0; i < kReceivesPerService; ++i) {
        int code = 0;
        const long got = ReceiveSome(fd_, reinterpret_cast<char*>(buffer), sizeof buffer, code);
        if (got > 0) {
            stream.Append({buffer, static_cast<size_t>(got)});
            continue;
        }
        if (got < 0 && WouldBlock(code)) break;
        // The packet engine closed its side, or the connection broke: polling goes on with
        // what arrived, no more will come.
        CloseSocket(fd_);
        fd_ = -1;
        state_ = State::Disconnected;
        return Event::Disconnected;
    }
    return event;
}

void PacketEngineClient::Close() {
    if (fd_ >= 0) CloseSocket(fd_);
    fd_ = -1;
    state_ = State::Closed;
}

}  // namespace teltrace

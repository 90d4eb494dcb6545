#include "platform/UdpAudioInput.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace teltrace {

namespace {

constexpr size_t kMaxDatagram = 65536;
// Room for a few seconds of audio while the pipeline is busy elsewhere.
constexpr int kReceiveBuffer = 1 << 20;

}  // namespace

UdpAudioInput::~UdpAudioInput() {
    Close();
}

bool UdpAudioInput::OpenSource(double& sampleRate) {
    const std::string where = "UDP " + address_ + ":" + std::to_string(port_);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    if (port_ < 0 || port_ > 65535 || inet_pton(AF_INET, address_.c_str(), &addr.sin_addr) != 1) {
        SetError(where + ": not a valid IPv4 address and port");
        return false;
    }
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        SetError(where + ": " + std::strerror(errno));
        return false;
    }
    const int size = kReceiveBuffer;
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int error = errno;
        SetError(where + ": " +
                 (error == EADDRINUSE ? std::string("the port is in use")
                                      : std::string(std::strerror(error))));
        CloseSource();
        return false;
    }
    socklen_t length = sizeof addr;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &length);
    boundPort_ = ntohs(addr.sin_port);
    datagram_.assign(kMaxDatagram, 0);
    datagramPos_ = datagramLength_ = 0;
    sampleRate = kSampleRate;
    return true;
}

PullAudioInput::ReadStatus UdpAudioInput::ReadSource(float* dst, size_t max, size_t& count) {
    count = 0;
    while (count < max) {
        if (datagramLength_ - datagramPos_ < 2) {
            const ssize_t n = ::recv(socket_, datagram_.data(), datagram_.size(), 0);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                if (errno == EINTR) continue;
                SetError("UDP audio: " + std::string(std::strerror(errno)));
                return ReadStatus::Failed;
            }
            datagramPos_ = 0;
            datagramLength_ = static_cast<size_t>(n);
            continue;
        }
        const uint8_t* s = datagram_.data() + datagramPos_;
        dst[count++] = static_cast<float>(static_cast<int16_t>(s[0] | s[1] << 8)) / 32768.0f;
        datagramPos_ += 2;
    }
    return count == 0 ? ReadStatus::NothingYet : ReadStatus::Data;
}

void UdpAudioInput::CloseSource() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
}

}  // namespace teltrace

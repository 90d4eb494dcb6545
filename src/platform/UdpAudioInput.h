// UdpAudioInput: audio that SDR receiver programs send over UDP - raw signed 16-bit
// little-endian mono samples at 48 kHz in datagrams. Listens on the loopback address unless
// another local address is given, so that only this machine can feed the decoder.
#pragma once

#include <string>

#include "platform/PullAudioInput.h"

namespace teltrace {

inline constexpr int kDefaultUdpAudioPort = 7355;

class UdpAudioInput : public PullAudioInput {
  public:
    explicit UdpAudioInput(int port, std::string address = "127.0.0.1")
        : port_(port), address_(std::move(address)) {}
    ~UdpAudioInput() override;
    // The port actually bound (useful when 0 asked for any free port).
    int BoundPort() const { return boundPort_; }

  protected:
    bool OpenSource(double& sampleRate) override;
    ReadStatus ReadSource(float* dst, size_t max, size_t& count) override;
    void CloseSource() override;

  private:
    int port_;
    std::string address_;
    int socket_ = -1;
    int boundPort_ = 0;
    std::vector<uint8_t> datagram_;
    size_t datagramPos_ = 0;
    size_t datagramLength_ = 0;
};

}  // namespace teltrace

// The TCP connection to the packet engine, never waiting: the connection is started at once
// and finished, the monitor request sent and the arrived bytes taken by Service(), which the
// pipeline tick calls. POSIX sockets; main thread only.
#pragma once

#include <cstddef>
#include <string>

#include "core/decoders/aprs/AprsMonitor.h"

namespace teltrace {

class PacketEngineClient {
  public:
    enum class State { Closed, Connecting, Connected, Disconnected };
    enum class Event { None, Connected, ConnectFailed, Disconnected };

    PacketEngineClient() = default;
    ~PacketEngineClient() { Close(); }
    PacketEngineClient(const PacketEngineClient&) = delete;
    PacketEngineClient& operator=(const PacketEngineClient&) = delete;

    // Starts connecting to an IPv4 address in dotted form; false (errno in `code`) when that
    // fails at once. A connection that completes at once is reported by the next Service().
    bool Connect(const std::string& address, int port, int& code);
    // Finishes a pending connection (then sends the monitor request) and appends what has
    // arrived to `stream`. What changed, if anything.
    Event Service(MonitorStream& stream);
    void Close();
    State ConnectionState() const { return state_; }

  private:
    Event Finish();
    void SendPending();

    int fd_ = -1;
    State state_ = State::Closed;
    size_t requestSent_ = 0;  // bytes of the monitor request sent so far
};

}  // namespace teltrace

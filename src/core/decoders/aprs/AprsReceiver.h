// APRS positions from the packet engine: the connection, the receive ring and the poll that
// turns each uncompressed position of the monitor text into a point of the track, published
// like a decoded sonde's fix. The document starts, polls (every pipeline tick) and closes it.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/decoders/DecoderContext.h"
#include "core/decoders/aprs/AprsMonitor.h"
#include "core/decoders/aprs/PacketEngineClient.h"

namespace teltrace {

// Where the packet engine listens unless told otherwise.
inline constexpr std::string_view kPacketEngineAddress = "127.0.0.1";
inline constexpr int kPacketEnginePort = 8000;

inline constexpr std::string_view kPacketEngineConnectFailed = "Failed to connect to AGWPE";
inline constexpr std::string_view kPacketEngineConnected = "TCP/IP client connected to AGWPE";
inline constexpr std::string_view kPacketEngineTitle = "Teltrace from Orvane - connected to AGWPE";

class AprsReceiver {
  public:
    explicit AprsReceiver(const DecoderContext& context) : ctx_(context) {}

    // Empties the ring and the track and starts connecting; false (the status bar told why)
    // when that failed at once.
    bool Connect(const std::string& address, int port);
    // The pipeline tick: finishes the connection, takes what arrived and stores the positions
    // in it. A nested call (a redraw letting another tick through) does nothing.
    PacketEngineClient::Event Poll();
    void Close() { client_.Close(); }
    PacketEngineClient::State ConnectionState() const { return client_.ConnectionState(); }
    // Positions stored since the last connection.
    int64_t Positions() const { return positions_; }

  private:
    void Examine(std::string_view line);
    void Store(const LatLon& position);

    DecoderContext ctx_;
    PacketEngineClient client_;
    MonitorStream stream_;
    bool busy_ = false;
    int64_t positions_ = 0;
};

}  // namespace teltrace

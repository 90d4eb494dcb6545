// The APRS mode through the document against a packet engine played by the test: a TCP
// listener on the loopback address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "core/decoders/aprs/AprsMonitor.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

class FakeEngine {
  public:
    FakeEngine() : listen_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 4);
        socklen_t length = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
    }
    ~FakeEngine() {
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
    void SendMonitor(const std::string& info) {
        std::string frame(36, '\0');
        frame[4] = 'U';
        frame.replace(8, 8, "N0CALL-7");
        frame += " 1:Fm N0CALL-7 To APRS <UI pid=F0 Len=20 >[12:00:00]\r" + info + "\r\r";
        frame.push_back('\0');
        ASSERT_EQ(::send(client_, frame.data(), frame.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(frame.size()));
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

// Ticks until `done` holds (at most 2 s).
template <typename Done>
bool TickUntil(CTeltraceDoc& doc, Done done) {
    for (int i = 0; i < 200 && !done(); ++i) {
        doc.PipelineTick();
        ::usleep(10000);
    }
    return done();
}

TEST(AprsSession, StoresThePositionsOfTheMonitorTextAndSkipsMalformedOnes) {
    FakeEngine engine;
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    doc.packetEnginePort = engine.Port();
    doc.store.points.pointCount = 5;  // a previous flight's track goes
    ASSERT_TRUE(doc.StartDecoding(DecoderMode::Aprs));
    EXPECT_TRUE(doc.running);
    EXPECT_EQ(doc.settings.decode, static_cast<int32_t>(DecoderMode::Aprs));
    EXPECT_EQ(doc.store.points.pointCount, 0);
    ASSERT_TRUE(engine.Accept());
    ASSERT_TRUE(TickUntil(
        doc, [&] { return doc.Aprs().ConnectionState() == PacketEngineClient::State::Connected; }));
    EXPECT_EQ(t.ui.status, "TCP/IP client connected to AGWPE");
    EXPECT_EQ(t.ui.title, "Teltrace from Orvane - connected to AGWPE");
    const auto request = MonitorRequest();
    EXPECT_EQ(engine.Read(64), std::string(request.begin(), request.end()));

    engine.SendMonitor("!4903.50N/07201.75W-first");
    engine.SendMonitor("!4903.5N/07201.75W-malformed");
    engine.SendMonitor(">status text, no position");
    engine.SendMonitor("=5130.25S/00010.50E>second");
    ASSERT_TRUE(TickUntil(doc, [&] { return doc.Aprs().Positions() == 2; }));
    const PointHistory& points = doc.store.points;
    ASSERT_EQ(points.pointCount, 2);
    EXPECT_NEAR(points.pointLat[0], 49.0583333, 1e-6);
    EXPECT_NEAR(points.pointLon[0], -72.0291667, 1e-6);
    EXPECT_NEAR(points.pointLat[1], -51.5041667, 1e-6);
    EXPECT_NEAR(points.pointLon[1], 0.175, 1e-6);
    EXPECT_EQ(points.pointHeight[1], 0);
    EXPECT_EQ(points.pointPositionOk[1], 1);
    EXPECT_NEAR(doc.store.flight.lastGoodPosition.latitude, -51.5041667, 1e-6);

    // The engine closing leaves the mode running with nothing to poll; a stop and a new start
    // connect again.
    engine.CloseClient();
    ASSERT_TRUE(TickUntil(doc, [&] {
        return doc.Aprs().ConnectionState() == PacketEngineClient::State::Disconnected;
    }));
    EXPECT_TRUE(doc.running);
    doc.PipelineTick();
    EXPECT_EQ(points.pointCount, 2);
    doc.StopCapture();
    EXPECT_FALSE(doc.running);
    ASSERT_TRUE(doc.StartDecoding(DecoderMode::Aprs));
    EXPECT_TRUE(engine.Accept());
    doc.StopCapture();
    EXPECT_EQ(doc.Aprs().ConnectionState(), PacketEngineClient::State::Closed);
}

TEST(AprsSession, NoPacketEngineLeavesTheModeStopped) {
    int port = 0;
    {
        FakeEngine gone;  // a port nobody listens on once it is closed
        port = gone.Port();
    }
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    doc.packetEnginePort = port;
    const CTeltraceDoc::StartResult started = doc.StartDecoding(DecoderMode::Aprs);
    if (started) {
        // The refusal may come a tick later.
        TickUntil(doc, [&] { return !doc.running; });
    }
    EXPECT_FALSE(doc.running);
    EXPECT_EQ(t.ui.status, "Failed to connect to AGWPE");
    EXPECT_EQ(doc.Aprs().ConnectionState(), PacketEngineClient::State::Closed);
}

}  // namespace
}  // namespace teltrace

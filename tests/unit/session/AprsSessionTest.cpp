// The APRS mode through the document against a packet engine played by the test.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "core/decoders/aprs/AprsMonitor.h"
#include "support/FakePacketEngine.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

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
    test::FakePacketEngine engine;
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

    ASSERT_TRUE(engine.SendMonitor("!4903.50N/07201.75W-first"));
    ASSERT_TRUE(engine.SendMonitor("!4903.5N/07201.75W-malformed"));
    ASSERT_TRUE(engine.SendMonitor(">status text, no position"));
    ASSERT_TRUE(engine.SendMonitor("=5130.25S/00010.50E>second"));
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
        test::FakePacketEngine gone;  // a port nobody listens on once it is closed
        port = gone.Port();
    }
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    doc.packetEnginePort = port;
    // The generic start in the APRS mode connects as its own start command does.
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Aprs);
    doc.StartLastMode();
    if (doc.running) {
        // The refusal may come a tick later.
        TickUntil(doc, [&] { return !doc.running; });
    }
    EXPECT_FALSE(doc.running);
    EXPECT_FALSE(t.ui.timersRunning);
    EXPECT_TRUE(t.ui.messages.empty());
    EXPECT_EQ(t.ui.status, "Failed to connect to AGWPE");
    EXPECT_EQ(doc.Aprs().ConnectionState(), PacketEngineClient::State::Closed);
}

}  // namespace
}  // namespace teltrace

// The desktop program off screen in the APRS mode, against a packet engine played by the test:
// the start command connects, the tick polls, the positions reach the track.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/CMainFrame.h"
#include "app/TeltraceApp.h"
#include "core/decoders/aprs/AprsMonitor.h"
#include "core/session/Document.h"
#include "support/FakePacketEngine.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QTest::qWait(20);
    return condition();
}

TEST(AprsWindow, StartConnectsAndThePositionsReachTheTrack) {
    test::TempDir dir;
    test::FakePacketEngine engine;
    AppOptions o;
    o.settingsFile = dir / "Teltrace.ini";
    o.logDir = dir / "logs";
    o.soundCard = false;
    TeltraceApp app(o);
    app.Frame().show();
    CTeltraceDoc& doc = app.Doc();
    doc.packetEnginePort = engine.Port();
    const CommandId start = StartCommandOf(DecoderMode::Aprs);
    ASSERT_TRUE(app.Frame().Action(start));
    ASSERT_TRUE(app.Frame().Action(CommandId::ModeAprs));
    EXPECT_EQ(app.Frame().Action(start)->text(), "Start APRS decoding");

    app.Frame().Run(start);
    ASSERT_TRUE(doc.running);
    ASSERT_TRUE(engine.Accept());
    ASSERT_TRUE(WaitFor(
        [&] { return app.Frame().windowTitle() == "Teltrace from Orvane - connected to AGWPE"; }));
    const auto request = MonitorRequest();
    EXPECT_EQ(engine.Read(64), std::string(request.begin(), request.end()));
    ASSERT_TRUE(WaitFor([&] { return !app.Frame().Action(start)->isEnabled(); }));
    EXPECT_TRUE(app.Frame().Action(start)->isChecked());

    ASSERT_TRUE(engine.SendMonitor("!4903.50N/07201.75W-first"));
    ASSERT_TRUE(engine.SendMonitor("!4903.5N/07201.75W-malformed"));
    ASSERT_TRUE(engine.SendMonitor("=5130.25S/00010.50E>second"));
    ASSERT_TRUE(WaitFor([&] { return doc.store.points.pointCount == 2; }));
    EXPECT_NEAR(doc.store.points.pointLat[0], 49.0583333, 1e-6);
    EXPECT_NEAR(doc.store.points.pointLon[1], 0.175, 1e-6);

    app.Frame().Run(CommandId::Stop);
    EXPECT_FALSE(doc.running);
    EXPECT_EQ(doc.Aprs().ConnectionState(), PacketEngineClient::State::Closed);
}

// Dire Wolf as the packet engine: run by tests/e2e/aprs_direwolf.py inside its network
// namespace, which names Dire Wolf's port and the positions it will hear, then plays the audio
// once the monitor request has reached Dire Wolf.
TEST(AprsWindow, StoresThePositionsDireWolfHears) {
    const char* port = std::getenv("TELTRACE_DIREWOLF_PORT");
    const char* expectedText = std::getenv("TELTRACE_DIREWOLF_EXPECTED");
    if (!port || !expectedText) GTEST_SKIP() << "run by tests/e2e/aprs_direwolf.py";
    std::vector<std::pair<double, double>> expected;
    for (const QString& pair : QString(expectedText).split(';')) {
        const QStringList values = pair.split(',');
        ASSERT_EQ(values.size(), 2);
        expected.emplace_back(values[0].toDouble(), values[1].toDouble());
    }
    test::TempDir dir;
    AppOptions o;
    o.settingsFile = dir / "Teltrace.ini";
    o.logDir = dir / "logs";
    o.soundCard = false;
    TeltraceApp app(o);
    app.Frame().show();
    CTeltraceDoc& doc = app.Doc();
    doc.packetEnginePort = std::atoi(port);
    app.Frame().Run(StartCommandOf(DecoderMode::Aprs));
    ASSERT_TRUE(doc.running);
    const int count = static_cast<int>(expected.size());
    ASSERT_TRUE(WaitFor([&] { return doc.store.points.pointCount >= count; }, 30000))
        << doc.store.points.pointCount << " of " << count;
    // Nothing more may come: the skipped frames arrive among the good ones.
    QTest::qWait(1000);
    ASSERT_EQ(doc.store.points.pointCount, count);
    for (int i = 0; i < count; ++i) {
        EXPECT_NEAR(doc.store.points.pointLat[i], expected[static_cast<size_t>(i)].first, 1e-6);
        EXPECT_NEAR(doc.store.points.pointLon[i], expected[static_cast<size_t>(i)].second, 1e-6);
    }
    app.Frame().Run(CommandId::Stop);
    EXPECT_FALSE(doc.running);
}

}  // namespace
}  // namespace teltrace

// Scripts in the desktop program, off screen: the autostart script runs at the first paint,
// decoding goes on while it waits, and Escape or closing the window stops it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/CMainFrame.h"
#include "app/TeltraceApp.h"
#include "core/control/ScriptEngine.h"
#include "core/session/Document.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

AppOptions Options(const test::TempDir& dir) {
    AppOptions o;
    o.settingsFile = dir / "Teltrace.ini";
    o.logDir = dir / "logs";
    o.sourceFile = std::string(TELTRACE_SOURCE_DIR) + "/tests/data/rs41/clean/clean.flac";
    o.mode = DecoderMode::Rs41;
    o.realtime = false;
    o.soundCard = false;
    return o;
}

bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QTest::qWait(20);
    return condition();
}

void WriteAutostart(const test::TempDir& dir, const std::string& script) {
    std::filesystem::create_directories(dir.path() / "logs");
    std::ofstream(dir.path() / "logs" / std::string(kAutostartScriptName)) << script;
}

TEST(ScriptWindow, AutostartScriptDecodesWhileItWaitsAndEscapeStopsIt) {
    test::TempDir dir;
    WriteAutostart(dir, "start\nwait for 1:00:00\nstop\n");
    TeltraceApp app(Options(dir));
    // The script holds the event loop while it waits: look and press Escape from inside it.
    int pointsDuringWait = 0;
    bool runningDuringWait = false;
    std::string titleDuringWait;
    std::function<void()> lookThenEscape = [&] {
        if (app.Doc().store.points.pointCount < 3) {
            QTimer::singleShot(50, lookThenEscape);
            return;
        }
        pointsDuringWait = app.Doc().store.points.pointCount;
        runningDuringWait = app.Doc().running;
        titleDuringWait = app.Frame().windowTitle().toStdString();
        QTest::keyClick(&app.Frame(), Qt::Key_Escape);
    };
    QTimer::singleShot(50, lookThenEscape);
    app.Frame().show();
    ASSERT_TRUE(WaitFor([&] {
        return app.Frame().windowTitle().toStdString() == kScriptTitleEnded;
    })) << app.Frame().windowTitle().toStdString();
    EXPECT_GE(pointsDuringWait, 3);
    EXPECT_TRUE(runningDuringWait);
    EXPECT_EQ(titleDuringWait, std::string(kScriptTitleLine) + "wait for 1:00:00");
    EXPECT_FALSE(app.Doc().running);  // the end steps stopped decoding
    EXPECT_FALSE(app.Frame().Script().Running());
}

TEST(ScriptWindow, ClosingTheWindowStopsTheScriptFirst) {
    test::TempDir dir;
    WriteAutostart(dir, "start\nwait for 1:00:00\nrepeat\n");
    TeltraceApp app(Options(dir));
    bool stillShownAfterClose = false;
    std::function<void()> closeDuringWait = [&] {
        if (!app.Frame().Script().Running()) {
            QTimer::singleShot(50, closeDuringWait);
            return;
        }
        app.Frame().close();
        stillShownAfterClose = app.Frame().isVisible();
    };
    QTimer::singleShot(50, closeDuringWait);
    app.Frame().show();
    ASSERT_TRUE(WaitFor([&] { return !app.Frame().isVisible(); }));
    EXPECT_TRUE(stillShownAfterClose);  // the close waited for the script to return
    EXPECT_TRUE(app.Frame().Script().StopRequested());
    EXPECT_FALSE(app.Doc().running);
}

}  // namespace
}  // namespace teltrace

// The script engine on a document with a headless interface and a fixed clock: the line rules,
// the waits, the arming from real orbit files, and how a script ends.
#include "core/control/ScriptEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/interfaces/HttpClient.h"
#include "support/FakeAudioInput.h"
#include "support/MemorySerialPort.h"
#include "support/ReferenceVectors.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(ScriptLines, ComTextEndingsAndEscapes) {
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"AT<crlf>", "AT\r\n"}, {"\\41\\42", "AB"},   {"a\\\\b", "a\\b"},
        {"x<cr>y<cr>", "xy\r"}, {"x<cr>y", "x<cr>y"},  // removed only when the text also ends with
                                                       // it
        {"a<lf>b<lf>", "ab\n"}, {"\\zzq", "\\q"},  // not hexadecimal: the backslash stays, the two
                                                   // characters go
        {"end\\", "end\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bytes(ComTextBytes(c.text)), c.bytes) << c.text;

    const std::optional<ComLine> com = ParseComLine("com 1:9600 AT<crlf>");
    ASSERT_TRUE(com);
    EXPECT_EQ(com->port, 1);
    EXPECT_EQ(com->rate, 9600);
    EXPECT_EQ(Bytes(com->bytes), "AT\r\n");
    EXPECT_FALSE(ParseComLine("com 1:9600"));
    EXPECT_FALSE(ParseComLine("com x:9600 AT"));
}

TEST(ScriptLines, WaitArithmeticOnAFixedClock) {
    // 07:00:00 local time, one hour ahead of UTC.
    const int64_t sevenLocal = SecondsFromUtc(2026, 12, 15, 6, 0, 0);
    const ManualClock clock(sevenLocal, 3600);
    EXPECT_EQ(WaitUntilTarget("wait until 06:00:00", clock), sevenLocal + 23 * 3600);
    EXPECT_EQ(WaitUntilTarget("wait until 07:30:00", clock), sevenLocal + 1800);
    EXPECT_EQ(WaitUntilTarget("wait until 07:00:00", clock), sevenLocal);
    EXPECT_EQ(WaitUntilTarget("wait until 2026-12-16 07:00:00", clock), sevenLocal + 86400);
    EXPECT_FALSE(WaitUntilTarget("wait until soon", clock));
    EXPECT_EQ(WaitForTarget("wait for 1:02:03", 1000), 1000 + 3723);
    EXPECT_EQ(WaitForTarget("wait for 0:90:00", 0), 5400);
    EXPECT_FALSE(WaitForTarget("wait for", 0));
}

TEST(ScriptLines, DownloadNamesStayInTheLogDirectory) {
    const auto ok = ParseDownloadLine("download http://example.org/gps/current.alm");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->url, "http://example.org/gps/current.alm");
    EXPECT_EQ(ok->fileName, "current.alm");
    for (const char* refused :
         {"download http://example.org/../x", "download http://example.org/a/..",
          "download http://example.org/a/./b", "download http://example.org/",
          "download http://example.org", "download https://example.org/x",
          "download http://example.org/a\\..\\x"})
        EXPECT_FALSE(ParseDownloadLine(refused)) << refused;
}

struct RecordingHttp : HttpClient {
    std::vector<std::string> urls;
    std::optional<std::string> answer;
    std::optional<std::string> Get(std::string_view url, const HttpFetchLimits&) override {
        urls.emplace_back(url);
        return answer;
    }
};

// A document, its engine and a script file in the log directory. Each wait step advances the
// fixed clock by the step's 100 ms, so waits take no real time.
struct ScriptRig {
    explicit ScriptRig(AudioInput* input = nullptr) : t(input, test::kTestNow, &ports) {
        ScriptServices services{*t.doc, t.ui, t.clock};
        services.serialPorts = &ports;
        services.http = &http;
        services.idle = [this] {
            ++idleSteps;
            if (onIdle) onIdle();
        };
        services.sleep = [this](int ms) {
            sleptMs += ms;
            t.clock.set(test::kTestNow + sleptMs / 1000);
        };
        engine = std::make_unique<ScriptEngine>(services);
    }
    std::string Write(const std::string& text, const std::string& name = "script.txt") {
        const std::string path = t.doc->files.InLogDirectory(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    ScriptEnd Run(const std::string& text) { return engine->RunScript(Write(text)); }

    test::MemorySerialFactory ports;
    RecordingHttp http;
    test::TestDocument t;
    std::unique_ptr<ScriptEngine> engine;
    std::function<void()> onIdle;
    int idleSteps = 0;
    int64_t sleptMs = 0;
};

TEST(ScriptEngine, RunsLinesWaitsAndEndsWithItsEndSteps) {
    test::FakeAudioInput audio;
    ScriptRig rig(&audio);
    rig.http.answer = "almanac text";
    bool runningDuringWait = false;
    rig.onIdle = [&] { runningDuringWait = rig.t.doc->running; };
    const ScriptEnd end = rig.Run(
        "start\r\nwait for 0:00:02\r\ncom 3:4800 $PSRF<crlf>\r\n"
        "download http://host.example/a/b.alm\r\nany other line\r\n");
    EXPECT_EQ(end, ScriptEnd::Finished);
    EXPECT_TRUE(runningDuringWait);
    EXPECT_EQ(rig.sleptMs, 2000);
    EXPECT_EQ(rig.idleSteps, 20);
    EXPECT_EQ(rig.ports.line.port, 3);
    EXPECT_EQ(rig.ports.line.rate, 4800);
    EXPECT_EQ(rig.ports.line.written, "$PSRF\r\n");
    EXPECT_EQ(rig.ports.line.timeouts.writePerByteMs, 10);
    EXPECT_EQ(rig.ports.line.timeouts.writeTotalMs, 50);
    EXPECT_FALSE(rig.ports.line.open);
    ASSERT_EQ(rig.http.urls.size(), 1u);
    std::ifstream downloaded(rig.t.doc->files.InLogDirectory("b.alm"));
    std::stringstream body;
    body << downloaded.rdbuf();
    EXPECT_EQ(body.str(), "almanac text");
    // Decoding stopped at the end, and the title says so.
    EXPECT_FALSE(rig.t.doc->running);
    EXPECT_EQ(rig.t.ui.title, kScriptTitleEnded);
    EXPECT_FALSE(rig.engine->Running());
}

TEST(ScriptEngine, FailuresEndTheScriptWithoutItsEndSteps) {
    struct Case {
        const char* name;
        std::string script;
        std::string message;
    } cases[] = {
        {"port", "start\ncom 7:9600 AT<cr>\nstop\n", "Error opening port"},
        {"almanac", "start\narm 52 5 1013 2010 7 1 12 almanac missing.txt 2D\nstop\n",
         "SEM Almanac file reading failed"},
        {"rinex", "start\narm 52 5 1013 2010 7 1 12 rinex missing.10n 3D\nstop\n",
         "Rinex file reading failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeAudioInput audio;
        ScriptRig rig(&audio);
        rig.ports.line.openResult = SerialOpenResult::OpenFailed;
        EXPECT_EQ(rig.Run(c.script), ScriptEnd::Failed);
        ASSERT_FALSE(rig.t.ui.messages.empty());
        EXPECT_EQ(rig.t.ui.messages.back(), c.message);
        EXPECT_TRUE(rig.t.doc->running);  // "stop" never ran, nor the end steps
        EXPECT_TRUE(rig.engine->Running());
        EXPECT_NE(rig.t.ui.title, kScriptTitleEnded);
        EXPECT_EQ(rig.t.doc->gps.gpsArmed, 0);
        rig.t.doc->StopCapture();
    }
}

TEST(ScriptEngine, AMalformedLineIsNamedAndNothingRuns) {
    test::FakeAudioInput audio;
    ScriptRig rig(&audio);
    EXPECT_EQ(rig.Run("start\ncom 1:9600 AT<cr>\nwait for ten minutes\nstop\n"),
              ScriptEnd::Malformed);
    ASSERT_EQ(rig.t.ui.messages.size(), 1u);
    EXPECT_EQ(rig.t.ui.messages[0],
              "Script line 3 not understood (wait for needs H:M:S): wait for ten minutes");
    EXPECT_FALSE(rig.t.doc->running);
    EXPECT_TRUE(rig.ports.line.written.empty());
    EXPECT_TRUE(rig.t.ui.title.empty());
    EXPECT_FALSE(rig.engine->Running());
    // An unreadable file: nothing at all.
    EXPECT_EQ(rig.engine->RunScript(rig.t.logs.slashed() + "none.txt"), ScriptEnd::Unreadable);
    EXPECT_EQ(rig.t.ui.messages.size(), 1u);
}

TEST(ScriptEngine, RepeatRunsUntilTheStopFlag) {
    ScriptRig rig;
    rig.onIdle = [&] {
        // Escape pressed during the third pass's wait.
        if (rig.sleptMs == 2500) rig.engine->RequestStop();
    };
    EXPECT_EQ(rig.Run("wait for 0:00:01\nrepeat\n"), ScriptEnd::Finished);
    EXPECT_EQ(rig.sleptMs, 2600);  // the step that heard it sleeps its 100 ms
    EXPECT_TRUE(rig.engine->StopRequested());
    EXPECT_EQ(rig.t.ui.title, kScriptTitleEnded);

    // A repeat without waits still turns the loop, so the flag is heard there too.
    ScriptRig busy;
    busy.onIdle = [&] {
        if (busy.idleSteps == 5) busy.engine->RequestStop();
    };
    EXPECT_EQ(busy.Run("stop\nrepeat\n"), ScriptEnd::Finished);
    EXPECT_EQ(busy.idleSteps, 5);

    // "exit" ends before the next line.
    ScriptRig exiting;
    EXPECT_EQ(exiting.Run("exit\ncom 1:9600 AT<cr>\n"), ScriptEnd::Finished);
    EXPECT_TRUE(exiting.ports.line.written.empty());
}

TEST(ScriptEngine, ArmsFromTheRealBroadcastOrbitsIn2DOr3D) {
    const fs::path rinex = fs::path(TELTRACE_SHARED_DATA) / reference::kBroadcastFile;
    if (!fs::exists(rinex)) GTEST_SKIP() << "no orbit files in " << TELTRACE_SHARED_DATA;
    for (const char* ending : {"2D", "3D"}) {
        SCOPED_TRACE(ending);
        ScriptRig rig;
        fs::copy_file(rinex, rig.t.logs.path() / "brdc1820.10n");
        rig.Write("old", "ozitrack.wpt");
        const std::string line =
            std::string("arm 52.1 5.2 1002.5 2010 7 1 12 rinex brdc1820.10n ") + ending;
        EXPECT_EQ(rig.Run(line + "\n"), ScriptEnd::Finished);
        const Rs92GpsSolution& gps = rig.t.doc->gps;
        EXPECT_EQ(gps.gpsArmed, 1);
        EXPECT_EQ(gps.solutionMode, ending == std::string("2D") ? 0 : 1);
        EXPECT_EQ(gps.orbitKind, OrbitDataKind::Rinex);
        EXPECT_EQ(gps.flightDate, (std::array<int32_t, 3>{2010, 7, 1}));
        EXPECT_DOUBLE_EQ(gps.launchQnh, 1002.5);
        EXPECT_DOUBLE_EQ(rig.t.doc->settings.launchLat, 52.1);
        EXPECT_GE(gps.referencePrn, 1);
        EXPECT_FALSE(fs::exists(rig.t.logs.path() / "ozitrack.wpt"));
    }
    // Ending right after the file name: the name loses its last three characters.
    ScriptRig cut;
    fs::copy_file(rinex, cut.t.logs.path() / "brdc1820.10n");
    EXPECT_EQ(cut.Run("arm 52.1 5.2 1002.5 2010 7 1 12 rinex brdc1820.10n\n"), ScriptEnd::Failed);
    EXPECT_EQ(cut.t.ui.messages.back(), "Rinex file reading failed");
}

}  // namespace
}  // namespace teltrace

// The script engine over the real adapters: "com" lines on pseudo-terminals, "download" lines
// against an HTTP server on the loopback address, and the rule of "shell" lines.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/control/ScriptEngine.h"
#include "platform/CurlHttpClient.h"
#include "platform/DesktopLauncher.h"
#include "support/LoopbackHttpServer.h"
#include "support/PseudoTerminal.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

namespace fs = std::filesystem;
using test::Answer;
using test::LoopbackHttpServer;
using test::Pty;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A document and its engine over the real serial adapter and HTTP client.
struct PlatformRig {
    PlatformRig() : t(nullptr, test::kTestNow, &ports) {
        ScriptServices services{*t.doc, t.ui, t.clock};
        services.serialPorts = &ports;
        services.http = &http;
        engine = std::make_unique<ScriptEngine>(services);
    }
    ScriptEnd Run(const std::string& text) {
        const std::string path = t.doc->files.InLogDirectory("script.txt");
        std::ofstream(path, std::ios::binary) << text;
        return engine->RunScript(path);
    }
    PosixSerialPortFactory ports;
    CurlHttpClient http;
    test::TestDocument t;
    std::unique_ptr<ScriptEngine> engine;
};

TEST(ScriptCom, SendsTheTextWithItsLineEndAndEscapesToARealTerminal) {
    const struct {
        const char* text;
        std::string bytes;
    } cases[] = {{"AT<crlf>", "AT\r\n"}, {"\\41\\42", "AB"}, {"a\\\\b", "a\\b"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Pty pty;
        REQUIRE_PTY(pty);
        PlatformRig rig;
        EXPECT_EQ(rig.Run("com " + std::to_string(*pty.Port()) + ":9600 " + c.text + "\n"),
                  ScriptEnd::Finished);
        const std::string received = pty.Receive(c.bytes.size());
        EXPECT_EQ(received + pty.Available(), c.bytes);
    }
    // A port that does not open ends the script with the port's message.
    PlatformRig rig;
    EXPECT_EQ(rig.Run("com 98:9600 AT<cr>\nexit\n"), ScriptEnd::Failed);
    EXPECT_EQ(rig.t.ui.messages.back(), "Error opening port");
}

TEST(ScriptDownload, FetchesAFreshCopyIntoTheLogDirectory) {
    // Larger than the kept share: the rest is read and dropped.
    std::string body(200000, 'x');
    body.replace(0, 7, "almanac");
    LoopbackHttpServer server(Answer("200 OK", body));
    PlatformRig rig;
    EXPECT_EQ(rig.Run("download " + server.Url("/orbits/current.alm") + "\n"), ScriptEnd::Finished);
    const std::string kept = ReadFile(rig.t.logs.path() / "current.alm");
    EXPECT_EQ(kept.size(), 198999u);
    EXPECT_EQ(kept.substr(0, 7), "almanac");
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /orbits/current.alm HTTP/1.1\r\n", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("Cache-Control: no-cache"), std::string::npos);
}

TEST(ScriptDownload, ErrorsAndNamesOutsideTheLogDirectoryWriteNothing) {
    LoopbackHttpServer missing(Answer("404 Not Found", "no such file"));
    PlatformRig rig;
    EXPECT_EQ(rig.Run("download " + missing.Url("/gps/none.alm") + "\n"), ScriptEnd::Finished);
    EXPECT_FALSE(fs::exists(rig.t.logs.path() / "none.alm"));
    EXPECT_TRUE(rig.t.ui.messages.empty());  // nothing is shown for an HTTP error

    // A name that would leave the log directory: the script is refused before anything runs.
    const fs::path inside = rig.t.logs.path() / "sub";
    fs::create_directory(inside);
    rig.t.doc->settings.logDirectory = inside.string() + "/";
    const size_t before = missing.Requests().size();
    EXPECT_EQ(rig.Run("download " + missing.Url("/../x") + "\n"), ScriptEnd::Malformed);
    EXPECT_EQ(missing.Requests().size(), before);
    EXPECT_FALSE(fs::exists(rig.t.logs.path() / "x"));
    EXPECT_FALSE(fs::exists(inside / "x"));
}

TEST(ScriptDownload, ADeadServerTimesOut) {
    LoopbackHttpServer silent("", true);
    CurlHttpClient http;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(http.Get(silent.Url("/x"),
                          {.connectTimeoutSeconds = 1, .totalTimeoutSeconds = 1, .maxBytes = 100}));
    // A bound, not a timing: without the time-out the fetch would wait for ever.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(ScriptShell, RunsOnlyANamedExecutableAndNeverThroughAShell) {
    EXPECT_EQ(LaunchCommand("/bin/true --flag x"),
              (std::vector<std::string>{"/bin/true", "--flag", "x"}));
    const std::vector<std::string> byName = LaunchCommand("true");
    ASSERT_EQ(byName.size(), 1u);
    EXPECT_TRUE(fs::path(byName[0]).is_absolute()) << byName[0];
    EXPECT_EQ(LaunchCommand("  http://example.org/a b  "),
              (std::vector<std::string>{"xdg-open", "http://example.org/a b"}));
    EXPECT_EQ(LaunchCommand("notes.txt"), (std::vector<std::string>{"xdg-open", "notes.txt"}));
    EXPECT_TRUE(LaunchCommand("   ").empty());

    test::TempDir dir;
    const fs::path made = dir.path() / "made";
    const fs::path injected = dir.path() / "injected";
    DesktopLauncher launcher;
    ASSERT_TRUE(launcher.Open("/usr/bin/touch " + made.string()));
    // The words reach the program as they are: nothing expands "$(...)".
    ASSERT_TRUE(launcher.Open("/bin/echo $(touch " + injected.string() + ")"));
    for (int i = 0; i < 200 && !fs::exists(made); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(made));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(injected));
}

}  // namespace
}  // namespace teltrace

// An unattended station run headless: teltrace-cli --script with a real recording, the real
// broadcast orbits and an HTTP server on the loopback address.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/ChildProcess.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct Station {
    explicit Station(const std::string& script) {
        fs::create_directory(logs);
        std::ofstream(dir / "station.txt") << script;
    }
    ~Station() { ::close(devNull); }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;
    test::ChildProcess Start(const std::string& input) const {
        return test::ChildProcess(
            {TELTRACE_CLI, "-q", "-m", "m10", "--settings", dir / "none.ini", "--log-dir",
             logs.string(), "--set", "OutputDebug=1", "--script", dir / "station.txt", input},
            devNull, dir / "stdout.txt", dir / "stderr.txt",
            {"XDG_CONFIG_HOME=" + dir.path().string()});
    }
    std::string Err() const { return ReadText(dir / "stderr.txt"); }

    test::TempDir dir;
    fs::path logs = dir.path() / "logs";
    int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
};

TEST(CliScript, AnUnattendedStationRunsUntilStopped) {
    const fs::path rinex = fs::path(TELTRACE_SHARED_DATA) / "gps/brdc1820.10n";
    if (!fs::exists(rinex)) GTEST_SKIP() << "no orbit files in " << TELTRACE_SHARED_DATA;
    test::LoopbackHttpServer server(test::Answer("200 OK", "orbit data\n"));
    Station station(
        "start\n"
        "wait for 0:00:01\n"
        "arm 52.1 5.2 1002.5 2010 7 1 12 rinex brdc1820.10n 2D\n"
        "download " +
        server.Url("/orbits/current.alm") +
        "\n"
        "stop\n"
        "wait for 0:00:01\n"
        "repeat\n");
    fs::copy_file(rinex, station.logs / "brdc1820.10n");
    test::ChildProcess cli = station.Start(TELTRACE_TEST_DATA "/m10/dropout/dropout.wav");
    ASSERT_TRUE(cli.Started());
    // Round twice, then the stop flag (SIGTERM here, Escape on the desktop).
    ASSERT_TRUE(test::WaitUntil(
        [&] { return Count(station.Err(), "processing script command repeat") >= 2; },
        std::chrono::seconds(30)))
        << station.Err();
    cli.Signal(SIGTERM);
    const std::optional<int> status = cli.WaitFor(std::chrono::seconds(10));
    ASSERT_TRUE(status) << "still running after SIGTERM";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    const std::string err = station.Err();
    EXPECT_NE(err.find("Teltrace from Orvane - script ended"), std::string::npos) << err;
    // Armed: the satellites' positions of the flight's hour are written.
    EXPECT_NE(ReadText(station.logs / "sat_xyz.txt").find("Obs time 2010-07-01 12UTC"),
              std::string::npos);
    EXPECT_GE(server.Requests().size(), 2u);
    EXPECT_EQ(ReadText(station.logs / "current.alm"), "orbit data\n");
    // Decoding ran between the lines: the session files of the recording are there.
    bool sessionFile = false;
    for (const auto& entry : fs::directory_iterator(station.logs))
        sessionFile = sessionFile || entry.path().filename().string().starts_with("digitalsonde");
    EXPECT_TRUE(sessionFile);
}

TEST(CliScript, ALineNotUnderstoodRunsNothing) {
    Station station("start\nwait until tomorrow\nstop\n");
    test::ChildProcess cli = station.Start(TELTRACE_TEST_DATA "/m10/dropout/dropout.wav");
    const std::optional<int> status = cli.WaitFor(std::chrono::seconds(20));
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 2);
    const std::string err = station.Err();
    EXPECT_NE(err.find("Script line 2 not understood"), std::string::npos) << err;
    EXPECT_EQ(err.find("processing script command"), std::string::npos) << err;
}

}  // namespace
}  // namespace teltrace

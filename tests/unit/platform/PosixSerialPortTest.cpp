// The serial adapter and the GPS link on real pseudo-terminals: the test holds the master side
// and plays the GPS receiver (NMEA sentences, the SiRF almanac and ephemeris exchange) and the
// device that reads the NMEA position output.
#include "platform/PosixSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "core/gps/SerialLink.h"
#include "core/interfaces/Clock.h"
#include "core/interfaces/UiHost.h"
#include "core/session/Document.h"
#include "support/PseudoTerminal.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

constexpr int64_t kNow = 1797328800;  // 2026-12-15 10:00:00 UTC
using test::Pty;

TEST(PosixSerialPort, PortNumbersStandForDevicesByOneRule) {
    const std::pair<int, std::optional<std::string>> paths[] = {
        {1, "/dev/ttyUSB0"},   {99, "/dev/ttyUSB98"}, {100, std::nullopt},
        {101, "/dev/ttyACM0"}, {201, "/dev/ttyS0"},   {305, "/dev/pts/4"},
        {0, std::nullopt},     {-3, std::nullopt},    {400, std::nullopt},
    };
    for (const auto& [port, path] : paths) {
        EXPECT_EQ(SerialDevicePath(port), path) << port;
        if (path) {
            EXPECT_EQ(SerialPortNumber(*path), port);
        }
    }
    for (const char* other : {"/dev/pts/07", "/dev/pts/../sda", "/dev/ttyUSB99", "/dev/pts/",
                              "/etc/passwd", "/dev/ttyS1x", "ttyUSB0"}) {
        EXPECT_FALSE(SerialPortNumber(other)) << other;
    }
}

TEST(PosixSerialPort, OpenFailuresAreTold) {
    Pty pty;
    REQUIRE_PTY(pty);
    PosixSerialPort port;
    EXPECT_EQ(port.Open(*pty.Port(), 4801, {}), SerialOpenResult::BadLineSettings);
    EXPECT_EQ(port.Open(100, 4800, {}), SerialOpenResult::OpenFailed);
    int absent = 398;
    while (absent > 300 && std::filesystem::exists(*SerialDevicePath(absent)))
        --absent;
    EXPECT_EQ(port.Open(absent, 4800, {}), SerialOpenResult::OpenFailed);
    EXPECT_FALSE(port.IsOpen());

    ASSERT_EQ(port.Open(*pty.Port(), 4800, {}), SerialOpenResult::Ok);
    PosixSerialPort second;  // the port is held exclusively
    EXPECT_EQ(second.Open(*pty.Port(), 4800, {}), SerialOpenResult::OpenFailed);
    port.Close();
    EXPECT_EQ(second.Open(*pty.Port(), 4800, {}), SerialOpenResult::Ok);
}

// A document whose interface lets a test play the far end while a download waits.
class PlayingUiHost : public HeadlessUiHost {
  public:
    std::function<void()> onKeepAlive;
    void keepAlive() override {
        if (onKeepAlive) onKeepAlive();
    }
};

struct SerialDocument {
    SerialDocument() {
        DocumentServices services{ui, clock};
        services.serialPorts = &ports;
        doc = std::make_unique<CTeltraceDoc>(services);
        doc->settings.logDirectory = dir.slashed();
    }
    test::TempDir dir;
    PlayingUiHost ui;
    ManualClock clock{kNow};
    PosixSerialPortFactory ports;
    std::unique_ptr<CTeltraceDoc> doc;
};

TEST(PosixSerialPort, LocalGpsSentencesArriveInPieces) {
    Pty pty;
    REQUIRE_PTY(pty);
    SerialDocument s;
    CTeltraceDoc& doc = *s.doc;
    doc.settings.gpsPort = *pty.Port();
    doc.localGps.ToggleInput();
    ASSERT_TRUE(doc.localGps.PortOpen()) << (s.ui.messages.empty() ? "" : s.ui.messages[0]);

    pty.Send("$GPRMC,123519,A,4807.038,S,01131.0");
    doc.ProcessAudioBuffer();
    EXPECT_EQ(doc.store.flight.localGps.latitude, 0);
    pty.Send("00,W,022.4,084.4,230394,003.1,W*65\r\n");
    doc.ProcessAudioBuffer();
    EXPECT_NEAR(doc.store.flight.localGps.latitude, -48.1173, 1e-6);
    EXPECT_NEAR(doc.store.flight.localGps.longitude, -11.516667, 1e-6);
    EXPECT_NEAR(doc.store.flight.referenceCourse, 84.4, 1e-9);
    EXPECT_NEAR(doc.store.flight.localSpeed, 22.4, 1e-9);
    doc.localGps.ToggleInput();
    EXPECT_FALSE(doc.localGps.PortOpen());
}

TEST(PosixSerialPort, NmeaOutputReachesTheDeviceByteExact) {
    Pty pty;
    REQUIRE_PTY(pty);
    SerialDocument s;
    CTeltraceDoc& doc = *s.doc;
    doc.settings.gpsOutPort = *pty.Port();
    doc.nmea.Toggle();
    ASSERT_TRUE(doc.nmea.PortOpen());
    doc.publisher.Publish(test::PositionFix({-33.5, 18.25, 1234.5}, 200, 10));
    const std::string expected =
        "$GPRMC,100000.000,A,3330.00000,S,01815.00000,E,019.4,020.0,151226,,*1C\r\n"
        "$GPGGA,100000.000,3330.0000,S,01815.0000,E,1,00,00.0,1234.5,M,0.00,M,,*4F\r\n";
    EXPECT_EQ(pty.Receive(expected.size()), expected);
    doc.publisher.Publish(test::PositionFix({10, 181, 0}, 0, 0));  // dropped
    doc.nmea.Toggle();
    EXPECT_EQ(pty.Available(), "");
}

std::string HexOf(const std::vector<uint8_t>& bytes) {
    std::string hex;
    for (const uint8_t b : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", b);
        hex += pair;
    }
    return hex;
}

// A SiRF almanac message (id 14): `data` fills the 28 bytes after the satellite number, and
// message byte 17 is data[11].
std::vector<uint8_t> AlmanacMessage(int prn, uint8_t byte17 = 0xA1, uint8_t filler = 0x11) {
    std::vector<uint8_t> payload(30, filler);
    payload[0] = 14;
    payload[1] = static_cast<uint8_t>(prn);
    payload[13] = byte17;
    return SirfMessage(HexOf(payload));
}

std::vector<uint8_t> EphemerisMessage(int satellite, uint8_t byte7) {
    std::vector<uint8_t> payload(92, 0x22);
    payload[0] = 15;
    payload[1] = static_cast<uint8_t>(satellite);
    payload[3] = byte7;
    return SirfMessage(HexOf(payload));
}

size_t LineCount(const std::string& path) {
    std::ifstream in(path);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    return lines;
}

// The SEM almanacs written so far, oldest first (their names carry the time).
std::vector<std::string> SemAlmanacs(const test::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("gps_almanac_", 0) == 0) names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The receiver: after `poll` has been heard it sends `answer`; each wait of the program is one
// pipeline tick (unless `pipeline` is false: the wait then reads the port alone) and one second.
void PlayReceiver(SerialDocument& s, const Pty& pty, std::string& heard,
                  const std::vector<uint8_t>& poll, const std::vector<uint8_t>& answer,
                  bool pipeline = true) {
    bool answered = false;
    const std::string pollText(poll.begin(), poll.end());
    s.ui.onKeepAlive = [&, pollText, answer, answered]() mutable {
        heard += pty.Available();
        if (!answered && heard.find(pollText) != std::string::npos) {
            pty.Send(answer);
            answered = true;
        }
        if (pipeline) s.doc->ProcessAudioBuffer();
        s.clock.advance(1);
    };
}

TEST(PosixSerialPort, AlmanacDownloadFromASirfReceiver) {
    Pty pty;
    REQUIRE_PTY(pty);
    SerialDocument s;
    CTeltraceDoc& doc = *s.doc;
    doc.settings.gpsPort = *pty.Port();
    doc.localGps.ToggleInput();
    ASSERT_TRUE(doc.localGps.PortOpen());
    doc.running = true;  // the downloads need decoding to run; the test does the polling

    // The tail of an NMEA sentence still on its way, 24 good messages, one whose payload holds
    // the end bytes B0 B3, and messages that are not stored: satellites 0 and 33, byte 17 zero,
    // a damaged sum.
    std::vector<uint8_t> answer = {'2', '3', '*', '4', '4', '\r', '\n'};
    for (int prn = 1; prn <= 24; ++prn) {
        const auto m = AlmanacMessage(prn);
        answer.insert(answer.end(), m.begin(), m.end());
    }
    std::vector<uint8_t> endBytesInside = AlmanacMessage(25, 0xA1, 0xB0);
    endBytesInside[10] = 0xB3;
    endBytesInside = SirfMessage(HexOf({endBytesInside.begin() + 4, endBytesInside.end() - 4}));
    std::vector<uint8_t> damaged = AlmanacMessage(26);
    damaged[20] ^= 0x01;
    for (const auto& m : {endBytesInside, AlmanacMessage(0), AlmanacMessage(33),
                          AlmanacMessage(27, 0x00), damaged}) {
        answer.insert(answer.end(), m.begin(), m.end());
    }
    std::string heard;
    PlayReceiver(s, pty, heard, SirfMessage("9200"), answer);
    EXPECT_EQ(doc.localGps.DownloadAlmanac(), 25);
    heard += pty.Available();

    const std::vector<uint8_t> poll = SirfMessage("9200");
    const std::vector<uint8_t> back =
        SirfMessage("8102010100010501050100010001000100010001000112C0");
    EXPECT_EQ(heard, "$PSRF100,0,4800,8,1,0*0F\r\n" + std::string(poll.begin(), poll.end()) +
                         std::string(back.begin(), back.end()));
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0],
              "Almanac data for 25 satellites received.\nGPS receiver switched back to NMEA mode.");
    EXPECT_EQ(LineCount(s.dir / "rawalmanac.txt"), 25u);
    ASSERT_EQ(SemAlmanacs(s.dir).size(), 1u);
    EXPECT_EQ(FirstLine(SemAlmanacs(s.dir)[0]), "25");

    // A second download converts its own messages only.
    answer.clear();
    for (int prn = 1; prn <= 22; ++prn) {
        const auto m = AlmanacMessage(prn);
        answer.insert(answer.end(), m.begin(), m.end());
    }
    heard.clear();
    PlayReceiver(s, pty, heard, SirfMessage("9200"), answer);
    EXPECT_EQ(doc.localGps.DownloadAlmanac(), 22);
    EXPECT_EQ(LineCount(s.dir / "rawalmanac.txt"), 22u);
    const std::vector<std::string> sems = SemAlmanacs(s.dir);
    ASSERT_EQ(sems.size(), 2u);
    EXPECT_EQ(FirstLine(sems[0]), "25");
    EXPECT_EQ(FirstLine(sems[1]), "22");

    // The receiver speaks NMEA again, and so does the link.
    s.ui.onKeepAlive = nullptr;
    pty.Send("$GPGLL,3330.0000,S,00730.0000,W,100000,A\r\n");
    doc.ProcessAudioBuffer();
    EXPECT_NEAR(doc.store.flight.localGps.longitude, -7.5, 1e-9);
}

TEST(PosixSerialPort, EphemerisDownloadFromASirfReceiver) {
    Pty pty;
    REQUIRE_PTY(pty);
    SerialDocument s;
    CTeltraceDoc& doc = *s.doc;
    doc.settings.gpsPort = *pty.Port();
    doc.settings.gpsRate = 9600;
    doc.localGps.ToggleInput();
    ASSERT_TRUE(doc.localGps.PortOpen());
    doc.running = true;

    std::vector<uint8_t> answer;
    for (const auto& m : {EphemerisMessage(3, 1), EphemerisMessage(7, 0), EphemerisMessage(9, 1),
                          AlmanacMessage(4)}) {
        answer.insert(answer.end(), m.begin(), m.end());
    }
    std::string heard;
    // No pipeline tick runs meanwhile: the download's wait reads the answer from the port.
    PlayReceiver(s, pty, heard, SirfMessage("930000"), answer, false);
    const std::string file = s.dir / "gps_ephemeris_20261215100000.txt";
    EXPECT_EQ(doc.localGps.DownloadEphemeris(), 3);
    heard += pty.Available();
    EXPECT_EQ(heard.substr(0, 26), "$PSRF100,0,9600,8,1,0*0C\r\n");
    const std::vector<uint8_t> back = SirfMessage(
        "81020101000105010501000100010001000100010001"
        "2580");
    EXPECT_EQ(heard.substr(heard.size() - back.size()), std::string(back.begin(), back.end()));
    EXPECT_EQ(s.ui.messages,
              std::vector<std::string>{"Ephemerides for 2/3 satellites received.  GPS receiver "
                                       "switched back to NMEA mode."});
    ASSERT_EQ(LineCount(file), 3u);
    EXPECT_EQ(FirstLine(file).size(), 100u * 3);  // 100 bytes as "%02X "
}

}  // namespace
}  // namespace teltrace

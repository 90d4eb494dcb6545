#include "core/control/ScriptEngine.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "core/gps/Rs92GpsSolution.h"
#include "core/gps/SerialLink.h"
#include "core/interfaces/Clock.h"
#include "core/interfaces/HttpClient.h"
#include "core/interfaces/UiHost.h"
#include "core/session/Document.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

// Tested in this order; no word is the start of another, so a line is one command at most.
constexpr std::array<std::string_view, 11> kCommands = {
    "start",  "stop",     "com",        "shell",  "arm", "download ",
    "local ", "wait for", "wait until", "repeat", "exit"};

constexpr int kWaitStepMs = 100;
constexpr int64_t kSecondsPerDay = 86400;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void RemoveAll(std::string& text, std::string_view what) {
    for (size_t at; (at = text.find(what)) != std::string::npos;)
        text.erase(at, what.size());
}

struct ArmNumbers {
    double latitude = 0, longitude = 0, qnh = 0;
    std::optional<std::array<int, 4>> dateHour;  // year, month, day, hour
};

std::optional<ArmNumbers> ParseArmNumbers(std::string_view line) {
    const ClassicLocaleScope classic;
    const std::string text(line);
    ArmNumbers n;
    std::array<int, 4> d{};
    if (std::sscanf(text.c_str(), "arm %lf %lf %lf %d %d %d %d", &n.latitude, &n.longitude, &n.qnh,
                    &d[0], &d[1], &d[2], &d[3]) == 7) {
        n.dateHour = d;
        return n;
    }
    if (std::sscanf(text.c_str(), "arm %lf %lf %lf", &n.latitude, &n.longitude, &n.qnh) == 3)
        return n;
    return std::nullopt;
}

// The local time's offset from UTC at `now`, in seconds.
int64_t LocalOffset(const Clock& clock, int64_t now) {
    const std::optional<CalendarTime> local = clock.local(now);
    if (!local) return 0;
    return SecondsFromUtc(local->year, local->month, local->day, local->hour, local->minute,
                          local->second) -
           now;
}

}  // namespace

std::string_view ScriptCommandOf(std::string_view line) {
    for (std::string_view command : kCommands)
        if (StartsWith(line, command)) return command;
    return {};
}

std::vector<uint8_t> ComTextBytes(std::string_view text) {
    std::string body(text);
    std::string end;
    auto endsWith = [&](std::string_view suffix) {
        return body.size() >= suffix.size() &&
               std::string_view(body).substr(body.size() - suffix.size()) == suffix;
    };
    if (endsWith("<cr>")) {
        RemoveAll(body, "<cr>");
        end = "\r";
    } else if (endsWith("<lf>")) {
        RemoveAll(body, "<lf>");
        end = "\n";
    } else if (endsWith("<crlf>")) {
        RemoveAll(body, "<crlf>");
        end = "\r\n";
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(body.size() + end.size());
    for (size_t i = 0; i < body.size();) {
        if (body[i] != '\\') {
            bytes.push_back(static_cast<uint8_t>(body[i++]));
        } else if (i + 1 < body.size() && body[i + 1] == '\\') {
            bytes.push_back('\\');
            i += 2;
        } else if (i + 2 < body.size() && body[i + 2] != '\\') {
            const int high = HexDigit(body[i + 1]);
            const int low = HexDigit(body[i + 2]);
            // Not hexadecimal: the backslash stays, the two characters go all the same.
            bytes.push_back(high >= 0 && low >= 0 ? static_cast<uint8_t>(high * 16 + low) : '\\');
            i += 3;
        } else {
            bytes.push_back('\\');
            ++i;
        }
    }
    bytes.insert(bytes.end(), end.begin(), end.end());
    return bytes;
}

std::optional<ComLine> ParseComLine(std::string_view line) {
    if (line.size() < 5) return std::nullopt;
    const std::string rest(line.substr(4));
    ComLine com;
    if (std::sscanf(rest.c_str(), "%d:%d", &com.port, &com.rate) != 2) return std::nullopt;
    const size_t blank = rest.find(' ');
    if (blank == std::string::npos || blank + 1 >= rest.size()) return std::nullopt;
    com.bytes = ComTextBytes(std::string_view(rest).substr(blank + 1));
    return com;
}

std::optional<int64_t> WaitForTarget(std::string_view line, int64_t now) {
    if (line.size() <= 9) return std::nullopt;
    const std::string rest(line.substr(9));
    int h = 0, m = 0, s = 0;
    if (std::sscanf(rest.c_str(), "%d:%d:%d", &h, &m, &s) != 3) return std::nullopt;
    return now + (static_cast<int64_t>(h) * 60 + m) * 60 + s;
}

std::optional<int64_t> WaitUntilTarget(std::string_view line, const Clock& clock) {
    if (line.size() <= 11) return std::nullopt;
    const std::string rest(line.substr(11));
    const int64_t now = clock.now();
    const int64_t offset = LocalOffset(clock, now);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(rest.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) == 6)
        return SecondsFromUtc(y, mo, d, h, mi, s) - offset;
    if (std::sscanf(rest.c_str(), "%d:%d:%d", &h, &mi, &s) != 3) return std::nullopt;
    const CalendarTime today = UtcCalendar(now + offset);
    int64_t target = SecondsFromUtc(today.year, today.month, today.day, h, mi, s) - offset;
    if (target < now) target += kSecondsPerDay;
    return target;
}

std::optional<DownloadLine> ParseDownloadLine(std::string_view line) {
    constexpr std::string_view kScheme = "http://";
    const std::string_view url = line.substr(std::string_view("download ").size());
    if (!StartsWith(url, kScheme)) return std::nullopt;
    const std::string_view rest = url.substr(kScheme.size());
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    // A path stepping through "." or ".." could name a file outside the log directory once the
    // server or a proxy resolves it: such a line is refused whole.
    for (std::string_view path = rest.substr(slash + 1);;) {
        const size_t next = path.find('/');
        const std::string_view segment = path.substr(0, next);
        if (segment == "." || segment == "..") return std::nullopt;
        if (next == std::string_view::npos) break;
        path.remove_prefix(next + 1);
    }
    const std::string_view name = rest.substr(rest.rfind('/') + 1);
    if (name.empty() || name.find('\\') != std::string_view::npos) return std::nullopt;
    return DownloadLine{std::string(url), std::string(name)};
}

std::string ScriptLineProblem(std::string_view line) {
    const std::string_view command = ScriptCommandOf(line);
    if (command == "com" && !ParseComLine(line)) return "com needs PORT:RATE and a text to send";
    if (command == "shell" && line.size() <= 6) return "shell needs a program or document";
    if (command == "arm" && !ParseArmNumbers(line))
        return "arm needs latitude, longitude and QNH (and year, month, day, hour)";
    if (command == "download " && !ParseDownloadLine(line))
        return "download needs http://HOST/PATH/NAME with a file name that stays in the log "
               "directory";
    if (command == "local " && line.find("almanac") == std::string_view::npos &&
        line.find("ephemeris") == std::string_view::npos)
        return "local needs almanac or ephemeris";
    if (command == "wait for" && !WaitForTarget(line, 0)) return "wait for needs H:M:S";
    if (command == "wait until") {
        const ManualClock anyTime;
        if (!WaitUntilTarget(line, anyTime)) return "wait until needs [Y-M-D ]H:M:S";
    }
    return {};
}

ScriptEngine::ScriptEngine(ScriptServices services) : s_(std::move(services)) {
    if (!s_.sleep) {
        s_.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    }
}

ScriptEnd ScriptEngine::RunScript(const std::string& path) {
    running_ = true;
    stopRequested_ = false;
    waitTarget_ = 0;
    problem_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        running_ = false;
        return ScriptEnd::Unreadable;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    // A station left alone must not run half a script: every line is checked before the first
    // one runs.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (const std::string why = ScriptLineProblem(lines[i]); !why.empty()) {
            problem_ = Format("Script line %d not understood (%s): %s", static_cast<int>(i + 1),
                              why.c_str(), lines[i].c_str());
            s_.ui.messageBox(problem_);
            running_ = false;
            return ScriptEnd::Malformed;
        }
    }

    s_.ui.setMainTitle(kScriptTitleRunning);
    for (size_t next = 0; next < lines.size() && !stopRequested_;) {
        const std::string& line = lines[next++];
        s_.ui.setMainTitle(std::string(kScriptTitleLine) + line);
        if (ScriptCommandOf(line) == "repeat") {
            next = 0;
            // One turn of the loop, so that a script without waits still hears Escape.
            WaitStep();
        } else if (Execute(line) == Step::Fail) {
            return ScriptEnd::Failed;
        }
        if (waitTarget_ > s_.clock.now()) Wait();
    }
    if (s_.doc.running) s_.doc.StopCapture();
    s_.ui.setMainTitle(kScriptTitleEnded);
    running_ = false;
    return ScriptEnd::Finished;
}

void ScriptEngine::WaitStep() {
    s_.ui.keepAlive();
    if (s_.idle) s_.idle();
    s_.sleep(kWaitStepMs);
}

void ScriptEngine::Wait() {
    while (!stopRequested_ && s_.clock.now() < waitTarget_)
        WaitStep();
}

ScriptEngine::Step ScriptEngine::Execute(std::string_view line) {
    const std::string_view command = ScriptCommandOf(line);
    if (command == "start") {
        s_.doc.StartLastMode();
    } else if (command == "stop") {
        if (s_.doc.running) s_.doc.StopCapture();
    } else if (command == "com") {
        return Com(line);
    } else if (command == "shell") {
        if (s_.launcher) s_.launcher->Open(line.substr(6));
    } else if (command == "arm") {
        return Arm(line);
    } else if (command == "download ") {
        Download(line);
    } else if (command == "local ") {
        Local(line);
    } else if (command == "wait for") {
        if (const auto target = WaitForTarget(line, s_.clock.now())) waitTarget_ = *target;
    } else if (command == "wait until") {
        if (const auto target = WaitUntilTarget(line, s_.clock)) waitTarget_ = *target;
    } else if (command == "exit") {
        stopRequested_ = true;
    }
    return Step::Next;
}

ScriptEngine::Step ScriptEngine::Com(std::string_view line) {
    const std::optional<ComLine> com = ParseComLine(line);
    if (!com) return Step::Next;
    const SerialTimeouts timeouts{.readTotalMs = 25, .writeTotalMs = 50, .writePerByteMs = 10};
    OpenedPort opened = OpenGpsPort(s_.serialPorts, com->port, com->rate, timeouts, s_.ui);
    if (!opened.port) return Step::Fail;
    opened.port->Write(com->bytes);
    opened.port->Flush();
    opened.port->Close();
    return Step::Next;
}

ScriptEngine::Step ScriptEngine::Arm(std::string_view line) {
    const std::optional<ArmNumbers> numbers = ParseArmNumbers(line);
    if (!numbers) return Step::Next;
    CTeltraceDoc& doc = s_.doc;
    Rs92GpsSolution& gps = doc.gps;

    LaunchData launch;
    launch.latitude = numbers->latitude;
    launch.longitude = numbers->longitude;
    launch.qnh = numbers->qnh;
    if (numbers->dateHour) {
        const auto& [year, month, day, hour] = *numbers->dateHour;
        launch.dateText = Format("%04d%02d%02d", year, month, day);
        launch.hour = hour;
    } else {
        // The synoptic hour nearest the present local time.
        const int64_t now = s_.clock.now();
        const std::string stem = SynopticFileName(now + LocalOffset(s_.clock, now), "");
        launch.dateText = stem.substr(0, 8);
        launch.hour = std::atoi(stem.substr(8, 2).c_str());
    }
    launch.solutionMode = line.find("2D") != std::string_view::npos ? 0 : 1;
    launch.kind = gps.orbitKind;
    std::remove(doc.files.InLogDirectory("ozitrack.wpt").c_str());

    if (!Rs92GpsSolution::LaunchDateValid(launch.dateText)) {
        s_.ui.messageBox("Launch date format is wrong");
        return Step::Fail;
    }
    const double t = JulianDate(std::atoi(launch.dateText.substr(0, 4).c_str()),
                                std::atoi(launch.dateText.substr(4, 2).c_str()),
                                std::atoi(launch.dateText.substr(6, 2).c_str()), launch.hour, 0, 0);
    gps.weekRollovers = WeekRolloversAt(t);
    struct OrbitKeyword {
        std::string_view word;
        OrbitDataKind kind;
        std::string_view failure;
    };
    static constexpr std::array<OrbitKeyword, 3> kOrbitFiles = {{
        {"almanac ", OrbitDataKind::Almanac, "SEM Almanac file reading failed"},
        {"ephemeris ", OrbitDataKind::Ephemeris, "Ephemeris file reading failed"},
        {"rinex ", OrbitDataKind::Rinex, "Rinex file reading failed"},
    }};
    for (const OrbitKeyword& orbit : kOrbitFiles) {
        const size_t at = line.find(orbit.word);
        if (at == std::string_view::npos) continue;
        // The last three characters are the blank and the mode.
        std::string_view name = line.substr(at + orbit.word.size());
        name = name.substr(0, name.size() >= 3 ? name.size() - 3 : 0);
        if (!gps.ReadOrbitFile(orbit.kind, doc.files.InLogDirectory(name), t)) {
            gps.gpsArmed = 0;
            s_.ui.messageBox(orbit.failure);
            return Step::Fail;
        }
        launch.kind = orbit.kind;
    }
    // The orbit table is loaded: the rest of the arming (date, site, QNH, mode, reference
    // satellite, debug file) is the menu's own.
    if (!gps.LoadLaunchData(launch, LaunchUse::Arm)) return Step::Fail;
    gps.gpsArmed = 1;
    return Step::Next;
}

void ScriptEngine::Download(std::string_view line) {
    const std::optional<DownloadLine> download = ParseDownloadLine(line);
    if (!download || !s_.http) return;
    const std::optional<std::string> body = s_.http->Get(download->url, HttpFetchLimits{});
    if (!body) return;
    const std::string path = s_.doc.files.InLogDirectory(download->fileName);
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(body->data(), 1, body->size(), out);
        std::fclose(out);
    }
}

void ScriptEngine::Local(std::string_view line) {
    LocalGpsLink& link = s_.doc.localGps;
    if (!s_.doc.running || !link.PortOpen()) return;
    const std::string_view words = line.substr(std::string_view("local ").size());
    if (words.find("almanac") != std::string_view::npos) {
        link.DownloadAlmanac({.switchWaitSeconds = 1,
                              .messageBoxes = false,
                              .almanacFile = "gps_current_almanac.txt",
                              .ephemerisFile = {}});
    }
    if (words.find("ephemeris") != std::string_view::npos) {
        link.DownloadEphemeris({.switchWaitSeconds = 1,
                                .messageBoxes = false,
                                .almanacFile = {},
                                .ephemerisFile = "gps_current_ephemeris.txt"});
    }
}

}  // namespace teltrace

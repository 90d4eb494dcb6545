#include "core/output/SessionFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/interfaces/Clock.h"
#include "core/model/AnalogueRecords.h"
#include "core/model/Settings.h"
#include "core/model/SondeStore.h"
#include "core/output/Xml.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr std::string_view kGpxClosing = "</trkseg>\n</trk>\n</gpx>\n";
constexpr int kMedianMorningHour = 6;
constexpr int kMedianEveningHour = 18;
constexpr int64_t kSixHours = 6 * 3600;

std::string ReplaceTxtSuffix(std::string name, std::string_view suffix) {
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".txt") == 0) {
        name.replace(name.size() - 4, 4, suffix);
    }
    return name;
}

constexpr std::string_view kWriteProbeName = ".teltrace-write-check";

// Writes `text` at the end of an open file; 0 or the errno of the failure. A write cut short
// is undone by cutting the file back to its old end, so that what follows starts on a fresh
// line instead of running on from half of this one.
int WriteWhole(int fd, std::string_view text) {
    struct stat before {};
    if (::fstat(fd, &before) != 0) return errno;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            if (done > 0 && ::ftruncate(fd, before.st_size) != 0) {
                // Nothing more can be done: the next line still starts after the cut one.
            }
            return error;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

int AppendWhole(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    const int error = WriteWhole(fd, text);
    if (::close(fd) != 0 && error == 0) return errno;
    return error;
}

bool FileExists(const std::string& path) {
    if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        std::fclose(f);
        return true;
    }
    return false;
}

}  // namespace

SessionFiles::SessionFiles(const Settings& settings, const FlightValues& flight, const Clock& clock)
    : settings_(settings), flight_(flight), clock_(clock) {}

SessionFiles::~SessionFiles() {
    CloseM10PilotFile();
}

std::string SessionFiles::Stem() const {
    return SynopticFileName(nameTime_.value_or(clock_.now()), flight_.sondeserial);
}

std::string SessionFiles::InLogDirectory(std::string_view fileName) const {
    const std::string& dir = settings_.logDirectory;
    std::string path = dir;
    // Names are appended to the directory; make sure a separator stands between them.
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path.append(fileName);
    return path;
}

std::string SessionFiles::PathOf(SessionFile kind) const {
    const std::string stem = Stem();
    switch (kind) {
        case SessionFile::Data:
            return InLogDirectory("digitalsonde" + stem);
        case SessionFile::Ptu:
            return InLogDirectory(ReplaceTxtSuffix("digitalsonde" + stem, "_ptu.csv"));
        case SessionFile::Track:
            return InLogDirectory("groundtrack" + stem);
        case SessionFile::Gpx:
            return InLogDirectory(ReplaceTxtSuffix("groundtrack" + stem, ".gpx"));
        case SessionFile::Wind:
            return InLogDirectory("wind" + stem);
        case SessionFile::Ozi:
            return InLogDirectory("oziwaypoint" + stem);
        case SessionFile::Sat:
            return InLogDirectory("sats" + stem);
        case SessionFile::Delta:
            return InLogDirectory("delta" + stem);
        case SessionFile::TextLog:
            return InLogDirectory(ReplaceTxtSuffix("digitalsonde" + stem, ".log"));
        case SessionFile::SrsC34Log:
            return InLogDirectory(ReplaceTxtSuffix("digitalsonde" + stem, "_C34.txt"));
        case SessionFile::SrsC50Log:
            return InLogDirectory(ReplaceTxtSuffix("digitalsonde" + stem, "_C50.txt"));
        case SessionFile::AnalogueLog:
            return InLogDirectory(AnalogueLogFileName());
        case SessionFile::M10PilotRaw:
            return m10PilotPath_;
    }
    return {};
}

bool SessionFiles::Enabled(SessionFile kind) const {
    switch (kind) {
        case SessionFile::Data:
        case SessionFile::Ptu:
        case SessionFile::TextLog:
        case SessionFile::SrsC34Log:
        case SessionFile::SrsC50Log:
        case SessionFile::AnalogueLog:
            return true;
        case SessionFile::M10PilotRaw:
            return m10PilotFile_ != nullptr;
        case SessionFile::Track:
            return settings_.outputTrack != 0;
        case SessionFile::Gpx:
            return settings_.outputGpxTrack != 0;
        case SessionFile::Wind:
            return settings_.outputWind != 0;
        case SessionFile::Ozi:
            return settings_.outputOzi != 0;
        case SessionFile::Sat:
            return settings_.outputSat != 0;
        case SessionFile::Delta:
            return settings_.outputDelta != 0;
    }
    return false;
}

bool SessionFiles::AppendLine(const std::string& path, std::string_view line) {
    const int error = AppendWhole(path, line);
    if (error != 0) CountFailure(path, error);
    return error == 0;
}

int SessionFiles::LogDirectoryWriteError() const {
    const std::string probe = InLogDirectory(kWriteProbeName);
    const bool existed = FileExists(probe);
    const int fd = ::open(probe.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    ::close(fd);
    if (!existed) std::remove(probe.c_str());
    return 0;
}

void SessionFiles::CountFailure(const std::string& path, int error) {
    ++failedWrites_;
    if (!firstFailure_) firstFailure_ = WriteFailure{path, error};
}

std::optional<WriteFailure> SessionFiles::TakeWriteFailureToReport() {
    if (!firstFailure_ || failureReported_) return std::nullopt;
    failureReported_ = true;
    return firstFailure_;
}

void SessionFiles::ResetWriteFailures() {
    failedWrites_ = 0;
    firstFailure_.reset();
    failureReported_ = false;
}

std::string WriteFailureMessage(const WriteFailure& failure) {
    return Format(
        "Teltrace cannot write to the file\n%s\n(%s).\n"
        "Decoding goes on, but lines of the session files are being lost.\n"
        "Please check Options..Directories..Teltrace log files and the free space on the disk.",
        failure.path.c_str(), std::strerror(failure.error));
}

std::string SessionFiles::GpxHeader(const std::string& fileName) const {
    const CalendarTime utc = clock_.utc(nameTime_.value_or(clock_.now()));
    std::string header =
        "<?xml version=\"1.0\"?>\n"
        "<gpx\n"
        " version=\"1.0\"\n"
        " creator=\"Teltrace from Orvane\"\n"
        " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
        " xmlns=\"http://www.topografix.com/GPX/1/0\"\n"
        " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/0\n"
        " http://www.topografix.com/GPX/1/0/gpx.xsd\">\n";
    AppendFormat(header, "<time>%04d-%02d-%02dT%02d:%02d:%02dZ</time>\n", utc.year, utc.month,
                 utc.day, utc.hour, utc.minute, utc.second);
    header += "<trk>\n  <name>" + EscapeXml(fileName) + "</name>\n<trkseg>\n";
    return header;
}

void SessionFiles::Append(SessionFile kind, std::string_view line) {
    if (!Enabled(kind) ||
        (!keepRawLines_ && (kind == SessionFile::Data || kind == SessionFile::AnalogueLog)))
        return;
    if (kind == SessionFile::M10PilotRaw) {
        AppendM10PilotLine(line);
        return;
    }
    const std::string path = PathOf(kind);
    if (kind == SessionFile::Gpx && !FileExists(path)) {
        const std::string name = path.substr(path.find_last_of('/') + 1);
        std::string text = GpxHeader(name);
        text.append(line);
        AppendLine(path, text);
        return;
    }
    AppendLine(path, line);
}

void SessionFiles::FixPublished(const DecodedFix& fix) {
    for (const SessionLine& line : fix.lines)
        Append(line.file, line.text);
}

void SessionFiles::CloseGpx() {
    const std::string path = PathOf(SessionFile::Gpx);
    if (FileExists(path)) AppendLine(path, kGpxClosing);
}

std::string SessionFiles::MedianFileName() const {
    return AscentFileName("mediansonde");
}

std::string SessionFiles::AnalogueLogFileName() const {
    return AscentFileName("sonde");
}

std::string SessionFiles::AscentFileName(std::string_view prefix) const {
    const int64_t now = clock_.now();
    const auto local = clock_.local(now);
    CalendarTime date = clock_.utc(now);
    const char* hour = "12";
    if (!local || local->hour < kMedianMorningHour) {
        hour = "00";
    } else if (local->hour > kMedianEveningHour) {
        hour = "00";
        date = clock_.utc(now + kSixHours);
    }
    return Format("%.*s%04d%02d%02d%sZ.txt", static_cast<int>(prefix.size()), prefix.data(),
                  date.year, date.month, date.day, hour);
}

bool SessionFiles::WriteMedianFile(const AnalogueRecords& r) {
    std::string text;
    for (int i = 0; i < r.medianCount; ++i) {
        AppendFormat(text, "K1 %4.0lf Ts %4.0lf P %4.0lf K2 %4.0lf T %4.0lf U %4.0lf\n",
                     r.medianK1[i], r.medianTs[i], r.medianP[i], r.medianK2[i], r.medianT[i],
                     r.medianU[i]);
    }
    const std::string path = InLogDirectory(MedianFileName());
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        CountFailure(path, errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const int error = errno;
    if (std::fclose(f) != 0 || !written) {
        CountFailure(path, written ? errno : error);
        return false;
    }
    return true;
}

void SessionFiles::OpenM10PilotFile() {
    CloseM10PilotFile();
    m10PilotPath_ = InLogDirectory("M10_pilot_sonde" + Stem());
    m10PilotFile_ = std::fopen(m10PilotPath_.c_str(), "a");
    if (!m10PilotFile_) {
        CountFailure(m10PilotPath_, errno);
        return;
    }
    // Unbuffered: every line goes out at once, and a failed one leaves nothing behind to be
    // written later.
    std::setvbuf(m10PilotFile_, nullptr, _IONBF, 0);
}

void SessionFiles::AppendM10PilotLine(std::string_view line) {
    if (!m10PilotFile_) return;
    if (const int error = WriteWhole(fileno(m10PilotFile_), line); error != 0) {
        CountFailure(m10PilotPath_, error);
    }
}

void SessionFiles::CloseM10PilotFile() {
    if (m10PilotFile_) std::fclose(m10PilotFile_);
    m10PilotFile_ = nullptr;
}

}  // namespace teltrace

#include "core/gps/LocalGpsLink.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "core/gps/SerialLink.h"
#include "core/interfaces/Clock.h"
#include "core/interfaces/UiHost.h"
#include "core/model/Settings.h"
#include "core/model/SondeStore.h"
#include "core/output/SessionFiles.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr size_t kReadChunk = 256;
// A receiver that never pauses cannot hold the main thread: one poll reads at most this much.
constexpr int kMaxReadsPerPoll = 64;

constexpr uint8_t kSirfStart1 = 0xA0, kSirfStart2 = 0xA2;
constexpr size_t kSirfFraming = 8;
constexpr uint8_t kAlmanacMessageId = 14;
constexpr uint8_t kEphemerisMessageId = 15;
constexpr uint8_t kAlmanacLength = 0x1E;
constexpr int kMaxPrn = 32;

constexpr std::string_view kRawAlmanacFile = "rawalmanac.txt";
constexpr std::string_view kPollAlmanac = "9200";
constexpr std::string_view kPollEphemeris = "930000";  // all satellites
// Back to NMEA: GGA every second, GSA and GSV every 5 seconds, the rest off; the rate follows.
constexpr std::string_view kBackToNmea = "81020101000105010501000100010001000100010001";
constexpr int kAlmanacMessagesWanted = 29;
constexpr int kEphemerisMessagesWanted = 31;
constexpr int kAlmanacAnswerSeconds = 3;
constexpr int kEphemerisAnswerSeconds = 30;
constexpr int kMinAlmanacMessagesForSem = 21;
constexpr double kKmhPerKnotAsSent = 1.854;

constexpr size_t kRawAlmanacBytes = 38;
constexpr size_t kShortestRawAlmanacLine = 113;

// A field of a sentence; empty when the sentence has fewer fields.
std::string_view Field(const std::vector<std::string_view>& fields, size_t index) {
    return index < fields.size() ? fields[index] : std::string_view{};
}

// The leading number of a field; 0 when it is empty or does not read.
double Number(std::string_view field) {
    const ClassicLocaleScope classic;
    const std::string text(field);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && std::isfinite(value) ? value : 0;
}

// ddmm.mmmm (or dddmm.mmmm) with its hemisphere letter as signed degrees.
double Coordinate(std::string_view number, std::string_view hemisphere, char negativeLetter) {
    const double value = Number(number);
    const double degrees = static_cast<double>(static_cast<long long>(value) / 100);
    const double result = degrees + (value - degrees * 100) / 60;
    return !hemisphere.empty() && hemisphere.front() == negativeLetter ? -result : result;
}

std::vector<std::string_view> SplitFields(std::string_view sentence) {
    if (const size_t star = sentence.find('*'); star != std::string_view::npos)
        sentence = sentence.substr(0, star);
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = sentence.find(',', start);
        fields.push_back(sentence.substr(start, comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return fields;
}

std::string UtcFileName(const char* prefix, int64_t now) {
    const CalendarTime t = UtcCalendar(now);
    return Format("%s%04d%02d%02d%02d%02d%02d.txt", prefix, t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
}

void AppendMessageLine(const std::string& path, const uint8_t* bytes, size_t count) {
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return;
    for (size_t i = 0; i < count; ++i)
        std::fprintf(f, "%02X ", bytes[i]);
    std::fputs("\n", f);
    std::fclose(f);
}

void EmptyFile(const std::string& path) {
    if (std::FILE* f = std::fopen(path.c_str(), "w")) std::fclose(f);
}

// "%X" of two characters; a pair that does not read counts as 0.
uint32_t HexByte(const std::string& line, size_t offset) {
    const std::string pair = line.substr(offset, 2);
    char* end = nullptr;
    const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
    return end != pair.c_str() ? static_cast<uint32_t>(value & 0xFF) : 0;
}

// Two's complement of `bits` width.
int32_t Signed(uint32_t value, int bits) {
    const uint32_t sign = 1u << (bits - 1);
    return static_cast<int32_t>(value ^ sign) - static_cast<int32_t>(sign);
}

}  // namespace

PortResult LocalGpsLink::ToggleInput() {
    inputEnabled_ = !inputEnabled_;
    ctx_.flight.localGpsOn = inputEnabled_;
    if (!inputEnabled_) {
        Close();
        return {};
    }
    OpenedPort opened = OpenGpsPort(ctx_.ports, ctx_.settings.gpsPort, ctx_.settings.gpsRate,
                                    SerialTimeouts{}, ctx_.ui);
    port_ = std::move(opened.port);
    if (!port_) {
        ctx_.gpsArmed = 0;
        return opened.result;
    }
    count_ = 0;
    almanacMode_ = false;
    return {};
}

void LocalGpsLink::Close() {
    if (!port_) return;
    port_->Flush();
    port_->Close();
    port_.reset();
}

void LocalGpsLink::PollGpsInput() {
    if (!inputEnabled_) return;
    std::array<uint8_t, kReadChunk> chunk{};
    for (int reads = 0; port_ && reads < kMaxReadsPerPoll; ++reads) {
        const size_t n = port_->Read(chunk);
        if (n == 0) break;
        for (size_t i = 0; i < n; ++i)
            ParseByte(chunk[i]);
    }
}

void LocalGpsLink::ParseByte(uint8_t byte) {
    const bool binary = almanacMode_ || ephemerisMode_;
    // In binary mode a message is only looked for from its start bytes on, so that the end of
    // an NMEA sentence still arriving after the switch does not swallow the first message.
    if (binary && count_ == 0 && byte != kSirfStart1) return;
    if (binary && count_ == 1 && byte != kSirfStart2) {
        count_ = byte == kSirfStart1 ? 1 : 0;
        return;
    }
    buffer_[count_++] = byte;
    if (count_ >= kGpsReceiveBufferSize) {
        count_ = 0;
        return;
    }
    if (binary) {
        if (BinaryMessageComplete()) {
            StoreBinaryMessage();
            count_ = 0;
        }
        return;
    }
    if (byte != '\n') return;
    std::string_view text(reinterpret_cast<const char*>(buffer_.data()), count_ - 1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const std::string sentence(text);
    count_ = 0;
    HandleSentence(sentence);
}

bool LocalGpsLink::BinaryMessageComplete() const {
    // The length field says where the message ends, so end bytes inside the payload or the
    // checksum do not cut it short.
    if (count_ < 4) return false;
    const size_t length = size_t{buffer_[2]} << 8 | buffer_[3];
    return count_ >= length + kSirfFraming;
}

void LocalGpsLink::StoreBinaryMessage() {
    const std::span<const uint8_t> message(buffer_.data(), count_);
    if (!SirfMessageValid(message)) return;
    if (almanacMode_) {
        if (message[2] == 0 && message[3] == kAlmanacLength && message[4] == kAlmanacMessageId &&
            message[5] >= 1 && message[5] <= kMaxPrn && message[17] != 0) {
            AppendMessageLine(ctx_.files.InLogDirectory(kRawAlmanacFile), message.data(),
                              message.size());
            ++almanacMessages_;
        }
        return;
    }
    if (message[4] == kEphemerisMessageId) {
        AppendMessageLine(ephemerisPath_, message.data(), message.size());
        ++ephemerisMessages_;
        if (message.size() > 7 && message[7] != 0) ++ephemerisSatellites_;
    }
}

void LocalGpsLink::HandleSentence(std::string_view sentence) {
    if (sentence.size() < 6 || !NmeaChecksumValid(sentence)) return;
    const std::string_view kind = sentence.substr(0, 6);
    const std::vector<std::string_view> f = SplitFields(sentence);
    FlightValues& flight = ctx_.flight;
    GeoPosition& home = flight.reference;
    if (kind == "$GPGLL") {
        flight.localGps.latitude = Coordinate(Field(f, 1), Field(f, 2), 'S');
        flight.localGps.longitude = Coordinate(Field(f, 3), Field(f, 4), 'W');
        home.latitude = flight.localGps.latitude;
        home.longitude = flight.localGps.longitude;
    } else if (kind == "$GPGGA") {
        flight.localGps.latitude = Coordinate(Field(f, 2), Field(f, 3), 'S');
        flight.localGps.longitude = Coordinate(Field(f, 4), Field(f, 5), 'W');
        flight.localGps.height = Number(Field(f, 9));
        home = flight.localGps;
    } else if (kind == "$GPVTG") {
        const std::string_view magnetic = Field(f, 3), knots = Field(f, 5);
        flight.localCourse = !magnetic.empty()      ? Number(magnetic)
                             : !Field(f, 1).empty() ? Number(Field(f, 1))
                                                    : 0;
        flight.localSpeed = !knots.empty()         ? Number(knots)
                            : !Field(f, 7).empty() ? Number(Field(f, 7)) / kKmhPerKnotAsSent
                                                   : 0;
        flight.referenceCourse = flight.localCourse;
    } else if (kind == "$GPRMC") {
        flight.localGps.latitude = Coordinate(Field(f, 3), Field(f, 4), 'S');
        flight.localGps.longitude = Coordinate(Field(f, 5), Field(f, 6), 'W');
        flight.localSpeed = Number(Field(f, 7));
        flight.localCourse = Number(Field(f, 8));
        home.latitude = flight.localGps.latitude;
        home.longitude = flight.localGps.longitude;
        flight.referenceCourse = flight.localCourse;
    } else {
        return;
    }
    RefreshFinder();
}

void LocalGpsLink::RefreshFinder() {
    if (ctx_.referenceMoved)
        ctx_.referenceMoved(ctx_.flight.reference, ctx_.flight.referenceCourse);
}

void LocalGpsLink::Write(std::span<const uint8_t> bytes) {
    if (port_ && !bytes.empty()) port_->Write(bytes);
}

void LocalGpsLink::SendSirfMessage(std::string_view hexPayload) {
    Write(SirfMessage(hexPayload));
}

void LocalGpsLink::SendNmeaCommand(std::string_view text) {
    const std::string command = std::string(text) + NmeaChecksumSuffix(text);
    Write({reinterpret_cast<const uint8_t*>(command.data()), command.size()});
}

std::string LocalGpsLink::SwitchToSirfCommand() const {
    // The receiver switches to SiRF binary at the same rate.
    return Format("$PSRF100,0,%d,8,1,0", ctx_.settings.gpsRate);
}

std::string LocalGpsLink::BackToNmeaPayload() const {
    return std::string(kBackToNmea) + Format("%04X", static_cast<unsigned>(ctx_.settings.gpsRate));
}

template <typename Condition>
void LocalGpsLink::WaitWhile(Condition condition) {
    // The wait is on the port: a read that finds nothing returns after its time-out (25 ms),
    // so the loop sleeps there instead of spinning a core, and the interface handles its
    // events (and the pipeline its blocks) between reads.
    while (port_ && condition()) {
        PollGpsInput();
        ctx_.ui.keepAlive();
    }
}

bool LocalGpsLink::DownloadPossible() const {
    // A download already waiting (the interface stays alive meanwhile) is not started again.
    return port_ && ctx_.running && !almanacMode_ && !ephemerisMode_;
}

int LocalGpsLink::DownloadAlmanac(const SirfDownloadOptions& options) {
    if (!DownloadPossible()) return -1;
    EmptyFile(ctx_.files.InLogDirectory(kRawAlmanacFile));
    almanacMessages_ = 0;
    SendNmeaCommand(SwitchToSirfCommand());
    const int64_t switched = ctx_.clock.now();
    almanacMode_ = true;
    count_ = 0;
    WaitWhile([&] { return ctx_.clock.now() <= switched + options.switchWaitSeconds; });
    SendSirfMessage(kPollAlmanac);
    const int64_t polled = ctx_.clock.now();
    WaitWhile([&] {
        return almanacMessages_ < kAlmanacMessagesWanted &&
               ctx_.clock.now() <= polled + kAlmanacAnswerSeconds;
    });
    SendSirfMessage(BackToNmeaPayload());
    almanacMode_ = false;
    count_ = 0;
    if (options.messageBoxes) {
        ctx_.ui.messageBox(
            Format("Almanac data for %d satellites received.\nGPS receiver "
                   "switched back to NMEA mode.",
                   almanacMessages_));
    }
    if (almanacMessages_ >= kMinAlmanacMessagesForSem) {
        const std::string name = options.almanacFile.empty()
                                     ? UtcFileName("gps_almanac_", ctx_.clock.now())
                                     : options.almanacFile;
        ConvertRawAlmanacToSem(almanacMessages_, name);
    }
    return almanacMessages_;
}

int LocalGpsLink::DownloadEphemeris(const SirfDownloadOptions& options) {
    if (!DownloadPossible()) return -1;
    ephemerisPath_ = ctx_.files.InLogDirectory(options.ephemerisFile.empty()
                                                   ? UtcFileName("gps_ephemeris_", ctx_.clock.now())
                                                   : options.ephemerisFile);
    // A fixed name is written afresh, so that it holds one download only.
    EmptyFile(ephemerisPath_);
    ephemerisMessages_ = 0;
    ephemerisSatellites_ = 0;
    SendNmeaCommand(SwitchToSirfCommand());
    const int64_t switched = ctx_.clock.now();
    ephemerisMode_ = true;
    count_ = 0;
    WaitWhile([&] { return ctx_.clock.now() <= switched + options.switchWaitSeconds; });
    SendSirfMessage(kPollEphemeris);
    const int64_t polled = ctx_.clock.now();
    WaitWhile([&] {
        return ephemerisMessages_ < kEphemerisMessagesWanted &&
               ctx_.clock.now() <= polled + kEphemerisAnswerSeconds;
    });
    SendSirfMessage(BackToNmeaPayload());
    ephemerisMode_ = false;
    count_ = 0;
    if (options.messageBoxes) {
        ctx_.ui.messageBox(
            Format("Ephemerides for %d/%d satellites received.  GPS receiver "
                   "switched back to NMEA mode.",
                   ephemerisSatellites_, ephemerisMessages_));
    }
    return ephemerisMessages_;
}

bool LocalGpsLink::ConvertRawAlmanacToSem(int count, std::string_view fileName) const {
    std::ifstream raw(ctx_.files.InLogDirectory(kRawAlmanacFile));
    if (!raw) return false;
    std::FILE* sem = std::fopen(ctx_.files.InLogDirectory(fileName).c_str(), "w");
    if (!sem) return false;
    // The header states the records that follow, not the lines read: a reader takes the file
    // only when the two agree.
    std::vector<std::array<uint32_t, kRawAlmanacBytes>> records;
    std::string line;
    for (int n = 0; n < count && std::getline(raw, line); ++n) {
        if (line.size() < kShortestRawAlmanacLine) continue;
        std::array<uint32_t, kRawAlmanacBytes>& b = records.emplace_back();
        for (size_t i = 0; i < kRawAlmanacBytes; ++i)
            b[i] = HexByte(line, 3 * i);
    }
    const ClassicLocaleScope classic;
    std::fprintf(sem, "%d\n", static_cast<int>(records.size()));
    bool first = true;
    for (const auto& b : records) {
        const int prn = static_cast<int>(b[5]);
        const int week = static_cast<int>((b[6] * 256 + b[7]) >> 6);
        const double eccentricity = (b[9] << 8 | b[10]) * std::ldexp(1.0, -21);
        const int applicability = static_cast<int>(std::lround(b[11] * 4096.0));
        const double inclination = Signed(b[12] << 8 | b[13], 16) * std::ldexp(1.0, -19);
        const double ascensionRate = Signed(b[14] << 8 | b[15], 16) * std::ldexp(1.0, -38);
        const int health = static_cast<int>(b[16]);
        const double rootA = (b[17] << 16 | b[18] << 8 | b[19]) * std::ldexp(1.0, -11);
        const double ascension =
            Signed(b[20] << 16 | b[21] << 8 | b[22], 24) * std::ldexp(1.0, -23);
        const double perigee = Signed(b[23] << 16 | b[24] << 8 | b[25], 24) * std::ldexp(1.0, -23);
        const double anomaly = Signed(b[26] << 16 | b[27] << 8 | b[28], 24) * std::ldexp(1.0, -23);
        const double af0 = Signed(b[29] * 8 + ((b[31] >> 2) % 8), 11) * std::ldexp(1.0, -20);
        const double af1 = Signed(b[30] * 8 + (b[31] >> 5), 11) * std::ldexp(1.0, -38);
        if (first) std::fprintf(sem, "%d %d\n\n", week, applicability);
        first = false;
        std::fprintf(sem, "%d\n%d\n%d\n", prn, prn, prn);
        std::fprintf(sem, "%22.13E %22.13E %22.13E\n", eccentricity, inclination, ascensionRate);
        std::fprintf(sem, "%22.13E %22.13E %22.13E\n", rootA, ascension, perigee);
        std::fprintf(sem, "%22.13E %22.13E %22.13E\n", anomaly, af0, af1);
        std::fprintf(sem, "%d\n9\n\n", health);
    }
    std::fclose(sem);
    return true;
}

}  // namespace teltrace

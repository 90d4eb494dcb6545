#include "core/output/ReportUpload.h"

#include <array>
#include <cmath>
#include <random>
#include <utility>

#include "core/interfaces/Clock.h"
#include "core/interfaces/HttpClient.h"
#include "core/interfaces/UiHost.h"
#include "core/model/Settings.h"
#include "core/model/SondeStore.h"
#include "core/util/Calendar.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr int64_t kUploadIntervalSeconds = 31;
constexpr std::string_view kUploadPath = "/sondeinfo.php";
constexpr int32_t kMaxInstallationNumber = 99'999'999;

// By decoder mode; every other mode reports "unknown" with the mission date and time.
constexpr std::array<ReportIdentity, kDecoderModeCount> kIdentities = {{
    {"analogue", false},  // Rs80
    {"RS92SGP", true},    // Rs92Sgp (an orbit-kind suffix follows)
    {"RS92AGP", true},    // Rs92Agp
    {"RS92KL", true},     // Rs92Kl
    {"M2K2", true},       // M10
    {"DFM06", false},     // Dfm06
    {"C24", false},       // SrsC34
    {"RS41", true},       // Rs41
    {"LMS6", true},       // Lms6
    {"IMET", false},      // Imet
    {"C50", false},       // SrsC50
    {"APRS", false},      // Aprs
    {"M10pilot", false},  // M10Pilot
    {"DFM09", false},     // Dfm09
}};

bool Unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// A number formatted as the form has it; an unknown value is sent empty.
std::string Known(double value, std::string formatted) {
    return std::isfinite(value) ? std::move(formatted) : std::string();
}

void AddField(std::string& body, std::string_view name, std::string_view value) {
    if (!body.empty()) body.push_back('&');
    body.append(name);
    body.push_back('=');
    body += FormValue(value);
}

}  // namespace

std::string FormValue(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : Cp1252ToUtf8(text)) {
        if (Unreserved(c)) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 0xF]);
        }
    }
    return encoded;
}

ReportIdentity ReportIdentityOf(int32_t mode) {
    if (mode < 0 || mode >= kDecoderModeCount) return {"unknown", false};
    return kIdentities[static_cast<size_t>(mode)];
}

std::string ReportSondeType(int32_t mode, std::string_view rs92SgpSuffix) {
    std::string sondetype(ReportIdentityOf(mode).sondetype);
    if (mode == static_cast<int32_t>(DecoderMode::Rs92Sgp)) sondetype += rs92SgpSuffix;
    return sondetype;
}

std::string SondeReportBody(int32_t installationNumber, int32_t mode,
                            std::string_view rs92SgpSuffix, const SondeStore& store) {
    const FlightValues& flight = store.flight;
    const CurrentSondeRecord& r = store.record;
    const ReportIdentity identity = ReportIdentityOf(mode);
    const CalendarTime t = UtcCalendar(flight.lastFrameTime);

    std::string body;
    AddField(body, "serialnumber", Format("TT%d", installationNumber));
    AddField(body, "sondetype", ReportSondeType(mode, rs92SgpSuffix));
    AddField(body, "sondeserial",
             identity.sendsSerial ? flight.sondeserial : flight.missiondatetime);
    AddField(body, "missiondatetime", flight.missiondatetime);
    AddField(
        body, "datetime",
        Format("%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second));
    AddField(body, "txfreq", Known(r.txfreq, Format("%5.3lf", r.txfreq)));
    AddField(body, "latitude", Known(r.latitude, Format("%7.5lf", r.latitude)));
    AddField(body, "longitude", Known(r.longitude, Format("%7.5lf", r.longitude)));
    AddField(body, "altitude", Known(r.altitude, Format("%1.0lf", r.altitude)));
    AddField(body, "vspeed", Known(r.vspeed, Format("%3.1lf", r.vspeed)));
    AddField(body, "windspeed", Known(r.windspeed, Format("%3.1lf", r.windspeed)));
    AddField(body, "winddirection", Known(r.winddirection, Format("%3.1lf", r.winddirection)));
    AddField(body, "pressure", Known(r.pressure, Format("%3.1lf", r.pressure)));
    AddField(body, "pressurealt", Known(r.pressurealt, Format("%1.0lf", r.pressurealt)));
    AddField(body, "rateofclimb", Known(r.rateofclimb, Format("%3.1lf", r.rateofclimb)));
    AddField(body, "temperature", Known(r.temperature, Format("%3.1lf", r.temperature)));
    AddField(body, "dewpoint", r.dewpoint);
    AddField(body, "relativehumidity",
             Known(r.relativehumidity, Format("%1.0lf", r.relativehumidity)));
    return body;
}

std::string ReportUploadUrl(std::string_view server) {
    std::string url = TrimLeft(server);
    while (!url.empty() && (url.back() == ' ' || url.back() == '/'))
        url.pop_back();
    if (url.empty()) return url;
    if (url.find("://") == std::string::npos) url.insert(0, "http://");
    url.append(kUploadPath);
    return url;
}

int32_t NewInstallationNumber() {
    std::random_device source;
    return std::uniform_int_distribution<int32_t>(1, kMaxInstallationNumber)(source);
}

std::string ReportUpload::SondeType() const {
    return ReportSondeType(settings_.decode, rs92SgpSuffix_ ? rs92SgpSuffix_() : "");
}

bool ReportUpload::On() const {
    return settings_.uploadData != 0;
}

void ReportUpload::Toggle() {
    settings_.uploadData = settings_.uploadData ? 0 : 1;
}

void ReportUpload::CollectOutcome() {
    if (!client_) return;
    const std::optional<HttpOutcome> outcome = client_->takeOutcome();
    if (!outcome) return;
    lastResult_ = outcome->ok ? Format("Report upload: server answered %ld", outcome->status)
                              : "Report upload failed: " + outcome->error;
    ui_.setStatusText(lastResult_);
}

void ReportUpload::UploadSondeReport() {
    CollectOutcome();
    if (!On() || !running_) return;
    if (store_.record.latitude == 0 || store_.record.longitude == 0) return;
    const std::string url = ReportUploadUrl(settings_.uploadServer);
    if (url.empty() || !client_) return;  // no server chosen: nothing leaves the computer
    const int64_t now = clock_.now();
    // A clock that went back waits too.
    if (now - lastUploadTime_ < kUploadIntervalSeconds) return;
    lastUploadTime_ = now;
    // A post still running (a slow server) makes this report wait for the next turn.
    const std::string_view suffix = rs92SgpSuffix_ ? rs92SgpSuffix_() : std::string_view();
    client_->postForm(
        url, SondeReportBody(settings_.installationNumber, settings_.decode, suffix, store_));
}

}  // namespace teltrace

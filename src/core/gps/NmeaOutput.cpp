#include "core/gps/NmeaOutput.h"

#include <cmath>
#include <cstdio>

#include "core/gps/SerialLink.h"
#include "core/interfaces/Clock.h"
#include "core/model/Settings.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr double kMaxLatitudeDdmm = 9000;
constexpr double kMaxLongitudeDdmm = 18000;
constexpr double kMaxResidualKm = 1000;
constexpr double kKnotsPerMetrePerSecond = 1.94;
// The receiving device waits longer for a sentence than the GPS input does for a command.
constexpr int kOutputWriteTimeoutMs = 200;

// Degrees as ddmm.mmmm.
double DegreesMinutes(double value) {
    const double whole = std::floor(value);
    return (value - whole) * 60 + whole * 100;
}

}  // namespace

std::vector<std::string> NmeaPositionSentences(const NmeaFix& fix, int64_t now, bool sendRmc,
                                               bool sendGga) {
    if (!std::isfinite(fix.latitude) || !std::isfinite(fix.longitude)) return {};
    const char latLetter = fix.latitude < 0 ? 'S' : 'N';
    const char lonLetter = fix.longitude < 0 ? 'W' : 'E';
    const double lat = DegreesMinutes(std::fabs(fix.latitude));
    const double lon = DegreesMinutes(std::fabs(fix.longitude));
    if (lat > kMaxLatitudeDdmm || lon > kMaxLongitudeDdmm) return {};
    double course = fix.direction + 180;
    if (course > 360) course -= 360;
    if (!(fix.residual <= kMaxResidualKm)) return {};

    const CalendarTime t = UtcCalendar(now);
    const ClassicLocaleScope classic;
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", t.hour, t.minute, t.second);
    std::vector<std::string> sentences;
    char text[160];
    if (sendRmc) {
        char date[16];
        std::snprintf(date, sizeof date, "%02d%02d%02d", t.day, t.month, t.year % 100);
        std::snprintf(text, sizeof text,
                      "$GPRMC,%s.000,A,%010.5lf,%c,%011.5lf,%c,%05.1lf,%05.1lf,%s,,", time, lat,
                      latLetter, lon, lonLetter, fix.speed * kKnotsPerMetrePerSecond, course, date);
        sentences.push_back(text + NmeaChecksumSuffix(text));
    }
    if (sendGga) {
        std::snprintf(text, sizeof text,
                      "$GPGGA,%s.000,%09.4lf,%c,%010.4lf,%c,1,%02d,%04.1lf,%05.1lf,M,0.00,M,,",
                      time, lat, latLetter, lon, lonLetter, fix.satellites, fix.residual,
                      fix.altitude);
        sentences.push_back(text + NmeaChecksumSuffix(text));
    }
    return sentences;
}

bool NmeaOutput::Enabled() const {
    return settings_.gpsOutEnable != 0;
}

void NmeaOutput::FixPublished(const DecodedFix& fix) {
    if (!Enabled()) return;
    const double satellites = fix.nmeaSatellites;
    const int count = std::isfinite(satellites) ? static_cast<int>(std::lround(satellites)) : 0;
    SendNmeaPosition({fix.position.latitude, fix.position.longitude, fix.position.height,
                      fix.direction, fix.speed, fix.nmeaResidual, count});
}

PortResult NmeaOutput::Toggle() {
    settings_.gpsOutEnable = settings_.gpsOutEnable ? 0 : 1;
    if (!settings_.gpsOutEnable) {
        Close();
        return {};
    }
    SerialTimeouts timeouts;
    timeouts.writeTotalMs = kOutputWriteTimeoutMs;
    OpenedPort opened =
        OpenGpsPort(ports_, settings_.gpsOutPort, settings_.gpsOutRate, timeouts, ui_);
    port_ = std::move(opened.port);
    if (!port_) gpsArmed_ = 0;
    return opened.result;
}

void NmeaOutput::SendNmeaPosition(const NmeaFix& fix) {
    if (!port_) return;
    for (const std::string& sentence :
         NmeaPositionSentences(fix, clock_.now(), settings_.noGprmc == 0, settings_.noGpgga == 0)) {
        port_->Write({reinterpret_cast<const uint8_t*>(sentence.data()), sentence.size()});
    }
}

void NmeaOutput::Close() {
    if (!port_) return;
    port_->Flush();
    port_->Close();
    port_.reset();
}

}  // namespace teltrace

#include "core/decoders/aprs/AprsReceiver.h"

#include "core/interfaces/Clock.h"
#include "core/interfaces/UiHost.h"
#include "core/model/FixPublisher.h"
#include "core/model/SondeStore.h"

namespace teltrace {

namespace {

// 1980-01-06, a Sunday, in seconds since 1970: weeks are counted from it.
constexpr int64_t kWeekEpoch = 315964800;
constexpr int64_t kSecondsPerWeek = 7 * 86400;

}  // namespace

bool AprsReceiver::Connect(const std::string& address, int port) {
    ctx_.store.points.pointCount = 0;
    stream_.Reset();
    busy_ = false;
    positions_ = 0;
    int code = 0;
    if (!client_.Connect(address, port, code)) {
        ctx_.ui.setStatusText(kPacketEngineConnectFailed);
        return false;
    }
    return true;
}

PacketEngineClient::Event AprsReceiver::Poll() {
    if (busy_) return PacketEngineClient::Event::None;
    busy_ = true;
    const PacketEngineClient::Event event = client_.Service(stream_);
    if (event == PacketEngineClient::Event::ConnectFailed) {
        ctx_.ui.setStatusText(kPacketEngineConnectFailed);
    } else if (event == PacketEngineClient::Event::Connected) {
        ctx_.ui.setStatusText(kPacketEngineConnected);
        ctx_.ui.setMainTitle(kPacketEngineTitle);
        ctx_.ui.redrawAllViews();
    }
    stream_.Drain([this](std::string_view line) { Examine(line); });
    busy_ = false;
    return event;
}

void AprsReceiver::Examine(std::string_view line) {
    const MonitorLine found = ExamineMonitorLine(line);
    if (found.position) Store(*found.position);
    if (found.sawTo) ctx_.ui.redrawAllViews();
}

void AprsReceiver::Store(const LatLon& position) {
    // A report gives only where the station is: the point's time is when it was heard.
    const int64_t now = ctx_.clock.now();
    const int64_t secondOfWeek =
        ((now - kWeekEpoch) % kSecondsPerWeek + kSecondsPerWeek) % kSecondsPerWeek;
    FlightValues& flight = ctx_.store.flight;
    DecodedFix fix;
    fix.point = ctx_.store.points.pointCount;
    PointSlot& slot = fix.slot.emplace();
    slot.lat = position.latitude;
    slot.lon = position.longitude;
    slot.height = 0;
    slot.residual = 1;
    slot.gpsTowMs = static_cast<int32_t>(secondOfWeek * 1000);
    slot.hourOfDay = static_cast<double>(secondOfWeek % 86400) / 3600;
    slot.gpsTimeOk = 1;
    slot.positionOk = 1;
    flight.lastGoodPosition = {position.latitude, position.longitude, 0};
    flight.lastGoodPositionTime = now;
    flight.lastFrameTime = now;

    // A heard position only joins the track: the position outputs (NMEA, live KML,
    // Memory-Map, the finder) stay with the sonde being decoded.
    fix.position = {position.latitude, position.longitude, 0};
    fix.advancePoint = true;
    ctx_.publisher.Publish(fix);
    ++positions_;
}

}  // namespace teltrace

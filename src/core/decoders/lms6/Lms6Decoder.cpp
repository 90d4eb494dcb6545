#include "core/decoders/lms6/Lms6Decoder.h"

#include <algorithm>
#include <utility>

#include "core/decoders/common/RawFrameLines.h"
#include "core/decoders/common/TrackRegressions.h"
#include "core/interfaces/Clock.h"
#include "core/model/FixPublisher.h"
#include "core/model/Settings.h"
#include "core/model/SignalDisplay.h"
#include "core/model/SondeStore.h"
#include "core/output/SessionFiles.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"
#include "core/util/TimeOfWeek.h"

namespace teltrace {

namespace {

constexpr int kDisplayRing = 512;

// A "$RT" header as the line sends it, oldest bit first: the stop or idle bit before it,
// then start bit, eight data bits least significant first and stop bit of each character.
constexpr int kHeaderBits = 31;
constexpr uint32_t kHeaderMask = (uint32_t{1} << kHeaderBits) - 1;
constexpr uint32_t HeaderBits() {
    uint32_t bits = 1;
    for (const uint8_t c : {0x24, 0x52, 0x54}) {
        bits = bits << 1;  // start bit
        for (int b = 0; b < 8; ++b)
            bits = bits << 1 | ((c >> b) & 1u);
        bits = bits << 1 | 1u;  // stop bit
    }
    return bits;
}
constexpr uint32_t kHeader = HeaderBits();
constexpr uint32_t kInvertedHeader = ~kHeader & kHeaderMask;

constexpr uint8_t kDollar = 0x24;
constexpr uint8_t kLetterR = 0x52;
constexpr uint8_t kLetterT = 0x54;
constexpr int kCheckedOffset = 10;  // the check covers bytes 0 .. n + 9
constexpr int kCheckBytes = 2;
constexpr int kLoggedBeyondCheck = 2;  // the log line runs to byte n + 13
constexpr uint16_t kCheckStart = 0;

constexpr double kDegreesPerCount = 180.0 / 2147483648.0;
constexpr double kDecoderResidual = 0.001;

// Reads the message's big-endian numbers by byte position.
class MessageReader {
  public:
    explicit MessageReader(std::span<const uint8_t> m) : m_(m) {}
    uint32_t U8(int i) const { return m_[static_cast<size_t>(i)]; }
    uint32_t U16(int i) const { return U8(i) << 8 | U8(i + 1); }
    uint32_t U32(int i) const { return U16(i) << 16 | U16(i + 2); }
    int32_t S32(int i) const { return static_cast<int32_t>(U32(i)); }

  private:
    std::span<const uint8_t> m_;
};

}  // namespace

uint16_t Lms6Check(std::span<const uint8_t> message, int payloadLength) {
    return Crc16(message.data(), static_cast<size_t>(payloadLength + kCheckedOffset), kCheckStart);
}

Lms6Decoder::Lms6Decoder(const DecoderContext& context) : ctx_(context) {}

void Lms6Decoder::ProcessLms6Sample(uint8_t sample) {
    ctx_.signalDisplay.raw.Write(static_cast<int32_t>(sample) - 128, kDisplayRing);
    unsigned bit = 0;
    bool ended = false;
    clock_.FeedUntilBit({&sample, 1}, bit, ended);
    if (ended) TakeBit(bit);
}

void Lms6Decoder::ProcessSample(uint8_t sample) {
    ProcessLms6Sample(sample);
}

size_t Lms6Decoder::ProcessBlock(std::span<const uint8_t> samples) {
    TakeFrameWorkRan();
    size_t taken = 0;
    while (taken < samples.size()) {
        unsigned bit = 0;
        bool ended = false;
        taken += clock_.FeedUntilBit(samples.subspan(taken), bit, ended);
        if (!ended) break;
        // Frame work happens only here, when a bit completes a message.
        TakeBit(bit);
        if (TakeFrameWorkRan()) break;
    }
    // Nothing reads the ring while a block is decoded, so it is written once for the block.
    ctx_.signalDisplay.raw.WriteSamples(samples.first(taken), kDisplayRing);
    return taken;
}

void Lms6Decoder::ResetForCaptureStart() {
    // The characters of the last capture must not surface as the first message of the next
    // flight, so the readers start empty; the clock starts again from 9600 bit/s.
    clock_.Reset();
    window_ = 0;
    normal_.Reset();
    inverted_.Reset();
}

void Lms6Decoder::CaptureStopped() {
    auto deliver = [this](std::span<const uint8_t> m) { Decode(m, 0); };
    if (!ctx_.settings.lms6Polarity) normal_.Finish(deliver);
    inverted_.Finish(deliver);
}

void Lms6Decoder::TakeBit(unsigned bit) {
    window_ = window_ << 1 | bit;
    const uint32_t header = window_ & kHeaderMask;
    // A message cut short by a pause in the line is logged as far as it came.
    auto deliver = [this](std::span<const uint8_t> m) { Decode(m, 0); };
    // The setting reads the inverted signal only; without it both polarities are read, and
    // only the right one ever yields messages that pass the check.
    if (!ctx_.settings.lms6Polarity) {
        normal_.Feed(bit, deliver);
        if (header == kHeader) normal_.TakeHeader(deliver);
    }
    inverted_.Feed(bit ^ 1u, deliver);
    if (header == kInvertedHeader) inverted_.TakeHeader(deliver);
}

std::optional<FrameResult> Lms6Decoder::ReplayLine(std::string_view line) {
    const std::optional<size_t> read = ReadRawFrameLine(line, replayBytes_);
    if (!read || *read < 3 || replayBytes_[0] != kDollar || replayBytes_[1] != kLetterR ||
        replayBytes_[2] != kLetterT) {
        return std::nullopt;
    }
    return Decode(std::span<const uint8_t>(replayBytes_.data(), *read), kLoggedBeyondCheck);
}

bool Lms6Decoder::DecodeMessage(std::span<const uint8_t> message) {
    return Decode(message, kLoggedBeyondCheck) == FrameResult::Ok;
}

FrameResult Lms6Decoder::Decode(std::span<const uint8_t> message, int bytesBeyondCheck) {
    if (message.size() < static_cast<size_t>(kCheckedOffset))
        return Counted(FrameResult::BadLength);
    if (message[0] != kDollar || message[1] != kLetterR || message[2] != kLetterT)
        return Counted(FrameResult::NoSync);
    const MessageReader m(message);
    const int n = static_cast<int>(m.U16(8));
    if (n < kLms6MinPayload || n > kLms6MaxPayload) return Counted(FrameResult::BadLength);
    const int checkEnd = n + kCheckedOffset + kCheckBytes;
    if (message.size() < static_cast<size_t>(checkEnd + bytesBeyondCheck))
        return Counted(FrameResult::BadLength);
    const int logged = std::min(static_cast<int>(message.size()), checkEnd + kLoggedBeyondCheck);

    SondeStore& store = ctx_.store;
    PointHistory& pts = store.points;
    FlightValues& flight = store.flight;
    const int i = pts.pointCount;
    pts.SetBlockFlags(i, false, false, false, false, false, false);
    if (Lms6Check(message, n) != m.U16(n + kCheckedOffset)) {
        ctx_.publisher.RefreshInfoWindow();
        return Counted(FrameResult::CheckFailed);
    }

    const int64_t now = ctx_.clock.now();
    DecodedFix fix;
    PointSlot& point = fix.StartPoint(pts, i);
    point.SetBlockFlags(true, true, true, true, true, true);
    flight.sondeserial = Format("LMS6-%d", static_cast<int>(m.U16(4)));
    CurrentSondeRecord& record = fix.StartRecord(store.record);
    record.txfreq = 0;

    const auto frame = static_cast<int32_t>(m.U16(6));
    const uint32_t towMs = m.U32(10);
    const TimeOfWeek time = SplitTimeOfWeek(towMs);
    const double latitude = m.S32(18) * kDegreesPerCount;
    const double longitude = m.S32(22) * kDegreesPerCount;
    const double altitude = m.S32(26) / 1000.0;
    const double pressure = PressureFromHeight(altitude);
    point.frameNumber = frame;
    point.gpsTowMs = static_cast<int32_t>(towMs);
    point.hourOfDay = time.hourOfDay;
    point.lat = latitude;
    point.lon = longitude;
    point.height = altitude;
    point.residual = kDecoderResidual;
    point.pressure = pressure;
    // The serial arrives in every message; the point keeps it like the other families do.
    point.serial = flight.sondeserial;
    // The fits read this point from the fix: it reaches the store with it.
    ctx_.regressions.ComputeClimbRate(i, &point);

    record.pressure = pressure;
    record.pressurealt = altitude;
    // The sonde sends no temperature or humidity: unknown, not 0.
    record.temperature = kUnknownValue;
    record.dewpoint = kUnknownText;
    record.relativehumidity = kUnknownValue;
    record.rateofclimb = flight.climbRate;

    const WindVector wind = ctx_.regressions.ComputeWind(i, &point);
    point.windDir = wind.direction;
    point.windSpeed = wind.speed;
    point.climb = wind.climb;
    flight.currentWind = wind;

    record.latitude = latitude;
    record.longitude = longitude;
    record.altitude = altitude;
    record.residual = kDecoderResidual;
    record.windspeed = wind.speed;
    record.winddirection = wind.direction;
    record.vspeed = flight.climbRate;
    flight.lastGoodPosition = {latitude, longitude, altitude};
    flight.lastGoodPositionTime = now;

    record.hardware = flight.sondeserial;
    record.frame = frame;
    record.frameOf = 0;
    flight.lastFrameNumber = frame;
    if (const std::string text = WeekdayTimeText(time); !text.empty()) record.dateTime = text;
    record.blockFlags = point.statusOk | point.ptuOk << 1 | point.gpsTimeOk << 2 |
                        point.gpsRawOk << 3 | point.positionOk << 4 | point.auxOk << 5;
    record.calibrationMissing = store.calibration.calibrationMissing;
    flight.lastFrameTime = now;

    flight.missiondatetime = ctx_.files.Stem().substr(0, 11);
    fix.AddLine(SessionFile::Data, RawFrameLine(message.data(), static_cast<size_t>(logged)));

    // The sonde sends no measurements for the live KML; NMEA follows a live capture only. The
    // climb is the fitted one only in the point: NMEA is given none.
    fix.SetPosition({latitude, longitude, altitude}, {wind.direction, wind.speed, 0},
                    flight.landingPrediction);
    fix.toNmea = ctx_.running;
    fix.toFinder = true;
    fix.refreshInfoWindow = true;
    fix.advancePoint = true;
    ctx_.publisher.Publish(fix);
    return Counted(FrameResult::Ok);
}

constinit const FamilyDescriptor kLms6Family{
    .mode = DecoderMode::Lms6,
    .cliName = "lms6",
    .familyName = "Lockheed Martin LMS-6",
    .startCommandText = "Start Lms-6 decoding",
    .infoCaption = "Processing LMS-6 sonde",
    .kind = ModeKind::Digital,
    .factory = MakeDecoder<Lms6Decoder>,
    .sourceFolder = "lms6",
    .displays = {{DisplayFamily::GeneralDigital}, 1},
    .track = {.climbFrom = ClimbFrom::GpsHeight},
    .startMenuOrder = 7,
    .burstMarkViews = {3, 5},
};

}  // namespace teltrace

#include "core/decoders/m10pilot/M10PilotDecoder.h"

#include <cmath>
#include <string>
#include <utility>

#include "core/decoders/common/TrackRegressions.h"
#include "core/interfaces/Clock.h"
#include "core/model/FixPublisher.h"
#include "core/model/Settings.h"
#include "core/model/SignalDisplay.h"
#include "core/model/SondeStore.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr int kLevelWindow = 200;  // the newest samples the threshold is taken from
constexpr int kLevelAverage = 2;   // each sample averaged with two either side
constexpr int kDecisionDelay = 100;
constexpr int32_t kHighStart = -200;
constexpr int32_t kLowStart = 200;
constexpr int32_t kLevelDisplay = 25;

constexpr int kBitSamples = 10;
constexpr int kCharacterSamples = 100;
constexpr int kFramedCharacters = 35;
constexpr int kStartBitMiddle = 5;
constexpr int kStopBitMiddle = 95;
constexpr int kFirstDataBitMiddle = 15;
constexpr int32_t kPauseAfterFrame = 500;

constexpr uint8_t kStartByte = 0xAA;
constexpr int kStartBytes = 3;
constexpr int kCheckedBytes = 48;
constexpr uint16_t kModbusPolynomial = 0xA001;
constexpr uint16_t kModbusStart = 0xFFFF;

constexpr double kDegreesPerCount = 0.000001;
constexpr double kMetresPerCount = 0.01;
constexpr double kVelocityDivisor = 100;
constexpr double kRadToDeg = 180 / 3.14159265;
constexpr double kDecoderResidual = 0.001;
constexpr int32_t kRecordBlockFlags = 15;
constexpr const char* kHardware = "M10 pilot";

class FrameReader {
  public:
    explicit FrameReader(std::span<const uint8_t> f) : f_(f) {}
    uint32_t U8(int i) const { return f_[static_cast<size_t>(i)]; }
    uint32_t U16(int i) const { return U8(i) << 8 | U8(i + 1); }
    uint32_t U32(int i) const { return U16(i) << 16 | U16(i + 2); }
    int32_t S16(int i) const { return static_cast<int16_t>(U16(i)); }
    int32_t S32(int i) const { return static_cast<int32_t>(U32(i)); }

  private:
    std::span<const uint8_t> f_;
};

}  // namespace

uint16_t M10PilotCheck(std::span<const uint8_t> bytes) {
    uint16_t crc = kModbusStart;
    for (const uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 1 ? crc >> 1 ^ kModbusPolynomial : crc >> 1);
    }
    return crc;
}

M10PilotDecoder::M10PilotDecoder(const DecoderContext& context) : ctx_(context) {}

void M10PilotDecoder::ResetForCaptureStart() {
    // Bits of the last capture left in the rings could give its last frame once more as the
    // first of the next flight, so they start empty.
    samples_.fill(0);
    bits_.fill(0);
    edges_.fill(0);
    index_ = 0;
    oldest_ = 0;
    countdown_ = 0;
}

size_t M10PilotDecoder::ProcessBlock(std::span<const uint8_t> samples) {
    return ForEachSample(samples, [this](uint8_t sample) { ProcessM10PilotSample(sample); });
}

void M10PilotDecoder::ProcessM10PilotSample(uint8_t sample) {
    int32_t s = static_cast<int32_t>(sample) - 128;
    if (ctx_.settings.m10pPolarity) s = -s;
    samples_[static_cast<size_t>(index_)] = s;
    samples_[static_cast<size_t>(index_ + kRing)] = s;
    ctx_.signalDisplay.raw.Write(s, kRing);
    index_ = (index_ + 1) % kRing;
    const int i = index_;
    const auto at = [i](int k) { return static_cast<size_t>((i + k + kRing) % kRing); };

    // The swing of the newest 200 samples, from their 5-sample averages. The run from two
    // before the window to two after it (which reaches the oldest samples) lies unwrapped in
    // the doubled ring.
    const int first = i - kLevelWindow - kLevelAverage;
    const int32_t* w = samples_.data() + (first < 0 ? first + kRing : first) + kLevelAverage;
    int32_t high = kHighStart;
    int32_t low = kLowStart;
    int32_t sum = 0;
    for (int k = -kLevelAverage; k <= kLevelAverage; ++k)
        sum += w[k];
    for (int p = 0; p < kLevelWindow; ++p) {
        const int32_t average = sum / (2 * kLevelAverage + 1);
        if (average > high) high = w[p];
        if (average < low) low = w[p];
        sum += w[p + kLevelAverage + 1] - w[p - kLevelAverage];
    }
    const int32_t threshold = (high + low) / 2;
    const size_t q = at(-kDecisionDelay);
    const uint8_t bit = samples_[q] > threshold ? 0 : 1;
    bits_[q] = bit;
    ctx_.signalDisplay.processed.Write(bit ? kLevelDisplay : -kLevelDisplay, kRing);
    ctx_.signalDisplay.pilot.Write(threshold, kRing);

    // The oldest position leaves the edge window and one enters at its far end; both bits of
    // each were decided long ago.
    const int64_t leaving = oldest_;
    edges_[static_cast<size_t>(leaving % kPhases)] -= EdgeAt(leaving);
    edges_[static_cast<size_t>((leaving + kEdgeWindow) % kPhases)] += EdgeAt(leaving + kEdgeWindow);
    ++oldest_;

    if (countdown_ != 0) {
        --countdown_;
        return;
    }
    SearchFrame();
}

void M10PilotDecoder::SearchFrame() {
    // Bit boundaries must fall just after the positions 10j from the oldest: phase 0 has the
    // most edges, ties going to the lower phase.
    const int onPhase = edges_[static_cast<size_t>(oldest_ % kPhases)];
    for (int f = 1; f < kPhases; ++f) {
        if (edges_[static_cast<size_t>((oldest_ + f) % kPhases)] > onPhase) return;
    }
    for (int j = 0; j < kFramedCharacters; ++j) {
        const int64_t c = oldest_ + static_cast<int64_t>(kCharacterSamples) * j;
        if (BitAt(c + kStartBitMiddle) != 0 || BitAt(c + kStopBitMiddle) != 1) return;
    }
    for (int k = 0; k < kM10PilotFrameBytes; ++k) {
        const int64_t c = oldest_ + static_cast<int64_t>(kCharacterSamples) * k;
        unsigned byte = 0;
        for (int b = 0; b < 8; ++b)
            byte |= static_cast<unsigned>(BitAt(c + kFirstDataBitMiddle + kBitSamples * b)) << b;
        frame_[static_cast<size_t>(k)] = static_cast<uint8_t>(byte);
        if (k < kStartBytes && byte != kStartByte) return;
    }
    if (DecodeFrame(frame_)) countdown_ = kPauseAfterFrame;
}

bool M10PilotDecoder::DecodeFrame(std::span<const uint8_t> frame) {
    if (frame.size() < kM10PilotFrameBytes) return Counted(FrameResult::BadLength), false;
    for (int k = 0; k < kStartBytes; ++k) {
        if (frame[static_cast<size_t>(k)] != kStartByte) return Counted(FrameResult::NoSync), false;
    }
    const FrameReader f(frame);
    const uint16_t check = M10PilotCheck(frame.first(kCheckedBytes));
    if (check != f.U16(kCheckedBytes)) return Counted(FrameResult::CheckFailed), false;

    // Positions are read as two's complement: the unsigned reading of a southern or western
    // position would be thousands of degrees, and northern and eastern ones read the same.
    const double latitude = f.S32(6) * kDegreesPerCount;
    const double longitude = f.S32(10) * kDegreesPerCount;
    const double altitude = f.U32(14) * kMetresPerCount;
    const double v1 = f.S16(18) / kVelocityDivisor;
    const double v2 = f.S16(20) / kVelocityDivisor;
    const double vertical = f.S16(22) / kVelocityDivisor;
    const uint32_t time = f.U32(24);
    const uint32_t date = f.U32(28);
    const auto hours = static_cast<int>(time / 10000000);
    const auto minutes = static_cast<int>(time / 100000 % 100);
    const double seconds = time % 100000 / 1000.0;
    const auto year = static_cast<int>(date % 100);
    const auto month = static_cast<int>(date / 100 % 100);
    const auto day = static_cast<int>(date / 10000);

    std::string line;
    for (const uint8_t byte : frame.first(kM10PilotFrameBytes))
        AppendFormat(line, "%02X ", byte);
    AppendFormat(line, "[%04X]", check);
    AppendFormat(line, " {%lf %lf %7.1lf %5.2lf %5.2lf %5.2lf 20%d-%d-%d %d:%d:%04.1lf}\n",
                 latitude, longitude, altitude, v1, v2, vertical, year, month, day, hours, minutes,
                 seconds);

    SondeStore& store = ctx_.store;
    PointHistory& pts = store.points;
    FlightValues& flight = store.flight;
    const int64_t now = ctx_.clock.now();
    const double pressure = PressureFromHeight(altitude);
    const double direction = std::atan2(v2, v1) * kRadToDeg;
    const double speed = std::sqrt(v1 * v1 + v2 * v2);
    const int32_t timeOfDayMs =
        (hours * 3600 + minutes * 60) * 1000 + static_cast<int32_t>(time % 100000);
    DecodedFix fix;
    fix.AddLine(SessionFile::M10PilotRaw, std::move(line));
    PointSlot& point = fix.StartPoint(pts, pts.pointCount);
    point.frameNumber = 0;
    point.gpsTowMs = timeOfDayMs;
    point.hourOfDay = timeOfDayMs / 3600000.0;
    point.lat = latitude;
    point.lon = longitude;
    point.height = altitude;
    point.residual = kDecoderResidual;
    point.pressure = pressure;
    point.windDir = direction;
    point.windSpeed = speed;
    point.climb = vertical;
    // The frame's check covers status, time and position; there are no PTU or auxiliary
    // blocks. Written so that no flag keeps the value of an earlier flight.
    point.SetBlockFlags(true, false, true, false, true, false);
    flight.lastFrameTime = now;

    if (ctx_.running) {
        CurrentSondeRecord& record = fix.StartRecord(store.record);
        record.hardware = kHardware;
        record.dateTime =
            Format("%02d-%02d-%02d %02d:%02d:%04.1lf", year, month, day, hours, minutes, seconds);
        record.latitude = latitude;
        record.longitude = longitude;
        record.altitude = altitude;
        record.pressurealt = altitude;
        record.pressure = pressure;
        // The sonde sends no temperature or humidity: unknown, not 0.
        record.temperature = kUnknownValue;
        record.dewpoint = kUnknownText;
        record.relativehumidity = kUnknownValue;
        record.rateofclimb = vertical;
        record.vspeed = vertical;
        record.windspeed = speed;
        record.winddirection = direction;
        record.blockFlags = kRecordBlockFlags;
        record.calibrationMissing = 0;
        record.residual = 0;
        record.auxWord = 0;
        if (vertical < 0) {
            // Drifting on with the velocity the sonde reports (V1 east, V2 north), as the
            // other families predict it; the direction is the one the wind comes from.
            const double from = std::atan2(-v1, -v2) * kRadToDeg;
            flight.landingPrediction =
                DriftLandingPoint(latitude, longitude, altitude, from, speed, vertical);
        }
        const WindVector wind{direction, speed, vertical};
        flight.lastGoodPosition = {latitude, longitude, altitude};
        flight.currentWind = wind;
        flight.lastFrameNumber = 0;
        flight.frequencyText.clear();
        store.calibration.calibrationMissing = 0;
        flight.lastGoodPositionTime = now;
        flight.sondeserial = kHardware;
        // The outputs follow a live capture only; the pilot sonde measures no temperature.
        fix.SetPosition(flight.lastGoodPosition, wind, flight.landingPrediction);
        fix.pressure = pressure;
        fix.toNmea = fix.toLiveKml = fix.toFinder = fix.refreshInfoWindow = true;
    }
    fix.advancePoint = true;
    ctx_.publisher.Publish(fix);
    Counted(FrameResult::Ok);
    return true;
}

constinit const FamilyDescriptor kM10PilotFamily{
    .mode = DecoderMode::M10Pilot,
    .cliName = "m10pilot",
    .familyName = "Meteomodem M10 pilot",
    .startCommandText = "Start M10 pilot decoding",
    .infoCaption = "Processing M10 pilot sonde",
    .kind = ModeKind::Digital,
    .factory = MakeDecoder<M10PilotDecoder>,
    .sourceFolder = "m10pilot",
    .displays = {{DisplayFamily::GeneralDigital}, 1},
    .pilotSignalTraces = true,
    .sondeTypeTag = "M10p",
    .pilotFile = true,
    .startMenuOrder = 11,
    .burstMarkViews = {3, 5},
};

}  // namespace teltrace

#include "core/decoders/imet/ImetDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/interfaces/Clock.h"
#include "core/model/FixPublisher.h"
#include "core/model/SignalDisplay.h"
#include "core/model/SondeStore.h"
#include "core/output/SessionFiles.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

// Mixed at 1700 Hz, filtered over 15 samples, the phase change over 23 samples, summed per 10.
constexpr PhaseStepParameters kDemodulation{0.22252947963, 15, 23, 10};
constexpr double kRadToDeg = 57.29577951289617;
constexpr int kEntriesPerBit = 4;
constexpr int kCharacterBits = 10;
constexpr uint16_t kFirstCharacter = 0x202;  // start bit, 0x01, stop bit
constexpr uint16_t kFramingBits = 0x201;
constexpr uint16_t kFramingGood = 0x200;  // start bit 0, stop bit 1
// After a message the search pauses for its length, less this many entries.
constexpr int32_t kSearchResumeEarly = 10;

constexpr int kTypePtu = 1;
constexpr int kTypeGps = 2;
constexpr int kTypeAux = 3;
constexpr int kTypePtuExtended = 4;
constexpr int kTypeGpsExtended = 5;
constexpr int kAuxExtraBytes = 5;
constexpr uint16_t kCheckStart = 0x1D0F;
constexpr double kAltitudeOffset = 5000;
constexpr double kDecoderResidual = 0.001;
constexpr int32_t kRecordBlockFlags = 255;
constexpr const char* kSerial = "Imet";
constexpr const char* kMessageLog = "msgtype.txt";

// Reads the message's little-endian numbers by byte position.
class MessageReader {
  public:
    explicit MessageReader(const uint8_t* bytes) : b_(bytes) {}
    uint32_t U8(int i) const { return b_[i]; }
    uint32_t U16(int i) const { return U8(i) | U8(i + 1) << 8; }
    uint32_t U24(int i) const { return U16(i) | U8(i + 2) << 16; }
    uint32_t U32(int i) const { return U16(i) | U16(i + 2) << 16; }
    int32_t S16(int i) const { return static_cast<int16_t>(U16(i)); }
    double Single(int i) const {
        const uint32_t bits = U32(i);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return static_cast<double>(value);
    }

  private:
    const uint8_t* b_;
};

}  // namespace

int ImetMessageLength(int type, uint8_t byte2) {
    switch (type) {
        case kTypePtu:
            return 14;
        case kTypeGps:
            return 18;
        case kTypeAux: {
            // A length beyond the characters read cannot be checked.
            const int length = byte2 + kAuxExtraBytes;
            return length <= kImetMessageCharacters ? length : 0;
        }
        case kTypePtuExtended:
            return 20;
        case kTypeGpsExtended:
            return 30;
        default:
            return 0;
    }
}

uint16_t ImetCheck(std::span<const uint8_t> bytes) {
    return Crc16(bytes.data(), bytes.size() - 2, kCheckStart);
}

ImetDecoder::ImetDecoder(const DecoderContext& context)
    : ctx_(context), demodulator_(kDemodulation) {}

void ImetDecoder::ResetForCaptureStart() {
    // A message of the last capture still held in the rings must not be found again as the
    // first of the next flight, so they start empty.
    demodulator_.Reset();
    decimated_.fill(0);
    decimatedIndex_ = 0;
    searchCountdown_ = 0;
    failedCountdown_ = 0;
    openPoint_ = -1;
}

void ImetDecoder::CaptureStopped() {
    if (failedCountdown_ > 0) Counted(failed_);
    failedCountdown_ = 0;
    CompleteOpenPoint();
}

void ImetDecoder::CompleteOpenPoint() {
    if (openPoint_ >= 0) {
        DecodedFix completed;
        completed.point = openPoint_;
        ctx_.publisher.Publish(completed);
    }
    openPoint_ = -1;
}

void ImetDecoder::ProcessImetSample(uint8_t sample) {
    const int32_t s = static_cast<int32_t>(sample) - 128;
    ctx_.signalDisplay.raw.Write(s, kRing);
    double sum = 0;
    if (demodulator_.Step(s, sum)) {
        decimated_[static_cast<size_t>(decimatedIndex_)] = sum;
        decimatedIndex_ = (decimatedIndex_ + 1) % kDecimatedRing;
        if (failedCountdown_ > 0 && --failedCountdown_ == 0) Counted(failed_);
        if (searchCountdown_ > 0) {
            --searchCountdown_;
        } else {
            SearchMessage();
        }
    }
}

void ImetDecoder::SearchMessage() {
    // From the oldest entry on: a bit is 1 where the phase turned back over its four entries.
    auto character = [this](int index) {
        uint16_t value = 0;
        int entry = decimatedIndex_ + index * kCharacterBits * kEntriesPerBit;
        for (int bit = 0; bit < kCharacterBits; ++bit) {
            double sum = 0;
            for (int k = 0; k < kEntriesPerBit; ++k, ++entry)
                sum += decimated_[static_cast<size_t>(entry % kDecimatedRing)];
            value = static_cast<uint16_t>(value | (sum <= 0 ? 1 : 0) << bit);
        }
        return value;
    };
    if (character(0) != kFirstCharacter) return;
    for (int c = 0; c < kImetMessageCharacters; ++c)
        characters_[static_cast<size_t>(c)] = character(c);
    DecodeMessage(characters_);
}

bool ImetDecoder::Failed(FrameResult result) {
    // The first character matches at several neighbouring entries of one message; a failure is
    // counted only when no entry within one character's time decodes.
    if (failedCountdown_ == 0) {
        failed_ = result;
        failedCountdown_ = kCharacterBits * kEntriesPerBit;
    }
    return false;
}

bool ImetDecoder::DecodeMessage(std::span<const uint16_t> characters) {
    if (characters.size() < 3) return Counted(FrameResult::BadLength), false;
    std::array<uint8_t, kImetMessageCharacters> bytes{};
    const size_t count = std::min(characters.size(), bytes.size());
    for (size_t k = 0; k < count; ++k)
        bytes[k] = static_cast<uint8_t>(characters[k] >> 1);
    const int type = bytes[1];
    const std::string log = ctx_.files.InLogDirectory(kMessageLog);
    ctx_.files.AppendLine(log, Format("type %d\n", type));
    const int length = ImetMessageLength(type, bytes[2]);
    if (length == 0 || static_cast<size_t>(length) > count) {
        return Failed(FrameResult::BadLength);
    }
    for (int k = 2; k < length; ++k) {
        if ((characters[static_cast<size_t>(k)] & kFramingBits) != kFramingGood) {
            return Failed(FrameResult::CheckFailed);
        }
    }
    const std::span<const uint8_t> message(bytes.data(), static_cast<size_t>(length));
    ctx_.files.AppendLine(log, "hex " + HexText(message.data(), message.size()) + "\n");
    const uint32_t sent = uint32_t{bytes[static_cast<size_t>(length - 2)]} << 8 |
                          bytes[static_cast<size_t>(length - 1)];
    if (ImetCheck(message) != sent) return Failed(FrameResult::CheckFailed);
    // The same message found at a better offset: the failure before it was no message.
    failedCountdown_ = 0;
    Counted(FrameResult::Ok);

    SondeStore& store = ctx_.store;
    PointHistory& pts = store.points;
    FlightValues& flight = store.flight;
    CurrentSondeRecord& record = store.record;
    const int64_t now = ctx_.clock.now();
    const MessageReader m(bytes.data());
    {
        const int n = pts.pointCount;
        pts.SetBlockFlags(n, true, true, true, true, true, true);
    }
    flight.sondeserial = kSerial;

    if (type == kTypeGps) {
        flight.lastFrameTime = now;
        CompleteOpenPoint();
        DecodedFix opening;  // a GPS message opens the next point
        opening.advancePoint = true;
        ctx_.publisher.Publish(opening);
        openPoint_ = pts.pointCount;
    }
    const int p = pts.pointCount;  // the point this message writes into

    double velocityA = 0, velocityB = 0, vertical = 0;
    if (type == kTypeGps || type == kTypeGpsExtended) {
        const double latitude = m.Single(2);
        const double longitude = m.Single(6);
        const double altitude = static_cast<double>(m.U16(10)) - kAltitudeOffset;
        const int clock = type == kTypeGps ? 13 : 25;
        const int hour = static_cast<int>(m.U8(clock));
        const int minute = static_cast<int>(m.U8(clock + 1));
        const int second = static_cast<int>(m.U8(clock + 2));
        record.dateTime = Format("%02d:%02d:%02d", hour, minute, second);
        // The sonde sends the time of day only; the point keeps it as its GPS time, so that
        // every reader of point times finds it (there is no day of the week to add).
        const int secondsOfDay = (hour * 60 + minute) * 60 + second;
        pts.pointGpsTowMs[p] = secondsOfDay * 1000;
        pts.pointHourOfDay[p] = secondsOfDay / 3600.0;
        if (latitude != 0) {
            pts.pointLat[p] = latitude;
            record.latitude = latitude;
            flight.lastGoodPosition.latitude = latitude;
        }
        if (longitude != 0) {
            pts.pointLon[p] = longitude;
            record.longitude = longitude;
            flight.lastGoodPosition.longitude = longitude;
        }
        if (altitude != 0) {
            pts.pointHeight[p] = altitude;
            record.pressurealt = altitude;
            record.altitude = altitude;
            flight.lastGoodPosition.height = altitude;
        }
        if (type == kTypeGpsExtended) {
            velocityA = m.Single(13);
            velocityB = m.Single(17);
            vertical = m.Single(21);
        }
    }

    pts.pointResidual[p] = kDecoderResidual;
    record.residual = kDecoderResidual;
    if (type == kTypePtu || type == kTypePtuExtended) {
        const double pressure = m.U24(4) / 100.0;
        const double temperature = m.S16(7) / 100.0;
        const double humidity = m.U16(9) / 100.0;
        if (pressure != 0) {
            pts.pointPressure[p] = pressure;
            record.pressure = pressure;
        }
        if (temperature != 0) {
            pts.pointTemperature[p] = temperature;
            record.temperature = temperature;
        }
        if (humidity != 0) {
            pts.pointHumidity[p] = humidity;
            record.relativehumidity = humidity;
            if (DewPoint(pts.pointTemperature[p], humidity)) {
                record.dewpoint = DewPointText(pts.pointTemperature[p], humidity);
            }
        }
    }
    if (vertical != 0) {
        pts.pointClimb[p] = vertical;
        record.rateofclimb = vertical;
        record.vspeed = vertical;
        flight.currentWind.climb = vertical;
    }
    if (velocityA != 0) {
        // As the sonde sends them: atan2 of A over B, not turned into where the wind comes from.
        const double direction = std::atan2(velocityA, velocityB) * kRadToDeg;
        const double speed = std::sqrt(velocityA * velocityA + velocityB * velocityB);
        pts.pointWindDir[p] = direction;
        pts.pointWindSpeed[p] = speed;
        record.winddirection = direction;
        record.windspeed = speed;
    }

    flight.lastGoodPositionTime = now;
    const LatLon landing = flight.landingPrediction;
    record.hardware = flight.sondeserial;
    record.frame = 0;
    record.frameOf = 0;
    record.blockFlags = kRecordBlockFlags;
    record.calibrationMissing = 0;
    // The iMet needs no calibration: its measurements count as published like the other
    // families' that send finished values.
    store.calibration.calibrationMissing = 0;
    flight.lastFrameNumber = 0;
    // The point stays open for the messages still to come: it is announced when the next GPS
    // message opens another one. NMEA follows a live capture only.
    DecodedFix fix;
    fix.position = {pts.pointLat[p], pts.pointLon[p], pts.pointHeight[p]};
    fix.direction = pts.pointWindDir[p];
    fix.speed = pts.pointWindSpeed[p];
    fix.SetNominalNmeaQuality();
    fix.landing = landing;
    fix.toNmea = ctx_.running;
    fix.toFinder = true;
    fix.refreshInfoWindow = true;
    ctx_.publisher.Publish(fix);
    searchCountdown_ = length * kCharacterBits * kEntriesPerBit - kSearchResumeEarly;
    return true;
}

constinit const FamilyDescriptor kImetFamily{
    .mode = DecoderMode::Imet,
    .cliName = "imet",
    .familyName = "InterMet iMet",
    .startCommandText = "Start IMet decoding",
    .infoCaption = "Processing IMET sonde",
    .kind = ModeKind::Digital,
    .factory = MakeDecoder<ImetDecoder>,
    .sourceFolder = "imet",
    .displays = {{DisplayFamily::GeneralDigital, DisplayFamily::Imet}, 2},
    .track = {.climbFrom = ClimbFrom::GpsHeight},
    .startMenuOrder = 8,
    .startCommandChecked = true,
};

}  // namespace teltrace

#include "core/decoders/srs/SrsDecoder.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/interfaces/Clock.h"
#include "core/model/FixPublisher.h"
#include "core/model/SignalDisplay.h"
#include "core/model/SondeStore.h"
#include "core/output/SessionFiles.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

// Mixed at 3750 Hz, filtered over 13 samples, the phase change over 16 samples, summed per 5.
constexpr PhaseStepParameters kDemodulation{0.490873852125, 13, 16, 5};
constexpr int kDisplayRing = 512;

constexpr int kEntriesPerBit = 4;
constexpr int kStartSearchEntries = 20;
constexpr int kStopBitOffset = 37;  // also where the next character is read
constexpr int kFirstDataBitOffset = 5;
constexpr int32_t kPauseAfterMessage = 360;  // decimated steps: one message

constexpr uint8_t kFirstCharacter = 0x00;
constexpr uint8_t kSecondCharacter = 0xFF;
constexpr int kLoggedWord = 255;

using namespace srs;
constexpr int kRawChannels = 12;  // types 1 .. 12 have a raw channel (type - 1)

constexpr double kRawScale = 10;
constexpr double kRawOffset = 2730;
constexpr double kMetresPerSecondPerKnot = 0.515;
constexpr double kHalfTurn = 180;
constexpr double kFullTurn = 360;
constexpr double kMaxLatitude = 90;
constexpr double kMaxLongitude = 180;
constexpr double kDecoderResidual = 0.001;
constexpr int32_t kRecordBlockFlags = 15;

// Whole degrees and minutes x 10^4 (C34) or x 10^5 (C50).
constexpr int32_t kC34DegreeUnit = 1000000;
constexpr double kC34MinuteUnit = 600000;
constexpr int32_t kC50DegreeUnit = 10000000;
constexpr double kC50MinuteUnit = 6000000;

bool NoPressureSensor(uint32_t equipment) {
    return equipment == 12 || equipment == 56 || equipment == 57 || equipment == 63;
}

// Saturation vapour pressure over water, hPa.
double VapourPressure(double t) {
    return 6.112 * std::exp(17.67 * t / (t + 243.5));
}

// A raw channel value; a value that passed the weak checksum by chance can be anything, so
// it is kept within the channel's range.
int32_t RawChannel(double value) {
    if (!(value == value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace

uint8_t SrsChecksum(std::span<const uint8_t> c) {
    return static_cast<uint8_t>(c[2] + c[3] + c[4] + c[5] + c[6]);
}

double SrsAngle(SrsVariant variant, uint32_t value) {
    // Read as two's complement: the unsigned reading of a southern or western position
    // would be thousands of degrees, and northern and eastern ones read the same either way.
    const auto v = static_cast<int32_t>(value);
    const bool c34 = variant == SrsVariant::C34;
    const int32_t degreeUnit = c34 ? kC34DegreeUnit : kC50DegreeUnit;
    const double minuteUnit = c34 ? kC34MinuteUnit : kC50MinuteUnit;
    return v / degreeUnit + (v % degreeUnit) / minuteUnit;
}

SrsDecoder::SrsDecoder(const DecoderContext& context, SrsVariant variant)
    : ctx_(context), variant_(variant), demodulator_(kDemodulation) {}

void SrsDecoder::ResetForCaptureStart() {
    // An empty bit ring holds no message of the last capture to be found again.
    demodulator_.Reset();
    bits_.fill(0);
    bitIndex_ = 0;
    countdown_ = 0;
    // Nothing measured by the last flight's sonde belongs to this one.
    latest_ = {};
}

void SrsDecoder::ProcessSample(uint8_t sample) {
    const int32_t s = static_cast<int32_t>(sample) - 128;
    ctx_.signalDisplay.raw.Write(s, kDisplayRing);
    ctx_.signalDisplay.processed.Write(s, kDisplayRing);
    double sum = 0;
    if (!demodulator_.Step(s, sum)) return;
    bits_[static_cast<size_t>(bitIndex_)] = sum < 0 ? 1 : 0;
    bitIndex_ = (bitIndex_ + 1) % kBitRing;
    --countdown_;
    if (countdown_ <= 0) SearchMessage();
}

int SrsDecoder::ReadCharacter(int& p) const {
    auto entry = [this](int k) { return bits_[static_cast<size_t>(k % kBitRing)]; };
    if (entry(p) == 0) return -1;
    int start = 1;
    while (start <= kStartSearchEntries && entry(p + start) != 0)
        ++start;
    if (start > kStartSearchEntries) return -1;
    p += start;
    if (entry(p + kStopBitOffset) != 1) return -1;
    int value = 0;
    for (int k = 0; k < 8; ++k)
        value |= entry(p + kFirstDataBitOffset + kEntriesPerBit * k) << k;
    p = (p + kStopBitOffset) % kBitRing;
    return value;
}

void SrsDecoder::SearchMessage() {
    std::array<uint8_t, kSrsMessageCharacters> c{};
    int p = bitIndex_;
    for (size_t k = 0; k < c.size(); ++k) {
        const int value = ReadCharacter(p);
        if (value < 0) return;
        c[k] = static_cast<uint8_t>(value);
        if (k == 1 && (c[0] != kFirstCharacter || c[1] != kSecondCharacter)) return;
    }
    countdown_ = kPauseAfterMessage;
    DecodeMessage(c);
}

bool SrsDecoder::DecodeMessage(std::span<const uint8_t> c) {
    if (c.size() < kSrsMessageCharacters) return Counted(FrameResult::BadLength), false;
    if (c[0] != kFirstCharacter || c[1] != kSecondCharacter) {
        return Counted(FrameResult::NoSync), false;
    }
    const bool c34 = variant_ == SrsVariant::C34;
    const bool checkGood = SrsChecksum(c) == c[7];
    // The C34's messages that fail their check are still logged (marked), but not used.
    Counted(checkGood ? FrameResult::Ok : FrameResult::CheckFailed);
    if (!c34 && !checkGood) return false;

    const int type = c[2];
    const uint32_t v = uint32_t{c[3]} << 24 | uint32_t{c[4]} << 16 | uint32_t{c[5]} << 8 | c[6];
    float single;
    std::memcpy(&single, &v, sizeof single);
    const auto f = static_cast<double>(single);
    const bool accepted = ctx_.running && (checkGood || !c34);
    const auto value = static_cast<int>(v);

    SondeStore& store = ctx_.store;
    CurrentSondeRecord& record = store.record;
    FlightValues& flight = store.flight;
    ChannelSet& raw = store.points.pointPtuRaw[store.points.pointCount];
    const double rawOfF = f * kRawScale + kRawOffset;
    // A float that passed the checksum by chance may be no number at all.
    const bool usable = accepted && std::isfinite(f);
    bool refresh = false;

    std::string text;
    switch (type) {
        case 0:
        case 4:
        case 9:
        case 10:
        case 15:
            if (c34) break;
            text = Format("unk [%02X] %f %i", type, f, value);
            if (accepted && type > 0 && type <= kRawChannels)
                raw[static_cast<size_t>(type - 1)] = RawChannel(rawOfF);
            break;
        case 2:
        case 8:
            text =
                c34 ? Format("unk [%02X] %f", type, f) : Format("unk [%02X] %f %i", type, f, value);
            if (accepted) raw[static_cast<size_t>(type - 1)] = RawChannel(rawOfF);
            break;
        case kTypePressure: {
            const double p = c34 && !latest_.noPressure ? f : 0;
            text = Format("press %6.1f hPa", p);
            if (accepted && std::isfinite(p)) {
                raw[0] = RawChannel(p * kRawScale);
                latest_.pressure = p;
                record.pressure = p;
                record.pressurealt = PressureAltitude(p);
                refresh = c34;
            }
            break;
        }
        case 3:
        case 5:
        case 6:
            text = Format("temp %6.1f %cC", f, kDegreeSign);
            if (usable) {
                raw[static_cast<size_t>(type - 1)] = RawChannel(rawOfF);
                latest_.temperature = f;
                record.temperature = f;
            }
            break;
        case kTypeDewPoint:
            text = Format("dewpt %6.1f %cC", f, kDegreeSign);
            if (usable) {
                raw[static_cast<size_t>(type - 1)] = RawChannel(rawOfF);
                const double humidity =
                    100 * VapourPressure(f) / VapourPressure(latest_.temperature);
                if (std::isfinite(humidity)) {
                    latest_.humidity = humidity;
                    record.relativehumidity = humidity;
                }
                record.dewpoint = Format("%3.1lf%cC", f, kDegreeSign);
                refresh = true;
            }
            break;
        case kTypeHumidity:
            if (c34) break;
            text = Format("RH %6.1f %%", f);
            if (std::isfinite(f)) {
                latest_.humidity = f;
                record.relativehumidity = f;
                refresh = true;
            }
            break;
        case kTypeDate:
            text = Format("date %02d-%02d-%02d", static_cast<int>(v % 100),
                          static_cast<int>(v / 100 % 100), static_cast<int>(v / 10000));
            break;
        case kTypeTime: {
            const auto hours = static_cast<int>(v / 10000);
            const auto minutes = static_cast<int>(v / 100 % 100);
            const auto seconds = static_cast<int>(v % 100);
            text = Format("time %02d:%02d:%02d", hours, minutes, seconds);
            // Logged as received, but a time no clock shows is not the points' time.
            const bool clockTime = hours < 24 && minutes < 60 && seconds < 60;
            if (accepted && clockTime) {
                latest_.timeOfDayMs = (hours * 3600 + minutes * 60 + seconds) * 1000;
                record.hardware = c34 ? "SRS-C34" : "SRS-C50";
                record.frame = 0;
                record.frameOf = 0;
                record.dateTime = Format("%02d:%02d:%02d", hours, minutes, seconds);
                refresh = true;
            }
            break;
        }
        case kTypeLatitude:
        case kTypeLongitude: {
            const double angle = SrsAngle(variant_, v);
            text = Format(type == kTypeLatitude ? "lat %11.5lf" : "lon %11.5lf", angle);
            const double limit = type == kTypeLatitude ? kMaxLatitude : kMaxLongitude;
            // A value beyond the globe passed the checksum by chance: no position.
            if (accepted && std::fabs(angle) <= limit) {
                if (type == kTypeLatitude) {
                    flight.lastGoodPosition.latitude = angle;
                    record.latitude = angle;
                } else {
                    flight.lastGoodPosition.longitude = angle;
                    record.longitude = angle;
                }
                refresh = true;
            }
            break;
        }
        case kTypeAltitude:
            text = Format("alt %7.1lf m", v / 10.0);
            break;
        case kTypeWindSpeed:
            text = Format("wind %7.1lf kts", v / 10.0);
            if (accepted) {
                flight.currentWind.speed = v / 10.0 * kMetresPerSecondPerKnot;
                record.windspeed = flight.currentWind.speed;
                refresh = true;
            }
            break;
        case kTypeWindDirection:
            text = Format("wind %7.1lf %c", v / 10.0, kDegreeSign);
            if (accepted) {
                // The sonde sends where the wind blows to; the store keeps where it comes from.
                double direction = v / 10.0 + kHalfTurn;
                if (direction > kFullTurn) direction -= kFullTurn;
                flight.currentWind.direction = direction;
                record.winddirection = direction;
                refresh = true;
            }
            break;
        case 27:
        case 100:
            text = Format("unk [%02X] %d", type, value);
            break;
        case kTypeEquipment:
            text = Format("equipment  %d", value);
            latest_.noPressure = NoPressureSensor(v) ? 1 : 0;
            break;
        default:
            break;
    }

    std::string line = Format("%04X %02X %08X %04X ", kLoggedWord, type, v,
                              static_cast<unsigned>(c[7] << 8 | c[8]));
    line += text;
    line += c34 && !checkGood ? "     bad CRC\n" : "\n";
    ctx_.files.Append(c34 ? SessionFile::SrsC34Log : SessionFile::SrsC50Log, line);

    if (type == kTypeAltitude && accepted) {
        StorePoint(v / 10.0);
    } else if (refresh) {
        ctx_.publisher.RefreshInfoWindow();
    }
    return true;
}

void SrsDecoder::StorePoint(double altitude) {
    SondeStore& store = ctx_.store;
    FlightValues& flight = store.flight;

    flight.lastGoodPosition.height = altitude;
    store.calibration.calibrationMissing = 0;
    const GeoPosition& position = flight.lastGoodPosition;
    DecodedFix fix;
    PointSlot& point = fix.StartPoint(store.points, store.points.pointCount);
    point.frameNumber = 0;
    point.gpsTowMs = latest_.timeOfDayMs;
    point.hourOfDay = latest_.timeOfDayMs / 3600000.0;
    point.lat = position.latitude;
    point.lon = position.longitude;
    point.height = altitude;
    point.residual = kDecoderResidual;
    point.windDir = flight.currentWind.direction;
    point.windSpeed = flight.currentWind.speed;
    point.temperature = latest_.temperature;
    point.humidity = latest_.humidity;
    point.pressure = latest_.pressure;
    // These sondes send no vertical speed, and a climb left behind by another decoder's
    // flight says nothing of this one.
    point.climb = 0;
    // The point carries the newest position, and no auxiliary block: no flag keeps the value
    // of an earlier flight.
    point.SetBlockFlags(true, true, true, true, true, false);

    CurrentSondeRecord& record = fix.StartRecord(store.record);
    record.altitude = altitude;
    record.blockFlags = kRecordBlockFlags;
    record.calibrationMissing = 0;
    record.auxWord = 0;
    flight.lastFrameTime = ctx_.clock.now();

    fix.SetPosition({position.latitude, position.longitude, altitude},
                    {flight.currentWind.direction, flight.currentWind.speed, 0},
                    flight.landingPrediction);
    fix.pressure = latest_.pressure;
    fix.temperature = latest_.temperature;
    fix.toNmea = fix.toLiveKml = fix.toFinder = fix.refreshInfoWindow = true;
    fix.advancePoint = true;
    ctx_.publisher.Publish(fix);
}

namespace {

template <SrsVariant Variant>
std::unique_ptr<SampleDecoder> MakeSrs(const DecoderContext& context) {
    return std::make_unique<SrsDecoder>(context, Variant);
}

}  // namespace

constinit const FamilyDescriptor kSrsC34Family{
    .mode = DecoderMode::SrsC34,
    .cliName = "c34",
    .familyName = "SRS-C34",
    .startCommandText = "Start SRS-C34 decoding",
    .infoCaption = "Processing SRS-C34 sonde",
    .kind = ModeKind::Digital,
    .factory = MakeSrs<SrsVariant::C34>,
    .sourceFolder = "srs",
    .displays = {{DisplayFamily::SrsC34}, 1},
    .plotMenus = {.channels = true, .automatic = true},
    .startMenuOrder = 9,
};

constinit const FamilyDescriptor kSrsC50Family{
    .mode = DecoderMode::SrsC50,
    .cliName = "c50",
    .familyName = "SRS-C50",
    .startCommandText = "Start SRS-C50 decoding",
    .infoCaption = "Processing SRS-C50 sonde",
    .kind = ModeKind::Digital,
    .factory = MakeSrs<SrsVariant::C50>,
    .sourceFolder = "srs",
    .displays = {{DisplayFamily::GeneralDigital}, 1},
    .startMenuOrder = 10,
    .startCommandChecked = true,
};

}  // namespace teltrace

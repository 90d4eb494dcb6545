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
constexpr PhaseStepParameters kDemodulation{17, 480, 15, 23, 10};
constexpr double kRadToDeg = 57.29577951289617;
constexpr int kEntriesPerBit = 4;
constexpr int kCharacterBits = 10;
constexpr uint16_t kFirstCharacter = 0x202;  // start bit, 0x01, stop bit
constexpr uint16_t kFramingBits = 0x201;
constexpr uint16_t kFramingGood = 0x200;  // start bit 0, stop bit 1
// The bit sum crosses zero where half of its cell lies in the start bit: the start bit's
// middle is half a bit later.
constexpr double kCrossingToMiddle = kEntriesPerBit / 2.0;
constexpr int kTypeAndByte2 = 3;  // characters that give a message's length
// A first character the grid finds this close (entries) to one the characters began is the
// same one.
constexpr double kSameStart = 3;
constexpr double kNever = -1e9;
// The latest of the grid's offsets (entries) from a first start bit as found.
constexpr double kLatestOffset = 3;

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

bool ImetMessageIntact(std::span<const uint16_t> characters, int length) {
    if (length < kTypeAndByte2 || characters.size() < static_cast<size_t>(length)) return false;
    // Framing as the decoding asks for it: the first character is 0x01 whole, the type's own
    // framing is not looked at.
    if (characters[0] != kFirstCharacter) return false;
    std::array<uint8_t, kImetMessageCharacters> bytes{};
    for (int k = 0; k < length; ++k) {
        const uint16_t c = characters[static_cast<size_t>(k)];
        if (k >= 2 && (c & kFramingBits) != kFramingGood) return false;
        bytes[static_cast<size_t>(k)] = static_cast<uint8_t>(c >> 1);
    }
    const std::span<const uint8_t> message(bytes.data(), static_cast<size_t>(length));
    return ImetCheck(message) == (uint32_t{bytes[static_cast<size_t>(length - 2)]} << 8 |
                                  bytes[static_cast<size_t>(length - 1)]);
}

ImetDecoder::ImetDecoder(const DecoderContext& context)
    : ctx_(context), demodulator_(kDemodulation) {
    openedMiddles_.fill(kNever);
}

void ImetDecoder::ResetForCaptureStart() {
    // A message of the last capture still held must not be found again as the first of the
    // next flight, so everything starts empty.
    demodulator_.Reset();
    lastEntries_.fill(0);
    bitSums_.fill(0);
    receivedMiddle_.fill(0);
    entries_ = 0;
    reading_ = false;
    received_.fill(0);
    receivedCount_ = 0;
    openCount_ = 0;
    gridCount_ = 0;
    takenUntil_ = -1;
    patternFirst_ = patternLast_ = -1;
    openedMiddles_.fill(kNever);
    openPoint_ = -1;
}

void ImetDecoder::ClearSearchPause() {
    reading_ = false;
    openCount_ = 0;
    gridCount_ = 0;
    patternFirst_ = patternLast_ = -1;
    takenUntil_ = static_cast<double>(entries_);
}

void ImetDecoder::CaptureStopped() {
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
    if (demodulator_.Step(s, sum)) TakeEntry(sum);
}

double ImetDecoder::BitSumAt(double entryTime) const {
    const double whole = std::floor(entryTime);
    const auto k = static_cast<int64_t>(whole);
    const double a = bitSums_[static_cast<size_t>(k & (kSumRing - 1))];
    const double b = bitSums_[static_cast<size_t>((k + 1) & (kSumRing - 1))];
    return a + (entryTime - whole) * (b - a);
}

void ImetDecoder::TakeEntry(double entry) {
    const int64_t e = entries_++;
    const double previous = bitSums_[static_cast<size_t>((e - 1) & (kSumRing - 1))];
    lastEntries_[static_cast<size_t>(e & (kEntriesPerBit - 1))] = entry;
    const double sum = lastEntries_[0] + lastEntries_[1] + lastEntries_[2] + lastEntries_[3];
    bitSums_[static_cast<size_t>(e & (kSumRing - 1))] = sum;
    WatchPattern(e);
    if (reading_) {
        // A bit is read once the entries on both sides of its middle are in.
        if (std::floor(nextBitTime_) + 1 > static_cast<double>(e)) return;
        const unsigned value = BitSumAt(nextBitTime_) <= 0 ? 1 : 0;
        if (bit_ == 0 && value != 0) {
            reading_ = false;  // no start bit at its middle: noise
        } else {
            if (bit_ == 0) characterMiddle_ = nextBitTime_;
            character_ = static_cast<uint16_t>(character_ | value << bit_);
            nextBitTime_ += kEntriesPerBit;
            if (++bit_ < kCharacterBits) return;
            reading_ = false;
            TakeCharacter(character_, characterMiddle_);
        }
    }
    // Idle or stop level, then the higher tone: a start bit's edge. Looked for already at the
    // entry that read the stop bit, so that a transmitter's fast clock loses no character.
    if (e > 0 && previous <= 0 && sum > 0) {
        const double crossing = static_cast<double>(e - 1) + previous / (previous - sum);
        nextBitTime_ = crossing + kCrossingToMiddle;
        reading_ = true;
        bit_ = 0;
        character_ = 0;
    }
}

void ImetDecoder::TakeCharacter(uint16_t character, double middle) {
    const int64_t k = receivedCount_++;
    received_[static_cast<size_t>(k & (kCharacterRing - 1))] = character;
    receivedMiddle_[static_cast<size_t>(k & (kCharacterRing - 1))] = middle;
    if (character == kFirstCharacter && middle >= takenUntil_) {
        if (openCount_ == kOpenMessages) {
            std::copy(open_.begin() + 1, open_.end(), open_.begin());
            --openCount_;
        }
        open_[static_cast<size_t>(openCount_++)] = k;
        openedMiddles_[static_cast<size_t>(openedCount_++ % kOpenMessages)] = middle;
    }
    DecodeReady();
}

double ImetDecoder::MiddleOf(int64_t character) const {
    return receivedMiddle_[static_cast<size_t>(character & (kCharacterRing - 1))];
}

void ImetDecoder::DecodeReady() {
    // The oldest message first, of either kind: a valid one drops those begun inside it
    // before they are tried.
    for (;;) {
        if (openCount_ == 0 && gridCount_ == 0) return;
        const bool characters =
            openCount_ > 0 && (gridCount_ == 0 || MiddleOf(open_[0]) <= gridOpen_[0]);
        if (!(characters ? DecodeOpenHead() : DecodeGridHead())) return;
    }
}

bool ImetDecoder::DecodeOpenHead() {
    const int64_t start = open_[0];
    const int64_t have = receivedCount_ - start;
    const double middle = MiddleOf(start);
    if (middle >= takenUntil_) {
        if (have < kTypeAndByte2) return false;
        const int length = ImetMessageLength(Received(start + 1) >> 1 & 0xFF,
                                             static_cast<uint8_t>(Received(start + 2) >> 1));
        if (length > have) return false;
        const int count = length == 0 ? kTypeAndByte2 : length;
        for (int c = 0; c < count; ++c)
            characters_[static_cast<size_t>(c)] = Received(start + c);
        if (length > 0 && !ImetMessageIntact(characters_, length)) {
            // Read again once the grid's latest offset has its last bit in.
            const double lastBit = middle + (length * kCharacterBits - 1) * kEntriesPerBit;
            if (lastBit + kLatestOffset + 1 > static_cast<double>(entries_ - 1)) return false;
            ReadAgainOnGrid(middle, length);
        }
        if (DecodeMessage({characters_.data(), static_cast<size_t>(count)})) {
            // Up to a bit into its last character: a message straight after it may begin.
            takenUntil_ = MiddleOf(start + length - 1) + kEntriesPerBit;
        }
    }
    std::copy(open_.begin() + 1, open_.begin() + openCount_, open_.begin());
    --openCount_;
    return true;
}

void ImetDecoder::WatchPattern(int64_t e) {
    // The character of 0x01 ending at this entry: start bit 0, data bit 0 a 1, seven 0s, stop
    // bit 1. Most entries fail at the first test.
    const int64_t t = e - (kCharacterBits - 1) * kEntriesPerBit;
    auto at = [this](int64_t k) { return bitSums_[static_cast<size_t>(k & (kSumRing - 1))]; };
    bool holds = t > 0 && at(t) > 0 && at(t + kEntriesPerBit) <= 0 &&
                 at(t + (kCharacterBits - 1) * kEntriesPerBit) <= 0;
    for (int b = 2; holds && b < kCharacterBits - 1; ++b)
        holds = at(t + b * kEntriesPerBit) > 0;
    const auto time = static_cast<double>(t);
    if (holds) {
        if (patternFirst_ < 0) patternFirst_ = time;
        patternLast_ = time;
    } else if (patternFirst_ >= 0) {
        // The run of entries it held at has ended: its middle is the start bit's middle. A
        // message the characters began there too, or one inside a valid message, is no new one.
        const double middle = 0.5 * (patternFirst_ + patternLast_);
        patternFirst_ = patternLast_ = -1;
        if (middle >= takenUntil_ && gridCount_ < kOpenMessages) {
            gridOpen_[static_cast<size_t>(gridCount_++)] = middle;
        }
    }
    DecodeReady();
}

bool ImetDecoder::NearOpened(double middle) const {
    return std::any_of(openedMiddles_.begin(), openedMiddles_.end(),
                       [middle](double m) { return std::abs(middle - m) <= kSameStart; });
}

bool ImetDecoder::DecodeGridHead() {
    constexpr double kCharacterEntries = kCharacterBits * kEntriesPerBit;
    constexpr double kReach = kLatestOffset + 1;  // entries beyond the last bit read
    const double newest = static_cast<double>(entries_ - 1);
    const double middle = gridOpen_[0];
    if (middle >= takenUntil_) {
        if (middle + kTypeAndByte2 * kCharacterEntries + kReach > newest) return false;
        auto character = [this, middle](int c) {
            uint16_t value = 0;
            for (int b = 0; b < kCharacterBits; ++b) {
                const double t = middle + (c * kCharacterBits + b) * kEntriesPerBit;
                value = static_cast<uint16_t>(value | (BitSumAt(t) <= 0 ? 1 : 0) << b);
            }
            return value;
        };
        const int length =
            ImetMessageLength(character(1) >> 1 & 0xFF, static_cast<uint8_t>(character(2) >> 1));
        if (length > 0 && middle + length * kCharacterEntries + kReach > newest) return false;
        const int count = length == 0 ? kTypeAndByte2 : length;
        for (int c = 0; c < count; ++c)
            characters_[static_cast<size_t>(c)] = character(c);
        bool intact = length > 0 && ImetMessageIntact(characters_, length);
        if (length > 0 && !intact) intact = ReadAgainOnGrid(middle, length);
        // Where the characters began the same message and failed, only a good reading here
        // is one more message; a bad one is the same failure.
        const bool again = NearOpened(middle);
        if ((intact || !again) && DecodeMessage({characters_.data(), static_cast<size_t>(count)})) {
            takenUntil_ = middle + (length - 1) * kCharacterEntries + kEntriesPerBit;
        }
    }
    std::copy(gridOpen_.begin() + 1, gridOpen_.begin() + gridCount_, gridOpen_.begin());
    --gridCount_;
    return true;
}

bool ImetDecoder::ReadAgainOnGrid(double firstMiddle, int length) {
    // Characters back to back keep one bit clock; its phase is tried in steps of an eighth of
    // a bit around the first start bit's middle as it was found.
    constexpr double kOffsets[] = {0,  -0.5, 0.5,  -1,  1,  -1.5,         1.5,
                                   -2, 2,    -2.5, 2.5, -3, kLatestOffset};
    const double newest = static_cast<double>(entries_ - 1);
    const double span = length * kCharacterBits * kEntriesPerBit;
    std::array<uint16_t, kImetMessageCharacters> read{};
    for (const double offset : kOffsets) {
        const double first = firstMiddle + offset;
        if (first + span - kEntriesPerBit + 1 > newest) continue;  // runs past what is in
        if (newest - first >= kSumRing - 2) return false;          // no longer held
        for (int c = 0; c < length; ++c) {
            uint16_t value = 0;
            for (int b = 0; b < kCharacterBits; ++b) {
                const double t = first + (c * kCharacterBits + b) * kEntriesPerBit;
                value = static_cast<uint16_t>(value | (BitSumAt(t) <= 0 ? 1 : 0) << b);
            }
            read[static_cast<size_t>(c)] = value;
        }
        if (ImetMessageIntact(read, length)) {
            std::copy(read.begin(), read.begin() + length, characters_.begin());
            return true;
        }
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
        return Counted(FrameResult::BadLength), false;
    }
    for (int k = 2; k < length; ++k) {
        if ((characters[static_cast<size_t>(k)] & kFramingBits) != kFramingGood) {
            return Counted(FrameResult::CheckFailed), false;
        }
    }
    const std::span<const uint8_t> message(bytes.data(), static_cast<size_t>(length));
    ctx_.files.AppendLine(log, "hex " + HexText(message.data(), message.size()) + "\n");
    const uint32_t sent = uint32_t{bytes[static_cast<size_t>(length - 2)]} << 8 |
                          bytes[static_cast<size_t>(length - 1)];
    if (ImetCheck(message) != sent) return Counted(FrameResult::CheckFailed), false;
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
    .burstMarkViews = {3, 5},
};

}  // namespace teltrace

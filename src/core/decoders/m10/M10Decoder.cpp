#include "core/decoders/m10/M10Decoder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

namespace teltrace {

namespace {

constexpr int kDisplayRing = 512;

constexpr int kBitSamples = 10;
constexpr int kSyncBits = 32;
constexpr int kSyncZeroBits = 16;    // bytes 0 and 1
constexpr int kSyncSkippedBits = 8;  // byte 2 is not tested
// The phases tried after the first that shows the sync word, in half samples: not a whole
// bit, whose last phases would be those of the next bit, equally strong but a bit late.
constexpr int kSearchHalfSteps = 15;
// Clock following: a step of half a sample when the phase a sample later or earlier was
// stronger by 1/8 of the bits' strength over the last 64 bits (the sondes' clocks are off by
// a few hundred ppm at most, two samples over a frame).
constexpr int kTrackBits = 64;
constexpr int32_t kTrackNum = 1;
constexpr int32_t kTrackDen = 8;
// The check bytes L + 2, L + 3 must lie inside the 120 bytes read; a frame length of 0 has
// no check at all (silence would pass as a frame at every bit).
constexpr int32_t kMinFrameLength = 1;
constexpr int32_t kMaxFrameLength = kM10FrameBytes - 4;
constexpr int32_t kResampleEvery = 700;
constexpr int kMaxSatellites = 8;
constexpr int kSatelliteRecordBytes = 5;

constexpr uint8_t kTypeM2k2 = 0x8F;
constexpr uint8_t kTypeM10 = 0x9F;
constexpr uint8_t kTypeM10New = 0xAF;
constexpr uint8_t kTypeM20 = 0x20;
constexpr uint8_t kTypeSatellites = 0x47;

constexpr double kFineVelocityScale = 0.005;   // m/s per count
constexpr double kCoarseVelocityScale = 0.02;  // when bit 0 of byte 29 is set
constexpr double kDegreesPerCount = 360.0 / 4294967296.0;
constexpr uint32_t kTemperatureCountOffset = 0xA000;
constexpr double kDecoderResidual = 0.001;
constexpr int32_t kRecordBlockFlags = 15;
constexpr double kRadToDeg = 57.29577951289617;
constexpr int kSecondsPerDay = 86400;
constexpr int kFirstYearOfCentury = 2000;
constexpr const char* kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Reads the frame's numbers by byte position.
class FrameReader {
  public:
    explicit FrameReader(std::span<const uint8_t, kM10FrameBytes> frame) : f_(frame) {}
    uint32_t U8(int i) const { return f_[static_cast<size_t>(i)]; }
    uint32_t U16(int i) const { return U8(i) << 8 | U8(i + 1); }
    uint32_t U24(int i) const { return U8(i) << 16 | U16(i + 1); }
    uint32_t U32(int i) const { return U16(i) << 16 | U16(i + 2); }
    int32_t S16(int i) const { return static_cast<int16_t>(U16(i)); }
    int32_t S32(int i) const { return static_cast<int32_t>(U32(i)); }
    uint32_t Le16(int i) const { return U8(i) | U8(i + 1) << 8; }
    uint32_t Le24(int i) const { return Le16(i) | U8(i + 2) << 16; }

  private:
    std::span<const uint8_t, kM10FrameBytes> f_;
};

double EastOf180(double longitude) {
    return longitude > 180 ? longitude - 360 : longitude;
}

// "Wed 12:00:01.000" from a time of week; no day name beyond Saturday.
std::string WeekTimeText(double towSeconds) {
    const int day = static_cast<int>(towSeconds / kSecondsPerDay);
    const double rest = towSeconds - static_cast<double>(day) * kSecondsPerDay;
    const int hours = static_cast<int>(rest / 3600);
    const int minutes = static_cast<int>((rest - hours * 3600) / 60);
    const double seconds = rest - hours * 3600 - minutes * 60;
    return Format("%s %02d:%02d:%06.3lf", day >= 0 && day <= 6 ? kDayNames[day] : "", hours,
                  minutes, seconds);
}

// The 0xAF frame sends UTC date and time instead of a time of week; the week's time follows
// from the date (the bytes the other layouts keep it in hold position here).
double TowMsFromDateAndTime(uint32_t date, uint32_t time) {
    const int day = static_cast<int>(date / 10000);
    const int month = static_cast<int>(date / 100 % 100);
    const int year = kFirstYearOfCentury + static_cast<int>(date % 100);
    const int hh = static_cast<int>(time / 10000);
    const int mm = static_cast<int>(time / 100 % 100);
    const int ss = static_cast<int>(time % 100);
    const double secondsOfDay = hh * 3600.0 + mm * 60.0 + ss;
    const bool valid =
        month >= 1 && month <= 12 && day >= 1 && day <= 31 && hh < 24 && mm < 60 && ss < 61;
    if (!valid) return secondsOfDay * 1000.0;
    const int weekday = UtcCalendar(SecondsFromUtc(year, month, day, hh, mm, ss)).weekday;
    return (weekday * static_cast<double>(kSecondsPerDay) + secondsOfDay) * 1000.0;
}

}  // namespace

uint16_t M10CheckValue(const uint8_t* bytes, size_t count) {
    unsigned c = 0;
    for (size_t i = 0; i < count; ++i) {
        const unsigned b = bytes[i];
        const unsigned b1 = ((b >> 1) | (b << 7)) & 0xFF;
        const unsigned b2 = b1 ^ (b1 >> 2);
        const unsigned t6 = (c ^ (c >> 2) ^ (c >> 4)) & 1;
        const unsigned t7 = ((c >> 1) ^ (c >> 3) ^ (c >> 5)) & 1;
        const unsigned t = (c & 0x3F) | (t6 << 6) | (t7 << 7);
        const unsigned u = (c >> 7) & 0xFF;
        const unsigned u2 = u ^ (u >> 2);
        c = ((c & 0xFF) << 8) | ((b2 ^ t ^ u2) & 0xFF);
    }
    return static_cast<uint16_t>(c & 0xFFFF);
}

double M10Humidity(uint32_t count) {
    const double humidity = count * 0.00072742 - 404.84;
    return humidity < 0 ? 0 : humidity > 100 ? 100 : humidity;
}

double M10Temperature(int range, int32_t w) {
    switch (range) {
        case 0:
            return 52.3 - 0.0233 * w;
        case 1:
            return 25 - 0.023 * w;
        case 2:
            return -22 - 0.023 * w;
        default:
            return 0;
    }
}

double M20Humidity(uint32_t h, uint32_t r0, uint32_t r1) {
    if (r1 == r0) return 0;
    return (static_cast<double>(h) - r0) * 55 / (static_cast<double>(r1) - r0);
}

double M20Temperature(uint32_t x) {
    constexpr float kCountRange = 4095.0f;
    constexpr float kSeriesResistance = 22100.0f;
    constexpr float kR25 = 2200.0f;
    constexpr float kBeta = 3650.0f;
    constexpr float kT25 = 298.15f;
    constexpr float kZeroCelsius = 273.15f;
    // A count of 0 or of the full range leaves no resistance to measure (R = 0 or infinite).
    float kelvin = 0.0f;
    if (x > 0 && x < 4095) {
        const float xf = static_cast<float>(x);
        const float resistance = kSeriesResistance / ((kCountRange - xf) / xf);
        kelvin = 1.0f / (std::log(resistance / kR25) / kBeta + 1.0f / kT25);
    }
    return static_cast<double>(kelvin - kZeroCelsius);
}

std::optional<MeteomodemValues> ReadMeteomodemFrame(
    std::span<const uint8_t, kM10FrameBytes> frame) {
    const FrameReader f(frame);
    const auto type = static_cast<uint8_t>(f.U8(4));
    const uint32_t subtype = f.U8(5);
    const bool m10 = (type == kTypeM2k2 || type == kTypeM10 || type == kTypeM10New) &&
                     (subtype == 0x20 || subtype == 0x02);
    if (!m10 && type != kTypeM20) return std::nullopt;

    MeteomodemValues v;
    v.type = type;
    if (type == kTypeM20) {
        v.m20 = true;
        const uint32_t month = f.U8(21) & 0x7F;
        const uint32_t w = f.U8(23) << 8 | f.U8(22);
        v.sondeTypeTag = "M20 " + Format("%u%02u-%u-%u%04u", month / 12, month % 12 + 1,
                                         (w & 3) + 2, (w >> 15) & 1, (w >> 2) & 0x1FFF);
        v.altitude = f.U24(11) / 100.0;
        v.east = f.S16(14) * 0.01;
        v.north = f.S16(16) * 0.01;
        const uint32_t towSeconds = f.U24(18);
        v.towMs = towSeconds * 1000.0;
        v.frameNumber = static_cast<int>(f.U8(24));
        v.vertical = f.S16(27) * 0.01;
        v.latitude = f.S32(31) / 1000000.0;
        v.longitude = EastOf180(f.S32(35) / 1000000.0);
        v.humidity = M20Humidity(f.Le16(5), f.Le16(48), f.Le16(50));
        v.temperature = M20Temperature(f.Le16(9));
        v.timeText = WeekTimeText(towSeconds);
        return v;
    }

    const char* tag = type == kTypeM2k2 ? "M2K2" : type == kTypeM10 ? "M10" : "M10new";
    const uint32_t w = f.U8(100) << 8 | f.U8(99);
    v.sondeTypeTag = tag + Format("-%1X%02u-%1X-%1u%04u", f.U8(98) >> 4, f.U8(98) & 0xF,
                                  f.U8(96) & 0xF, (w >> 13) & 7, w & 0x1FFF);
    const double scale = (f.U8(29) & 1) ? kCoarseVelocityScale : kFineVelocityScale;
    v.east = f.S16(7) * scale;
    v.north = f.S16(9) * scale;
    v.vertical = f.S16(11) * scale;
    const uint32_t towMs = f.U32(13);
    v.towMs = towMs;
    v.latitude = f.S32(17) * kDegreesPerCount;
    v.longitude = EastOf180(f.U32(21) * kDegreesPerCount);
    v.altitude = f.U32(25) / 1000.0;
    v.humidity = M10Humidity(f.Le24(56));
    v.temperature = M10Temperature(
        static_cast<int>(f.U8(65)),
        static_cast<int32_t>(f.Le16(66)) - static_cast<int32_t>(kTemperatureCountOffset));
    v.timeText = WeekTimeText(towMs / 1000.0);
    if (type == kTypeM10New) {
        v.latitude = f.S32(7) / 1000000.0;
        v.longitude = EastOf180(f.S32(11) / 1000000.0);
        v.altitude = f.U24(15) / 100.0;
        v.north = f.S16(18) / 100.0;
        v.east = f.S16(20) / 100.0;
        v.vertical = f.S16(22) / 100.0;
        const uint32_t time = f.U24(24);
        const uint32_t date = f.U24(27);
        v.timeText = Format("%02d-%02d-%02d %02d:%02d:%02d", static_cast<int>(date % 100),
                            static_cast<int>(date % 10000 / 100), static_cast<int>(date / 10000),
                            static_cast<int>(time / 10000), static_cast<int>(time / 100 % 100),
                            static_cast<int>(time % 100));
        v.towMs = TowMsFromDateAndTime(date, time);
    }
    return v;
}

std::string FrameLengthText(int32_t frameLength) {
    return Format("%X", static_cast<unsigned>(frameLength));
}

int32_t ParseFrameLengthText(std::string_view text) {
    const std::string copy(text);
    unsigned value = 0;
    if (std::sscanf(copy.c_str(), "%X", &value) != 1) return 0;
    return static_cast<int32_t>(value);
}

M10Decoder::M10Decoder(const DecoderContext& context)
    : ctx_(context), pointM10TowMs_(kPointCapacity) {
    ResetForCaptureStart();
}

void M10Decoder::ResetForCaptureStart() {
    ringIndex_ = 0;
    holdOff_ = 0;
    resampleCount_ = 0;
    // The sample ring keeps its contents; the half-bit sums and bit values are what it holds.
    static_assert(2 * kHalfBitSamples == kBitSamples);
    biphase_.Rebuild();
}

void M10Decoder::ProcessM10Sample(uint8_t sample) {
    const int32_t s = static_cast<int32_t>(sample) - 128;
    ProcessOneSample(s);
    // 700 samples in give 701 out: ten processed samples then match an M10 bit.
    if (ctx_.settings.m2k2Trigger == kM10FrameLength && ++resampleCount_ >= kResampleEvery) {
        resampleCount_ = 0;
        ProcessOneSample(s);
    }
}

size_t M10Decoder::ProcessBlock(std::span<const uint8_t> samples) {
    return ForEachSample(samples, [this](uint8_t sample) { ProcessM10Sample(sample); });
}

void M10Decoder::ProcessOneSample(int32_t s) {
    // The raw sample goes into both signal-display rings, which this decoder keeps 512 long.
    ctx_.signalDisplay.raw.Write(s, kDisplayRing);
    ctx_.signalDisplay.processed.Write(s, kDisplayRing);

    biphase_.Push(ringIndex_, s);
    ringIndex_ = (ringIndex_ + 1) & kRingMask;
    SearchFrame();
}

bool M10Decoder::SyncAt(int start, int32_t length) const {
    // Sync word 00 00 ?? L, first bit most significant; a bit is 1 when its bi-phase value
    // keeps the sign of the one before.
    auto positive = [this](int k) { return biphase_[k] > 0; };
    bool previous = positive(start - kBitSamples);
    int k = start;
    for (int bit = 0; bit < kSyncZeroBits; ++bit, k += kBitSamples) {
        const bool current = positive(k);
        if (current == previous) return false;
        previous = current;
    }
    k += (kSyncSkippedBits - 1) * kBitSamples;
    previous = positive(k);
    k += kBitSamples;
    for (int bit = 7; bit >= 0; --bit, k += kBitSamples) {
        const bool current = positive(k);
        if ((current == previous) != (((length >> bit) & 1) != 0)) return false;
        previous = current;
    }
    return true;
}

void M10Decoder::SearchFrame() {
    // Counting stops at 0, where the search runs at every sample.
    if (holdOff_ > 0) --holdOff_;
    if (holdOff_ > 0) return;
    const int32_t length = ctx_.settings.m2k2Trigger;
    if (length < kMinFrameLength || length > kMaxFrameLength) return;

    // The oldest bit held is the reference of the first bit of the sync word.
    const int first = (ringIndex_ + kBitSamples) & kRingMask;
    if (SyncAt(first, length)) OnSync(first, length);
}

void M10Decoder::OnSync(int first, int32_t length) {
    // The first sample phase that shows the sync word lies early in the bit: the frame is
    // read at the phase of the bit period, in half samples, where the sync word's bits are
    // strongest.
    int best = 0;
    int32_t bestStrength = -1;
    for (int phase = 0; phase < kSearchHalfSteps; ++phase) {
        const int start = 2 * first + phase;
        int32_t strength = 0;
        for (int bit = -1; bit < kSyncBits; ++bit) {
            if (bit >= kSyncZeroBits && bit < kSyncZeroBits + kSyncSkippedBits) continue;
            strength += std::abs(HalfStepValue(start + 2 * bit * kBitSamples));
        }
        if (strength > bestStrength) {
            bestStrength = strength;
            best = phase;
        }
    }
    const bool synced = best < 2 || SyncAt(first + best / 2, length);
    if (synced && ReadFrameAt(2 * first + best, length)) {
        Counted(FrameResult::Ok);
        OnFrame();
        holdOff_ = best / 2 + (length + 4) * 8 * kBitSamples;
        return;
    }
    if (synced) Counted(FrameResult::CheckFailed);
    // The phases of this sync word have been tried.
    holdOff_ = kBitSamples;
}

int32_t M10Decoder::HalfStepValue(int halfStep) const {
    // Between two samples: the mean of the bits starting at either (doubled).
    const auto at = [this](int k) { return biphase_[k]; };
    return at(halfStep >> 1) + at((halfStep + 1) >> 1);
}

bool M10Decoder::ReadFrameAt(int startHalfStep, int32_t length) {
    // The bit clock is followed from the sync word on: every kTrackBits bits the clock moves
    // half a sample towards the later or earlier phase when that has shown the clearly
    // stronger bits.
    int k = startHalfStep;
    bool previous = HalfStepValue(k - 2 * kBitSamples) > 0;
    int32_t early = 0, late = 0, onTime = 0;
    int counted = 0;
    for (uint8_t& byte : frame_) {
        unsigned bits = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const int32_t v = HalfStepValue(k);
            const bool current = v > 0;
            bits = bits << 1 | (current == previous ? 1u : 0u);
            previous = current;
            onTime += std::abs(v);
            early += std::abs(HalfStepValue(k - 2));
            late += std::abs(HalfStepValue(k + 2));
            if (++counted == kTrackBits) {
                if ((late - early) * kTrackDen > onTime * kTrackNum) {
                    ++k;
                } else if ((early - late) * kTrackDen > onTime * kTrackNum) {
                    --k;
                }
                early = late = onTime = 0;
                counted = 0;
            }
            k += 2 * kBitSamples;
        }
        byte = static_cast<uint8_t>(bits);
    }
    const auto l = static_cast<size_t>(length);
    const unsigned sent = unsigned{frame_[l + 2]} << 8 | frame_[l + 3];
    return M10CheckValue(&frame_[3], l - 1) == sent;
}

void M10Decoder::OnFrame() {
    std::string text = DecodeFrame(frame_);
    if (frame_[4] == kTypeSatellites && frame_[5] <= kMaxSatellites) {
        for (int s = 0; s < frame_[5]; ++s) {
            const auto record = static_cast<size_t>(6 + kSatelliteRecordBytes * s);
            const uint32_t bits = uint32_t{frame_[record + 1]} << 24 |
                                  uint32_t{frame_[record + 2]} << 16 |
                                  uint32_t{frame_[record + 3]} << 8 | frame_[record + 4];
            float strength;
            std::memcpy(&strength, &bits, sizeof strength);
            AppendFormat(text, "sat %02d str %4.1f ", frame_[record],
                         static_cast<double>(strength));
        }
        text += "\n";
    }

    ctx_.files.Append(SessionFile::Data, RawFrameLine(frame_.data(), kM10HexLogBytes));
    ctx_.files.Append(SessionFile::TextLog, text);
}

std::optional<FrameResult> M10Decoder::ReplayLine(std::string_view line) {
    if (line.size() < 3) return std::nullopt;
    if (!ReadRawFrameLine(line, frame_)) return std::nullopt;
    OnFrame();
    return Counted(FrameResult::Ok);
}

std::string M10Decoder::DecodeFrame(std::span<const uint8_t, kM10FrameBytes> frame) {
    const std::optional<MeteomodemValues> read = ReadMeteomodemFrame(frame);
    if (!read) return {};
    const MeteomodemValues& v = *read;
    SondeStore& store = ctx_.store;
    PointHistory& pts = store.points;
    FlightValues& flight = store.flight;
    const int64_t now = ctx_.clock.now();
    const bool running = ctx_.running;

    flight.sondeTypeTag = v.sondeTypeTag;
    const double windSpeed = std::sqrt(v.east * v.east + v.north * v.north);
    double windDirection = std::atan2(v.east, v.north) * kRadToDeg + 180;
    if (windDirection > 360) windDirection -= 360;
    const double pressure = PressureFromHeight(v.altitude);
    const std::optional<double> dewPoint = DewPoint(v.temperature, v.humidity);

    std::string line = Format(
        "%s lat %10.5lf lon %11.5lf alt %8.1lf (%6.1lf hP) wind %4.1lfm/s %5.1lf\xB0 vert "
        "%4.1lfm/s temp %5.1lf\xB0 hum %2.0lf%% dp %3.1lf\xB0"
        "C\n",
        v.timeText.c_str(), v.latitude, v.longitude, v.altitude, pressure, windSpeed, windDirection,
        v.vertical, v.temperature, v.humidity, dewPoint.value_or(0.0));

    // The point. Beyond the family's own fields it carries what the store's readers look for:
    // the serial received, the position flag, the pressure converted for it.
    DecodedFix fix;
    const int n = pts.pointCount;
    PointSlot& point = fix.StartPoint(pts, n);
    pointM10TowMs_[static_cast<size_t>(n)] = v.towMs;
    point.lat = v.latitude;
    point.lon = v.longitude;
    point.height = v.altitude;
    point.residual = kDecoderResidual;
    point.windDir = windDirection;
    point.windSpeed = windSpeed;
    point.temperature = v.temperature;
    point.humidity = v.humidity;
    point.pressure = pressure;
    point.climb = v.vertical;
    point.SetBlockFlags(true, true, true, true, true, false);
    point.serial = v.sondeTypeTag;
    point.auxHex.clear();
    flight.lastFrameTime = now;
    flight.frequencyText.clear();
    store.calibration.calibrationMissing = 0;
    flight.lastGoodPositionTime = now;

    CurrentSondeRecord& record = fix.StartRecord(store.record);
    record.dateTime = v.timeText;
    if (v.m20) {
        record.frame = v.frameNumber;
        if (dewPoint) record.dewpoint = DewPointText(v.temperature, v.humidity);
    }
    if (running) {
        record.hardware = flight.sondeTypeTag;
        record.pressure = pressure;
        record.pressurealt = v.altitude;
        record.temperature = v.temperature;
        if (!v.m20) record.dewpoint = DewPointText(v.temperature, v.humidity);
        record.relativehumidity = v.humidity;
        record.rateofclimb = v.vertical;
        record.vspeed = v.vertical;
        record.calibrationMissing = 0;
        record.blockFlags = kRecordBlockFlags;
        record.latitude = v.latitude;
        record.longitude = v.longitude;
        record.altitude = v.altitude;
        record.residual = 0;
        record.windspeed = windSpeed;
        record.winddirection = windDirection;
        record.auxWord = 0;
    }

    // Position, wind and identity of the flight. The M20 carries a full position and serial
    // as well, so it feeds them like the M10 does (its files get its own serial).
    if (running && v.vertical < 0) {
        flight.landingPrediction = DriftLandingPoint(v.latitude, v.longitude, v.altitude,
                                                     windDirection, windSpeed, v.vertical);
    }
    const GeoPosition position{v.latitude, v.longitude, v.altitude};
    const WindVector wind{windDirection, windSpeed, v.vertical};
    flight.lastGoodPosition = position;
    flight.currentWind = wind;
    flight.lastFrameNumber = 0;
    flight.sondeserial = flight.sondeTypeTag;

    // The outputs follow a live capture only.
    fix.SetPosition(position, wind, flight.landingPrediction);
    fix.pressure = pressure;
    fix.temperature = v.temperature;
    fix.toNmea = fix.toLiveKml = fix.toFinder = fix.refreshInfoWindow = running;
    fix.advancePoint = true;
    ctx_.publisher.Publish(fix);
    return line;
}

constinit const FamilyDescriptor kM10Family{
    .mode = DecoderMode::M10,
    .cliName = "m10",
    .familyName = "Meteomodem M2K2 / M10 / M20",
    .startCommandText = "Start M2K2 or M10 decoding",
    .infoCaption = "Processing M2K2,M10,M20 sonde",
    .kind = ModeKind::Digital,
    .factory = MakeDecoder<M10Decoder>,
    .sourceFolder = "m10",
    .displays = {{DisplayFamily::M10}, 1},
    .plotMenus = {.channels = true},
    .sondeTypeTag = "M2K2",
    .startMenuOrder = 5,
    .burstMarkViews = {3, 5},
};

}  // namespace teltrace

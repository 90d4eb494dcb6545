#include "SrsModule.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FrameChecks.h"
#include "Lms6Module.h"
#include "TruthText.h"

namespace sondegen {

namespace {

using namespace srs;

constexpr int kLeadingIdleBits = 24;
constexpr int kIdleBitsBetween = 10;
constexpr int kC34ExtraStopBits = 2;
constexpr double kKnot = 0.515;  // m/s, as the receiver converts
constexpr double kPi = 3.14159265358979;

// Whole degrees, then minutes x 10^4 (C34) or x 10^5 (C50).
struct AngleScale {
    int64_t degreeUnit;
    int64_t perDegree;  // minutes counts in a degree
};
AngleScale ScaleOf(SrsKind variant) {
    return variant == SrsKind::C34 ? AngleScale{1000000, 600000} : AngleScale{10000000, 6000000};
}

uint32_t FloatBits(double value) {
    const auto f = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
double VapourPressure(double t) {
    return 6.112 * std::exp(17.67 * t / (t + 243.5));
}
// The dew point of a temperature and relative humidity (the inverse of the receiver's formula).
double DewPoint(double t, double humidity) {
    const double g = std::log(humidity / 100) + 17.67 * t / (t + 243.5);
    return 243.5 * g / (17.67 - g);
}
bool NoPressureSensor(uint32_t equipment) {
    return equipment == 12 || equipment == 56 || equipment == 57 || equipment == 63;
}

// What a receiver holds: the latest values of the messages that passed.
struct Receiver {
    int timeOfDayMs = 0;
    double lat = 0, lon = 0, pressure = 0, temperature = 0, humidity = 0;
    bool noPressure = false;
};

}  // namespace

SrsModule::SrsModule(const SrsOptions& options, const FlightModel& flight)
    : o_(options), flight_(flight) {}

uint32_t SrsModule::AngleValue(SrsKind variant, double degrees) {
    const AngleScale scale = ScaleOf(variant);
    const auto total = static_cast<int64_t>(
        std::llround(std::fabs(degrees) * static_cast<double>(scale.perDegree)));
    int64_t v = total / scale.perDegree * scale.degreeUnit + total % scale.perDegree;
    if (degrees < 0) v = -v;
    return static_cast<uint32_t>(static_cast<int32_t>(v));
}

double SrsModule::AngleOf(SrsKind variant, uint32_t value) {
    const AngleScale scale = ScaleOf(variant);
    const int64_t v = static_cast<int32_t>(value);
    const int64_t magnitude = v < 0 ? -v : v;
    const double degrees =
        static_cast<double>(magnitude / scale.degreeUnit) +
        static_cast<double>(magnitude % scale.degreeUnit) / static_cast<double>(scale.perDegree);
    return v < 0 ? -degrees : degrees;
}

std::vector<SrsMessage> SrsModule::Messages(int second) const {
    const FlightState s = flight_.At(second);
    const bool c34 = o_.variant == SrsKind::C34;
    const int secondOfDay = (o_.firstSecondOfDay + second) % 86400;
    const auto clock = static_cast<uint32_t>(secondOfDay / 3600 * 10000 +
                                             secondOfDay / 60 % 60 * 100 + secondOfDay % 60);
    // Where the wind blows to, 0.1 degree, and its speed in 0.1 knot.
    double toward = std::atan2(s.east, s.north) * 180 / kPi;
    if (toward < 0) toward += 360;
    const double speed = std::hypot(s.east, s.north);

    std::vector<SrsMessage> out;
    if (second == 0) {
        out.push_back({kTypeEquipment, o_.equipment});
        out.push_back({kTypeDate, o_.date});
    }
    out.push_back({kTypeTime, clock});
    out.push_back({kTypePressure, FloatBits(s.pressure)});
    out.push_back({kTypeTemperature, FloatBits(s.temperature)});
    if (c34) {
        out.push_back({kTypeDewPoint, FloatBits(DewPoint(s.temperature, s.humidity))});
        out.push_back(
            {kTypeUnknown, FloatBits(s.temperature + 4.5)});  // a sensor the receiver passes by
    } else {
        out.push_back({kTypeHumidity, FloatBits(s.humidity)});
    }
    out.push_back({kTypeLatitude, AngleValue(o_.variant, s.lat)});
    out.push_back({kTypeLongitude, AngleValue(o_.variant, s.lon)});
    out.push_back({kTypeWindSpeed, static_cast<uint32_t>(std::lround(speed / kKnot * 10))});
    out.push_back({kTypeWindDirection, static_cast<uint32_t>(std::lround(toward * 10)) % 3600});
    out.push_back({kTypeAltitude, static_cast<uint32_t>(std::lround(s.alt * 10))});
    for (SrsMessage& m : out)
        m.damaged = second == o_.damagedSecond && m.type == o_.damagedType;
    return out;
}

std::vector<uint8_t> SrsModule::Characters(const SrsMessage& m) {
    std::vector<uint8_t> c = {0x00,
                              0xFF,
                              static_cast<uint8_t>(m.type),
                              static_cast<uint8_t>(m.value >> 24),
                              static_cast<uint8_t>(m.value >> 16),
                              static_cast<uint8_t>(m.value >> 8),
                              static_cast<uint8_t>(m.value),
                              0,
                              0};
    const SrsCheck check = SrsFletcher(c[2], m.value);
    c[7] = check.sum;
    c[8] = check.sumOfSums;
    if (m.damaged) c[7] ^= 0x10;
    return c;
}

std::vector<uint8_t> SrsModule::Bits(int seconds, std::vector<std::string>* truth) const {
    const bool c34 = o_.variant == SrsKind::C34;
    std::vector<uint8_t> bits;
    auto idleUntil = [&bits](size_t end) {
        while (bits.size() < end)
            bits.push_back(1);
    };
    Receiver r;
    for (int k = 0; k < seconds; ++k) {
        idleUntil(static_cast<size_t>(std::floor(k * kBitRate)) + kLeadingIdleBits);
        for (const SrsMessage& m : Messages(k)) {
            for (const uint8_t c : Characters(m)) {
                Lms6Module::AppendCharacter(bits, c);
                // The C34 holds the line at the stop level two more bits after a character.
                if (c34) idleUntil(bits.size() + kC34ExtraStopBits);
            }
            idleUntil(bits.size() + kIdleBitsBetween);
            if (m.type == kTypeEquipment && (c34 || !m.damaged))
                r.noPressure = NoPressureSensor(m.value);
            if (m.damaged) continue;
            float f;
            std::memcpy(&f, &m.value, sizeof f);
            switch (m.type) {
                case kTypeTime:
                    r.timeOfDayMs = static_cast<int>(
                        (m.value / 10000 * 3600 + m.value / 100 % 100 * 60 + m.value % 100) * 1000);
                    break;
                case kTypePressure:
                    r.pressure = c34 && !r.noPressure ? f : 0;
                    break;
                case kTypeTemperature:
                    r.temperature = f;
                    break;
                case kTypeDewPoint:
                    r.humidity = 100 * VapourPressure(f) / VapourPressure(r.temperature);
                    break;
                case kTypeHumidity:
                    r.humidity = f;
                    break;
                case kTypeLatitude:
                    r.lat = AngleOf(o_.variant, m.value);
                    break;
                case kTypeLongitude:
                    r.lon = AngleOf(o_.variant, m.value);
                    break;
                case kTypeAltitude:
                    if (truth) {
                        truth->push_back(
                            Format("{\"tow_ms\":%d,\"lat\":%.7f,\"lon\":%.7f,\"alt\":%.1f,"
                                   "\"pressure\":%.3f,\"temperature\":%.3f,\"humidity\":%.3f}",
                                   r.timeOfDayMs, r.lat, r.lon, m.value / 10.0, r.pressure,
                                   r.temperature, r.humidity));
                    }
                    break;
                default:
                    break;
            }
        }
        idleUntil(static_cast<size_t>(std::floor((k + 1) * kBitRate)));
    }
    return bits;
}

bool SrsFamily::TakeOption(const std::string& name, const std::function<const char*()>& value,
                           std::string& error) {
    if (name == "--damage") {
        if (std::sscanf(value(), "%d,%d", &options_.damagedSecond, &options_.damagedType) != 2)
            error = "--damage takes SECOND,TYPE";
    } else if (name == "--message-list") {
        options_.messageList = value();
    } else if (name == "--equipment") {
        options_.equipment = static_cast<uint32_t>(std::atoi(value()));
    } else {
        return false;
    }
    return true;
}

Transmission SrsFamily::Transmit(const FlightModel& flight, int seconds) const {
    Transmission t;
    const SrsModule module(options_, flight);
    t.bits = module.Bits(seconds, &t.truth);
    if (!options_.messageList.empty()) {
        // Every message sent, "TYPE VALUE" in hexadecimal as a receiver logs them, with its
        // check spoilt or not: the yield benchmark counts the messages decoded against it.
        if (FILE* f = std::fopen(options_.messageList.c_str(), "w")) {
            for (int k = 0; k < seconds; ++k) {
                for (const SrsMessage& m : module.Messages(k))
                    std::fprintf(f, "%02X %08X%s\n", m.type, m.value, m.damaged ? " damaged" : "");
            }
            std::fclose(f);
        }
    }
    t.bitRate = SrsModule::kBitRate;
    t.gaussianBt = SrsModule::kGaussianBt;
    t.tones = {SrsModule::kToneOfOne, SrsModule::kToneOfZero};
    return t;
}

std::string_view SrsFamily::OptionsHelp() const {
    return "SRS-C34 and SRS-C50 (from 10:00:00 UTC, 15 Dec 2026):\n"
           "  --damage S,T          the type T message of second S fails its checksum\n"
           "  --equipment CODE      equipment code of the first second (default 21; 12, 56,\n"
           "                        57 and 63 mean no pressure sensor)\n"
           "  --message-list FILE   every message sent, one \"TYPE VALUE\" line (hexadecimal)\n";
}

}  // namespace sondegen

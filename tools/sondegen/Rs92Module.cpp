#include "Rs92Module.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "FrameBytes.h"
#include "core/acquisition/NumericHelpers.h"
#include "core/acquisition/SondeStore.h"
#include "core/decoders/vaisala/Rs92AgpDecoder.h"
#include "core/decoders/vaisala/Rs92Ptu.h"
#include "core/gps/OrbitReaders.h"
#include "core/gps/Pseudorange.h"
#include "core/gps/Rs92GpsSolution.h"
#include "core/gps/SatelliteOrbitModel.h"

namespace sondegen {

namespace {

constexpr int kSgpFrameBytes = 220;  // then idle bytes to the end of the second
constexpr int kSgpSlotsPerSecond = 240;
constexpr int kAgpFrameBytes = 300;
constexpr int kAgpFramesPerSecond = 2;
constexpr uint8_t kIdleRaw = 0x7E;
constexpr int kFragments = 51;
constexpr int kSgpFragments = 33;

struct BlockSpec {
    const char* name;
    int first;
    int length;
};

// Reference channels and the calibration: every formula well behaved over a flight.
constexpr int32_t kRefHigh = 600000;  // channel 3
constexpr int32_t kRefLow = 100000;   // channel 7

// The channel whose ratio (ch3 - ch) / (ch3 - ch7) is q.
int32_t ChannelOfRatio(double q) {
    return static_cast<int32_t>(std::lround(kRefHigh - q * (kRefHigh - kRefLow)));
}

// Differential coding: raw bit i is decoded bit i xor decoded bit i - 1.
uint8_t RawOf(uint8_t decoded) {
    return static_cast<uint8_t>(decoded ^ ((decoded << 1) & 0xFF));
}

// One SGP byte slot as ten bits: a marker, the raw byte least significant first, odd parity.
void AppendSlot(std::vector<uint8_t>& bits, uint8_t raw) {
    bits.push_back(1);
    int ones = 0;
    for (int i = 0; i < 8; ++i) {
        const uint8_t bit = (raw >> i) & 1;
        ones += bit;
        bits.push_back(bit);
    }
    bits.push_back(ones % 2 == 0 ? 1 : 0);
}

// The constellation: 31 satellites in six planes 60 degrees apart, five or six to a plane.
constexpr int kSatellites = 31;
constexpr int kPlanes = 6;
constexpr int kAlmanacApplicability = 303104;  // s of week, Wednesday 12:11:44
constexpr double kMinElevation = 10.0;         // degrees
constexpr double kDegree = 3.14159265358979323846 / 180;
constexpr int kChannels = 12;

// The receiver's clock offset: 5000 km of light time, drifting 0.3 km a second.
constexpr double kClockOffsetKm = 5000.0;
constexpr double kClockDriftKmPerSecond = 0.3;
constexpr uint32_t kMsPerDay = 86400000;

double FlightDayJulianDate() {
    return teltrace::JulianDate(kRs92FlightYear, kRs92FlightMonth, kRs92FlightDay, 0, 0, 0);
}

}  // namespace

std::string Rs92AlmanacText() {
    const double days = FlightDayJulianDate() - teltrace::GpsEpochJulianDate();
    const int week = static_cast<int>(days / 7) % 1024;
    std::string text;
    char line[400];
    std::snprintf(line, sizeof line, "%d TELTRACE.ALM\n%d %d\n", kSatellites, week,
                  kAlmanacApplicability);
    text += line;
    for (int index = 0; index < kSatellites; ++index) {
        const int prn = index + 1;
        const int plane = index % kPlanes;
        const int slot = index / kPlanes;
        const double e = 0.002 + 0.0007 * (prn % 10);
        const double inclinationOffset = 0.0096 - 0.0002 * (prn % 3);
        const double rate = -2.6e-9;
        const double sqrtA = 5153.6 + 0.35 * ((prn * 7) % 11 - 5);
        const double node = -1.0 + plane * (2.0 / kPlanes) + 0.01 * slot;
        const double perigee = -0.9 + 0.06 * prn;
        const double anomaly = -1.0 + slot * (2.0 / 6) + 0.07 * plane;
        const double af0 = ((prn % 7) - 3) * 5e-5;
        const double af1 = ((prn % 5) - 2) * 3.6e-12;
        std::snprintf(line, sizeof line,
                      "\n%d\n%d\n0\n% .10E % .10E % .10E\n% .10E % .10E % .10E\n"
                      "% .10E % .10E % .10E\n0\n11\n",
                      prn, prn + 40, e, inclinationOffset, rate, sqrtA, node, perigee, anomaly, af0,
                      af1);
        text += line;
    }
    return text;
}

Rs92Module::Rs92Module(bool agp) {
    options_.agp = agp;
    std::istringstream almanac(Rs92AlmanacText());
    teltrace::ParseSemAlmanac(almanac, teltrace::WeekRolloversAt(FlightDayJulianDate()), orbits_);
}

double Rs92Module::ClockOffsetKm(uint32_t towMs) {
    return kClockOffsetKm + kClockDriftKmPerSecond * (towMs % kMsPerDay) / 1000.0;
}

std::array<Rs92Channel, 12> Rs92Module::Channels(double lat, double lon, double alt,
                                                 uint32_t towMs) const {
    using namespace teltrace;
    const double t = FlightDayJulianDate() + (towMs % kMsPerDay) / static_cast<double>(kMsPerDay);
    const Ecef receiver = ReceiverPosition(lat, lon, alt);
    const Ecef up{std::cos(lat * kDegree) * std::cos(lon * kDegree),
                  std::cos(lat * kDegree) * std::sin(lon * kDegree), std::sin(lat * kDegree)};
    std::vector<std::pair<double, int>> visible;  // elevation, PRN
    for (int p = kFirstUsablePrn; p <= kLastUsablePrn; ++p) {
        const SatelliteOrbit& orbit = orbits_[static_cast<size_t>(p)];
        if (orbit.sqrtA == 0) continue;
        const Ecef s = SatellitePosition(orbit, t);
        const double range = DistanceKm(s, receiver);
        const double sine =
            ((s.x - receiver.x) * up.x + (s.y - receiver.y) * up.y + (s.z - receiver.z) * up.z) /
            range;
        const double elevation = std::asin(sine) / kDegree;
        if (elevation > kMinElevation) visible.emplace_back(elevation, p);
    }
    std::sort(visible.begin(), visible.end(), std::greater<>());
    std::array<Rs92Channel, 12> channels{};
    for (size_t c = 0; c < visible.size() && c < channels.size(); ++c) {
        const int p = visible[c].second;
        const SatelliteOrbit& orbit = orbits_[static_cast<size_t>(p)];
        // The range the signal travelled: from the satellite where it was when it sent.
        const double nowRange = DistanceKm(SatellitePosition(orbit, t), receiver);
        const double range =
            DistanceKm(SatellitePosition(orbit, t - LightTimeDays(nowRange)), receiver);
        // The measured range whose corrected value at the true position is the clock offset.
        const double measured =
            ClockOffsetKm(towMs) -
            CorrectedPseudorange(0, SatelliteClockCorrection(orbit, t), range, range);
        channels[c] = {p, PseudorangeCount(measured, kDefaultRangeFactor)};
    }
    return channels;
}

std::vector<uint8_t> Rs92Module::Calibration() const {
    std::vector<uint8_t> image(kFragments * 16, 0);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 5 + 1);
    const auto frequency =
        static_cast<uint32_t>(std::lround((options_.frequencyMHz - 400.0) * 100.0));
    PutLe16(image.data(), teltrace::rs92cal::kFrequency, frequency);
    PutLe16(image.data(), teltrace::rs92cal::kFrameLimit,
            static_cast<uint32_t>(options_.frameLimit));
    const std::pair<int, uint8_t> tags[] = {{64, 10}, {124, 60}, {144, 70}, {164, 80},
                                            {99, 20}, {179, 30}, {214, 40}, {289, 50}};
    for (const auto& [at, tag] : tags)
        image[static_cast<size_t>(at)] = tag;
    // Pressure: t-dependent terms kept small; F65 + F70 X + ... with X = 1 / (F95 - q).
    const std::pair<int, float> singles[] = {
        {65, -1050.0f},
        {70, 2100.0f},
        {75, 0.0f},
        {80, 0.0f},
        {85, 0.0f},
        {90, 0.0f},
        {95, 2.0f},
        {125, 0.1f},
        {130, -0.05f},
        {135, 0.0f},
        {140, 0.0f},
        {145, 0.0f},
        {150, 0.0f},
        {155, 0.0f},
        {160, 0.0f},
        {165, 0.0f},
        {170, 0.0f},
        {175, 0.0f},
        // Pressure-sensor temperature.
        {100, 10.0f},
        {105, 10.0f},
        {110, 0.0f},
        {115, 0.0f},
        {120, 2.0f},
        // Air temperature: -200 + 250 r.
        {180, -200.0f},
        {185, 250.0f},
        {190, 0.0f},
        {195, 0.0f},
        {200, 0.0f},
        {205, 0.0f},
        {210, 2.0f},
        // Humidity, two sensors; the second reads ten points lower.
        {215, -100.0f},
        {220, 200.0f},
        {225, 0.0f},
        {230, 0.0f},
        {235, 2.0f},
        {290, -110.0f},
        {295, 200.0f},
        {300, 0.0f},
        {305, 0.0f},
        {310, 2.0f},
    };
    for (const auto& [at, value] : singles)
        PutLeFloat(image.data(), at, value);
    return image;
}

std::vector<uint8_t> Rs92Module::Frame(const FlightModel& flight, int index,
                                       std::string* truth) const {
    const Rs92Options& o = options_;
    const double seconds = o.agp ? index / static_cast<double>(kAgpFramesPerSecond) : index;
    const FlightState s = flight.At(seconds);
    const int frameNumber = o.firstFrame + index;
    const int fragment = (o.firstFragment + index) % (o.agp ? kFragments : kSgpFragments);
    const uint32_t tow = o.firstTowMs + static_cast<uint32_t>(std::lround(seconds * 1000));
    const int auxLength = o.agp ? 36 : 10;
    std::vector<uint8_t> frame(o.agp ? kAgpFrameBytes : kSgpFrameBytes, 0);
    uint8_t* f = frame.data();
    const std::vector<uint8_t> image = Calibration();

    f[0] = o.agp ? 0x40 : 0x10;
    f[1] = 0x65;
    f[2] = 0x10;
    PutLe16(f, 3, static_cast<uint32_t>(frameNumber));
    for (size_t i = 0; i < 10 && i < o.serial.size(); ++i)
        f[5 + i] = static_cast<uint8_t>(o.serial[i]);
    f[18] = static_cast<uint8_t>(fragment);
    std::memcpy(f + 19, image.data() + fragment * 16, 16);

    // PTU channels whose RS92 formulas give the model's values.
    teltrace::CalibrationStore cal;
    for (size_t i = 0; i < image.size(); ++i)
        cal.image[i] = image[i];
    teltrace::ChannelSet ch{};
    ch[3] = kRefHigh;
    ch[7] = kRefLow;
    auto solveChannel = [&](int k, const std::function<double()>& value, double target) {
        const double q = SolveMonotonic(
            [&](double ratio) {
                ch[static_cast<size_t>(k)] = ChannelOfRatio(ratio);
                return value();
            },
            0.0, 1.2, target);
        ch[static_cast<size_t>(k)] = ChannelOfRatio(q);
    };
    solveChannel(
        4, [&] { return teltrace::Rs92PressureSensorTemp(cal, ch); }, 15.0 + s.temperature * 0.05);
    solveChannel(
        0, [&] { return teltrace::Rs92Temperature(cal, ch); }, s.temperature);
    solveChannel(
        5, [&] { return teltrace::Rs92PressureOf(cal, ch); }, s.pressure);
    // Both humidity sensors see the same air; the second one's calibration reads lower.
    solveChannel(
        1,
        [&] {
            ch[2] = ch[1];
            return teltrace::Rs92Humidity(cal, ch);
        },
        s.humidity);
    ch[2] = ch[1];
    ch[6] = 300000;
    for (int k = 0; k < 8; ++k)
        PutLe24(f, 39 + 3 * k, static_cast<uint32_t>(ch[static_cast<size_t>(k)]));

    // GPS: time of week, twelve channels with their satellites and raw records.
    PutLe32(f, 67, tow);
    const std::array<Rs92Channel, kChannels> channels = Channels(s.lat, s.lon, s.alt, tow);
    for (int w = 0; w < 4; ++w) {
        uint32_t word = 0;
        for (int j = 0; j < 3; ++j)
            word |= static_cast<uint32_t>(channels[static_cast<size_t>(3 * w + j)].prn) << (5 * j);
        PutLe16(f, 73 + 2 * w, word);
    }
    for (int k = 0; k < kChannels; ++k) {
        f[81 + k] = static_cast<uint8_t>(((k % 9) + 3) << 4 | 0x0F);
        const int at = 93 + 8 * k;
        PutLe32(f, at, static_cast<uint32_t>(channels[static_cast<size_t>(k)].raw));
        PutLe24(f, at + 4, static_cast<uint32_t>(4000 + 97 * k));
        f[at + 7] = static_cast<uint8_t>(k);
    }
    // Auxiliary value.
    const uint64_t aux = 0x0123456789ABCD00ULL + static_cast<uint64_t>(index & 0xFF);
    PutLe32(f, 195, static_cast<uint32_t>(aux));
    PutLe32(f, 199, static_cast<uint32_t>(aux >> 32));

    const BlockSpec blocks[] = {
        {"status", 3, 32}, {"ptu", 39, 24}, {"gps", 67, 122}, {"aux", 193, auxLength}};
    std::string damaged;
    for (const BlockSpec& b : blocks) {
        PutLe16(f, b.first + b.length, teltrace::Crc16(f + b.first, static_cast<size_t>(b.length)));
        if (o.corrupt.count({b.name, index})) {
            f[b.first + b.length / 2] ^= 0x5A;
            damaged += std::string(damaged.empty() ? "" : ",") + "\"" + b.name + "\"";
        }
    }

    if (truth) {
        char line[512];
        std::snprintf(line, sizeof line,
                      "{\"index\":%d,\"frame\":%d,\"serial\":\"%s\",\"fragment\":%d,\"tow_ms\":%u,"
                      "\"lat\":%.7f,\"lon\":%.7f,\"alt\":%.2f,\"pressure\":%.3f,\"temperature\":%."
                      "3f,\"humidity\":%.3f,"
                      "\"aux\":\"%016llX\",\"damaged\":[%s]}",
                      index, frameNumber, o.serial.c_str(), fragment, tow, s.lat, s.lon, s.alt,
                      teltrace::Rs92PressureOf(cal, ch), teltrace::Rs92Temperature(cal, ch),
                      teltrace::Rs92Humidity(cal, ch), static_cast<unsigned long long>(aux),
                      damaged.c_str());
        *truth = line;
    }
    return frame;
}

Transmission Rs92Module::Transmit(const FlightModel& flight, int seconds) const {
    if (!options_.orbitFile.empty()) std::ofstream(options_.orbitFile) << Rs92AlmanacText();
    Transmission t;
    t.bitRate = 4800;
    t.gaussianBt = 0.5;
    std::string truth;
    if (options_.agp) {
        for (int k = 0; k < seconds * kAgpFramesPerSecond; ++k) {
            const std::vector<uint8_t> frame = Frame(flight, k, &truth);
            t.truth.push_back(truth);
            for (int j = 0; j < kAgpFrameBytes; ++j) {
                const uint8_t air =
                    frame[static_cast<size_t>(j)] ^ teltrace::Rs92AgpDecoder::WhiteningByte(j);
                for (int b = 0; b < 8; ++b)
                    t.bits.push_back((air >> b) & 1);
            }
        }
        return t;
    }
    // SGP: ten bits a byte slot, each sent Manchester-coded as a change (1) or none (0) of
    // the data level, two half-bits of 4800 bit/s each.
    std::vector<uint8_t> slots;
    for (int k = 0; k < seconds; ++k) {
        const std::vector<uint8_t> frame = Frame(flight, k, &truth);
        t.truth.push_back(truth);
        for (const uint8_t decoded : frame)
            AppendSlot(slots, RawOf(decoded));
        for (int idle = kSgpFrameBytes; idle < kSgpSlotsPerSecond; ++idle)
            AppendSlot(slots, kIdleRaw);
    }
    uint8_t level = 0;
    for (const uint8_t change : slots) {
        level ^= change;
        t.bits.push_back(level);
        t.bits.push_back(level ^ 1);
    }
    return t;
}

bool Rs92Module::TakeOption(const std::string& name, const std::function<const char*()>& value,
                            std::string& error) {
    if (name == "--serial") {
        options_.serial = value();
    } else if (name == "--frame") {
        options_.firstFrame = std::atoi(value());
    } else if (name == "--fragment") {
        options_.firstFragment = std::atoi(value());
    } else if (name == "--orbit") {
        options_.orbitFile = value();
    } else if (name == "--corrupt") {
        const std::string spec = value();
        const size_t at = spec.find('@');
        const std::string block = spec.substr(0, at);
        if (at == std::string::npos ||
            (block != "status" && block != "ptu" && block != "gps" && block != "aux")) {
            error = "bad --corrupt '" + spec + "'";
        } else {
            options_.corrupt.insert({block, std::atoi(spec.c_str() + at + 1)});
        }
    } else {
        return false;
    }
    return true;
}

std::string_view Rs92Module::OptionsHelp() const {
    return "RS92 (rs92sgp: one frame a second; rs92agp: two):\n"
           "  --serial TEXT         serial number (default M3310456)\n"
           "  --frame N             first frame number (default 2000)\n"
           "  --fragment N          first calibration fragment (default 0)\n"
           "  --corrupt BLOCK@K     damage a block of frame K (status, ptu, gps, aux); may be "
           "repeated\n"
           "  --orbit FILE          write the tracked satellites' SEM almanac (flight date "
           "2026-12-16)\n";
}

}  // namespace sondegen

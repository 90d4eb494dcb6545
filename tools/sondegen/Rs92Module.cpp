#include "Rs92Module.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "Calendar.h"
#include "FrameBytes.h"
#include "FrameChecks.h"
#include "Geodesy.h"
#include "ReedSolomon.h"
#include "TruthText.h"
#include "Whitening.h"

namespace sondegen {

namespace {

constexpr int kSgpFrameBytes = 235;  // then idle bytes to the end of the second
constexpr int kSgpSlotsPerSecond = 240;
constexpr int kSlotBits = 10;
constexpr int kSgpLeadInSlots = 10;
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

// One code word from the byte behind the header's first on. The SGP frame ends with its
// parity; the AGP's longer frame carries a whole 231-byte message, then the parity.
constexpr CodeWordPlace kSgpCodeWord = {1, 1, 210, 211};
constexpr CodeWordPlace kAgpCodeWord = {1, 1, 231, 232};

// The frame bytes a block's check sees go wrong with: its identifier, length, data and check.
bool InBlock(int position, const BlockSpec& b) {
    return position >= b.first - 2 && position < b.first + b.length + 2;
}

// Configuration bytes of the calibration image.
constexpr int kFrequencyAt = 2;   // u16: (MHz - 400) * 100
constexpr int kFrameLimitAt = 4;  // u16: frames until the sonde stops, 0xFFFF none

// The sonde's sensor calibration as an RS92 sends it: 66 coefficients from image byte 64 on,
// each an index byte followed by a little-endian single, in the sonde's own order. Sensor
// values are polynomials of x = 1 / (c(ref) - q), q being the sensor channel's place between
// the upper reference channel and a lower one (0 at the upper, 1 at the lower). The numbers
// are of the sizes a real sonde sends; the tail (110 .. 167) is not used by any formula.
constexpr int kCoefficientsAt = 64;
struct Coefficient {
    uint8_t index;
    float value;
};
// clang-format off
constexpr Coefficient kCoefficients[] = {
    // Pressure: c10 .. c15 in x, reference c17; corrected for the sensor's temperature t by
    // c60 .. c63 (t), c70 .. c73 (t^2), c80 .. c82 (t^3), each coefficient with its power of x.
    {10, -350.0f}, {11, 20.0f}, {12, 330.0f}, {13, -100.0f}, {14, 18.0f}, {15, -1.3f},
    {17, 0.95f},
    // The pressure sensor's temperature: c20 .. c23, reference c27.
    {20, -2000.0f}, {21, 4000.0f}, {22, -3350.0f}, {23, 1372.0f}, {27, 0.95f},
    {60, 0.08f}, {61, -0.025f}, {62, -0.015f}, {63, 0.003f},
    {70, 2.8e-4f}, {71, -3.3e-4f}, {72, -5.7e-5f}, {73, 6e-6f},
    {80, -3.4e-6f}, {81, 2.9e-6f}, {82, -1.9e-7f},
    // Air temperature: c30 .. c35, reference c37.
    {30, -185.0f}, {31, 96.0f}, {32, -35.0f}, {33, 12.0f}, {34, -2.0f}, {35, 0.12f},
    {37, 0.84f},
    // Humidity sensor 1: c40 .. c43, reference c47.
    {40, -2400.0f}, {41, 5720.0f}, {42, -4030.0f}, {43, 885.0f}, {47, 0.95f},
    {110, 0.52f}, {111, -0.028f}, {112, 2.9e-4f}, {113, 9e-7f}, {114, -1.3e-9f},
    {120, 1.08f}, {121, -0.2f}, {122, 0.009f}, {123, -5.8e-5f}, {124, -1e-6f},
    // Humidity sensor 2: c50 .. c53, reference c57.
    {50, -3110.0f}, {51, 6900.0f}, {52, -4690.0f}, {53, 1008.0f}, {57, 0.95f},
    {130, 0.52f}, {131, -0.028f}, {132, 2.9e-4f}, {133, 9e-7f}, {134, -1.3e-9f},
    {140, 1.08f}, {141, -0.2f}, {142, 0.009f}, {143, -5.8e-5f}, {144, -1e-6f},
    {151, 4.8e-6f}, {152, -5.5e-8f}, {153, 4.9e-10f}, {154, -1.7e-12f}, {157, 0.7f},
    {167, 0.7f},
};
// clang-format on
static_assert(std::size(kCoefficients) == 66);

double C(int index) {
    for (const Coefficient& c : kCoefficients) {
        if (c.index == index) return c.value;
    }
    return 0;
}

// The sensor polynomial c(first) + c(first + 1) x + ... of `terms` terms at place q.
double Sensor(int first, int terms, int reference, double q) {
    const double x = 1.0 / (C(reference) - q);
    double value = 0;
    for (int i = terms - 1; i >= 0; --i)
        value = value * x + C(first + i);
    return value;
}

// The channels: 3 is the upper reference, 7 the lower one of the air temperature and the
// pressure, 6 that of the humidity sensors and the pressure sensor's temperature.
constexpr int kUpperReference = 3;
constexpr int kLowerReference = 7;
constexpr int kHumidityReference = 6;
constexpr int32_t kUpperCount = 2400000;
constexpr int32_t kLowerCount = 1200000;
constexpr int32_t kHumidityLowerCount = 1500000;

struct PtuChannels {
    std::array<int32_t, 8> ch{};
    // What the sonde's calibration makes of the channels as sent.
    double sensorTemperature = 0, pressure = 0, temperature = 0, humidity = 0;
};

double Place(const PtuChannels& p, int channel, int lower) {
    const auto at = [&p](int k) { return static_cast<double>(p.ch[static_cast<size_t>(k)]); };
    return (at(kUpperReference) - at(channel)) / (at(kUpperReference) - at(lower));
}

// Channel k set to the count at place q below the upper reference; returns q as sent.
double SetPlace(PtuChannels& p, int channel, int lower, double q) {
    const auto upper = static_cast<double>(p.ch[kUpperReference]);
    const auto low = static_cast<double>(p.ch[static_cast<size_t>(lower)]);
    p.ch[static_cast<size_t>(channel)] =
        static_cast<int32_t>(std::lround(upper - q * (upper - low)));
    return Place(p, channel, lower);
}

double Pressure(double q, double t) {
    const double x = 1.0 / (C(17) - q);
    const double byPower[6] = {C(10) + t * (C(60) + t * (C(70) + t * C(80))),
                               C(11) + t * (C(61) + t * (C(71) + t * C(81))),
                               C(12) + t * (C(62) + t * (C(72) + t * C(82))),
                               C(13) + t * (C(63) + t * C(73)),
                               C(14),
                               C(15)};
    double p = 0;
    for (int i = 5; i >= 0; --i)
        p = p * x + byPower[i];
    return p;
}

// Places of a failed sensor's channel, beyond its range: about 2700 hPa and 110 degC.
constexpr double kFailedPressurePlace = 0.75;
constexpr double kFailedTemperaturePlace = 0.70;

// The counts of the eight channels that make the calibration give a flight state's values.
PtuChannels EncodePtu(const FlightState& s, bool pressureFault, bool temperatureFault) {
    PtuChannels p;
    p.ch[kUpperReference] = kUpperCount;
    p.ch[kLowerReference] = kLowerCount;
    p.ch[kHumidityReference] = kHumidityLowerCount;
    // The pressure sensor sits inside the warmed sonde body.
    const double sensorTarget = 15.0 + s.temperature * 0.05;
    const double qSensor = SetPlace(
        p, 4, kHumidityReference,
        SolveMonotonic([](double q) { return Sensor(20, 4, 27, q); }, -0.3, 0.2, sensorTarget));
    p.sensorTemperature = Sensor(20, 4, 27, qSensor);
    const double t = p.sensorTemperature;
    const double qPressure = SetPlace(
        p, 5, kLowerReference,
        pressureFault
            ? kFailedPressurePlace
            : SolveMonotonic([t](double q) { return Pressure(q, t); }, 0.0, 0.66, s.pressure));
    p.pressure = Pressure(qPressure, t);
    const double qAir =
        SetPlace(p, 0, kLowerReference,
                 temperatureFault ? kFailedTemperaturePlace
                                  : SolveMonotonic([](double q) { return Sensor(30, 6, 37, q); },
                                                   0.1, 0.66, s.temperature));
    p.temperature = Sensor(30, 6, 37, qAir);
    // Both humidity sensors see the same air; the second one reads a little lower, and the
    // sonde reports the larger.
    const double q1 = SetPlace(
        p, 1, kHumidityReference,
        SolveMonotonic([](double q) { return Sensor(40, 4, 47, q); }, -0.45, -0.15, s.humidity));
    const double q2 = SetPlace(p, 2, kHumidityReference,
                               SolveMonotonic([](double q) { return Sensor(50, 4, 57, q); }, -0.45,
                                              -0.15, s.humidity - 6));
    p.humidity = std::clamp(std::max(Sensor(40, 4, 47, q1), Sensor(50, 4, 57, q2)), 0.0, 100.0);
    return p;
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

// GPS seconds at the start of the flight day.
double FlightDayGpsSeconds() {
    const int64_t days =
        DaysSince1970(kRs92FlightYear, kRs92FlightMonth, kRs92FlightDay) - kGpsEpochDaysSince1970;
    return static_cast<double>(days) * 86400.0;
}

int FlightWeek() {
    return static_cast<int>(FlightDayGpsSeconds() / kSecondsPerWeek);
}

// The elements of the constellation's satellite `index`, in the almanac's units.
SemRecord ConstellationRecord(int index) {
    SemRecord r;
    r.prn = index + 1;
    const int prn = r.prn;
    const int plane = index % kPlanes;
    const int slot = index / kPlanes;
    r.week = FlightWeek();
    r.applicability = kAlmanacApplicability;
    r.e = 0.002 + 0.0007 * (prn % 10);
    r.inclinationOffset = 0.0096 - 0.0002 * (prn % 3);
    r.rate = -2.6e-9;
    r.sqrtA = 5153.6 + 0.35 * ((prn * 7) % 11 - 5);
    r.node = -1.0 + plane * (2.0 / kPlanes) + 0.01 * slot;
    r.perigee = -0.9 + 0.06 * prn;
    r.anomaly = -1.0 + slot * (2.0 / 6) + 0.07 * plane;
    r.af0 = ((prn % 7) - 3) * 5e-5;
    r.af1 = ((prn % 5) - 2) * 3.6e-12;
    return r;
}

// What the almanac file says of a value: eleven significant digits.
double AsWritten(double value) {
    return std::strtod(Format("% .10E", value).c_str(), nullptr);
}

// The RS92's pseudorange count as its receiver reports it: nanoseconds of light time, scaled
// by the receiver's factor, of the geometric range R (km) mirrored about 23000 km, plus the
// receiver's clock offset and the satellite's clock (s), less a small term that shrinks with
// the range.
constexpr double kNanosecondsPerKm = 1e12 / 299792458.0;
constexpr double kReceiverRangeFactor = 1.047605;
constexpr double kMirrorKm = 23000.0;
constexpr double kClockKmPerSecond = 300000.0;

int32_t PseudorangeCount(double rangeKm, double receiverClockKm, double satelliteClock) {
    const double smallTerm = (1654.54 - 0.072727 * rangeKm) / 1000.0;
    const double km =
        receiverClockKm + (kMirrorKm - rangeKm) + kClockKmPerSecond * satelliteClock - smallTerm;
    return static_cast<int32_t>(std::lround(km * kNanosecondsPerKm * kReceiverRangeFactor));
}

}  // namespace

std::string Rs92AlmanacText() {
    std::string text =
        Format("%d TELTRACE.ALM\n%d %d\n", kSatellites, FlightWeek() % 1024, kAlmanacApplicability);
    for (int index = 0; index < kSatellites; ++index) {
        const SemRecord r = ConstellationRecord(index);
        AppendFormat(text,
                     "\n%d\n%d\n0\n% .10E % .10E % .10E\n% .10E % .10E % .10E\n"
                     "% .10E % .10E % .10E\n0\n11\n",
                     r.prn, r.prn + 40, r.e, r.inclinationOffset, r.rate, r.sqrtA, r.node,
                     r.perigee, r.anomaly, r.af0, r.af1);
    }
    return text;
}

Rs92Module::Rs92Module(bool agp) {
    options_.agp = agp;
    // The satellites fly the orbits a receiver reads from the almanac file.
    for (int index = 0; index < kSatellites; ++index) {
        SemRecord r = ConstellationRecord(index);
        for (double* v : {&r.e, &r.inclinationOffset, &r.rate, &r.sqrtA, &r.node, &r.perigee,
                          &r.anomaly, &r.af0, &r.af1})
            *v = AsWritten(*v);
        orbits_.push_back(ElementsOfAlmanac(r));
    }
}

double Rs92Module::ClockOffsetKm(uint32_t towMs) {
    return kClockOffsetKm + kClockDriftKmPerSecond * (towMs % kMsPerDay) / 1000.0;
}

std::array<Rs92Channel, 12> Rs92Module::Channels(double lat, double lon, double alt,
                                                 uint32_t towMs) const {
    const double t = FlightDayGpsSeconds() + (towMs % kMsPerDay) / 1000.0;
    const EcefMetres receiver = GeodeticToEcef(lat, lon, alt);
    const EcefMetres up{std::cos(lat * kDegree) * std::cos(lon * kDegree),
                        std::cos(lat * kDegree) * std::sin(lon * kDegree), std::sin(lat * kDegree)};
    std::vector<std::pair<double, size_t>> visible;  // elevation, satellite
    for (size_t k = 0; k < orbits_.size(); ++k) {
        const EcefMetres s = SatelliteEcef(orbits_[k], t);
        const double range = DistanceMetres(s, receiver);
        const double sine =
            ((s.x - receiver.x) * up.x + (s.y - receiver.y) * up.y + (s.z - receiver.z) * up.z) /
            range;
        const double elevation = std::asin(sine) / kDegree;
        if (elevation > kMinElevation) visible.emplace_back(elevation, k);
    }
    std::sort(visible.begin(), visible.end(), std::greater<>());
    std::array<Rs92Channel, 12> channels{};
    for (size_t c = 0; c < visible.size() && c < channels.size(); ++c) {
        const GpsElements& orbit = orbits_[visible[c].second];
        // The range the signal travelled: from where the satellite was when it sent, in the
        // earth-fixed frame of that instant.
        const double nowRange = DistanceMetres(SatelliteEcef(orbit, t), receiver);
        const double sent = t - nowRange / 1000.0 / kClockKmPerSecond;
        const double rangeKm = DistanceMetres(SatelliteEcef(orbit, sent), receiver) / 1000.0;
        channels[c] = {orbit.prn, PseudorangeCount(rangeKm, ClockOffsetKm(towMs),
                                                   SatelliteClockOffset(orbit, t))};
    }
    return channels;
}

std::vector<uint8_t> Rs92Module::Calibration() const {
    std::vector<uint8_t> image(kFragments * 16, 0);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 5 + 1);
    const auto frequency =
        static_cast<uint32_t>(std::lround((options_.frequencyMHz - 400.0) * 100.0));
    PutLe16(image.data(), kFrequencyAt, frequency);
    PutLe16(image.data(), kFrameLimitAt, static_cast<uint32_t>(options_.frameLimit));
    int at = kCoefficientsAt;
    for (const Coefficient& c : kCoefficients) {
        image[static_cast<size_t>(at)] = c.index;
        PutLeFloat(image.data(), at + 1, c.value);
        at += 5;
    }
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

    // PTU channels whose counts the sonde's calibration turns into the model's values.
    const bool pressureFault = o.ptuFault.count({"pressure", index}) != 0;
    const bool temperatureFault = o.ptuFault.count({"temperature", index}) != 0;
    const PtuChannels ptu = EncodePtu(s, pressureFault, temperatureFault);
    for (int k = 0; k < 8; ++k)
        PutLe24(f, 39 + 3 * k, static_cast<uint32_t>(ptu.ch[static_cast<size_t>(k)]));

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
    std::set<std::string> damagedBlocks;
    for (const BlockSpec& b : blocks) {
        PutLe16(f, b.first + b.length,
                Crc16Ccitt(std::span<const uint8_t>(f + b.first, static_cast<size_t>(b.length)),
                           kCrcStartCcittFalse));
        if (o.corrupt.count({b.name, index})) {
            f[b.first + b.length / 2] ^= 0x5A;
            damagedBlocks.insert(b.name);
        }
    }
    const CodeWordPlace& place = o.agp ? kAgpCodeWord : kSgpCodeWord;
    const bool hit = o.damage.Hits(index);
    const auto seed = static_cast<uint64_t>(index);
    if (hit && o.damage.beforeParity) {
        std::vector<int> candidates;
        for (const int p : CodeWordPositions(place)) {
            for (const BlockSpec& b : blocks) {
                if (InBlock(p, b)) candidates.push_back(p);
            }
        }
        const std::vector<int> picked = PickPositions(candidates, o.damage.bytesPerCodeWord, seed);
        DamageBytes(f, picked, seed);
        for (const int p : picked) {
            for (const BlockSpec& b : blocks) {
                if (InBlock(p, b)) damagedBlocks.insert(b.name);
            }
        }
    }
    WriteParity(frame, place);
    std::string rsDamage;
    if (hit && !o.damage.beforeParity) {
        DamageBytes(f, PickPositions(CodeWordPositions(place), o.damage.bytesPerCodeWord, seed),
                    seed);
        rsDamage = ",\"rs_damaged\":" + std::to_string(o.damage.bytesPerCodeWord);
    }
    std::string damaged;
    for (const BlockSpec& b : blocks) {
        if (damagedBlocks.count(b.name))
            damaged += std::string(damaged.empty() ? "" : ",") + "\"" + b.name + "\"";
    }

    if (truth) {
        // A failed sensor measured nothing: its value is null, what a receiver must report.
        auto value = [](bool failed, double v) {
            if (failed) return std::string("null");
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", v);
            return std::string(text);
        };
        char line[512];
        std::snprintf(line, sizeof line,
                      "{\"index\":%d,\"frame\":%d,\"serial\":\"%s\",\"fragment\":%d,\"tow_ms\":%u,"
                      "\"lat\":%.7f,\"lon\":%.7f,\"alt\":%.2f,\"pressure\":%s,\"temperature\":%s,"
                      "\"humidity\":%.3f,\"aux\":\"%016llX\",\"damaged\":[%s]%s}",
                      index, frameNumber, o.serial.c_str(), fragment, tow, s.lat, s.lon, s.alt,
                      value(pressureFault, ptu.pressure).c_str(),
                      value(temperatureFault, ptu.temperature).c_str(), ptu.humidity,
                      static_cast<unsigned long long>(aux), damaged.c_str(), rsDamage.c_str());
        *truth = line;
    }
    return frame;
}

Transmission Rs92Module::Transmit(const FlightModel& flight, int seconds) const {
    if (!options_.orbitFile.empty()) std::ofstream(options_.orbitFile) << Rs92AlmanacText();
    Transmission t;
    t.bitRate = 4800;
    t.gaussianBt = 0.5;
    t.symbolsPerBit = options_.agp ? 1 : 2;  // SGP: Manchester halves
    std::string truth;
    if (options_.agp) {
        for (int k = 0; k < seconds * kAgpFramesPerSecond; ++k) {
            const std::vector<uint8_t> frame = Frame(flight, k, &truth);
            t.truth.push_back(truth);
            for (int j = 0; j < kAgpFrameBytes; ++j) {
                const uint8_t air = frame[static_cast<size_t>(j)] ^ Rs92AgpWhiteningByte(j);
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
    // The recording begins inside the first frame, so that the last one's closing idle bytes
    // are in it as well: it ends with that many idle slots more.
    slots.erase(slots.begin(), slots.begin() + kSgpLeadInSlots * kSlotBits);
    for (int idle = 0; idle < kSgpLeadInSlots; ++idle)
        AppendSlot(slots, kIdleRaw);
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
    } else if (name == "--ptu-fault") {
        const std::string spec = value();
        const size_t at = spec.find('@');
        const std::string sensor = spec.substr(0, at);
        if (at == std::string::npos || (sensor != "pressure" && sensor != "temperature")) {
            error = "bad --ptu-fault '" + spec + "'";
        } else {
            options_.ptuFault.insert({sensor, std::atoi(spec.c_str() + at + 1)});
        }
    } else if (options_.damage.TakeOption(name, value, error)) {
        return true;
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
    static const std::string help =
        std::string(
            "RS92 (rs92sgp: one frame a second; rs92agp: two):\n"
            "  --serial TEXT         serial number (default M3310456)\n"
            "  --frame N             first frame number (default 2000)\n"
            "  --fragment N          first calibration fragment (default 0)\n"
            "  --ptu-fault SENSOR@K  frame K's pressure or temperature sensor reads far beyond its "
            "range (a value no atmosphere has, in a good block); may be repeated\n"
            "  --corrupt BLOCK@K     damage a block of frame K (status, ptu, gps, aux) before the "
            "parity is computed; may be repeated\n"
            "  --orbit FILE          write the tracked satellites' SEM almanac (flight date "
            "2026-12-16)\n") +
        std::string(kByteDamageHelp);
    return help;
}

}  // namespace sondegen

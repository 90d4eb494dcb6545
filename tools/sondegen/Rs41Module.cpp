/*
 * Turns a flight model into RS41 frames and their bit stream. Rs41Module takes its options and a
 * reference to the flight model, which must outlive it. Its constructor builds a calibration image
 * once. Frame(index) reads the flight state at that index and fills the frame: block identifiers
 * and lengths, status, PTU counts solved through the Rs41Sensors formulas, GPS time and position,
 * and aux bytes. It then adds each block's CRC, any requested damage, the Reed-Solomon parity and
 * a truth line, and whitens the frame last. Bits calls Frame once per second between idle bits,
 * and Rs41Family parses command-line options and builds a fresh module for each Transmit.
 */
#include "Rs41Module.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Atmosphere.h"
#include "FrameBytes.h"
#include "FrameChecks.h"
#include "Geodesy.h"
#include "ReedSolomon.h"
#include "Rs41Sensors.h"
#include "Whitening.h"

namespace sondegen {

namespace {

// 4800 bit/s less 1100 leading idle bits less 325 * 8 = 2600 frame bits leaves 1100 trailing idle
// bits each second.
constexpr int kFrameBytes = 325;
// The calibration image is 51 fragments of 16 bytes, 816 in all, and one fragment is sent per
// frame.
constexpr int kFragments = 51;
constexpr int kBitsPerSecond = 4800;
constexpr int kLeadingIdleBits = 1100;
constexpr int kFirstWhitenedByte = 8;  // the header goes out plain
constexpr uint8_t kHeader[8] = {0x10, 0xB6, 0xCA, 0x11, 0x22, 0x96, 0x12, 0xF8};

// Two code words interleaved byte by byte over the frame from its type byte (56) to its end,
// their parity bytes side by side behind the header.
constexpr int kCodeStart = 56;
// The bytes from 56 to 324 are 269 in all: the even offsets make a 135-byte word and the odd ones
// a 134-byte word.
constexpr CodeWordPlace kCodeWords[2] = {
    {kCodeStart, 2, (kFrameBytes - kCodeStart + 1) / 2, 8},
    {kCodeStart + 1, 2, (kFrameBytes - kCodeStart) / 2, 8 + kVaisalaParityBytes},
};

// first is the block's first data byte: the identifier sits at first - 2, the length at first - 1
// and the CRC16 at first + length.
struct BlockSpec {
    const char* name;
    int first;
    int length;
    uint8_t id;
};
// The blocks follow one another without gaps, e.g. status data 59..98, CRC 99..100, then the ptu
// identifier and length at 101 and 102, so ptu data starts at 103.
constexpr BlockSpec kBlocks[] = {
    {"status", 59, 40, 0x79},  {"ptu", 103, 42, 0x7A},      {"gpstime", 149, 30, 0x7C},
    {"gpsraw", 183, 89, 0x7D}, {"position", 276, 21, 0x7B}, {"aux", 301, 21, 0x7E},
};

// Calibration chosen so that the sonde's formulas are well behaved over a flight.
constexpr float kTempC1 = 1.0f, kTempC2 = 0.0f;
// With the offset at 40 the -20 * (offset - 40) term of the humidity formula is zero.
constexpr float kHumidityH0 = 40.0f;
// P630 is the image's pressure scale, so the 1.0 there leaves the channel ratio unscaled.
constexpr float kPressure[17] = {
    // P606 P610  P614  P618 P622 P626 P630 P634  P638   P642 P646 P650 P654 P658 P662 P666 P670
    2.0f, 800.0f, 250.0f, 0, 0, 0, 1.0f, 0.01f, -0.05f, 0, 0, 0, 0, 0, 0, 0, 0};
// Between maps a ratio of 0 to a low reference count and 1 to a high one; the sensor channels are
// placed against these pairs.
constexpr int32_t kTempRefLow = 200000, kTempRefHigh = 500000;
constexpr int32_t kHumRefLow = 300000, kHumRefHigh = 400000;
constexpr int32_t kPressRefLow = 100000, kPressRefHigh = 600000;

struct EcefVelocity {
    double x, y, z;
};

// The flight's east, north and up speeds as an earth-centred velocity: the local axes at the
// sonde's position written in earth-centred coordinates, weighted by the speeds.
EcefVelocity EarthCentredVelocity(const FlightState& s) {
    constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
    const double lat = s.lat * kDegToRad, lon = s.lon * kDegToRad;
    const double eastAxis[3] = {-std::sin(lon), std::cos(lon), 0};
    const double northAxis[3] = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon),
                                 std::cos(lat)};
    const double upAxis[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon),
                              std::sin(lat)};
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = s.east * eastAxis[i] + s.north * northAxis[i] + s.climb * upAxis[i];
    return {v[0], v[1], v[2]};
}

// Rounded to whole cm/s; an int16 holds only up to about ±327 m/s.
int16_t CentimetresPerSecond(double metresPerSecond) {
    return static_cast<int16_t>(std::lround(metresPerSecond * 100));
}

// Example: ratio 0.5 between 200000 and 500000 gives 350000; ratios outside 0..1 extrapolate past
// the references.
int32_t Between(int32_t low, int32_t high, double ratio) {
    return static_cast<int32_t>(std::lround(low + ratio * (high - low)));
}

}  // namespace

bool Rs41BlockNameValid(const std::string& name) {
    for (const BlockSpec& b : kBlocks) {
        if (name == b.name) return true;
    }
    return false;
}

Rs41Module::Rs41Module(const Rs41Options& options, const FlightModel& flight)
    : o_(options), flight_(flight) {
    BuildCalibration();
}

// Filler bytes i*7+3 fill the image first; the frequency and the formula values then overwrite
// their places. Example for 403.5 MHz: khz = 3500, byte 3 = 3500/40 = 87, byte 2 = (20/10) << 6 =
// 0x80.
void Rs41Module::BuildCalibration() {
    calibration_.assign(kFragments * 16, 0);
    for (size_t i = 0; i < calibration_.size(); ++i)
        calibration_[i] = static_cast<uint8_t>(i * 7 + 3);
    const int khz = static_cast<int>(std::lround((o_.frequencyMHz - 400.0) * 1000.0));
    calibration_[3] = static_cast<uint8_t>(khz / 40);
    calibration_[2] = static_cast<uint8_t>(((khz % 40) / 10) << 6);
    PutLeFloat(calibration_.data(), rs41image::kAirC1, kTempC1);
    PutLeFloat(calibration_.data(), rs41image::kAirC2, kTempC2);
    PutLeFloat(calibration_.data(), rs41image::kHumidityTempC1, kTempC1);
    PutLeFloat(calibration_.data(), rs41image::kHumidityTempC2, kTempC2);
    PutLeFloat(calibration_.data(), rs41image::kHumidityOffset, kHumidityH0);
    for (int k = 0; k < 17; ++k)
        PutLeFloat(calibration_.data(), rs41image::kPressureFirst + 4 * k, kPressure[k]);
    static constexpr uint8_t kNoSensor[8] = {0xFF, 0xFF, 0xFF, 0xC6, 0xFF, 0xFF, 0xFF, 0xC6};
    for (int i = 0; i < 8; ++i) {
        // The eight marker bytes at 528 lie in fragment 33 and are zeroed when a pressure sensor
        // is present.
        calibration_[static_cast<size_t>(rs41image::kNoPressureMarker + i)] =
            o_.noPressureSensor ? kNoSensor[i] : 0;
    }
}

Rs41Frame Rs41Module::Frame(int index) const {
    Rs41Frame out;
    out.bytes.assign(kFrameBytes, 0);
    uint8_t* f = out.bytes.data();
    const FlightState s = flight_.At(index);
    const int frameNumber = o_.firstFrame + index;
    // The fragment counter wraps at 51, e.g. first fragment 0 and index 52 give fragment 1.
    const int fragment = (o_.firstFragment + index) % kFragments;
    // The time of week advances 1000 ms per frame index, in unsigned 32-bit arithmetic.
    const uint32_t tow = o_.firstTowMs + 1000u * static_cast<uint32_t>(index);

    std::memcpy(f, kHeader, 8);
    f[56] = 0x0F;
    for (const BlockSpec& b : kBlocks) {
        f[b.first - 2] = b.id;
        f[b.first - 1] = static_cast<uint8_t>(b.length);
    }

    // Status.
    PutLe16(f, 59, static_cast<uint32_t>(frameNumber));
    // A serial number longer than 8 characters is cut to 8; a shorter one leaves zero bytes behind
    // it.
    for (size_t i = 0; i < 8 && i < o_.serial.size(); ++i)
        f[61 + i] = static_cast<uint8_t>(o_.serial[i]);
    f[69] = 29;  // battery, 0.1 V
    f[82] = static_cast<uint8_t>(fragment);
    // fragment is at most 50, so the 16 copied bytes end by image byte 816.
    std::memcpy(f + 83, calibration_.data() + fragment * 16, 16);

    // PTU: channels that give the model's values through the sonde's formulas.
    const std::span<const uint8_t> cal(calibration_);
    // Channel layout: 0 air sensor with references 1/2, 3 humidity with 4/5, 6 humidity-sensor
    // temperature with 7/8, 11 pressure with low reference 10 and high 9.
    Rs41Channels ch{};
    ch[1] = ch[7] = kTempRefLow;
    ch[2] = ch[8] = kTempRefHigh;
    ch[4] = kHumRefLow;
    ch[5] = kHumRefHigh;
    ch[10] = kPressRefLow;
    ch[9] = kPressRefHigh;
    // Example: air at -40 degrees gives a sensor temperature of 12 degrees, sent as 1200
    // hundredths.
    const double sensorTemp = 20.0 + s.temperature * 0.2;
    const auto auxTemp = static_cast<int32_t>(std::lround(sensorTemp * 100));
    // Each probe gets a copy of ch with channel k set, so the solver's trials never change ch
    // itself.
    auto with = [&ch](int k, double ratio, int32_t lo, int32_t hi) {
        Rs41Channels c = ch;
        c[static_cast<size_t>(k)] = Between(lo, hi, ratio);
        return c;
    };
    ch[0] = Between(kTempRefLow, kTempRefHigh,
                    SolveMonotonic(
                        [&](double g) {
                            return Rs41AirTemperature(cal, with(0, g, kTempRefLow, kTempRefHigh));
                        },
                        -2, 4, s.temperature));
    // The humidity sensor runs 5 degrees warmer than the air, which the formula expects.
    ch[6] = Between(kTempRefLow, kTempRefHigh,
                    SolveMonotonic(
                        [&](double g) {
                            return Rs41HumiditySensorTemperature(
                                cal, with(6, g, kTempRefLow, kTempRefHigh));
                        },
                        -2, 4, s.temperature + 5));
    // Solved after the references 9 and 10 are set, at the same aux temperature that is sent at
    // 141.
    ch[11] =
        Between(kPressRefLow, kPressRefHigh,
                SolveMonotonic(
                    [&](double x) {
                        return Rs41Pressure(cal, with(11, x, kPressRefLow, kPressRefHigh), auxTemp);
                    },
                    0, 1.3, s.pressure));
    // The reported values come from the rounded channels, so the truth gives what a receiver
    // computes rather than the model's exact values.
    const double pressure =
        o_.noPressureSensor ? StandardPressure(s.alt) : Rs41Pressure(cal, ch, auxTemp);
    const double temperature = Rs41AirTemperature(cal, ch);
    const double sensorT = Rs41HumiditySensorTemperature(cal, ch);
    // Humidity is solved last because its formula needs the pressure and both temperatures from
    // the final channels.
    ch[3] = Between(kHumRefLow, kHumRefHigh,
                    SolveMonotonic(
                        [&](double r) {
                            return Rs41RelativeHumidity(cal, with(3, r, kHumRefLow, kHumRefHigh),
                                                        pressure, temperature, sensorT);
                        },
                        0.5, 1.5, s.humidity));
    // Twelve 24-bit little-endian counts fill bytes 103..138.
    for (int k = 0; k < 12; ++k)
        PutLe24(f, 103 + 3 * k, static_cast<uint32_t>(ch[static_cast<size_t>(k)]));
    PutLe16(f, 141, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(auxTemp))));

    // GPS time and raw block.
    PutLe16(f, 149, static_cast<uint32_t>(o_.gpsWeek));
    PutLe32(f, 151, tow);
    // The gpsraw bytes are a pattern that changes with the frame index.
    for (int p = 183; p < 272; ++p)
        f[p] = static_cast<uint8_t>((p * 31 + index * 17) & 0xFF);

    // Position: ECEF in cm, velocity in cm/s, satellites.
    if (!o_.noFix) {
        const EcefMetres e = GeodeticToEcef(s.lat, s.lon, s.alt);
        PutLe32(f, 276, static_cast<uint32_t>(static_cast<int32_t>(std::lround(e.x * 100))));
        PutLe32(f, 280, static_cast<uint32_t>(static_cast<int32_t>(std::lround(e.y * 100))));
        PutLe32(f, 284, static_cast<uint32_t>(static_cast<int32_t>(std::lround(e.z * 100))));
        const EcefVelocity v = EarthCentredVelocity(s);
        PutLe16(f, 288, static_cast<uint16_t>(CentimetresPerSecond(v.x)));
        PutLe16(f, 290, static_cast<uint16_t>(CentimetresPerSecond(v.y)));
        PutLe16(f, 292, static_cast<uint16_t>(CentimetresPerSecond(v.z)));
        f[294] = 9;
    }

    // Auxiliary bytes.
    for (int p = 301; p < 322; ++p)
        f[p] = static_cast<uint8_t>(0x40 + ((p + index) % 26));

    // The CRC covers the data bytes only. Corruption flips the middle data byte after the CRC is
    // written, e.g. byte 79 of status, so only that block's check fails.
    std::set<std::string> damagedBlocks;
    for (const BlockSpec& b : kBlocks) {
        const uint16_t crc =
            Crc16Ccitt(std::span<const uint8_t>(f + b.first, static_cast<size_t>(b.length)),
                       kCrcStartCcittFalse);
        PutLe16(f, b.first + b.length, crc);
        if (o_.corrupt.count({b.name, index})) {
            f[b.first + b.length / 2] ^= 0x5A;
            damagedBlocks.insert(b.name);
        }
    }
    // Damage before the parity is part of the code words, so Reed-Solomon sees valid words and
    // only the block checks fail. Each word gets its own seed, index * 2 + w.
    const bool hit = o_.damage.Hits(index);
    if (hit && o_.damage.beforeParity) {
        // Only bytes of the checked blocks (identifier to check), so that each hit fails one.
        for (int w = 0; w < 2; ++w) {
            std::vector<int> candidates;
            for (const int p : CodeWordPositions(kCodeWords[w])) {
                for (const BlockSpec& b : kBlocks) {
                    if (p >= b.first - 2 && p < b.first + b.length + 2) candidates.push_back(p);
                }
            }
            const uint64_t seed = static_cast<uint64_t>(index) * 2 + static_cast<uint64_t>(w);
            const std::vector<int> picked =
                PickPositions(candidates, o_.damage.bytesPerCodeWord, seed);
            DamageBytes(f, picked, seed);
            for (const int p : picked) {
                for (const BlockSpec& b : kBlocks) {
                    if (p >= b.first - 2 && p < b.first + b.length + 2)
                        damagedBlocks.insert(b.name);
                }
            }
        }
    }
    // Parity is computed over bytes that are not yet whitened; damage after this point is for
    // Reed-Solomon to correct, and its count goes into the truth.
    for (const CodeWordPlace& place : kCodeWords)
        WriteParity(out.bytes, place);
    std::string rsDamage;
    if (hit && !o_.damage.beforeParity) {
        for (int w = 0; w < 2; ++w) {
            const uint64_t seed = static_cast<uint64_t>(index) * 2 + static_cast<uint64_t>(w);
            DamageBytes(
                f,
                PickPositions(CodeWordPositions(kCodeWords[w]), o_.damage.bytesPerCodeWord, seed),
                seed);
        }
        rsDamage = ",\"rs_damaged\":" + std::to_string(o_.damage.bytesPerCodeWord);
    }
    std::string damaged;
    for (const BlockSpec& b : kBlocks) {  // in frame order
        if (damagedBlocks.count(b.name))
            damaged += std::string(damaged.empty() ? "" : ",") + "\"" + b.name + "\"";
    }

    // snprintf cuts a longer line at 639 characters.
    char truth[640];
    std::snprintf(truth, sizeof truth,
                  "{\"index\":%d,\"frame\":%d,\"serial\":\"%s\",\"fragment\":%d,\"tow_ms\":%u,"
                  "\"lat\":%.7f,\"lon\":%.7f,\"alt\":%.2f,\"climb\":%.3f,\"pressure\":%.3f,"
                  "\"temperature\":%.3f,\"humidity\":%.3f,\"no_fix\":%s,\"damaged\":[%s]%s}",
                  index, frameNumber, o_.serial.c_str(), fragment, tow, s.lat, s.lon, s.alt,
                  s.climb, pressure, temperature,
                  Rs41RelativeHumidity(cal, ch, pressure, temperature, sensorT),
                  o_.noFix ? "true" : "false", damaged.c_str(), rsDamage.c_str());
    out.truthJson = truth;

    // Whitening runs last, after the CRCs, parity and truth, and leaves the 8 header bytes plain.
    for (int p = kFirstWhitenedByte; p < kFrameBytes; ++p)
        f[p] ^= Rs41WhiteningByte(p);
    return out;
}

// Each idle bit is the parity of the vector's current length, so 0/1 alternation carries on across
// frames. A seconds value of zero or less gives no bits.
std::vector<uint8_t> Rs41Module::Bits(int seconds, std::vector<std::string>* truth) const {
    std::vector<uint8_t> bits;
    bits.reserve(static_cast<size_t>(seconds) * kBitsPerSecond);
    auto idle = [&bits](int count) {
        for (int i = 0; i < count; ++i)
            bits.push_back(static_cast<uint8_t>(bits.size() & 1));
    };
    for (int k = 0; k < seconds; ++k) {
        idle(kLeadingIdleBits);
        const Rs41Frame frame = Frame(k);
        for (const uint8_t byte : frame.bytes) {
            for (int b = 0; b < 8; ++b)
                bits.push_back((byte >> b) & 1);  // least significant bit first
        }
        idle(kBitsPerSecond - kLeadingIdleBits - kFrameBytes * 8);
        if (truth) truth->push_back(frame.truthJson);
    }
    return bits;
}

// Returns false for a name it does not know. value() is called only for options that take an
// argument. Example: "--corrupt ptu@3" adds ("ptu", 3). A bad spec sets error and still returns
// true, and atoi reads a non-number as 0.
bool Rs41Family::TakeOption(const std::string& name, const std::function<const char*()>& value,
                            std::string& error) {
    if (name == "--serial") {
        options_.serial = value();
    } else if (name == "--frame") {
        options_.firstFrame = std::atoi(value());
    } else if (name == "--fragment") {
        options_.firstFragment = std::atoi(value());
    } else if (name == "--no-fix") {
        options_.noFix = true;
    } else if (name == "--no-pressure-sensor") {
        options_.noPressureSensor = true;
    } else if (options_.damage.TakeOption(name, value, error)) {
        return true;
    } else if (name == "--corrupt") {
        const std::string spec = value();
        const size_t at = spec.find('@');
        const std::string block = spec.substr(0, at);
        if (at == std::string::npos || !Rs41BlockNameValid(block)) {
            error = "bad --corrupt '" + spec + "'";
        } else {
            options_.corrupt.insert({block, std::atoi(spec.c_str() + at + 1)});
        }
    } else {
        return false;
    }
    return true;
}

// The module lives only for this call, so the reference to flight is held no longer than the
// caller's.
Transmission Rs41Family::Transmit(const FlightModel& flight, int seconds) const {
    Transmission t;
    const Rs41Module module(options_, flight);
    t.bits = module.Bits(seconds, &t.truth);
    t.bitRate = Rs41Module::kBitRate;
    t.gaussianBt = Rs41Module::kGaussianBt;
    return t;
}

std::string_view Rs41Family::OptionsHelp() const {
    // Built on the first call and then kept for the program's lifetime.
    static const std::string help =
        std::string(
            "RS41:\n"
            "  --serial TEXT         serial number (default S3210123)\n"
            "  --frame N             first frame number (default 4000)\n"
            "  --fragment N          first calibration fragment (default 0)\n"
            "  --no-fix              the GPS reports no position (all zero)\n"
            "  --no-pressure-sensor  calibration says the sonde has no pressure sensor\n"
            "  --corrupt BLOCK@K     damage a block of frame K (status, ptu, gpstime, gpsraw,\n"
            "                        position, aux), before the parity is computed; may be\n"
            "                        repeated\n") +
        std::string(kByteDamageHelp);
    return help;
}

}  // namespace sondegen

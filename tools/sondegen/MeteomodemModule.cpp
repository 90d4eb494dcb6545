#include "MeteomodemModule.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Atmosphere.h"
#include "Calendar.h"
#include "FrameBytes.h"
#include "FrameChecks.h"
#include "MeteomodemPtu.h"
#include "TruthText.h"

namespace sondegen {

namespace {

constexpr uint8_t kTypeM20 = 0x20;
constexpr int kM10Length = 0x64;  // the length byte, L: bytes 3 .. L + 1 are checked
constexpr int kM20Length = 0x45;
constexpr uint8_t kTypeM10New = 0xAF;
constexpr int kLeadingIdleBits = 200;
constexpr double kFineScale = 0.005;
constexpr double kCoarseScale = 0.02;
constexpr double kCountsPerDegree = 4294967296.0 / 360.0;
constexpr uint32_t kTemperatureOffset = 0xA000;
constexpr uint32_t kM20HumidityR0 = 10000;
constexpr uint32_t kM20HumidityR1 = 30000;
// The week of the type AF frames' date is the one of Sunday 2026-12-13.
constexpr UtcTime kAfWeekStart{2026, 12, 13, 0, 0, 0};

void Put16(std::vector<uint8_t>& f, int p, uint32_t v) {
    f[static_cast<size_t>(p)] = static_cast<uint8_t>(v >> 8);
    f[static_cast<size_t>(p + 1)] = static_cast<uint8_t>(v);
}
void Put24(std::vector<uint8_t>& f, int p, uint32_t v) {
    f[static_cast<size_t>(p)] = static_cast<uint8_t>(v >> 16);
    Put16(f, p + 1, v);
}
void Put32(std::vector<uint8_t>& f, int p, uint32_t v) {
    Put16(f, p, v >> 16);
    Put16(f, p + 2, v);
}
uint32_t Counts(double value, double scale) {
    return static_cast<uint32_t>(static_cast<int32_t>(std::lround(value / scale)));
}

}  // namespace

MeteomodemModule::MeteomodemModule(const MeteomodemOptions& options, const FlightModel& flight)
    : o_(options), flight_(flight) {}

double MeteomodemModule::BitRateOf(uint8_t type) {
    return type == kTypeM20 ? 4800.0 : 4800.0 * 701.0 / 700.0;
}

std::string MeteomodemModule::SerialText() const {
    if (o_.type == kTypeM20) {
        const unsigned m = o_.m20Month & 0x7F;
        const unsigned w = o_.m20Word;
        return Format("M20 %u%02u-%u-%u%04u", m / 12, m % 12 + 1, (w & 3) + 2, (w >> 15) & 1,
                      (w >> 2) & 0x1FFF);
    }
    const char* tag = o_.type == 0x8F ? "M2K2" : o_.type == kTypeM10New ? "M10new" : "M10";
    return Format("%s-%X%02u-%X-%u%04u", tag, o_.serialA, o_.serialB, o_.serialC, o_.serialD,
                  o_.serialE);
}

void MeteomodemModule::Seal(std::vector<uint8_t>& f) {
    const size_t length = f[3];
    const uint16_t check = MeteomodemCheck({&f[3], length - 1});
    f[length + 2] = static_cast<uint8_t>(check >> 8);
    f[length + 3] = static_cast<uint8_t>(check);
}

MeteomodemFrame MeteomodemModule::Frame(int index) const {
    const FlightState s = flight_.At(index);
    const bool m20 = o_.type == kTypeM20;
    const int length = m20 ? kM20Length : kM10Length;
    std::vector<uint8_t> f(static_cast<size_t>(length + 4));
    for (size_t i = 6; i < f.size(); ++i)
        f[i] = static_cast<uint8_t>(i * 29 + static_cast<size_t>(index) * 7);
    f[0] = 0;
    f[1] = 0;
    f[2] = o_.syncByte2;
    f[3] = static_cast<uint8_t>(length);
    f[4] = o_.type;
    const uint32_t towMs = o_.firstTowMs + 1000u * static_cast<uint32_t>(index);
    double temperature, humidity;

    if (m20) {
        const uint32_t h = M20HumidityCount(s.humidity, kM20HumidityR0, kM20HumidityR1);
        const uint32_t x = M20TemperatureCount(s.temperature);
        PutLe16(f.data(), 5, h);
        PutLe16(f.data(), 9, x);
        Put24(f, 11, Counts(s.alt, 0.01));
        Put16(f, 14, Counts(s.east, 0.01));
        Put16(f, 16, Counts(s.north, 0.01));
        Put24(f, 18, towMs / 1000);
        f[21] = static_cast<uint8_t>((f[21] & 0x80) | (o_.m20Month & 0x7F));
        f[22] = static_cast<uint8_t>(o_.m20Word);
        f[23] = static_cast<uint8_t>(o_.m20Word >> 8);
        f[24] = static_cast<uint8_t>(o_.firstFrame + index);
        Put16(f, 27, Counts(s.climb, 0.01));
        Put32(f, 31, Counts(s.lat, 1e-6));
        Put32(f, 35, Counts(s.lon, 1e-6));
        PutLe16(f.data(), 48, kM20HumidityR0);
        PutLe16(f.data(), 50, kM20HumidityR1);
        temperature = M20TemperatureOf(x);
        humidity = M20HumidityOf(h, kM20HumidityR0, kM20HumidityR1);
    } else {
        f[5] = 0x20;
        const double scale = o_.coarseVelocity ? kCoarseScale : kFineScale;
        Put16(f, 7, Counts(s.east, scale));
        Put16(f, 9, Counts(s.north, scale));
        Put16(f, 11, Counts(s.climb, scale));
        f[29] = static_cast<uint8_t>((f[29] & 0xFE) | (o_.coarseVelocity ? 1 : 0));
        Put32(f, 13, towMs);
        Put32(f, 17, static_cast<uint32_t>(std::llround(s.lat * kCountsPerDegree)));
        Put32(f, 21,
              static_cast<uint32_t>(
                  std::llround((s.lon < 0 ? s.lon + 360 : s.lon) * kCountsPerDegree)));
        Put32(f, 25, static_cast<uint32_t>(std::llround(s.alt * 1000)));
        const uint32_t count = M10HumidityCount(s.humidity);
        f[56] = static_cast<uint8_t>(count);
        f[57] = static_cast<uint8_t>(count >> 8);
        f[58] = static_cast<uint8_t>(count >> 16);
        int range;
        int32_t w;
        M10TemperatureCount(s.temperature, range, w);
        f[65] = static_cast<uint8_t>(range);
        PutLe16(f.data(), 66, static_cast<uint32_t>(w) + kTemperatureOffset);
        f[96] = static_cast<uint8_t>((f[96] & 0xF0) | (o_.serialC & 0xF));
        f[98] = static_cast<uint8_t>((o_.serialA & 0xF) << 4 | (o_.serialB & 0xF));
        const unsigned serialWord = (o_.serialD & 7) << 13 | (o_.serialE & 0x1FFF);
        f[99] = static_cast<uint8_t>(serialWord);
        f[100] = static_cast<uint8_t>(serialWord >> 8);
        if (o_.type == kTypeM10New) {
            // The date says the same day as the time of week.
            const UtcTime utc = UtcFromSeconds(SecondsSince1970(kAfWeekStart) + towMs / 1000);
            Put32(f, 7, Counts(s.lat, 1e-6));
            Put32(f, 11, Counts(s.lon, 1e-6));
            Put24(f, 15, Counts(s.alt, 0.01));
            Put16(f, 18, Counts(s.north, 0.01));
            Put16(f, 20, Counts(s.east, 0.01));
            Put16(f, 22, Counts(s.climb, 0.01));
            Put24(f, 24, static_cast<uint32_t>(utc.hour * 10000 + utc.minute * 100 + utc.second));
            Put24(f, 27, static_cast<uint32_t>(utc.day * 10000 + utc.month * 100 + utc.year % 100));
        }
        temperature = M10TemperatureOf(range, w);
        humidity = M10HumidityOf(count);
    }
    std::vector<uint8_t> bytes = f;
    Seal(bytes);

    MeteomodemFrame out;
    out.bytes = std::move(bytes);
    out.truthJson = Format(
        "{\"index\":%d,\"serial\":\"%s\",\"tow_ms\":%u,\"lat\":%.7f,\"lon\":%.7f,\"alt\":%.3f,"
        "\"climb\":%.3f,\"east\":%.3f,\"north\":%.3f,\"pressure\":%.3f,\"temperature\":%.3f,"
        "\"humidity\":%.3f}",
        index, SerialText().c_str(), towMs, s.lat, s.lon, s.alt, s.climb, s.east, s.north,
        StandardPressure(s.alt), temperature, humidity);
    return out;
}

std::vector<uint8_t> MeteomodemModule::ChipsOf(const std::vector<std::vector<uint8_t>>& frames,
                                               double bitRate, int seconds) {
    std::vector<uint8_t> bits;
    bits.reserve(static_cast<size_t>(bitRate * seconds) + 1);
    auto idleUntil = [&bits](size_t end) {
        while (bits.size() < end)
            bits.push_back(static_cast<uint8_t>(bits.size() & 1));
    };
    for (int k = 0; k < seconds; ++k) {
        idleUntil(static_cast<size_t>(std::floor(k * bitRate)) + kLeadingIdleBits);
        if (static_cast<size_t>(k) < frames.size()) {
            for (const uint8_t byte : frames[static_cast<size_t>(k)]) {
                for (int b = 7; b >= 0; --b)
                    bits.push_back((byte >> b) & 1);  // most significant bit first
            }
        }
        idleUntil(static_cast<size_t>(std::floor((k + 1) * bitRate)));
    }
    // A 1 keeps the line level, a 0 turns it over; a level goes out as itself, then inverted.
    std::vector<uint8_t> chips;
    chips.reserve(2 * bits.size());
    uint8_t level = 0;
    for (const uint8_t bit : bits) {
        if (!bit) level ^= 1;
        chips.push_back(level);
        chips.push_back(level ^ 1);
    }
    return chips;
}

std::vector<uint8_t> MeteomodemModule::Chips(int seconds, std::vector<std::string>* truth) const {
    std::vector<std::vector<uint8_t>> frames;
    for (int k = 0; k < seconds; ++k) {
        MeteomodemFrame frame = Frame(k);
        frames.push_back(std::move(frame.bytes));
        if (truth) truth->push_back(frame.truthJson);
    }
    return ChipsOf(frames, BitRate(), seconds);
}

bool M10Family::TakeOption(const std::string& name, const std::function<const char*()>& value,
                           std::string& error) {
    if (name == "--type") {
        const std::string type = value();
        if (type == "8f" || type == "8F") {
            options_.type = 0x8F;
        } else if (type == "9f" || type == "9F") {
            options_.type = 0x9F;
        } else if (type == "af" || type == "AF") {
            options_.type = kTypeM10New;
        } else {
            error = "--type takes 8f, 9f or af";
        }
    } else if (name == "--coarse-velocity") {
        options_.coarseVelocity = true;
    } else {
        return false;
    }
    return true;
}

Transmission M10Family::Transmit(const FlightModel& flight, int seconds) const {
    Transmission t;
    const MeteomodemModule module(options_, flight);
    t.bits = module.Chips(seconds, &t.truth);
    t.bitRate = module.ChipRate();
    t.gaussianBt = MeteomodemModule::kGaussianBt;
    t.symbolsPerBit = 2;  // bi-phase
    return t;
}

std::string_view M10Family::OptionsHelp() const {
    return "M10:\n"
           "  --type 8f|9f|af       frame type: M2K2, M10, M10 with its newer position block\n"
           "                        (default 9f); serial 912-3-12345\n"
           "  --coarse-velocity     velocities in steps of 0.02 m/s instead of 0.005 m/s\n";
}

bool M20Family::TakeOption(const std::string& name, const std::function<const char*()>& value,
                           std::string& /*error*/) {
    if (name != "--frame") return false;
    options_.firstFrame = std::atoi(value());
    return true;
}

std::string_view M20Family::OptionsHelp() const {
    return "M20 (serial 1006-3-01234):\n"
           "  --frame N             first frame number (default 0)\n";
}

}  // namespace sondegen

#include "DfmModule.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "core/acquisition/DecoderMode.h"
#include "core/acquisition/NumericHelpers.h"
#include "core/acquisition/Text.h"
#include "core/decoders/other/DfmDecoder.h"
#include "core/interfaces/Clock.h"

namespace sondegen {

namespace {

using Channels = std::array<int32_t, teltrace::kDfmChannels>;

constexpr int kSyncBits = 16;
constexpr int kBitsPerSecond = 1250;
// Where the three frames of a second begin, in bits.
constexpr int kFrameStarts[DfmModule::kFramesPerSecond] = {20, 437, 854};
constexpr double kPi = 3.14159265358979323846;

// Channels the formulas do not read, with values of their own.
constexpr int32_t kSpareChannel0 = 0x1A2B3;
constexpr int32_t kSpareChannel4 = 0x2C4D5;
constexpr int32_t kSpareChannel5 = 0x3E5F7;
constexpr int32_t kSpareMeasurement = 0x0F123;

int32_t Mode(bool dfm09) {
    return static_cast<int32_t>(dfm09 ? teltrace::DecoderMode::Dfm09
                                      : teltrace::DecoderMode::Dfm06);
}

// The value sent for a channel value: channels 1..3 before their group remapping, then bits
// 15..18 moved up and inverted.
uint32_t SentValue(int channel, int32_t value) {
    int32_t e = value;
    if (channel >= 1 && channel <= 3) {
        for (int32_t n = 0; n < 128; ++n) {
            if (teltrace::DfmRemap(n << 12) >> 12 == value >> 12) {
                e = n << 12 | (value & 0xFFF);
                break;
            }
        }
    }
    const auto u = static_cast<uint32_t>(e);
    return ((~u >> 15) & 0xF) << 16 | (u & 0x7FFF);
}

// DFM-09 temperature channel: the poly is falling over the counts of the atmosphere's range.
int32_t Dfm09TemperatureCount(double temperature) {
    Channels c{};
    int32_t lo = 20000, hi = 250000;
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        c[2] = mid;
        if (teltrace::DfmTemperature(Mode(true), c) > temperature) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

Channels ChannelsFor(const FlightState& s, bool dfm09) {
    Channels c{kSpareChannel0,    kSpareMeasurement, kSpareMeasurement,
               kSpareMeasurement, kSpareChannel4,    kSpareChannel5};
    if (dfm09) {
        c[2] = Dfm09TemperatureCount(s.temperature);
        c[1] = static_cast<int32_t>(std::lround((s.humidity + 666.748553) / 0.006911627));
    } else {
        c[3] =
            static_cast<int32_t>(std::lround((56.0891041 - s.temperature) / 0.00058519927266821));
        c[2] = static_cast<int32_t>(std::lround((s.humidity + 943.7034473) / 0.009853572));
    }
    return c;
}

// Hex digits that no field of the cycle reads, different from frame to frame.
std::string Filler(int count, uint32_t seed) {
    std::string digits;
    uint32_t x = seed * 2654435761u + 12345;
    for (int i = 0; i < count; ++i) {
        x = x * 1664525u + 1013904223u;
        digits.push_back("0123456789ABCDEF"[x >> 28]);
    }
    return digits;
}

int HexValue(char c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

}  // namespace

DfmModule::DfmModule(const DfmOptions& options, const FlightModel& flight)
    : o_(options), flight_(flight) {}

int DfmModule::CodeWordBit(int part, int word, int row) {
    if (part == 0) return 7 * row + word;
    return (part == 1 ? 56 : 160) + 13 * row + word;
}

std::vector<uint8_t> DfmModule::FrameBits(const std::string& line) {
    std::vector<uint8_t> bits(kSyncBits + teltrace::kDfmFrameBits);
    for (int i = 0; i < kSyncBits; ++i)
        bits[static_cast<size_t>(i)] = (teltrace::kDfmSyncWord >> (kSyncBits - 1 - i)) & 1;
    auto put = [&](int part, int firstChar, int words) {
        for (int q = 0; q < words; ++q) {
            const uint8_t word =
                teltrace::DfmCodeWord(HexValue(line[static_cast<size_t>(firstChar + q)]));
            for (int row = 0; row < 8; ++row) {
                bits[static_cast<size_t>(kSyncBits + CodeWordBit(part, q, row))] =
                    (word >> (7 - row)) & 1;
            }
        }
    };
    put(0, 0, 7);
    put(1, 8, 13);
    put(2, 22, 13);
    return bits;
}

std::vector<uint8_t> DfmModule::ChipsOf(const std::vector<std::vector<uint8_t>>& frames,
                                        int seconds) {
    std::vector<uint8_t> bits(static_cast<size_t>(seconds) * kBitsPerSecond, 0);
    for (size_t f = 0; f < frames.size() && f / kFramesPerSecond < static_cast<size_t>(seconds);
         ++f) {
        const size_t start =
            f / kFramesPerSecond * kBitsPerSecond + kFrameStarts[f % kFramesPerSecond];
        for (size_t i = 0; i < frames[f].size(); ++i)
            bits[start + i] = frames[f][i];
    }
    // A 1 is high then low; the renderer sends a chip of 1 as the low level.
    std::vector<uint8_t> chips;
    chips.reserve(2 * bits.size());
    for (const uint8_t b : bits) {
        chips.push_back(b ? 0 : 1);
        chips.push_back(b ? 1 : 0);
    }
    return chips;
}

std::vector<std::string> DfmModule::Lines(int seconds, std::vector<std::string>* truth) const {
    const int64_t start =
        teltrace::SecondsFromUtc(o_.year, o_.month, o_.day, o_.hour, o_.minute, o_.second);
    const int32_t mode = Mode(o_.dfm09);
    std::vector<std::string> lines;
    // What a receiver that hears every frame holds when it decodes a cycle.
    Channels received{};
    std::string pendingTruth;
    for (int k = 0; k < seconds; ++k) {
        const FlightState s = flight_.At(k);
        const teltrace::CalendarTime utc = teltrace::UtcCalendar(start + k);
        const int frameNumber = (o_.firstFrame + k) & 0xFF;
        const double speed = std::hypot(s.east, s.north);
        double heading = std::atan2(s.east, s.north) * 180.0 / kPi;
        if (heading < 0) heading += 360;
        const auto seed = static_cast<uint32_t>(k * 16);
        using teltrace::Format;
        const std::string blocks[6] = {
            Filler(6, seed) + Format("%02X", frameNumber) + Filler(4, seed + 1) + "0",
            Filler(8, seed + 2) + Format("%04X", utc.second * 1000) + "1",
            Format("%08X%04X2", static_cast<uint32_t>(std::lround(s.lat * 1e7)),
                   static_cast<unsigned>(std::lround(speed * 100))),
            Format("%08X%04X3", static_cast<uint32_t>(std::lround(s.lon * 1e7)),
                   static_cast<unsigned>(std::lround(heading * 100)) % 36000),
            Format("%08X%04X4", static_cast<uint32_t>(std::lround(s.alt * 100)),
                   static_cast<unsigned>(std::lround(s.climb * 100)) & 0xFFFF),
            Format("%03X%X%04X", static_cast<unsigned>(utc.year), static_cast<unsigned>(utc.month),
                   static_cast<unsigned>(utc.day << 11 | utc.hour << 6 | utc.minute)) +
                Filler(4, seed + 3) + "8",
        };
        const Channels channels = ChannelsFor(s, o_.dfm09);
        for (int j = 0; j < kFramesPerSecond; ++j) {
            const int channel = (kFramesPerSecond * k + j) % teltrace::kDfmChannels;
            lines.push_back(Format("%X%05X0 ", channel,
                                   SentValue(channel, channels[static_cast<size_t>(channel)])) +
                            blocks[2 * j] + " " + blocks[2 * j + 1]);
            received[static_cast<size_t>(channel)] = channels[static_cast<size_t>(channel)];
            // The first block of this cycle completes the one before, after this frame's
            // channel has been taken.
            if (j == 0 && !pendingTruth.empty() && truth) {
                truth->push_back(pendingTruth + Format(",\"temperature\":%.3f,\"humidity\":%.3f}",
                                                       teltrace::DfmTemperature(mode, received),
                                                       teltrace::DfmHumidity(mode, received)));
            }
        }
        const auto towMs = static_cast<uint32_t>(
            teltrace::DfmTimeMs(utc.day, utc.hour, utc.minute, utc.second * 1000 / 1000.0));
        pendingTruth = Format(
            "{\"index\":%d,\"frame\":%d,\"tow_ms\":%u,\"lat\":%.7f,\"lon\":%.7f,\"alt\":%.2f,"
            "\"climb\":%.2f,\"wind_speed\":%.2f,\"heading\":%.2f,\"pressure\":%.3f",
            k, frameNumber, towMs, s.lat, s.lon, s.alt, s.climb, speed, heading,
            teltrace::PressureFromHeight(std::lround(s.alt * 100) / 100.0));
    }
    return lines;
}

std::vector<uint8_t> DfmModule::Chips(int seconds, std::vector<std::string>* truth) const {
    std::vector<std::vector<uint8_t>> frames;
    for (const std::string& line : Lines(seconds, truth))
        frames.push_back(FrameBits(line));
    return ChipsOf(frames, seconds);
}

bool DfmFamily::TakeOption(const std::string& name, const std::function<const char*()>& value,
                           std::string& /*error*/) {
    if (name != "--frame") return false;
    options_.firstFrame = std::atoi(value());
    return true;
}

Transmission DfmFamily::Transmit(const FlightModel& flight, int seconds) const {
    Transmission t;
    const DfmModule module(options_, flight);
    t.bits = module.Chips(seconds, &t.truth);
    t.bitRate = DfmModule::kChipRate;
    t.gaussianBt = DfmModule::kGaussianBt;
    return t;
}

std::string_view DfmFamily::OptionsHelp() const {
    return "DFM (first cycle 2026-12-16 12:00:00 UTC):\n"
           "  --frame N             frame number of the first cycle (default 0)\n";
}

}  // namespace sondegen

#include "DfmModule.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <span>

#include "Atmosphere.h"
#include "Calendar.h"
#include "TruthText.h"

namespace sondegen {

namespace {

constexpr int kSyncBits = 16;
constexpr uint32_t kSyncWord = 0x45CF;
constexpr int kFrameBits = 264;  // behind the sync word
constexpr int kBitsPerSecond = 1250;
// Where the three frames of a second begin, in bits.
constexpr int kFrameStarts[DfmModule::kFramesPerSecond] = {20, 437, 854};
constexpr double kPi = 3.14159265358979323846;

constexpr uint32_t kDfm06Serial = 401234;
constexpr uint32_t kDfm09Serial = 612345;

// The thermistor (EPCOS B57540G0502) in series with the resistor Rs, measured as counts of one
// gain beside Rs alone and the 220 kOhm reference.
constexpr double kThermistorR25 = 5000.0;
constexpr double kKelvin25 = 298.15;
constexpr double kThermistorB = 3260.0;
constexpr double kZeroCelsius = 273.15;
constexpr double kReferenceOhms = 220e3;
// The DFM-06's gain gives counts of the size its real ones send (about 5400 for the reference).
constexpr double kDfm06CountsPerOhm = 0.0246;
constexpr double kDfm06SeriesOhms = 10e3;
constexpr double kDfm09CountsPerOhm = 1.0;
constexpr double kDfm09SeriesOhms = 20e3;

// Channels besides 0 and 1, one a second in turn. The rotation starts where a short clip shows
// the most: the DFM-06 with Rs and the reference, the DFM-09 with its serial channel, which
// tells the receiver its channel layout.
constexpr int kDfm06Rotation[] = {3, 4, 5, 6, 2};
constexpr int kDfm09Rotation[] = {0xA, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr int kThermistorChannel = 0;
constexpr int kSeriesChannel = 3;
constexpr int kReferenceChannel = 4;
constexpr int kDfm06EmptyChannel = 5;
constexpr int kDfm06SerialChannel = 6;
constexpr int kDfm09SerialChannel = 0xA;
constexpr uint32_t kDfm06EmptyValue = 0xA00000;
constexpr uint32_t kDfm09SerialMarker = 0xC00000;
constexpr uint32_t kDfm09SupplyMillivolts = 3300;
constexpr uint32_t kDfm09ControllerCentikelvin = 30015;

// The 8-bit code word of a hexadecimal digit: the digit, then its four parity bits (an
// extended Hamming code: any two code words differ in four bits or more).
uint8_t CodeWord(int digit) {
    const int d0 = digit >> 3 & 1, d1 = digit >> 2 & 1, d2 = digit >> 1 & 1, d3 = digit & 1;
    const int parity =
        (d1 ^ d2 ^ d3) << 3 | (d0 ^ d2 ^ d3) << 2 | (d0 ^ d1 ^ d3) << 1 | (d0 ^ d1 ^ d2);
    return static_cast<uint8_t>((digit & 0xF) << 4 | parity);
}

// A measurement as sent: a 4-bit exponent e and a 20-bit mantissa m, worth m / 2^e, with the
// largest exponent whose mantissa fits. The DFM-06's controller sends 16-bit mantissas, shifted
// up by one digit.
uint32_t Float24(double value, bool sixteenBitMantissa) {
    for (int e = 15; e >= 0; --e) {
        const double scaled = std::ldexp(value, e);
        if (sixteenBitMantissa) {
            const long m = std::lround(scaled / 16);
            if (m < 0x10000) return static_cast<uint32_t>(e) << 20 | static_cast<uint32_t>(m) << 4;
        } else {
            const long m = std::lround(scaled);
            if (m < 0x100000) return static_cast<uint32_t>(e) << 20 | static_cast<uint32_t>(m);
        }
    }
    return 0xFFFFF;  // beyond the range: the largest mantissa
}

double ThermistorOhms(double celsius) {
    return kThermistorR25 *
           std::exp(kThermistorB * (1.0 / (celsius + kZeroCelsius) - 1.0 / kKelvin25));
}

// The value of a configuration channel in second `s` of the flight; `serialVisit` counts the
// earlier visits of the DFM-09's serial channel (they alternate between the halves).
uint32_t ChannelValue(bool dfm09, uint32_t serial, int channel, const FlightState& s,
                      int serialVisit) {
    const double gain = dfm09 ? kDfm09CountsPerOhm : kDfm06CountsPerOhm;
    const double series = dfm09 ? kDfm09SeriesOhms : kDfm06SeriesOhms;
    const bool sixteen = !dfm09;
    switch (channel) {
        case kThermistorChannel:
            return Float24(gain * (ThermistorOhms(s.temperature) + series), sixteen);
        // The humidity sensor's channels, whose conversion no receiver knows: counts that follow
        // the humidity, of the real DFM-06's size.
        case 1:
            return Float24((500 + s.humidity) * gain / kDfm06CountsPerOhm, sixteen);
        case 2:
            return Float24((12000 + 10 * s.humidity) * gain / kDfm06CountsPerOhm, sixteen);
        case kSeriesChannel:
            return Float24(gain * series, sixteen);
        case kReferenceChannel:
            return Float24(gain * kReferenceOhms, sixteen);
        default:
            break;
    }
    if (!dfm09) {
        if (channel == kDfm06EmptyChannel) return kDfm06EmptyValue;
        // The serial number's decimal digits, one a hexadecimal digit.
        uint32_t digits = 0;
        for (uint32_t rest = serial, shift = 0; shift < 24; rest /= 10, shift += 4)
            digits |= (rest % 10) << shift;
        return digits;
    }
    switch (channel) {
        case 5:
            return kDfm09SupplyMillivolts << 4;
        case 6:
            return kDfm09ControllerCentikelvin << 4;
        case kDfm09SerialChannel: {
            const uint32_t half = static_cast<uint32_t>(serialVisit % 2);  // 0: the high bits
            const uint32_t bits = half == 0 ? serial >> 16 : serial & 0xFFFF;
            return kDfm09SerialMarker | bits << 4 | half;
        }
        default:  // channels 7..9, which nothing reads
            return Float24(1000.0 * channel, false);
    }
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
    std::vector<uint8_t> bits(kSyncBits + kFrameBits);
    for (int i = 0; i < kSyncBits; ++i)
        bits[static_cast<size_t>(i)] = (kSyncWord >> (kSyncBits - 1 - i)) & 1;
    auto put = [&](int part, int firstChar, int words) {
        for (int q = 0; q < words; ++q) {
            const uint8_t word = CodeWord(HexValue(line[static_cast<size_t>(firstChar + q)]));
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
        SecondsSince1970(UtcTime{o_.year, o_.month, o_.day, o_.hour, o_.minute, o_.second});
    const bool dfm09 = o_.dfm09;
    const uint32_t serial = o_.serial != 0 ? o_.serial : dfm09 ? kDfm09Serial : kDfm06Serial;
    const std::span<const int> rotation =
        dfm09 ? std::span<const int>(kDfm09Rotation) : std::span<const int>(kDfm06Rotation);
    std::vector<std::string> lines;
    // What a receiver that hears every frame knows when it decodes a cycle: the channels it
    // holds, the temperature the last channel 0 carried, the serial number's halves.
    uint32_t held = 0;
    double thermistorTemperature = 0;
    int serialVisits = 0;
    auto known = [&] {
        std::string fields;
        const uint32_t temperatureChannels =
            1u << kThermistorChannel | 1u << kSeriesChannel | 1u << kReferenceChannel;
        // The DFM-09 family has two channel layouts: its serial channel tells which.
        const bool layoutKnown = !dfm09 || (held >> kDfm09SerialChannel & 1) != 0;
        if ((held & temperatureChannels) == temperatureChannels && layoutKnown)
            fields += Format(",\"temperature\":%.3f", thermistorTemperature);
        if (!dfm09 && (held >> kDfm06SerialChannel & 1) != 0)
            fields += Format(",\"sonde_serial\":\"%06u\"", serial);
        if (dfm09 && serialVisits >= 2) fields += Format(",\"sonde_serial\":\"%u\"", serial);
        return fields;
    };
    std::string pendingTruth;
    for (int k = 0; k < seconds; ++k) {
        const FlightState s = flight_.At(k);
        const UtcTime utc = UtcFromSeconds(start + k);
        const int frameNumber = (o_.firstFrame + k) & 0xFF;
        const double speed = std::hypot(s.east, s.north);
        double heading = std::atan2(s.east, s.north) * 180.0 / kPi;
        if (heading < 0) heading += 360;
        const auto seed = static_cast<uint32_t>(k * 16);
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
        const int channels[kFramesPerSecond] = {rotation[static_cast<size_t>(k) % rotation.size()],
                                                kThermistorChannel, 1};
        for (int j = 0; j < kFramesPerSecond; ++j) {
            const int channel = channels[j];
            const uint32_t value = ChannelValue(dfm09, serial, channel, s, serialVisits);
            lines.push_back(Format("%X%06X ", channel, value) + blocks[2 * j] + " " +
                            blocks[2 * j + 1]);
            held |= 1u << channel;
            if (channel == kThermistorChannel) thermistorTemperature = s.temperature;
            if (dfm09 && channel == kDfm09SerialChannel) ++serialVisits;
            // The first block of this cycle completes the one before, after this frame's
            // channel has been taken.
            if (j == 0 && !pendingTruth.empty() && truth)
                truth->push_back(pendingTruth + known() + "}");
        }
        const uint64_t towMs =
            ((uint64_t{static_cast<unsigned>(utc.day)} * 24 + static_cast<unsigned>(utc.hour)) *
                 60 +
             static_cast<unsigned>(utc.minute)) *
                60000 +
            static_cast<unsigned>(utc.second) * 1000;
        pendingTruth = Format(
            "{\"index\":%d,\"frame\":%d,\"tow_ms\":%u,\"lat\":%.7f,\"lon\":%.7f,\"alt\":%.2f,"
            "\"climb\":%.2f,\"wind_speed\":%.2f,\"heading\":%.2f,\"pressure\":%.3f",
            k, frameNumber, static_cast<uint32_t>(towMs), s.lat, s.lon, s.alt, s.climb, speed,
            heading, StandardPressure(std::lround(s.alt * 100) / 100.0));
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
                           std::string& error) {
    if (name == "--frame") {
        options_.firstFrame = std::atoi(value());
    } else if (name == "--serial") {
        const char* text = value();
        char* end = nullptr;
        const unsigned long serial = std::strtoul(text, &end, 10);
        if (*text == '\0' || *end != '\0' || serial == 0 || serial > 0xFFFFFFFFul ||
            (!options_.dfm09 && serial > 999999)) {
            error = options_.dfm09 ? "--serial takes 1 .. 4294967295"
                                   : "--serial takes 1 .. 999999 (six decimal digits)";
        } else {
            options_.serial = static_cast<uint32_t>(serial);
        }
    } else {
        return false;
    }
    return true;
}

Transmission DfmFamily::Transmit(const FlightModel& flight, int seconds) const {
    Transmission t;
    const DfmModule module(options_, flight);
    t.bits = module.Chips(seconds, &t.truth);
    t.bitRate = DfmModule::kChipRate;
    t.gaussianBt = DfmModule::kGaussianBt;
    t.symbolsPerBit = 2;  // bi-phase
    return t;
}

std::string_view DfmFamily::OptionsHelp() const {
    return "DFM (first cycle 2026-12-16 12:00:00 UTC):\n"
           "  --frame N             frame number of the first cycle (default 0)\n"
           "  --serial N            serial number (default DFM-06 401234, DFM-09 612345)\n";
}

}  // namespace sondegen

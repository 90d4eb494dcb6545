// Values worked out apart from both the decoders and the synthesizer: the published check
// values of the CRC catalogue, bytes and numbers worked out by hand from the formats'
// definitions, and facts of the sondes' framing. The decoders' functions (core_tests) and the
// synthesizer's (sondegen_tests) are both pinned to them, so that neither side is checked
// only against the other.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace reference {

inline std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The CRC-16 catalogue's check values (over the nine characters "123456789") of the variants
// with generator 0x1021, most significant bit first and no final inversion, which differ only
// in their start value; and the value of the Vaisala blocks' variant over "abc".
struct CcittCrc {
    const char* name;
    uint16_t start;
    std::string_view input;
    uint16_t check;
};
inline constexpr CcittCrc kCcittCrcs[] = {
    {"CRC-16/CCITT-FALSE", 0xFFFF, "123456789", 0x29B1},
    {"CRC-16/XMODEM", 0x0000, "123456789", 0x31C3},
    {"CRC-16/AUG-CCITT", 0x1D0F, "123456789", 0xE5CC},
    {"CRC-16/CCITT-FALSE of abc", 0xFFFF, "abc", 0x514A},
};
// CRC-16/MODBUS (the M10 pilot's) of "123456789".
inline constexpr uint16_t kModbusCheck = 0x4B37;

// The Meteomodem check, worked out step by step: for 0x64 the byte turned right is 0x32,
// folded 0x3E, and the register (still 0) adds nothing; for 0x9F next, 0xCF folded is 0xFC,
// the register 0x3E gives low bits 0xBE (parity bits 0 and 1) and high bits 0, so the new low
// byte is 0xFC ^ 0xBE = 0x42.
struct MeteomodemCheckCase {
    std::string_view bytes;
    uint16_t check;
};
inline constexpr MeteomodemCheckCase kMeteomodemChecks[] = {
    {"", 0x0000},         {"\x01", 0x00A0},         {"\x80", 0x0050},
    {"\x64\x9F", 0x3E42}, {"\x64\x9F\x20", 0x42F5}, {"123456789", 0xF6D4},
};

// A Meteomodem frame with length byte L = 3: the check over bytes 3 .. L + 1 (03 9F), worked
// out as above (0xA1, then 0xFC ^ 0xE1 ^ 0x01), sits in bytes L + 2 and L + 3, high byte first.
inline constexpr std::array<uint8_t, 7> kMeteomodemShortFrame = {0x00, 0x00, 0xAB, 0x03,
                                                                 0x9F, 0xA1, 0x1C};

// An LMS-6 "$RT" message with payload length 21 (serial 4321, frame 1000, time of week
// 302400000 ms, 52.2 N 13.4 E, 100 m): CRC-16/XMODEM over bytes 0 .. 30, high byte first.
inline constexpr std::array<uint8_t, 33> kLms6Message = {
    0x24, 0x52, 0x54, 0x00, 0x10, 0xE1, 0x03, 0xE8, 0x00, 0x15, 0x12,
    0x06, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x25, 0x1E, 0xB8, 0x52,
    0x09, 0x87, 0x65, 0x43, 0x00, 0x01, 0x86, 0xA0, 0x00, 0xCF, 0x08};
inline constexpr int kLms6PayloadLength = 21;

// An iMet PTU message (1013.25 hPa, 15.50 degC, 45.20 %): CRC-16/AUG-CCITT over bytes 0 .. 11,
// high byte first.
inline constexpr std::array<uint8_t, 14> kImetPtuMessage = {
    0x01, 0x01, 0x07, 0x00, 0xCD, 0x8B, 0x01, 0x0E, 0x06, 0xA8, 0x11, 0x7A, 0x85, 0x7C};

// An SRS altitude message of 50.0 m (type 0x18, value 500) with its Fletcher-16: the sum
// 0x18 + 0x01 + 0xF4 is 0x10D, of which the first check keeps 0x0D; the weighted sum
// 5 x 0x18 + 2 x 0x01 + 1 x 0xF4 is 0x16E, whose low byte 0x6E complemented is 0x91.
inline constexpr std::array<uint8_t, 9> kSrsAltitudeMessage = {0x00, 0xFF, 0x18, 0x00, 0x00,
                                                               0x01, 0xF4, 0x0D, 0x91};

// SRS angles: C34 sends whole degrees times 10^6 plus minutes times 10^4, C50 degrees times
// 10^7 plus minutes times 10^5; 48 degrees 30.5 minutes either way.
inline constexpr uint32_t kSrsC34Angle = 48305000;
inline constexpr uint32_t kSrsC50Angle = 483050000;
inline constexpr double kSrsAngleDegrees = 48 + 30.5 / 60;

// The DFM code words of the digits 0 .. F.
inline constexpr std::array<uint8_t, 16> kDfmCodeWords = {
    0x00, 0x1E, 0x2D, 0x33, 0x4B, 0x55, 0x66, 0x78, 0x87, 0x99, 0xAA, 0xB4, 0xCC, 0xD2, 0xE1, 0xFF};

// The RS41 whitening sequence as published, and the frame header: sent as 10 B6 CA 11 22 96
// 12 F8, it is the whitened form of 86 35 F4 40 93 DF 1A 60.
inline constexpr std::array<uint8_t, 64> kRs41Whitening = {
    0x96, 0x83, 0x3E, 0x51, 0xB1, 0x49, 0x08, 0x98, 0x32, 0x05, 0x59, 0x0E, 0xF9, 0x44, 0xC6, 0x26,
    0x21, 0x60, 0xC2, 0xEA, 0x79, 0x5D, 0x6D, 0xA1, 0x54, 0x69, 0x47, 0x0C, 0xDC, 0xE8, 0x5C, 0xF1,
    0xF7, 0x76, 0x82, 0x7F, 0x07, 0x99, 0xA2, 0x2C, 0x93, 0x7C, 0x30, 0x63, 0xF5, 0x10, 0x2E, 0x61,
    0xD0, 0xBC, 0xB4, 0xB6, 0x06, 0xAA, 0xF4, 0x23, 0x78, 0x6E, 0x3B, 0xAE, 0xBF, 0x7B, 0x4C, 0xC1};
inline constexpr std::array<uint8_t, 8> kRs41HeaderSent = {0x10, 0xB6, 0xCA, 0x11,
                                                           0x22, 0x96, 0x12, 0xF8};
inline constexpr std::array<uint8_t, 8> kRs41HeaderPlain = {0x86, 0x35, 0xF4, 0x40,
                                                            0x93, 0xDF, 0x1A, 0x60};

// The RS92 AGP whitening sequence, and its frame start: the synchronisation word 27 A8 EA as
// sent is the whitened form of the header 40 65 10.
inline constexpr std::array<uint8_t, 64> kRs92AgpWhitening = {
    0x67, 0xCD, 0xFA, 0xA6, 0xF1, 0x06, 0xBB, 0x39, 0xD9, 0xDE, 0x9F, 0x3D, 0x15, 0x86, 0xA2, 0x92,
    0x5E, 0xAB, 0x96, 0xB8, 0xF3, 0x23, 0x17, 0xA3, 0x0E, 0x08, 0x89, 0x7D, 0x80, 0xF8, 0x66, 0x5D,
    0xD3, 0x6C, 0x83, 0xCF, 0x9C, 0x0A, 0xEF, 0xD1, 0x9E, 0x2F, 0x43, 0x4B, 0x49, 0xF9, 0x55, 0x0B,
    0xDC, 0x87, 0x91, 0xC4, 0x51, 0x40, 0x84, 0xB3, 0x3E, 0x69, 0x7C, 0xC1, 0xAE, 0x4E, 0xB6, 0xF7};
inline constexpr std::array<uint8_t, 3> kRs92AgpSyncSent = {0x27, 0xA8, 0xEA};
inline constexpr std::array<uint8_t, 3> kRs92AgpHeaderPlain = {0x40, 0x65, 0x10};

// Meteomodem measurements worked out by hand: M10 52.3 - 0.0233 x 1000, 25 - 0.023 x 1000,
// -22 + 0.023 x 1000; humidity 0.00072742 x 600000 - 404.84; M20 thermistor count 2048 is
// 22110.8 ohm, 1 / (ln(10.0504) / 3650 + 1 / 298.15) = 250.863 K; M20 humidity halfway between
// its references is 27.5 %.
struct M10TemperatureCase {
    int range;
    int32_t w;
    double celsius;
};
inline constexpr M10TemperatureCase kM10Temperatures[] = {
    {0, 1000, 29.0}, {1, 1000, 2.0}, {2, -1000, 1.0}, {3, 1000, 0.0}};
inline constexpr uint32_t kM10HumidityCount = 600000;
inline constexpr double kM10Humidity = 31.612;
inline constexpr uint32_t kM20TemperatureCount = 2048;
inline constexpr double kM20Temperature = -22.287;   // to 1e-3
inline constexpr double kM20HumidityHalfway = 27.5;  // count 20000 between 10000 and 30000

// The standard atmosphere at its layer limits and in each layer.
struct PressureCase {
    double height;
    double hpa;
    double tolerance;
};
inline constexpr PressureCase kPressures[] = {
    {0, 1013.25, 1e-9},      {5000, 540.1989, 1e-3}, {11000, 226.3205, 1e-3},
    {15000, 120.4455, 1e-3}, {20000, 54.749, 1e-9},  {30000, 11.6854, 1e-3},
};

// Days from 1970-01-01, from the calendar (2000 is a leap year, 2100 is not).
struct CalendarCase {
    int year, month, day;
    int64_t days;
};
inline constexpr CalendarCase kCalendarDays[] = {
    {1970, 1, 1, 0},       {1969, 12, 31, -1},   {1980, 1, 6, 3657},  {2000, 2, 29, 11016},
    {2026, 12, 13, 20800}, {2100, 2, 28, 47540}, {2100, 3, 1, 47541},
};

// WGS-84 points whose earth-fixed coordinates follow from the ellipsoid's axes alone: a =
// 6378137 m on the equator, the polar semi-axis b = 6356752.314245 m at the poles.
struct EcefPoint {
    double latitude, longitude, height;  // degrees, metres
    double x, y, z;                      // metres
};
inline constexpr EcefPoint kEcefPoints[] = {
    {0, 0, 0, 6378137.0, 0, 0},
    {0, 90, 1000, 0, 6379137.0, 0},
    {0, 180, -500, -6377637.0, 0, 0},
    {90, 0, 0, 0, 0, 6356752.314245},
    {-90, 0, 2000, 0, 0, -6358752.314245},
};

// The orbit files of 1 July 2010 (GPS week 1590) beside the repository: broadcast ephemerides
// and the IGS precise orbits of the same day. Broadcast positions agree with the precise ones
// to a few metres (about 2 m RMS).
inline constexpr const char* kBroadcastFile = "gps/brdc1820.10n";
inline constexpr const char* kPreciseFile = "gps/igs15904.sp3";
inline constexpr double kBroadcastWorstMetres = 8;
inline constexpr double kBroadcastRmsMetres = 3;
// An almanac made of a satellite's ephemeris at its reference time (the harmonic corrections
// dropped) still places it within a few hundred metres.
inline constexpr double kAlmanacWorstMetres = 1000;

// RS41 measurements worked out by hand (outside both programs, from the formulas as the
// sonde's calibration defines them) for the image singles and channels below; the decoder's
// test holds the same numbers. Every pressure coefficient is set, so that each term of the
// polynomial counts (the x^2 row takes P658 for its t^2 and its t^3 term).
struct Rs41Coefficient {
    int at;
    float value;
};
inline constexpr Rs41Coefficient kRs41Image[] = {
    {89, 1.2f},     {93, 0.3f},      {305, 1.25f},    {309, 0.1f},     {117, 41.5f},
    {606, 3.0f},    {610, 700.0f},   {614, 280.0f},   {618, 15.0f},    {622, -4.0f},
    {626, 0.5f},    {630, 1.1f},     {634, 0.02f},    {638, -0.04f},   {642, 0.003f},
    {646, 0.001f},  {650, 0.0005f},  {654, -0.0002f}, {658, 0.00007f}, {662, 0.00001f},
    {666, 0.0003f}, {670, -0.00004f}};
inline constexpr std::array<int32_t, 12> kRs41Channels = {
    350000, 200000, 500000, 393600, 300000, 400000, 365000, 200000, 500000, 600000, 100000, 350000};
inline constexpr double kRs41Temperature = -24.7106078503;
inline constexpr double kRs41SensorTemperature = -11.1142634653;
inline constexpr int32_t kRs41SensorHundredths = 2345;
inline constexpr double kRs41Pressure = 478.9180055435;
// Below 140 hPa the low-air surface alone, above 200 hPa the high-air one, blended between.
struct Rs41HumidityCase {
    double pressure, humidity;
};
inline constexpr Rs41HumidityCase kRs41Humidities[] = {
    {100.0, 55.3182920161}, {170.0, 64.9960408759}, {500.0, 74.6737897357}};

}  // namespace reference

#include "Rs41Sensors.h"

#include <algorithm>
#include <cstring>

namespace sondegen {

namespace {

constexpr double kZeroCelsius = 273.15;

float ImageSingle(std::span<const uint8_t> image, int at) {
    const auto p = static_cast<size_t>(at);
    const uint32_t bits =
        static_cast<uint32_t>(image[p]) | static_cast<uint32_t>(image[p + 1]) << 8 |
        static_cast<uint32_t>(image[p + 2]) << 16 | static_cast<uint32_t>(image[p + 3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Where channel `value` lies between the reference channels `low` (0) and `high` (1).
double Between(int32_t value, int32_t low, int32_t high) {
    return static_cast<double>(value - low) / static_cast<double>(high - low);
}

// The platinum sensors: a quadratic in the resistance ratio g whose three coefficients are
// each a fixed row of four weighed by the sensor's calibration pair (a, b) as 1, a, b, a^2.
double Platinum(double a, double b, double g) {
    static constexpr double kRows[3][4] = {
        {21.4207275, 152.525507, 4.5203283, 0.20149469},
        {-1.93011515, 68.4214297, -3.88943767, 3.43185723},
        {-1.25702115, 2.26909904, 0.0, 0.0},
    };
    double coefficient[3];
    for (int j = 0; j < 3; ++j) {
        const double* r = kRows[j];
        coefficient[j] = r[0] + a * (r[1] + a * r[3]) + b * r[2];
    }
    return (coefficient[2] * g + coefficient[1]) * g + coefficient[0] - kZeroCelsius;
}

// A humidity surface: rows by powers of the sensor temperature, columns by powers of x.
using Surface = double[4][3];
constexpr Surface kHighAir = {
    {124.240395, -791.521729, 601.126343},
    {-0.257403404, 2.42766595, 0},
    {0.00562124141, -0.0620328598, 0},
    {0, 0, 0},
};
constexpr Surface kLowAir = {
    {109.323631, -945.904541, 0},
    {-1.7853626, 0, 0},
    {-0.0307703447, 0, 0},
    {-0.000199337795, 0, 0},
};

double Evaluate(const Surface& s, double tu, double x) {
    double total = 0;
    for (int j = 3; j >= 0; --j) {
        const double inX = (s[j][2] * x + s[j][1]) * x + s[j][0];
        total = total * tu + inX;
    }
    return total;
}

}  // namespace

double Rs41AirTemperature(std::span<const uint8_t> image, const Rs41Channels& ch) {
    return Platinum(ImageSingle(image, rs41image::kAirC1), ImageSingle(image, rs41image::kAirC2),
                    Between(ch[0], ch[1], ch[2]));
}

double Rs41HumiditySensorTemperature(std::span<const uint8_t> image, const Rs41Channels& ch) {
    return Platinum(ImageSingle(image, rs41image::kHumidityTempC1),
                    ImageSingle(image, rs41image::kHumidityTempC2), Between(ch[6], ch[7], ch[8]));
}

double Rs41RelativeHumidity(std::span<const uint8_t> image, const Rs41Channels& ch, double pressure,
                            double airTemperature, double sensorTemperature) {
    const double x = 1.0 - Between(ch[3], ch[4], ch[5]);
    // Below 140 hPa the low-air surface, above 200 hPa the high-air one, blended between.
    const double high = std::clamp((pressure - 140.0) / 60.0, 0.0, 1.0);
    const double offset = ImageSingle(image, rs41image::kHumidityOffset);
    double rh = high * Evaluate(kHighAir, sensorTemperature, x) +
                (1.0 - high) * Evaluate(kLowAir, sensorTemperature, x) - 20.0 * (offset - 40.0);
    // The sensor is heated 5 degrees above the air; a different lead changes the reading.
    rh *= 1.0 + 0.067 * (sensorTemperature - airTemperature - 5.0);
    return std::clamp(rh, 0.0, 100.0);
}

double Rs41Pressure(std::span<const uint8_t> image, const Rs41Channels& ch,
                    int32_t sensorHundredths) {
    auto p = [&image](int index) -> double { return ImageSingle(image, index); };
    const double t = sensorHundredths / 100.0;
    const double x = p(rs41image::kPressureScale) * Between(ch[11], ch[10], ch[9]);
    // Coefficients of x^0 .. x^5, each a polynomial in t (the x^2 one takes P658 twice).
    const double byPowerOfX[6] = {
        p(606) + t * (p(634) + t * (p(650) + t * p(666))),
        p(610) + t * (p(638) + t * (p(654) + t * p(670))),
        p(614) + t * (p(642) + t * (p(658) + t * p(658))),
        p(618) + t * (p(646) + t * p(662)),
        p(622),
        p(626),
    };
    double pressure = 0;
    for (int k = 5; k >= 0; --k)
        pressure = pressure * x + byPowerOfX[k];
    return pressure;
}

}  // namespace sondegen

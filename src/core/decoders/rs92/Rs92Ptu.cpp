#include "core/decoders/rs92/Rs92Ptu.h"

#include <algorithm>
#include <cmath>

#include "core/util/NumericHelpers.h"

namespace teltrace {

namespace {

// Tags that say a formula's coefficients are present.
constexpr int kPressureTags[][2] = {{64, 10}, {124, 60}, {144, 70}, {164, 80}};
constexpr int kSensorTempTag[2] = {99, 20};
constexpr int kTemperatureTag[2] = {179, 30};
constexpr int kHumidityTags[][2] = {{214, 40}, {289, 50}};
constexpr uint32_t kNoFrameLimit = 0xFFFF;

// The reference channels: channel 3 is the upper reference of every sensor; the lower one is
// channel 7 for the air temperature and the pressure, channel 6 for the humidity sensors and
// the pressure sensor's temperature.
constexpr int kUpperReference = 3;
constexpr int kLowerReference = 7;
constexpr int kLowerReferenceHumidity = 6;

bool Tagged(const CalibrationStore& cal, const int (&tag)[2]) {
    return cal.Byte(tag[0]) == tag[1];
}

// The reciprocal ratio r = 1 / (F - (ch3 - chX) / (ch3 - chLow)) that every RS92 formula uses.
double Reciprocal(double f, const ChannelSet& ch, int channel, int lowerReference) {
    const auto at = [&ch](int k) { return static_cast<double>(ch[static_cast<size_t>(k)]); };
    const double ratio =
        (at(kUpperReference) - at(channel)) / (at(kUpperReference) - at(lowerReference));
    return 1.0 / (f - ratio);
}

uint32_t U16(const CalibrationStore& cal, int at) {
    return cal.Byte(at) | uint32_t{cal.Byte(at + 1)} << 8;
}

}  // namespace

double Rs92Frequency(const CalibrationStore& cal) {
    return 400.0 + U16(cal, rs92cal::kFrequency) / 100.0;
}

int32_t Rs92FrameLimit(const CalibrationStore& cal) {
    const uint32_t limit = U16(cal, rs92cal::kFrameLimit);
    return limit == kNoFrameLimit ? 0 : static_cast<int32_t>(limit);
}

double Rs92TemperatureRatio(const CalibrationStore& cal, const ChannelSet& ch) {
    if (!Tagged(cal, kTemperatureTag)) return kUnknownValue;
    return Reciprocal(cal.Single(210), ch, 0, kLowerReference);
}

double Rs92Temperature(const CalibrationStore& cal, const ChannelSet& ch) {
    const double r = Rs92TemperatureRatio(cal, ch);
    if (std::isnan(r)) return kUnknownValue;
    double t = 0;
    double power = 1;
    for (int i = 0; i < 6; ++i) {
        const double k = cal.publicTemperature ? (*cal.publicTemperature)[static_cast<size_t>(i)]
                                               : cal.Single(180 + 5 * i);
        t += k * power;
        power *= r;
    }
    return t;
}

double Rs92PressureSensorTemp(const CalibrationStore& cal, const ChannelSet& ch) {
    // The published coefficients describe the air temperature sensor only: the pressure
    // sensor's temperature keeps its own.
    if (!Tagged(cal, kSensorTempTag)) return kUnknownValue;
    const double r = Reciprocal(cal.Single(120), ch, 4, kLowerReferenceHumidity);
    return cal.Single(100) + cal.Single(105) * r + cal.Single(110) * r * r +
           cal.Single(115) * r * r * r;
}

double Rs92PressureOf(const CalibrationStore& cal, const ChannelSet& ch) {
    for (const auto& tag : kPressureTags) {
        if (!Tagged(cal, tag)) return kUnknownValue;
    }
    auto f = [&cal](int index) -> double { return cal.Single(index); };
    const double t = Rs92PressureSensorTemp(cal, ch);
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double x = Reciprocal(f(95), ch, 5, kLowerReference);
    const double x2 = x * x;
    const double x3 = x2 * x;
    return (f(65) + f(125) * t + f(145) * t2 + f(165) * t3) +
           x * (f(70) + f(130) * t + f(150) * t2 + f(170) * t3) +
           x2 * (f(75) + f(135) * t + f(155) * t2 + f(175) * t3) +
           x3 * (f(80) + f(140) * t + f(160) * t2) + x3 * x * f(85) + x3 * x2 * f(90);
}

double Rs92Temperature(const SondeStore& store, int n) {
    return Rs92Temperature(store.calibration, store.points.pointPtuRaw[n]);
}

double Rs92PressureSensorTemp(const SondeStore& store, int n) {
    return Rs92PressureSensorTemp(store.calibration, store.points.pointPtuRaw[n]);
}

double Rs92PressureOf(const SondeStore& store, int n) {
    return Rs92PressureOf(store.calibration, store.points.pointPtuRaw[n]);
}

double Rs92Humidity(const SondeStore& store, int n) {
    return Rs92Humidity(store.calibration, store.points.pointPtuRaw[n]);
}

double Rs92Pressure(SondeStore& store, int n) {
    const double p = Rs92PressureOf(store, n);
    FlightValues& flight = store.flight;
    if (p < flight.minPressure && PlausibleAtmospheric(Atmospheric::Pressure, p) &&
        store.points.pointPtuOk[n] && store.calibration.Complete()) {
        flight.minPressure = p;
        flight.burstPoint = n;
    }
    return p;
}

double Rs92Humidity(const CalibrationStore& cal, const ChannelSet& ch) {
    for (const auto& tag : kHumidityTags) {
        if (!Tagged(cal, tag)) return kUnknownValue;
    }
    const double d = Reciprocal(cal.Single(235), ch, 1, kLowerReferenceHumidity);
    const double u1 = cal.Single(215) + cal.Single(220) * d + cal.Single(225) * d * d +
                      cal.Single(230) * d * d * d;
    const double e = Reciprocal(cal.Single(310), ch, 2, kLowerReferenceHumidity);
    const double u2 = cal.Single(290) + cal.Single(295) * e + cal.Single(300) * e * e +
                      cal.Single(305) * e * e * e;
    return std::clamp(std::max(u1, u2), 0.0, 100.0);
}

}  // namespace teltrace

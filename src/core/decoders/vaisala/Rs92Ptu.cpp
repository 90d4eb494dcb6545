#include "core/decoders/vaisala/Rs92Ptu.h"

#include <algorithm>

namespace teltrace {

namespace {

// Tags that say a formula's coefficients are present.
constexpr int kPressureTags[][2] = {{64, 10}, {124, 60}, {144, 70}, {164, 80}};
constexpr int kSensorTempTag[2] = {99, 20};
constexpr int kTemperatureTag[2] = {179, 30};
constexpr int kHumidityTags[][2] = {{214, 40}, {289, 50}};
constexpr uint32_t kNoFrameLimit = 0xFFFF;

bool Tagged(const CalibrationStore& cal, const int (&tag)[2]) {
    return cal.Byte(tag[0]) == tag[1];
}

// The reciprocal ratio r = 1 / (F - (ch3 - chX) / (ch3 - ch7)) that every RS92 formula uses.
double Reciprocal(double f, const ChannelSet& ch, int channel) {
    const double ratio = static_cast<double>(ch[3] - ch[static_cast<size_t>(channel)]) /
                         static_cast<double>(ch[3] - ch[7]);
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

double Rs92Temperature(const CalibrationStore& cal, const ChannelSet& ch) {
    if (!Tagged(cal, kTemperatureTag)) return 0;
    const double r = Reciprocal(cal.Single(210), ch, 0);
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
    if (cal.publicTemperature) return (*cal.publicTemperature)[0];
    if (!Tagged(cal, kSensorTempTag)) return 0;
    const double r = Reciprocal(cal.Single(120), ch, 4);
    return cal.Single(100) + cal.Single(105) * r + cal.Single(110) * r * r +
           cal.Single(115) * r * r * r;
}

double Rs92PressureOf(const CalibrationStore& cal, const ChannelSet& ch) {
    for (const auto& tag : kPressureTags) {
        if (!Tagged(cal, tag)) return 0;
    }
    auto f = [&cal](int index) -> double { return cal.Single(index); };
    const double t = Rs92PressureSensorTemp(cal, ch);
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double x = Reciprocal(f(95), ch, 5);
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
    if (p < flight.minPressure && store.points.pointPtuOk[n] && store.calibration.Complete()) {
        flight.minPressure = p;
        flight.burstPoint = n;
    }
    return p;
}

double Rs92Humidity(const CalibrationStore& cal, const ChannelSet& ch) {
    for (const auto& tag : kHumidityTags) {
        if (!Tagged(cal, tag)) return 0;
    }
    const double d = Reciprocal(cal.Single(235), ch, 1);
    const double u1 = cal.Single(215) + cal.Single(220) * d + cal.Single(225) * d * d +
                      cal.Single(230) * d * d * d;
    const double e = Reciprocal(cal.Single(310), ch, 2);
    const double u2 = cal.Single(290) + cal.Single(295) * e + cal.Single(300) * e * e +
                      cal.Single(305) * e * e * e;
    return std::clamp(std::max(u1, u2), 0.0, 100.0);
}

}  // namespace teltrace

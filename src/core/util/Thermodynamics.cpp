#include "core/util/Thermodynamics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace teltrace {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The largest step in ln p of the adiabat integration; 0.01 keeps it below 0.01 K over
// 1000 .. 100 hPa.
constexpr double kMaxLogStep = 0.01;

}  // namespace

double PotentialTemperature(double kelvin, double pressure) {
    return kelvin * std::pow(kReferencePressure / pressure, kPoissonExponent);
}

double DryAdiabatTemperature(double theta, double pressure) {
    return theta * std::pow(pressure / kReferencePressure, kPoissonExponent);
}

double SaturationVapourPressure(double celsius) {
    return kMagnusScale * std::exp(kMagnusB * celsius / (kMagnusC + celsius));
}

double DewPointOfVapourPressure(double vapourPressure) {
    if (!(vapourPressure > 0)) return kNaN;
    const double g = std::log(vapourPressure / kMagnusScale);
    return kMagnusC * g / (kMagnusB - g);
}

double MixingRatio(double vapourPressure, double pressure) {
    return kMolarMassRatio * vapourPressure / (pressure - vapourPressure);
}

double SaturationMixingRatio(double celsius, double pressure) {
    return MixingRatio(SaturationVapourPressure(celsius), pressure);
}

double DewPointOfMixingRatio(double mixingRatio, double pressure) {
    return DewPointOfVapourPressure(mixingRatio * pressure / (kMolarMassRatio + mixingRatio));
}

double VirtualTemperature(double kelvin, double mixingRatio) {
    return kelvin * (1.0 + mixingRatio / kMolarMassRatio) / (1.0 + mixingRatio);
}

double LatentHeat(double celsius) {
    return (2.501 - 0.00237 * celsius) * 1e6;
}

double CondensationTemperature(double kelvin, double dewKelvin) {
    return 1.0 / (1.0 / (dewKelvin - 56.0) + std::log(kelvin / dewKelvin) / 800.0) + 56.0;
}

double CondensationPressure(double kelvin, double dewKelvin, double pressure) {
    const double t = CondensationTemperature(kelvin, dewKelvin);
    return pressure * std::pow(t / kelvin, 1.0 / kPoissonExponent);
}

double PseudoAdiabaticLapse(double kelvin, double pressure) {
    const double celsius = kelvin - kKelvinOffset;
    const double rs = SaturationMixingRatio(celsius, pressure);
    const double lv = LatentHeat(celsius);
    return (kGasConstantDryAir * kelvin + lv * rs) /
           (pressure * (kHeatCapacityDryAir +
                        lv * lv * rs * kMolarMassRatio / (kGasConstantDryAir * kelvin * kelvin)));
}

double SaturatedAdiabatTemperature(double kelvin, double fromPressure, double toPressure) {
    // In x = ln p the slope is p dT/dp, smooth over the whole diagram.
    const auto slope = [](double t, double x) {
        const double p = std::exp(x);
        return p * PseudoAdiabaticLapse(t, p);
    };
    const double x0 = std::log(fromPressure);
    const double span = std::log(toPressure) - x0;
    const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(span) / kMaxLogStep)));
    const double h = span / steps;
    double t = kelvin;
    for (int i = 0; i < steps; ++i) {
        const double x = x0 + i * h;
        const double k1 = slope(t, x);
        const double k2 = slope(t + h / 2 * k1, x + h / 2);
        const double k3 = slope(t + h / 2 * k2, x + h / 2);
        const double k4 = slope(t + h * k3, x + h);
        t += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
    }
    return t;
}

}  // namespace teltrace

#include "core/display/Sounding.h"

#include <algorithm>
#include <cmath>

#include "core/util/Thermodynamics.h"

namespace teltrace {

namespace {

// The thinning of the ascent: 2 hPa near the ground, 0.2 hPa at 100 hPa.
constexpr double kMinLogPressureStep = 0.002;
// How much higher the newest pressure lies than the burst's once the sonde is falling.
constexpr double kFallenFromBurst = 1.1;
// From one point to the next a balloon changes its pressure by far less than 5 %.
constexpr double kMaxLogPressureJump = 0.05;
// The lapse-rate tropopause (WMO): the lowest level above 500 hPa where the lapse rate falls
// to 2 K/km and stays at most that on average through every level within the next 2 km.
constexpr double kTropopauseLapse = 2.0e-3;
constexpr double kTropopauseDepth = 2000.0;
constexpr double kTropopauseLowestPressure = 500.0;
// The parcel is followed up to here; above, no air is buoyant enough to matter.
constexpr double kParcelTopPressure = 100.0;

bool Known(double v) {
    return !std::isnan(v);
}

double Kelvin(double celsius) {
    return celsius + kKelvinOffset;
}

double MixingRatioOfLevel(const SoundingLevel& level) {
    return Known(level.dewPoint)
               ? MixingRatio(SaturationVapourPressure(level.dewPoint), level.pressure)
               : 0.0;
}

// The share of the way from a to b at which the value v lies.
double Share(double a, double b, double v) {
    return b == a ? 0.0 : (v - a) / (b - a);
}

}  // namespace

double BurstPressure(const SondeStore& store) {
    const int32_t burst = store.flight.burstPoint;
    if (burst <= 0 || burst >= store.points.pointCount) return kUnknownValue;
    const double p = store.points.pointPressure[static_cast<size_t>(burst)];
    if (!PlausibleAtmospheric(Atmospheric::Pressure, p) || !(p > 0)) return kUnknownValue;
    // The burst point follows the lowest pressure so far, the top of the climb: it is a burst
    // once the sonde has fallen from it.
    const double newest =
        store.points.pointPressure[static_cast<size_t>(store.points.pointCount - 1)];
    return PlausibleAtmospheric(Atmospheric::Pressure, newest) && newest > kFallenFromBurst * p
               ? p
               : kUnknownValue;
}

void ReadAscent(const SondeStore& store, std::vector<SoundingLevel>& levels) {
    levels.clear();
    const PointHistory& points = store.points;
    int32_t end = points.pointCount;
    if (store.flight.burstPoint > 0 && store.flight.burstPoint < end)
        end = store.flight.burstPoint + 1;
    // A point counts when its pressure and temperature are plausible and its pressure lies
    // close to the previous such point's: a balloon cannot jump, a garbled frame can.
    const auto usable = [&](int32_t i, double& previousLog) {
        const auto n = static_cast<size_t>(i);
        const double p = points.pointPressure[n];
        if (!PlausibleAtmospheric(Atmospheric::Pressure, p) || !(p > 0) ||
            !PlausibleAtmospheric(Atmospheric::Temperature, points.pointTemperature[n]))
            return false;
        const double logP = std::log(p);
        const bool steady =
            std::isnan(previousLog) || std::fabs(logP - previousLog) <= kMaxLogPressureJump;
        previousLog = logP;
        return steady;
    };
    // The ascent starts at the highest pressure: the ground, after whatever came before.
    int32_t start = end;
    double previousLog = kUnknownValue, highest = 0;
    for (int32_t i = 0; i < end; ++i) {
        if (usable(i, previousLog) && points.pointPressure[static_cast<size_t>(i)] > highest) {
            highest = points.pointPressure[static_cast<size_t>(i)];
            start = i;
        }
    }
    double lastLog = 0;
    previousLog = start < end ? std::log(highest) : 0;
    for (int32_t i = start; i < end; ++i) {
        if (!usable(i, previousLog)) continue;
        const auto n = static_cast<size_t>(i);
        const double p = points.pointPressure[n];
        const double t = points.pointTemperature[n];
        const double logP = std::log(p);
        if (!levels.empty() && logP > lastLog - kMinLogPressureStep) continue;
        lastLog = logP;
        SoundingLevel level;
        level.pressure = p;
        level.temperature = t;
        if (const auto dew = DewPoint(t, points.pointHumidity[n])) level.dewPoint = *dew;
        if (std::isfinite(points.pointHeight[n])) level.height = points.pointHeight[n];
        const double speed = points.pointWindSpeed[n];
        const double direction = points.pointWindDir[n];
        // A sonde without a wind leaves both at 0.
        if (std::isfinite(speed) && std::isfinite(direction) && speed >= 0 && speed < 200 &&
            (speed > 0 || direction != 0)) {
            level.windSpeed = speed;
            level.windDirection = direction;
        }
        levels.push_back(level);
    }
}

SoundingValues AnalyseSounding(std::span<const SoundingLevel> levels, double surfaceHeight) {
    SoundingValues v;
    if (levels.size() < 2) return v;
    const size_t n = levels.size();

    // Hypsometric heights, layer by layer with the mean virtual temperature.
    std::vector<double> height(n);
    height[0] = surfaceHeight;
    for (size_t i = 1; i < n; ++i) {
        const double tv0 = VirtualTemperature(Kelvin(levels[i - 1].temperature),
                                              MixingRatioOfLevel(levels[i - 1]));
        const double tv1 =
            VirtualTemperature(Kelvin(levels[i].temperature), MixingRatioOfLevel(levels[i]));
        height[i] = height[i - 1] + kGasConstantDryAir * (tv0 + tv1) / 2 / kStandardGravity *
                                        std::log(levels[i - 1].pressure / levels[i].pressure);
    }
    // Height at a pressure inside the sounding, linear in ln p.
    const auto heightAt = [&](double p) {
        for (size_t i = 1; i < n; ++i) {
            if (levels[i].pressure <= p) {
                const double s = Share(std::log(levels[i - 1].pressure),
                                       std::log(levels[i].pressure), std::log(p));
                return height[i - 1] + s * (height[i] - height[i - 1]);
            }
        }
        return kUnknownValue;
    };

    // Freezing level: where the temperature first falls through 0 degC.
    if (levels[0].temperature <= 0) {
        v.freezingPressure = levels[0].pressure;
        v.freezingHeight = height[0];
    } else {
        for (size_t i = 1; i < n; ++i) {
            if (levels[i].temperature <= 0) {
                const double s = Share(levels[i - 1].temperature, levels[i].temperature, 0.0);
                v.freezingPressure =
                    std::exp(std::log(levels[i - 1].pressure) +
                             s * std::log(levels[i].pressure / levels[i - 1].pressure));
                v.freezingHeight = height[i - 1] + s * (height[i] - height[i - 1]);
                break;
            }
        }
    }

    // Tropopause.
    for (size_t i = 0; i + 1 < n && !Known(v.tropopausePressure); ++i) {
        if (levels[i].pressure > kTropopauseLowestPressure) continue;
        const double dz = height[i + 1] - height[i];
        if (!(dz > 0) ||
            (levels[i].temperature - levels[i + 1].temperature) / dz > kTropopauseLapse)
            continue;
        bool holds = false;
        for (size_t j = i + 1; j < n && height[j] - height[i] <= kTropopauseDepth; ++j) {
            holds = (levels[i].temperature - levels[j].temperature) / (height[j] - height[i]) <=
                    kTropopauseLapse;
            if (!holds) break;
        }
        // The 2 km above must be in the sounding.
        if (holds && height[n - 1] - height[i] >= kTropopauseDepth) {
            v.tropopausePressure = levels[i].pressure;
            v.tropopauseHeight = height[i];
        }
    }

    // Everything else needs the surface humidity.
    const SoundingLevel& surface = levels[0];
    if (!Known(surface.dewPoint)) return v;

    // Precipitable water over the layers whose both ends have a dew point.
    double water = 0;
    for (size_t i = 1; i < n; ++i) {
        if (!Known(levels[i - 1].dewPoint) || !Known(levels[i].dewPoint)) continue;
        const double w0 = MixingRatioOfLevel(levels[i - 1]);
        const double w1 = MixingRatioOfLevel(levels[i]);
        const double q = (w0 / (1 + w0) + w1 / (1 + w1)) / 2;
        water += q * (levels[i - 1].pressure - levels[i].pressure) * 100.0 / kStandardGravity;
    }
    v.precipitableWater = water;

    const double t0 = Kelvin(surface.temperature);
    const double td0 = Kelvin(std::min(surface.dewPoint, surface.temperature));
    v.lclPressure = CondensationPressure(t0, td0, surface.pressure);
    v.lclHeight = heightAt(v.lclPressure);
    const double lclTemperature = CondensationTemperature(t0, td0);

    // The surface parcel: dry to the condensation level, then pseudo-adiabatic. Its buoyancy
    // from the virtual temperatures, integrated in ln p.
    const double theta = PotentialTemperature(t0, surface.pressure);
    const double w0 = MixingRatioOfLevel(surface);
    double parcelT = lclTemperature, parcelP = v.lclPressure;
    std::vector<double> buoyancy;  // Rd (Tv parcel - Tv air), J/kg per unit of ln p
    buoyancy.reserve(n);
    size_t top = 0;
    for (size_t i = 0; i < n && levels[i].pressure >= kParcelTopPressure; ++i) {
        const double p = levels[i].pressure;
        double tp, wp;
        if (p >= v.lclPressure) {
            tp = DryAdiabatTemperature(theta, p);
            wp = w0;
        } else {
            parcelT = SaturatedAdiabatTemperature(parcelT, parcelP, p);
            parcelP = p;
            tp = parcelT;
            wp = SaturationMixingRatio(tp - kKelvinOffset, p);
        }
        const double tv = VirtualTemperature(tp, wp);
        const double air =
            VirtualTemperature(Kelvin(levels[i].temperature), MixingRatioOfLevel(levels[i]));
        buoyancy.push_back(kGasConstantDryAir * (tv - air));
        top = i;
    }
    // The level of free convection: the first level above the condensation level from which
    // the parcel is buoyant; the equilibrium level: the last buoyant one.
    size_t lfc = n, el = n;
    for (size_t i = 0; i <= top; ++i) {
        if (levels[i].pressure > v.lclPressure || buoyancy[i] <= 0) continue;
        lfc = i;
        break;
    }
    for (size_t i = top + 1; i-- > 0;) {
        if (buoyancy[i] > 0) {
            el = i;
            break;
        }
    }
    double cape = 0, cin = 0;
    if (lfc != n && el != n) {
        for (size_t i = 1; i <= top; ++i) {
            const double area = (buoyancy[i - 1] + buoyancy[i]) / 2 *
                                std::log(levels[i - 1].pressure / levels[i].pressure);
            if (i <= lfc) {
                cin += std::min(area, 0.0);
            } else if (i <= el) {
                cape += std::max(area, 0.0);
            }
        }
    }
    v.cape = cape;
    v.cin = cin;
    return v;
}

}  // namespace teltrace

// Moist-air thermodynamics for the sounding diagrams and the values read off them: potential
// temperature, saturation vapour pressure, mixing ratio, dew point, the lifting condensation
// level and the saturated (pseudo-) adiabats, integrated numerically. Temperatures in kelvin
// unless the name says Celsius, pressures in hPa, mixing ratios in kg/kg.
#pragma once

namespace teltrace {

inline constexpr double kKelvinOffset = 273.15;
inline constexpr double kGasConstantDryAir = 287.04;   // J/(kg K)
inline constexpr double kHeatCapacityDryAir = 1005.7;  // J/(kg K), constant pressure
// R/cp as Bolton (1980) takes it.
inline constexpr double kPoissonExponent = 0.2854;
// Molar mass of water over that of dry air.
inline constexpr double kMolarMassRatio = 0.622;
inline constexpr double kReferencePressure = 1000.0;
inline constexpr double kStandardGravity = 9.80665;
// Saturation over water in the Magnus form with Buck's (1981) constants, the ones the dew
// point of the displays uses: es = 6.1121 exp(17.502 t / (240.97 + t)), t in degC.
inline constexpr double kMagnusScale = 6.1121;
inline constexpr double kMagnusB = 17.502;
inline constexpr double kMagnusC = 240.97;

double PotentialTemperature(double kelvin, double pressure);
// The temperature at `pressure` on the dry adiabat of potential temperature `theta`.
double DryAdiabatTemperature(double theta, double pressure);

// Over water, hPa; also below 0 degC (supercooled), as sondes report humidity.
double SaturationVapourPressure(double celsius);
// The dew point (degC) of a vapour pressure; NaN for pressures of 0 or less.
double DewPointOfVapourPressure(double vapourPressure);
double MixingRatio(double vapourPressure, double pressure);
double SaturationMixingRatio(double celsius, double pressure);
// The dew point (degC) of air with mixing ratio `mixingRatio` at `pressure`: where the
// mixing-ratio line of that value crosses the isobar.
double DewPointOfMixingRatio(double mixingRatio, double pressure);
double VirtualTemperature(double kelvin, double mixingRatio);
// Latent heat of vaporisation at a temperature (degC), J/kg (Bolton 1980).
double LatentHeat(double celsius);

// The temperature (K) at which air of temperature `kelvin` and dew point `dewKelvin` saturates
// when lifted dry (Bolton 1980, eq. 15), and the pressure there.
double CondensationTemperature(double kelvin, double dewKelvin);
double CondensationPressure(double kelvin, double dewKelvin, double pressure);

// dT/dp (K/hPa) of saturated air lifted pseudo-adiabatically: all condensate falls out.
double PseudoAdiabaticLapse(double kelvin, double pressure);
// The temperature at `toPressure` of saturated air starting at `kelvin`, `fromPressure`,
// integrated in ln p by fourth-order Runge-Kutta with steps of at most 1 % of the pressure.
double SaturatedAdiabatTemperature(double kelvin, double fromPressure, double toPressure);

}  // namespace teltrace

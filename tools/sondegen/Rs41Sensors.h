// The RS41's measurement formulas as the synthesizer reads them: what a receiver makes of the
// twelve PTU channels with the calibration image the sonde sends (air and humidity-sensor
// temperature from their resistance ratios, humidity from the capacitance ratio, pressure from
// the sensor ratio and its temperature). The RS41 module solves them for the channel values
// that give the flight's air.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace sondegen {

using Rs41Channels = std::array<int32_t, 12>;

// Image offsets of the values the formulas take (little-endian singles).
namespace rs41image {
inline constexpr int kAirC1 = 89, kAirC2 = 93;
inline constexpr int kHumidityOffset = 117;
inline constexpr int kHumidityTempC1 = 305, kHumidityTempC2 = 309;
inline constexpr int kPressureFirst = 606;  // P606 .. P670, 4 bytes apart
inline constexpr int kPressureScale = 630;
inline constexpr int kNoPressureMarker = 528;  // fragment 33
}  // namespace rs41image

double Rs41AirTemperature(std::span<const uint8_t> image, const Rs41Channels& ch);
double Rs41HumiditySensorTemperature(std::span<const uint8_t> image, const Rs41Channels& ch);
double Rs41RelativeHumidity(std::span<const uint8_t> image, const Rs41Channels& ch, double pressure,
                            double airTemperature, double sensorTemperature);
// sensorHundredths: the pressure sensor's temperature in hundredths of a degree.
double Rs41Pressure(std::span<const uint8_t> image, const Rs41Channels& ch,
                    int32_t sensorHundredths);

}  // namespace sondegen

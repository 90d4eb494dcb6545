// A simple balloon flight: climb at a steady rate to the burst height, then fall with a
// rate that slows as the air thickens, drifting with a steady wind; a standard atmosphere
// gives pressure, temperature and humidity along the way.
#pragma once

namespace sondegen {

struct FlightParameters {
    double launchLat = 52.2;
    double launchLon = 13.4;
    double launchAlt = 100;
    double climbRate = 5.0;        // m/s
    double burstHeight = 30000;    // m
    double descentRate = 15.0;     // m/s near the ground, faster above
    double windSpeed = 10.0;       // m/s
    double windFrom = 270.0;       // degrees, the direction the wind comes from
    double startHeightOffset = 0;  // start the recording this many metres into the ascent
};

struct FlightState {
    double lat = 0, lon = 0, alt = 0;  // degrees, metres above the ellipsoid
    double climb = 0;                  // m/s
    double east = 0, north = 0;        // m/s, the drift with the wind
    double pressure = 0;               // hPa
    double temperature = 0;            // degC
    double humidity = 0;               // %
};

class FlightModel {
  public:
    explicit FlightModel(const FlightParameters& p);
    // The state `seconds` after the recording starts.
    FlightState At(double seconds) const;

  private:
    FlightParameters p_;
    double ascentSeconds_;
};

}  // namespace sondegen

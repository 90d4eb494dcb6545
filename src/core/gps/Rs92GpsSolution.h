// The RS92 position solution. The RS92 sends raw pseudoranges, not a position: for every
// frame the satellites' positions come from the orbit table, each pseudorange is corrected
// and differenced against one reference satellite (so the sonde's clock offset cancels), and
// a coarse-to-fine grid search around the search centre finds the point whose weighted
// residual of those differences ("delta", km) is least - in 2D with the height from the
// sonde's pressure (searched, as in 3D, for a frame whose pressure is not known or not
// plausible), in 3D with the height searched too. Afterwards it derives the motion,
// fills the current-sonde values and writes the per-frame files. Owned by the document;
// runs on the main thread inside the decoding of a frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/decoders/DecoderContext.h"
#include "core/gps/OrbitTable.h"

namespace teltrace {

struct SondeStore;
struct Settings;
class SessionFiles;
class FixPublisher;
class TrackRegressions;
class Clock;
class UiHost;

struct Rs92GpsContext {
    SondeStore& store;
    Settings& settings;
    SessionFiles& files;
    FixPublisher& publisher;
    TrackRegressions& regressions;
    const Clock& clock;
    UiHost& ui;
};

enum class OrbitDataKind { Almanac = 0, Ephemeris = 1, Rinex = 2 };

// What arming takes: the launch data and the orbit file.
struct LaunchData {
    std::string dateText;  // UTC date of mid flight, YYYYMMDD
    int hour = 12;         // UTC hour of mid flight
    double latitude = 0;
    double longitude = 0;
    double qnh = 1013.2;  // launch-site area QNH, hPa
    OrbitDataKind kind = OrbitDataKind::Almanac;
    int solutionMode = 0;   // 0: 2D, 1: 3D
    std::string orbitFile;  // empty: keep the orbit table as it is
};

// What the launch data are loaded for: arming writes its debug file's times for every
// satellite, the post-processing once.
enum class LaunchUse { Arm, PostProcess };

inline constexpr double kDefaultRangeFactor = 1.047605;
inline constexpr double kNoSolutionDelta = 1e44;

class Rs92GpsSolution final : public RawGpsSolver {
  public:
    explicit Rs92GpsSolution(const Rs92GpsContext& context) : ctx_(context) {}

    // What the RS92 decoder calls for each frame.
    bool Armed() const override { return gpsArmed != 0; }
    void SolveFrame(int point) override { ProcessRs92GpsFrame(point); }

    int32_t gpsArmed = 0;
    int32_t referencePrn = -1;
    int32_t solutionMode = 0;  // 0: 2D (height from pressure), 1: 3D (height searched)
    double rangeFactor = kDefaultRangeFactor;
    double launchQnh = 1013.2;
    std::array<int32_t, 3> flightDate{};  // year, month, day of mid flight (UTC)
    int32_t weekRollovers = 0;
    OrbitDataKind orbitKind = OrbitDataKind::Almanac;
    OrbitTable orbits{};
    SatelliteWorkingTable working{};
    // For the displays: the pressure height of a good solution, and climb, direction, speed.
    std::string heightText;
    std::string motionText;

    // Computes the satellite's position at `time` (Julian date) into the working table and
    // returns its range (km) from the geodetic point.
    double SatellitePositionAndRange(int prn, double latitude, double longitude,
                                     double heightMetres, double time);
    // Range (km) from the satellite position the working table holds.
    double RangeFromStoredPosition(int prn, double latitude, double longitude,
                                   double heightMetres) const;
    // Solves point `frame` of the history: stores its position and delta, feeds the NMEA and
    // live Google Earth outputs, and returns delta (kNoSolutionDelta when no point qualified).
    double SolveGpsFrame(int frame, double heightMetres, double time);
    // Number of satellite differences that made the last solution.
    int LastSatelliteCount() const { return lastCount_; }
    // Everything the solution does for one frame of the RS92 decoder.
    void ProcessRs92GpsFrame(int frame);
    // The same for a stored point solved afterwards: dated by its own time (hours 23 only
    // belong to the day before), its files named after that time, no motion, and nothing for
    // the current-sonde record, the finder, NMEA or the live KML.
    void PostProcessPoint(int frame);
    // The time (seconds since 1970) the last post-processed point was dated and its files
    // named by.
    int64_t PostProcessTime() const { return postProcessTime_; }
    // The satellite nearest to the launch site at `time` becomes the reference.
    void ChooseReferenceSatellite(double time);

    // Reads an orbit file of a kind (`time`: the mid-flight Julian date, for RINEX).
    bool ReadOrbitFile(OrbitDataKind kind, const std::string& path, double time);
    // Arms tracking from launch data without the dialog: checks the date, loads the orbit
    // file, sets the launch site, QNH, date and mode, picks the reference satellite. A failure
    // shows its message and arms nothing.
    bool Arm(const LaunchData& launch);
    // Arm's steps without arming: what the post-processing needs.
    bool LoadLaunchData(const LaunchData& launch, LaunchUse use);
    // A launch date the loading takes: eight digits, YYYYMMDD.
    static bool LaunchDateValid(std::string_view text);

    // The Julian date of a frame's time of day on the flight date; hours above
    // `lastSameDayHour` belong to the day before.
    static double FrameJulianDate(const std::array<int32_t, 3>& date, double hourOfDay,
                                  int lastSameDayHour);

  private:
    // SolveGpsFrame with the height searched (3D) or held at heightMetres (2D); `toOutputs`:
    // the fix goes to NMEA and the live KML.
    double Solve(int frame, double heightMetres, double time, bool threeD, bool toOutputs);
    void ProcessFrame(int frame, bool postProcess);
    // `pressure`: NaN when the frame has none that is data.
    void WriteFrameFiles(int frame, double h0, double delta, double pressure, bool postProcess);
    // "sat_xyz.txt": the satellites' times and positions at the mid-flight time `t`.
    void WriteSatelliteDebugFile(double t, int hour, LaunchUse use);
    void UpdateMotion(int frame, bool gpsOk);

    Rs92GpsContext ctx_;
    int lastCount_ = 0;
    int64_t postProcessTime_ = 0;
};

// Week-number rollovers to add to 10-bit weeks for a flight at Julian date `t`.
int WeekRolloversAt(double t);

}  // namespace teltrace

#include "core/gps/Rs92GpsSolution.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/decoders/DecoderRegistry.h"
#include "core/decoders/common/PointMeasurements.h"
#include "core/decoders/common/TrackRegressions.h"
#include "core/decoders/rs92/Rs92Ptu.h"
#include "core/gps/OrbitReaders.h"
#include "core/gps/Pseudorange.h"
#include "core/gps/SatelliteOrbitModel.h"
#include "core/interfaces/Clock.h"
#include "core/interfaces/UiHost.h"
#include "core/model/DecoderMode.h"
#include "core/model/FixPublisher.h"
#include "core/model/Settings.h"
#include "core/model/SondeStore.h"
#include "core/output/SessionFiles.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr double kMaxDifference = 600.0;  // km
constexpr int kMinDifferences = 3;
constexpr double kLatitudeHalfWidth = 2.0;  // degrees
constexpr double kMaxLongitudeHalfWidth = 180.0;
constexpr double kHeightStep3d = 222000.0;   // m
constexpr double kFinestHalfWidth = 0.0001;  // degrees
constexpr double kCentrePi = 3.1415926536;
constexpr int kMaxGridSteps = 8;
constexpr double kMaxReferenceRange = 1e33;

constexpr int kLastSameDayHour = 21;
// A stored flight is solved with a later limit: only hour 23 belongs to the day before.
constexpr int kPostProcessLastSameDayHour = 22;
constexpr double kMaxFileDelta = 10.0;
constexpr double kMaxHeightTextDelta = 4.0;
constexpr double kMaxHeight = 40000.0;
constexpr double kMaxMemoryMapDelta = 1000.0;
constexpr double kMaxMotionDelta = 1.0;
constexpr int kMotionFrames = 20;
constexpr int kMinMotionFrames = 10;
constexpr double kMetresPerDegree = 111240.0;
constexpr double kDegreesPerRadian = 57.29577951289617;
constexpr int kWindProfileOffset = 20;
constexpr double kMaxProfileSpeed = 150.0;
constexpr double kKnotsPerMetrePerSecond = 1.94;
constexpr uint32_t kMsPerDay = 86400000;
constexpr double kNoPressureHeight = -9999.0;

// The frame's pressure where it is data: a good PTU block, a complete calibration and a value
// the atmosphere allows; NaN otherwise.
double KnownPressure(const SondeStore& store, int f) {
    const double p = Rs92PressureOf(store, f);
    return MeasurementsPublished(store, f) && PlausibleAtmospheric(Atmospheric::Pressure, p)
               ? p
               : kUnknownValue;
}

constexpr std::string_view kOziHeader =
    "OziExplorer Waypoint File Version 1.0\nWGS 84\nReserved 2\nReserved 3\n";

struct ClockTime {
    int hours;
    int minutes;
    double seconds;
};

ClockTime TimeOfDay(int32_t towMs) {
    const double s = (static_cast<uint32_t>(towMs) % kMsPerDay) / 1000.0;
    const int hours = static_cast<int>(s / 3600);
    const int minutes = static_cast<int>((s - hours * 3600) / 60);
    return {hours, minutes, s - hours * 3600 - minutes * 60};
}

}  // namespace

int WeekRolloversAt(double t) {
    if (t > JulianDate(2019, 4, 6, 0, 0, 0)) return 2;
    if (t > JulianDate(1999, 8, 21, 0, 0, 0)) return 1;
    return 0;
}

double Rs92GpsSolution::FrameJulianDate(const std::array<int32_t, 3>& date, double hourOfDay,
                                        int lastSameDayHour) {
    const double hh = std::floor(hourOfDay);
    const double minutesPart = (hourOfDay - hh) * 60;
    const double mm = std::floor(minutesPart);
    const double ss = (minutesPart - mm) * 60;
    const int day = date[2] - (hh > lastSameDayHour ? 1 : 0);
    return JulianDate(date[0], date[1], day, static_cast<int>(hh), static_cast<int>(mm), ss);
}

double Rs92GpsSolution::SatellitePositionAndRange(int prn, double latitude, double longitude,
                                                  double heightMetres, double time) {
    SatelliteWork& w = working[static_cast<size_t>(prn)];
    w.position = SatellitePosition(orbits[static_cast<size_t>(prn)], time);
    return DistanceKm(w.position, ReceiverPosition(latitude, longitude, heightMetres));
}

double Rs92GpsSolution::RangeFromStoredPosition(int prn, double latitude, double longitude,
                                                double heightMetres) const {
    return DistanceKm(working[static_cast<size_t>(prn)].position,
                      ReceiverPosition(latitude, longitude, heightMetres));
}

double Rs92GpsSolution::SolveGpsFrame(int f, double h0, double t) {
    return Solve(f, h0, t, solutionMode == 1, true);
}

double Rs92GpsSolution::Solve(int f, double h0, double t, bool threeD, bool toOutputs) {
    SondeStore& store = ctx_.store;
    PointHistory& pts = store.points;
    const ChannelSet& prns = pts.pointSatNumber[f];
    const ChannelSet& raw = pts.pointGpsRaw32[f];
    const LatLon centre = store.flight.searchCentre;

    // Satellites not in this frame show 0 in the delta file, not an older frame's value.
    for (SatelliteWork& w : working)
        w.value = 0;

    // First pass: every satellite's position at its transmit time, once for the frame.
    std::array<int, 12> used{};
    std::array<double, kOrbitSlots> clock{};
    int usedCount = 0;
    uint32_t usable = 0;
    for (size_t c = 0; c < prns.size(); ++c) {
        const int p = prns[c];
        if (!UsablePrn(p) || orbits[static_cast<size_t>(p)].sqrtA == 0) continue;
        // One satellite on two channels counts once.
        if (usable & (uint32_t{1} << p)) continue;
        SatelliteWork& w = working[static_cast<size_t>(p)];
        const double r1 = SatellitePositionAndRange(p, centre.latitude, centre.longitude, h0, t);
        w.lightTime = LightTimeDays(r1);
        const double r2 =
            SatellitePositionAndRange(p, centre.latitude, centre.longitude, h0, t - w.lightTime);
        // Elements that make no orbit give no position; such a satellite is left out.
        if (!std::isfinite(r1) || !std::isfinite(r2)) continue;
        usable |= uint32_t{1} << p;
        w.measuredRange = MeasuredRangeKm(raw[c], rangeFactor);
        clock[static_cast<size_t>(p)] = SatelliteClockCorrection(orbits[static_cast<size_t>(p)], t);
        w.value = CorrectedPseudorange(w.measuredRange, clock[static_cast<size_t>(p)], r2, r1);
        used[static_cast<size_t>(usedCount++)] = p;
    }
    // Without the reference satellite (or its orbit) nothing can be differenced.
    const bool referenceUsable =
        UsablePrn(referencePrn) && (usable & (uint32_t{1} << referencePrn));
    if (!referenceUsable) {
        for (SatelliteWork& w : working)
            w.value = 0;
    }

    const int steps = std::clamp(ctx_.settings.gpsFine, 1, kMaxGridSteps);
    double halfLat = kLatitudeHalfWidth;
    double halfLon = std::min(kLatitudeHalfWidth / std::cos(centre.latitude * kCentrePi / 180),
                              kMaxLongitudeHalfWidth);
    if (!(halfLon > 0)) halfLon = kMaxLongitudeHalfWidth;
    double heightStep = threeD ? kHeightStep3d : 0;
    GeoPosition gridCentre{centre.latitude, centre.longitude, threeD ? 0 : h0};
    double best = kNoSolutionDelta;
    GeoPosition bestPoint{};
    int bestCount = 0;
    std::array<double, kOrbitSlots> weight{};
    const size_t ref = static_cast<size_t>(std::max(referencePrn, 0));

    while (referenceUsable) {
        const int firstHeight = threeD ? -steps : steps;
        for (int i = -steps; i <= steps; ++i) {
            const double lat = gridCentre.latitude + i * (halfLat / steps);
            for (int j = -steps; j <= steps; ++j) {
                const double lon = gridCentre.longitude + j * (halfLon / steps);
                for (int s = firstHeight; s <= steps; ++s) {
                    const double height = gridCentre.height + s * heightStep;
                    const Ecef receiver = ReceiverPosition(lat, lon, height);
                    for (int u = 0; u < usedCount; ++u) {
                        const auto p = static_cast<size_t>(used[static_cast<size_t>(u)]);
                        const double range = DistanceKm(working[p].position, receiver);
                        weight[p] = DifferenceWeight(range);
                        working[p].value =
                            CorrectedPseudorange(working[p].measuredRange, clock[p], range, range);
                    }
                    int count = 0;
                    double sumWeight = 0;
                    double sumWeighted = 0;
                    const double reference = working[ref].value;
                    for (int u = 0; u < usedCount; ++u) {
                        const auto p = static_cast<size_t>(used[static_cast<size_t>(u)]);
                        if (p == ref || working[p].value == 0) continue;
                        const double d = working[p].value - reference;
                        working[p].value = d;
                        if (d < -kMaxDifference || d > kMaxDifference) {
                            working[p].value = 0;
                            continue;
                        }
                        ++count;
                        sumWeight += weight[p];
                        sumWeighted += weight[p] * d * d;
                    }
                    working[ref].value = 0;
                    if (count >= kMinDifferences && sumWeight > 0) {
                        const double q = std::sqrt(sumWeighted) / sumWeight;
                        if (q < best) {
                            best = q;
                            bestPoint = {lat, lon, height};
                            bestCount = count;
                        }
                    }
                }
            }
        }
        // The next, finer level centres on the best point so far; while none has qualified
        // the search stays where it started.
        if (bestCount > 0) gridCentre = bestPoint;
        halfLat /= 2;
        halfLon /= 2;
        heightStep /= 2;
        if (!(halfLat > kFinestHalfWidth)) break;
    }

    pts.pointLat[f] = bestPoint.latitude;
    pts.pointLon[f] = bestPoint.longitude;
    pts.pointHeight[f] = bestPoint.height;
    pts.pointResidual[f] = best;
    lastCount_ = bestCount;

    if (!toOutputs) return best;
    const bool statusOk = pts.pointStatusOk[f] != 0;
    const bool ptuOk = pts.pointPtuOk[f] != 0;
    const bool gpsOk = pts.pointGpsTimeOk[f] != 0;
    const WindVector wind = store.flight.currentWind;
    DecodedFix fix;
    fix.position = bestPoint;
    fix.direction = wind.direction;
    fix.speed = wind.speed;
    fix.nmeaResidual = best;
    fix.nmeaSatellites = bestCount;
    fix.toNmea = statusOk && gpsOk;
    fix.toLiveKml = statusOk && ptuOk && gpsOk;
    if (fix.toLiveKml) {
        // Measurements are unknown until the calibration is complete; without a pressure the
        // height is the solved one. The NMEA sentences carry the solved height.
        DecodedFix kml = fix;
        const double pressure = KnownPressure(store, f);
        const bool calibrated = store.calibration.Complete();
        kml.toNmea = false;
        kml.position.height = std::isnan(pressure) ? bestPoint.height : PressureAltitude(pressure);
        kml.climb = wind.climb;
        kml.pressure = calibrated ? Rs92PressureOf(store, f) : kUnknownValue;
        kml.temperature = calibrated ? Rs92Temperature(store, f) : kUnknownValue;
        fix.toLiveKml = false;
        ctx_.publisher.Publish(fix);
        ctx_.publisher.Publish(kml);
    } else {
        ctx_.publisher.Publish(fix);
    }
    return best;
}

void Rs92GpsSolution::ProcessRs92GpsFrame(int f) {
    ProcessFrame(f, false);
}

void Rs92GpsSolution::PostProcessPoint(int f) {
    ProcessFrame(f, true);
}

void Rs92GpsSolution::ProcessFrame(int f, bool post) {
    SondeStore& store = ctx_.store;
    PointHistory& pts = store.points;
    FlightValues& flight = store.flight;
    CurrentSondeRecord& record = store.record;

    const double t = FrameJulianDate(flightDate, pts.pointHourOfDay[f],
                                     post ? kPostProcessLastSameDayHour : kLastSameDayHour);
    if (post) {
        rangeFactor = kDefaultRangeFactor;
        postProcessTime_ = std::llround((t - JulianDate(1970, 1, 1, 0, 0, 0)) * 86400);
    }
    // A 2D solution takes its height from the pressure. A frame whose pressure is not known -
    // the calibration incomplete, the PTU block damaged, or a value no atmosphere has - must
    // not put the sonde at a height it made up: it searches its height like a 3D solution.
    const double pressure = KnownPressure(store, f);
    const bool pressureKnown = !std::isnan(pressure);
    double h0 = pressureKnown ? PressureAltitude(pressure) - PressureAltitude(launchQnh) : 0;
    const double delta = Solve(f, h0, t, solutionMode == 1 || !pressureKnown, !post);
    // The files and the height text then carry the solved height.
    if (!pressureKnown) h0 = pts.pointHeight[f];

    const bool statusOk = pts.pointStatusOk[f] != 0;
    const bool ptuOk = pts.pointPtuOk[f] != 0;
    const bool gpsOk = pts.pointGpsTimeOk[f] != 0;
    const double lat = pts.pointLat[f];
    const double lon = pts.pointLon[f];
    const double alt = pts.pointHeight[f];
    DecodedFix fix;
    fix.position = {lat, lon, alt};
    fix.toMemoryMap = statusOk && ptuOk && gpsOk && delta < kMaxMemoryMapDelta;
    // The point carries a position for the track displays and outputs when it solved.
    pts.pointPositionOk[f] = statusOk && gpsOk && delta > 0 && delta < kMaxFileDelta;

    if (post) {
        // A stored flight moves the last position along with every point that solved, and
        // nothing else; a point without a solution is no position at 0, 0.
        if (delta < kNoSolutionDelta) {
            flight.lastGoodPosition = {lat, lon, alt};
            flight.lastGoodPositionTime = postProcessTime_;
        }
    } else if (statusOk && gpsOk) {
        record.latitude = lat;
        record.longitude = lon;
        record.altitude = alt;
        record.residual = delta;
        // A frame that found no position shows 0, 0, 0 in the record but does not send the
        // finder and the other outputs to latitude 0, longitude 0.
        if (delta < kNoSolutionDelta) {
            flight.lastGoodPosition = {lat, lon, alt};
            flight.lastGoodPositionTime = ctx_.clock.now();
            fix.toFinder = true;
            fix.landing = flight.landingPrediction;
        }
    }

    if (pressureKnown && delta > 0 && delta < kMaxHeightTextDelta && h0 > 0 && h0 < kMaxHeight) {
        heightText = Format("%dm", static_cast<int>(h0));
    } else {
        heightText.clear();
    }

    if (post) ctx_.files.NameFilesAt(postProcessTime_);
    WriteFrameFiles(f, h0, delta, pressure, post);
    if (post) ctx_.files.NameFilesAt(std::nullopt);

    if (!post && f > kMotionFrames) UpdateMotion(f, gpsOk);

    if (f % kWindProfilePoints == 0 && f >= kWindProfilePoints) {
        const WindVector wind = ctx_.regressions.ComputeWind(f);
        if (wind.speed < kMaxProfileSpeed) {
            const auto slot = static_cast<size_t>((f - kWindProfileOffset) / kWindProfilePoints);
            pts.windProfileSpeed[slot] = wind.speed * kKnotsPerMetrePerSecond;
            pts.windProfileDir[slot] = wind.direction;
        }
    }
    ctx_.publisher.Publish(fix);
}

void Rs92GpsSolution::WriteFrameFiles(int f, double h0, double delta, double pressure, bool post) {
    const PointHistory& pts = ctx_.store.points;
    const WindVector& wind = ctx_.store.flight.currentWind;
    SessionFiles& files = ctx_.files;
    const double lat = pts.pointLat[f];
    const double lon = pts.pointLon[f];
    const ClockTime time = TimeOfDay(pts.pointGpsTowMs[f]);

    if (delta > 0 && delta < kMaxFileDelta) {
        files.Append(SessionFile::Track,
                     Format("%5d%12.5lf %12.5lf %10.3lf %12.5lf %02d:%02d:%02.0lf\n", f, lat, lon,
                            h0, delta, time.hours, time.minutes, time.seconds));
        files.Append(SessionFile::Wind,
                     Format("%5d%12.5lf %12.5lf %10.3lf %12.5lf %6.2lf %6.1lf %6.1lf "
                            "%02d:%02d:%02.0lf\n",
                            f, lat, lon, h0, delta, wind.speed, wind.direction, wind.climb,
                            time.hours, time.minutes, time.seconds));
        files.Append(SessionFile::Gpx,
                     Format("<trkpt lat=\"%10.6lf\" lon=\"%11.6lf\">\n  <ele>%5.0lf</ele>\n"
                            "<time>%s%02d:%02d:%06.3lfZ</time>\n</trkpt>\n",
                            lat, lon, h0, post ? "" : "T", time.hours, time.minutes,
                            std::floor(time.seconds)));
        // The waypoint's date is that of the file's own name.
        const std::string stem = files.Stem();
        const double pressureHeight = PressureAltitude(pressure);
        std::string ozi = f == 0 ? std::string(kOziHeader) : std::string();
        AppendFormat(
            ozi, "WP,D,%5d,%11.6lf,%11.6lf,%s/%s/%s,%02d:%02d:%02.0lf,,\x94,N,%5.1lf\n",
            pts.pointFrameNumber[f], lat, lon, stem.substr(6, 2).c_str(), stem.substr(4, 2).c_str(),
            stem.substr(0, 4).c_str(), time.hours, time.minutes, time.seconds,
            std::isnan(pressure) || pressureHeight == 0 ? kNoPressureHeight : pressureHeight);
        files.Append(SessionFile::Ozi, ozi);
    }

    std::string deltaLine = Format("%5d %5d", f, pts.pointFrameNumber[f]);
    for (int p = kFirstUsablePrn; p <= kLastUsablePrn; ++p)
        AppendFormat(deltaLine, post ? " %8.3lf " : "%6.1lf",
                     working[static_cast<size_t>(p)].value);
    deltaLine += "\n";
    files.Append(SessionFile::Delta, deltaLine);

    std::string satLine = Format("%5d ", f);
    for (size_t c = 0; c < 12; ++c) {
        AppendFormat(satLine, "%02d %02d [%03d %02d] ", static_cast<int>(c),
                     pts.pointSatNumber[f][c], pts.pointGpsRaw8[f][c], pts.pointSatLevel[f][c]);
    }
    satLine += "\n";
    files.Append(SessionFile::Sat, satLine);
}

void Rs92GpsSolution::UpdateMotion(int f, bool gpsOk) {
    SondeStore& store = ctx_.store;
    PointHistory& pts = store.points;
    FlightValues& flight = store.flight;

    int k = 0;
    double sx = 0, sxx = 0, sLat = 0, sLon = 0, sAlt = 0, sxLat = 0, sxLon = 0, sxAlt = 0;
    for (int j = f - kMotionFrames + 1; j <= f; ++j) {
        if (!pts.pointStatusOk[j] || !pts.pointGpsTimeOk[j]) continue;
        const int n = pts.pointFrameNumber[j];
        const double alt = pts.pointHeight[j];
        const double delta = pts.pointResidual[j];
        if (!(n > f && n < kPointCapacity) || !(alt > 0 && alt < kMaxHeight) ||
            !(delta > 0 && delta < kMaxMotionDelta)) {
            continue;
        }
        const double x = n;
        ++k;
        sx += x;
        sxx += x * x;
        sLat += pts.pointLat[j];
        sLon += pts.pointLon[j];
        sAlt += alt;
        sxLat += x * pts.pointLat[j];
        sxLon += x * pts.pointLon[j];
        sxAlt += x * alt;
    }
    const double denominator = sx * sx - k * sxx;
    // Frames that all carry one frame number give no slope.
    auto slope = [&](double sy, double sxy) {
        return k > kMinMotionFrames && denominator != 0 ? (sy * sx - k * sxy) / denominator : 0.0;
    };
    const double latSlope = slope(sLat, sxLat);
    const double lonSlope = slope(sLon, sxLon);
    double climb = slope(sAlt, sxAlt);
    climb *= TrackRulesOf(ctx_.settings.decode).counterStepsPerSecond;

    const double alt = pts.pointHeight[f];
    if (latSlope == 0 || lonSlope == 0 || !(alt > 0 && alt < kMaxHeight)) {
        motionText.clear();
        return;
    }
    const double east = lonSlope * std::cos(ctx_.settings.launchLat * kCentrePi / 180);
    double direction = std::atan2(east, latSlope) * kDegreesPerRadian + 180;
    if (direction < 0) direction += 360;
    if (direction > 360) direction -= 360;
    const double speed = std::sqrt(east * east + latSlope * latSlope) * kMetresPerDegree;

    CurrentSondeRecord& record = store.record;
    record.windspeed = speed;
    record.winddirection = direction;
    record.vspeed = climb;
    flight.currentWind = {direction, speed, climb};
    pts.pointWindDir[f] = direction;
    pts.pointWindSpeed[f] = speed;
    if (gpsOk) {
        flight.landingPrediction = {0, 0};
        if (climb < 0) {
            flight.landingPrediction = {pts.pointLat[f] - alt * latSlope / climb,
                                        pts.pointLon[f] - alt * lonSlope / climb};
        }
    }
    motionText = Format("%4.1lfm/s %3.0lf\xB0 %5.1lfm/s", climb, direction, speed);
}

void Rs92GpsSolution::ChooseReferenceSatellite(double t) {
    double nearest = kMaxReferenceRange;
    int chosen = -1;
    for (int p = kFirstUsablePrn; p <= kLastUsablePrn; ++p) {
        if (orbits[static_cast<size_t>(p)].sqrtA == 0) continue;
        const double range =
            SatellitePositionAndRange(p, ctx_.settings.launchLat, ctx_.settings.launchLon, 0, t);
        if (range < nearest) {
            nearest = range;
            chosen = p;
        }
    }
    if (chosen < 0) return;
    referencePrn = chosen;
    ctx_.ui.setStatusText(Format("ref PRN%d", chosen));
}

bool Rs92GpsSolution::ReadOrbitFile(OrbitDataKind kind, const std::string& path, double time) {
    switch (kind) {
        case OrbitDataKind::Almanac:
            return ReadSemAlmanac(path, weekRollovers, orbits);
        case OrbitDataKind::Ephemeris:
            return ReadRawEphemeris(path, weekRollovers, orbits, working);
        case OrbitDataKind::Rinex:
            return ReadRinexNavigation(path, time, orbits);
    }
    return false;
}

bool Rs92GpsSolution::LaunchDateValid(std::string_view date) {
    return date.size() == 8 && std::all_of(date.begin(), date.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c));
           });
}

bool Rs92GpsSolution::Arm(const LaunchData& launch) {
    if (!LoadLaunchData(launch, LaunchUse::Arm)) return false;
    gpsArmed = 1;
    return true;
}

bool Rs92GpsSolution::LoadLaunchData(const LaunchData& launch, LaunchUse use) {
    const std::string& date = launch.dateText;
    if (!LaunchDateValid(date)) {
        ctx_.ui.messageBox("Launch date format is wrong");
        return false;
    }
    flightDate = {std::stoi(date.substr(0, 4)), std::stoi(date.substr(4, 2)),
                  std::stoi(date.substr(6, 2))};
    orbitKind = launch.kind;
    solutionMode = launch.solutionMode;
    const double t = JulianDate(flightDate[0], flightDate[1], flightDate[2], launch.hour, 0, 0);
    weekRollovers = WeekRolloversAt(t);

    if (!launch.orbitFile.empty() && !ReadOrbitFile(launch.kind, launch.orbitFile, t)) {
        static constexpr std::string_view kFailures[] = {"SEM file reading failed",
                                                         "Ephemeris file reading failed",
                                                         "Rinex file reading failed"};
        ctx_.ui.messageBox(kFailures[static_cast<size_t>(launch.kind)]);
        return false;
    }
    referencePrn = -1;
    ctx_.settings.launchLat = launch.latitude;
    ctx_.settings.launchLon = launch.longitude;
    launchQnh = launch.qnh;
    ctx_.store.flight.searchCentre = {launch.latitude, launch.longitude};
    ChooseReferenceSatellite(t);
    if (ctx_.settings.outputDebug) WriteSatelliteDebugFile(t, launch.hour, use);
    return true;
}

void Rs92GpsSolution::WriteSatelliteDebugFile(double t, int hour, LaunchUse use) {
    std::string text = Format("Obs time %04d-%02d-%02d %02dUTC %12.6lf\n", flightDate[0],
                              flightDate[1], flightDate[2], hour, t);
    auto times = [&](int p) {
        const SatelliteOrbit& o = orbits[static_cast<size_t>(p)];
        AppendFormat(text, "Sow time %12.6lf Toa time %12.6lf\n", o.weekStart, o.toe);
    };
    if (use == LaunchUse::PostProcess && UsablePrn(referencePrn)) times(referencePrn);
    for (int p = kFirstUsablePrn; p <= kLastUsablePrn; ++p) {
        if (use == LaunchUse::Arm) times(p);
        const Ecef& x = working[static_cast<size_t>(p)].position;
        AppendFormat(text, "%02d %9.2lf %9.2lf %9.2lf\n", p, x.x, x.y, x.z);
    }
    // Written whole, replacing the last one's.
    if (std::FILE* out = std::fopen(ctx_.files.InLogDirectory("sat_xyz.txt").c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
}

}  // namespace teltrace

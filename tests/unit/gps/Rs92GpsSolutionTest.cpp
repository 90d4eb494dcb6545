#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "FlightModel.h"
#include "Modem.h"
#include "Rs92Module.h"
#include "core/decoders/rs92/Rs92FrameDecoder.h"
#include "core/gps/OrbitReaders.h"
#include "core/gps/Pseudorange.h"
#include "core/gps/Rs92GpsSolution.h"
#include "core/gps/SatelliteOrbitModel.h"
#include "core/util/Text.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

// Broadcast elements of a satellite, positioned half an hour after their reference time by an
// independent implementation of the textbook algorithm.
TEST(SatelliteOrbitModel, PositionMatchesAHandCheckedValue) {
    SatelliteOrbit o;
    o.sqrtA = 5153.79589081;
    o.e = 0.00223578442819;
    o.i0 = 0.961685061380;
    o.idot = -1.09647167143e-10;
    o.omega0 = -2.91028303236;
    o.omegaDot = -8.08676823066e-09;
    o.omega = 2.45524150925;
    o.m0 = 1.05503010791;
    o.deltaN = 4.52161548209e-09;
    o.cuc = -1.12764537334e-06;
    o.cus = 8.58679413795e-06;
    o.crc = 188.40625;
    o.crs = -22.40625;
    o.cic = 1.49011611938e-08;
    o.cis = -1.86264514923e-08;
    o.weekStart = 2461000.5;
    o.toe = o.weekStart + 3.0;  // Wednesday 00:00
    const Ecef p = SatellitePosition(o, o.toe + 1800.0 / 86400);
    // Julian dates carry the time to some tens of microseconds: centimetres of orbit.
    EXPECT_NEAR(p.x, 20902.025584, 1e-3);
    EXPECT_NEAR(p.y, 10039.821457, 1e-3);
    EXPECT_NEAR(p.z, -12924.581068, 1e-3);

    // A circular orbit in the equator's plane, one hour into the week: the node has turned
    // back with the earth by an hour's rotation.
    SatelliteOrbit circle;
    circle.sqrtA = 5000;
    circle.weekStart = 2461000.5;
    circle.toe = circle.weekStart + 1.0 / 24;
    const Ecef c = SatellitePosition(circle, circle.toe);
    const double node = -7.2921151467e-5 * 3600;
    EXPECT_NEAR(c.x, 25000 * std::cos(node), 1e-3);
    EXPECT_NEAR(c.y, 25000 * std::sin(node), 1e-3);
    EXPECT_NEAR(c.z, 0, 1e-9);

    // Damaged elements end, without a position, instead of iterating for ever.
    SatelliteOrbit broken = o;
    broken.e = 1.5;
    EXPECT_FALSE(std::isfinite(DistanceKm(SatellitePosition(broken, o.toe), Ecef{})));
}

TEST(Rs92GpsTime, LateHoursBelongToTheDayBefore) {
    const std::array<int32_t, 3> date{2026, 12, 16};
    struct Case {
        double hour;
        int day;
        int limit;
    };
    for (const Case c : {Case{21.99, 16, 21}, Case{22.5, 15, 21}, Case{23.25, 15, 21},
                         Case{22.5, 16, 22}, Case{23.25, 15, 22}, Case{0.5, 16, 21}}) {
        const double t = Rs92GpsSolution::FrameJulianDate(date, c.hour, c.limit);
        EXPECT_NEAR(t, JulianDate(2026, 12, c.day, 0, 0, 0) + c.hour / 24, 1e-9) << c.hour;
    }
    // Day 0 is the last day of the month before.
    EXPECT_NEAR(Rs92GpsSolution::FrameJulianDate({2026, 12, 1}, 23, 21),
                JulianDate(2026, 11, 30, 23, 0, 0), 1e-9);
}

TEST(Rs92GpsWeights, ByTheSatellitesRange) {
    struct Case {
        double range, weight;
    };
    for (const Case c :
         {Case{20000, 1}, Case{14000, 0}, Case{26000, 0}, Case{17000, 0.5}, Case{23000, 0.5}}) {
        EXPECT_NEAR(DifferenceWeight(c.range), c.weight, 1e-8) << c.range;
    }
}

constexpr double kCentreLat = 52.2;
constexpr double kCentreLon = 13.4;
// The grid's last step: 2 degrees halved 14 times, over the two steps on each side.
constexpr double kLatResolution = 2.0 / 16384 / 2;

struct GpsSolve : ::testing::Test {
    test::TempDir logs;
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    Rs92GpsSolution& gps = doc.gps;
    const double start = JulianDate(2026, 12, 16, 12, 0, 0);

    GpsSolve() {
        std::istringstream almanac(sondegen::Rs92AlmanacText());
        ParseSemAlmanac(almanac, WeekRolloversAt(start), gps.orbits);
        doc.settings.logDirectory = logs.slashed();
        doc.settings.launchLat = kCentreLat;
        doc.settings.launchLon = kCentreLon;
        doc.store.flight.searchCentre = {kCentreLat, kCentreLon};
        gps.flightDate = {2026, 12, 16};
        gps.launchQnh = 1013.25;
        gps.ChooseReferenceSatellite(start);
    }

    // The satellites above the horizon at a position, nearest first.
    std::vector<int> Visible(double lat, double lon, double h, double time) const {
        std::vector<std::pair<double, int>> ranges;
        const Ecef receiver = ReceiverPosition(lat, lon, h);
        for (int p = 1; p <= 31; ++p) {
            const double range = DistanceKm(SatellitePosition(gps.orbits[p], time), receiver);
            if (range < 24700) ranges.emplace_back(range, p);
        }
        std::sort(ranges.begin(), ranges.end());
        std::vector<int> prns;
        for (const auto& [range, p] : ranges)
            prns.push_back(p);
        return prns;
    }

    // Point `n` with the counts a receiver at the position measures at `time`, its clock
    // `clockKm` ahead; the channels carry `prns` (0: empty) and good blocks.
    void Measure(int n, double lat, double lon, double h, double time, double clockKm,
                 std::vector<int> prns) {
        PointHistory& p = doc.store.points;
        const Ecef receiver = ReceiverPosition(lat, lon, h);
        p.pointSatNumber[n] = {};
        p.pointGpsRaw32[n] = {};
        for (size_t c = 0; c < prns.size() && c < 12; ++c) {
            const int prn = prns[c];
            p.pointSatNumber[n][c] = prn;
            if (!UsablePrn(prn) || gps.orbits[prn].sqrtA == 0) {
                p.pointGpsRaw32[n][c] = 123456789;
                continue;
            }
            const SatelliteOrbit& o = gps.orbits[prn];
            const double now = DistanceKm(SatellitePosition(o, time), receiver);
            const double range =
                DistanceKm(SatellitePosition(o, time - LightTimeDays(now)), receiver);
            const double measured =
                clockKm - CorrectedPseudorange(0, SatelliteClockCorrection(o, time), range, range);
            p.pointGpsRaw32[n][c] = PseudorangeCount(measured, gps.rangeFactor);
        }
        p.pointStatusOk[n] = p.pointGpsTimeOk[n] = p.pointPtuOk[n] = 1;
    }

    void ExpectAt(int n, double lat, double lon) {
        const PointHistory& p = doc.store.points;
        EXPECT_NEAR(p.pointLat[n], lat, kLatResolution);
        EXPECT_NEAR(p.pointLon[n], lon, kLatResolution / std::cos(kCentreLat * M_PI / 180));
    }
};

TEST_F(GpsSolve, RecoversTheTruePositionIn2dAnd3d) {
    const double lat = 52.81, lon = 14.37, h = 17250;
    const std::vector<int> prns = Visible(lat, lon, h, start);
    ASSERT_GE(prns.size(), 6u);
    ASSERT_EQ(gps.referencePrn, Visible(kCentreLat, kCentreLon, 0, start).front());
    EXPECT_EQ(t.ui.status, Format("ref PRN%d", gps.referencePrn));
    Measure(0, lat, lon, h, start, 4321.0, prns);

    const double delta2d = gps.SolveGpsFrame(0, h, start);
    ExpectAt(0, lat, lon);
    EXPECT_EQ(doc.store.points.pointHeight[0], h);  // 2D: the height given, exactly
    EXPECT_GT(delta2d, 0);
    EXPECT_LT(delta2d, 0.01);
    EXPECT_EQ(doc.store.points.pointResidual[0], delta2d);
    EXPECT_EQ(gps.LastSatelliteCount(), static_cast<int>(std::min<size_t>(prns.size(), 12)) - 1);

    gps.solutionMode = 1;
    const double delta3d = gps.SolveGpsFrame(0, 0, start);
    ExpectAt(0, lat, lon);
    EXPECT_NEAR(doc.store.points.pointHeight[0], h, 30);
    EXPECT_LT(delta3d, 0.01);
}

TEST_F(GpsSolve, SatellitesThatCannotCountAreLeftOut) {
    const double lat = 51.7, lon = 12.9, h = 8000;
    std::vector<int> prns = Visible(lat, lon, h, start);
    prns.resize(std::min<size_t>(prns.size(), 8));
    Measure(0, lat, lon, h, start, 900.0, prns);
    gps.SolveGpsFrame(0, h, start);
    const double cleanLat = doc.store.points.pointLat[0];
    const double cleanLon = doc.store.points.pointLon[0];

    // PRN 0 and PRN 32, a satellite without orbit data and a satellite on two channels
    // change nothing.
    int noOrbit = 1;
    while (std::find(prns.begin(), prns.end(), noOrbit) != prns.end())
        ++noOrbit;
    gps.orbits[static_cast<size_t>(noOrbit)].sqrtA = 0;
    std::vector<int> crowded = prns;
    crowded.insert(crowded.end(), {0, 32, noOrbit, prns[1]});
    Measure(1, lat, lon, h, start, 900.0, crowded);
    gps.SolveGpsFrame(1, h, start);
    EXPECT_EQ(doc.store.points.pointLat[1], cleanLat);
    EXPECT_EQ(doc.store.points.pointLon[1], cleanLon);
    EXPECT_EQ(gps.LastSatelliteCount(), static_cast<int>(prns.size()) - 1);

    // A count 700 km off puts that satellite beyond the 600 km limit near the truth.
    Measure(2, lat, lon, h, start, 900.0, prns);
    doc.store.points.pointGpsRaw32[2][3] += PseudorangeCount(700, gps.rangeFactor);
    gps.SolveGpsFrame(2, h, start);
    ExpectAt(2, lat, lon);
    EXPECT_EQ(gps.LastSatelliteCount(), static_cast<int>(prns.size()) - 2);
}

TEST_F(GpsSolve, TooFewDifferencesOrNoReferenceGiveNoSolution) {
    const double lat = 52.0, lon = 13.0, h = 3000;
    const std::vector<int> prns = Visible(lat, lon, h, start);
    const int ref = gps.referencePrn;
    std::vector<int> others;
    for (const int p : prns)
        if (p != ref) others.push_back(p);

    struct Case {
        const char* what;
        std::vector<int> channels;
        bool solves;
    };
    const Case cases[] = {
        {"reference and three others", {ref, others[0], others[1], others[2]}, true},
        {"reference and two others", {ref, others[0], others[1]}, false},
        {"no reference", {others[0], others[1], others[2], others[3], others[4]}, false},
    };
    for (const Case& c : cases) {
        Measure(0, lat, lon, h, start, 2500.0, c.channels);
        doc.store.points.pointLat[0] = 99;
        const double delta = gps.SolveGpsFrame(0, h, start);
        if (c.solves) {
            EXPECT_LT(delta, 0.01) << c.what;
            ExpectAt(0, lat, lon);
        } else {
            EXPECT_EQ(delta, kNoSolutionDelta) << c.what;
            EXPECT_EQ(doc.store.points.pointLat[0], 0) << c.what;
            EXPECT_EQ(doc.store.points.pointLon[0], 0) << c.what;
            EXPECT_EQ(doc.store.points.pointHeight[0], 0) << c.what;
        }
    }
}

TEST_F(GpsSolve, ReferenceIsTheNearestSatelliteAndTheLowerPrnOnATie) {
    const int nearest = Visible(kCentreLat, kCentreLon, 0, start).front();
    ASSERT_GT(nearest, 1);
    ASSERT_LT(nearest, 31);
    EXPECT_EQ(gps.referencePrn, nearest);

    gps.orbits[31] = gps.orbits[static_cast<size_t>(nearest)];  // same range, higher PRN
    gps.ChooseReferenceSatellite(start);
    EXPECT_EQ(gps.referencePrn, nearest);
    gps.orbits[1] = gps.orbits[static_cast<size_t>(nearest)];  // same range, lower PRN
    gps.ChooseReferenceSatellite(start);
    EXPECT_EQ(gps.referencePrn, 1);

    // Without orbit data the reference stays as it was.
    gps.orbits = {};
    gps.referencePrn = -1;
    gps.ChooseReferenceSatellite(start);
    EXPECT_EQ(gps.referencePrn, -1);
}

TEST_F(GpsSolve, FramesWriteTheirFilesAndAFailedFrameOnlyDeltaAndSats) {
    Settings& s = doc.settings;
    s.outputTrack = s.outputWind = s.outputGpxTrack = s.outputOzi = s.outputDelta = s.outputSat = 1;
    gps.gpsArmed = 1;
    const double lat = 52.4, lon = 13.8;
    PointHistory& p = doc.store.points;
    // No calibration: the pressure is 0 and with the QNH of 1013.25 hPa the height is 0.
    p.pointHourOfDay[0] = 12.0;
    p.pointGpsTowMs[0] = 302400000;
    p.pointFrameNumber[0] = 2000;
    Measure(0, lat, lon, 0, start, 1000, Visible(lat, lon, 0, start));
    p.pointSatLevel[0][0] = 9;
    p.pointGpsRaw8[0][0] = 7;
    gps.ProcessRs92GpsFrame(0);
    EXPECT_TRUE(p.pointPositionOk[0]);
    EXPECT_EQ(doc.store.record.latitude, p.pointLat[0]);
    EXPECT_EQ(doc.store.flight.lastGoodPosition.longitude, p.pointLon[0]);
    EXPECT_EQ(gps.heightText, "");  // h0 = 0 is not shown

    // Frame 1 lacks the reference satellite.
    std::vector<int> withoutReference = Visible(lat, lon, 0, start);
    withoutReference.erase(
        std::find(withoutReference.begin(), withoutReference.end(), gps.referencePrn));
    p.pointHourOfDay[1] = 12.0 + 1.0 / 3600;
    p.pointGpsTowMs[1] = 302401000;
    p.pointFrameNumber[1] = 2001;
    Measure(1, lat, lon, 0, start, 1000, withoutReference);
    gps.ProcessRs92GpsFrame(1);
    EXPECT_FALSE(p.pointPositionOk[1]);
    EXPECT_EQ(doc.store.record.residual, kNoSolutionDelta);
    EXPECT_EQ(doc.store.record.latitude, 0);
    EXPECT_EQ(doc.store.flight.lastGoodPosition.latitude, p.pointLat[0]);  // kept

    const std::string stem = doc.files.Stem();
    auto lines = [&](const std::string& prefix) {
        std::ifstream in(logs / (prefix + stem));
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    };
    const auto track = lines("groundtrack");
    ASSERT_EQ(track.size(), 1u);
    int index = -1, hh = 0, mm = 0;
    double tLat = 0, tLon = 0, tHeight = 1, tDelta = 0, ss = 0;
    ASSERT_EQ(std::sscanf(track[0].c_str(), "%5d%lf %lf %lf %lf %d:%d:%lf", &index, &tLat, &tLon,
                          &tHeight, &tDelta, &hh, &mm, &ss),
              8);
    EXPECT_EQ(index, 0);
    EXPECT_NEAR(tLat, lat, 2e-5);
    EXPECT_EQ(tHeight, 0);
    EXPECT_EQ(hh, 12);
    EXPECT_EQ(lines("wind").size(), 1u);
    const auto ozi = lines("oziwaypoint");
    ASSERT_EQ(ozi.size(), 5u);  // the header before frame 0, then its waypoint
    EXPECT_EQ(ozi[0], "OziExplorer Waypoint File Version 1.0");
    EXPECT_EQ(ozi[4].substr(0, 11), "WP,D, 2000,");
    EXPECT_NE(ozi[4].find(",15/12/2026,12:00:00,,\x94,N,-9999.0"), std::string::npos);

    const auto deltas = lines("delta");
    ASSERT_EQ(deltas.size(), 2u);
    EXPECT_EQ(deltas[0].substr(0, 11), "    0  2000");
    EXPECT_EQ(deltas[0].size(), 11u + 31 * 6);
    std::string unsolved = "    1  2001";
    for (int k = 0; k < 31; ++k)
        unsolved += "   0.0";
    EXPECT_EQ(deltas[1], unsolved);
    const auto sats = lines("sats");
    ASSERT_EQ(sats.size(), 2u);
    EXPECT_EQ(sats[0].substr(0, 21), Format("    0 00 %02d [007 09] ", p.pointSatNumber[0][0]));
}

TEST_F(GpsSolve, MotionFromTheLastTwentyFrames) {
    gps.solutionMode = 1;
    PointHistory& p = doc.store.points;
    const double northPerFrame = 10.0 / 111240;  // 10 m/s due north
    for (int n = 0; n <= 22; ++n) {
        const double lat = 52.3 + n * northPerFrame;
        const double h = 9000 + 5.0 * n;
        const double time = start + n / 86400.0;
        p.pointHourOfDay[n] = 12.0 + n / 3600.0;
        p.pointFrameNumber[n] = 3000 + n;
        Measure(n, lat, 13.5, h, time, 1000 + n, Visible(lat, 13.5, h, time));
        gps.ProcessRs92GpsFrame(n);
    }
    const WindVector wind = doc.store.flight.currentWind;
    EXPECT_NEAR(wind.direction, 180, 6);  // moving north: the motion comes from the south
    EXPECT_NEAR(wind.speed, 10, 1);
    EXPECT_NEAR(wind.climb, 5, 1);
    EXPECT_EQ(p.pointWindDir[22], wind.direction);
    EXPECT_EQ(doc.store.record.vspeed, wind.climb);
    EXPECT_EQ(gps.motionText,
              Format("%4.1lfm/s %3.0lf\xB0 %5.1lfm/s", wind.climb, wind.direction, wind.speed));
    // Climbing: no landing point.
    EXPECT_EQ(doc.store.flight.landingPrediction.latitude, 0);
}

// The synthesizer's RS92 audio decoded with GPS tracking armed from the almanac it writes:
// the solved positions against the flight's true ones.
TEST(Rs92GpsEndToEnd, SolvedPositionsFollowTheSynthesizedFlight) {
    const sondegen::FlightModel model{sondegen::FlightParameters{}};
    sondegen::Rs92Module module(false);
    test::TempDir dir;
    module.Options().orbitFile = dir / "almanac.txt";
    constexpr int kSeconds = 40;
    const sondegen::Transmission tx = module.Transmit(model, kSeconds);
    sondegen::Impairments imp;
    imp.snrDb = 25;
    sondegen::FskRenderer renderer(tx.bitRate, tx.gaussianBt, imp, 3);
    std::vector<uint8_t> audio;
    renderer.Render(tx.bits, kSeconds, {}, audio);

    struct Truth {
        double lat, lon, alt;
    };
    std::map<int, Truth> truth;
    for (const std::string& line : tx.truth) {
        int frame = 0;
        Truth tr{};
        std::sscanf(line.c_str() + line.find("\"frame\":"), "\"frame\":%d", &frame);
        std::sscanf(line.c_str() + line.find("\"lat\":"), "\"lat\":%lf,\"lon\":%lf,\"alt\":%lf",
                    &tr.lat, &tr.lon, &tr.alt);
        truth[frame] = tr;
    }

    for (const int mode : {0, 1}) {
        test::TestDocument t;
        CTeltraceDoc& doc = *t.doc;
        doc.settings.logDirectory = dir.slashed();
        doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs92Sgp);
        doc.store.ResetAtCaptureStart(true);
        LaunchData launch;
        launch.dateText = "20261216";
        launch.hour = 12;
        launch.latitude = 52.2;
        launch.longitude = 13.4;
        launch.qnh = 1013.25;
        launch.solutionMode = mode;
        launch.orbitFile = dir / "almanac.txt";
        ASSERT_TRUE(doc.gps.Arm(launch));
        SampleDecoder& decoder = *doc.DecoderFor(doc.settings.decode);
        for (const uint8_t sample : audio)
            decoder.ProcessSample(sample);

        const PointHistory& p = doc.store.points;
        int checked = 0;
        double worst = 0;
        for (int n = 0; n < p.pointCount; ++n) {
            if (!p.pointPositionOk[n]) continue;
            // In 2D the height comes from the pressure once the calibration is complete (frame
            // 2031 brings its last fragment); before, the frame searches its height as in 3D.
            const bool fromPressure = mode == 0 && p.pointFrameNumber[n] >= 2031;
            const Truth& tr = truth.at(p.pointFrameNumber[n]);
            const double north = (p.pointLat[n] - tr.lat) * 111240;
            const double east = (p.pointLon[n] - tr.lon) * 111240 * std::cos(tr.lat * M_PI / 180);
            worst = std::max(worst, std::hypot(north, east));
            EXPECT_NEAR(p.pointHeight[n], tr.alt, fromPressure ? 3 : 20) << n;
            ++checked;
        }
        EXPECT_GT(checked, kSeconds - 15) << mode;
        EXPECT_LT(worst, 10) << mode;
    }
}

// One RS92 flight through the decoder, the armed 2D solution and the outputs, with a frame
// whose pressure sensor fails and one whose temperature sensor fails after the calibration
// has come: until the calibration is complete the measurements are unknown everywhere; the
// impossible ones are never shown, never give the 2D solution its height, and are counted.
TEST(Rs92ImplausibleEndToEnd, UnknownAndImpossibleMeasurementsStayOutOfTheOutputs) {
    constexpr int kPressureFault = 33;
    constexpr int kTemperatureFault = 34;
    const sondegen::FlightModel model{sondegen::FlightParameters{}};
    sondegen::Rs92Module module(false);
    module.Options().ptuFault = {{"pressure", kPressureFault}, {"temperature", kTemperatureFault}};
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    std::ofstream(t.logs / "almanac.txt") << sondegen::Rs92AlmanacText();
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs92Sgp);
    doc.settings.geServer = 1;
    doc.store.ResetAtCaptureStart(true);
    LaunchData launch;
    launch.dateText = "20261216";
    launch.latitude = 52.2;
    launch.longitude = 13.4;
    launch.qnh = 1013.25;
    launch.orbitFile = t.logs / "almanac.txt";
    ASSERT_TRUE(doc.gps.Arm(launch));
    auto& decoder = *static_cast<Rs92FrameDecoder*>(doc.DecoderFor(doc.settings.decode));
    auto kml = [&doc] { return *doc.googleEarth.document.text.Current(); };
    auto process = [&](int index) {
        const std::vector<uint8_t> frame = module.Frame(model, index, nullptr);
        decoder.ProcessFrame(frame.data(), frame.size());
    };

    for (int i = 0; i < 31; ++i)
        process(i);
    ASSERT_FALSE(doc.store.calibration.Complete());
    EXPECT_NE(kml().find(" undef undef</name>"), std::string::npos) << kml();
    EXPECT_TRUE(std::isnan(doc.store.record.pressure));
    EXPECT_TRUE(std::isnan(doc.store.record.temperature));

    for (int i = 31; i <= kTemperatureFault; ++i) {
        process(i);
        const int n = doc.store.points.pointCount - 1;
        const sondegen::FlightState truth = model.At(i);
        const PointHistory& p = doc.store.points;
        ASSERT_TRUE(p.pointPositionOk[n]) << i;
        // A failed pressure sensor's frame searches its height instead of taking it.
        EXPECT_NEAR(p.pointHeight[n], truth.alt, i == kPressureFault ? 30 : 3) << i;
        EXPECT_NEAR(p.pointLat[n], truth.lat, 1e-4) << i;
        const std::string name = kml().substr(kml().find("<name>Sonde "));
        if (i == kPressureFault) {
            EXPECT_NE(name.find(Format(" undef %.1f</name>", truth.temperature)), std::string::npos)
                << name;
        } else if (i == kTemperatureFault) {
            EXPECT_NE(name.find(" undef</name>"), std::string::npos) << name;
            EXPECT_EQ(name.find(" undef undef</name>"), std::string::npos) << name;
        } else {
            EXPECT_EQ(name.find("undef"), std::string::npos) << name;
        }
    }
    EXPECT_EQ(doc.store.flight.implausiblePoints, 2);
    EXPECT_EQ(doc.store.record.implausiblePoints, 2);
    EXPECT_LT(doc.store.flight.minPressure, 1100);  // the burst follows real pressures only

    // The PTU file leaves the impossible columns empty: frame, pressure, temperature, humidity.
    std::ifstream ptu(t.logs / "digitalsonde2026121512Z_M3310456_ptu.csv");
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(ptu, line);) {
        std::vector<std::string> columns;
        std::istringstream in(line);
        for (std::string c; std::getline(in, c, ',');)
            columns.push_back(c);
        rows.push_back(columns);
    }
    ASSERT_EQ(rows.size(), 4u);  // frames 2031 .. 2034
    for (const auto& row : rows) {
        ASSERT_GE(row.size(), 4u);
        const bool pressureGone = row[0] == " 2033";
        const bool temperatureGone = row[0] == " 2034";
        EXPECT_EQ(row[1] == std::string(7, ' '), pressureGone) << row[0];
        EXPECT_EQ(row[2] == std::string(6, ' '), temperatureGone) << row[0];
        EXPECT_NE(row[3], std::string(4, ' ')) << row[0];
    }
}

}  // namespace
}  // namespace teltrace

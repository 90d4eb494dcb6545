// "GPS arm" and "GPS post-process" through the same steps the desktop program runs, with the
// dialogs played by the test: the launch-site file, the dialog's values, the date check, the
// orbit chooser; arming from each kind of orbit file made from a real day of orbits; a stored
// flight solved afterwards against the same flight solved live.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "FlightModel.h"
#include "Rs92Module.h"
#include "core/decoders/rs92/Rs92FrameDecoder.h"
#include "core/gps/GpsCommands.h"
#include "core/gps/OrbitReaders.h"
#include "core/gps/Pseudorange.h"
#include "core/gps/SatelliteOrbitModel.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"
#include "support/ReferenceVectors.h"
#include "support/Sp3Orbits.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

namespace fs = std::filesystem;

TEST(LaunchSites, LinesOfTheFile) {
    struct Case {
        const char* line;
        bool kept;
        const char* name;
        double lat, lon;
    };
    const Case cases[] = {
        {"Camborne: 50.2 -5.3 87", true, "Camborne", 50.2, -5.3},
        {"Lindenberg:52.21 14.12 98\r", true, "Lindenberg", 52.21, 14.12},
        {"Payerne: 46.81 6.94", true, "Payerne", 46.81, 6.94},  // the height is not needed
        {"no colon 50.2 -5.3 87", false, "", 0, 0},
        {": 50.2 -5.3 87", false, "", 0, 0},
        {"Nowhere: north east", false, "", 0, 0},
        {"Beyond: 95.0 10.0 0", false, "", 0, 0},
        {"", false, "", 0, 0},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.line);
        const std::vector<LaunchSite> sites = ParseLaunchSites(in);
        ASSERT_EQ(sites.size(), c.kept ? 1u : 0u) << c.line;
        if (!c.kept) continue;
        EXPECT_EQ(sites[0].name, c.name);
        EXPECT_EQ(sites[0].latitude, c.lat);
        EXPECT_EQ(sites[0].longitude, c.lon);
    }

    // At most 32: every further line takes the last place.
    std::string many;
    for (int i = 1; i <= 35; ++i)
        many += Format("Site %d: %d.5 1.0 0\n", i, i);
    std::istringstream in(many);
    const std::vector<LaunchSite> sites = ParseLaunchSites(in);
    ASSERT_EQ(sites.size(), kMaxLaunchSites);
    EXPECT_EQ(sites[30].name, "Site 31");
    EXPECT_EQ(sites[31].name, "Site 35");
    EXPECT_EQ(sites[31].latitude, 35.5);
}

// The launch-data dialog as the user fills it: `change` edits what the dialog shows; no
// change function means Cancel.
struct PlayedDialog : LaunchDataDialog {
    std::function<void(LaunchDialogValues&)> change;
    std::optional<LaunchDialogValues> shown;
    std::vector<LaunchSite> sites;
    int asked = 0;
    std::optional<LaunchDialogValues> Ask(const LaunchDialogValues& initial,
                                          const std::vector<LaunchSite>& s) override {
        ++asked;
        shown = initial;
        sites = s;
        if (!change) return std::nullopt;
        LaunchDialogValues v = initial;
        change(v);
        return v;
    }
};

struct PlayedProgress : ProgressDialog {
    int cancelAfter = -1;  // updates answered before the cancel, -1: never cancelled
    std::vector<int> percents;
    bool shown = false, closed = false;
    void Show() override { shown = true; }
    bool Update(int percent) override {
        percents.push_back(percent);
        return cancelAfter < 0 || static_cast<int>(percents.size()) <= cancelAfter;
    }
    void Close() override { closed = true; }
};

GpsCommandContext ContextOf(test::TestDocument& t) {
    CTeltraceDoc& d = *t.doc;
    return {d.gps, d.store, d.settings, d.files, t.ui, t.clock};
}

struct GpsCommands : ::testing::Test {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    PlayedDialog dialog;
    fs::path almanac = t.logs / "almanac.txt";

    GpsCommands() {
        std::ofstream(almanac) << sondegen::Rs92AlmanacText();
        doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs92Sgp);
        doc.settings.launchLat = 48.1;
        doc.settings.launchLon = 11.6;
    }
    void FlightOf16December(LaunchDialogValues& v) {
        v.dateText = "20261216";
        v.hour = 12;
        v.latitude = 52.2;
        v.longitude = 13.4;
        v.qnh = 1013.25;
    }
};

TEST_F(GpsCommands, DialogValuesAndTheChooserOfEachKind) {
    std::ofstream(t.logs / "launchsites.txt") << "Lindenberg: 52.21 14.12 98\nbroken line\n";
    doc.gps.orbitKind = OrbitDataKind::Rinex;
    doc.gps.solutionMode = 1;
    ASSERT_FALSE(AskLaunchData(ContextOf(t), dialog, LaunchUse::Arm));  // cancelled
    ASSERT_TRUE(dialog.shown);
    const LaunchDialogValues& v = *dialog.shown;
    EXPECT_EQ(v.latitude, 48.1);
    EXPECT_EQ(v.longitude, 11.6);
    EXPECT_EQ(v.qnh, 1013.2);
    // 2026-12-15 10:00 UTC: the nearest synoptic hour is 12 of that day.
    EXPECT_EQ(v.dateText, "20261215");
    EXPECT_EQ(v.hour, 12);
    EXPECT_EQ(v.kind, OrbitDataKind::Rinex);
    EXPECT_EQ(v.solutionMode, 1);
    ASSERT_EQ(dialog.sites.size(), 1u);
    EXPECT_EQ(dialog.sites[0].name, "Lindenberg");
    EXPECT_TRUE(t.ui.fileRequests.empty());

    const char* titles[] = {"Choose the topical GPS satellites SEM almanac file",
                            "Choose the topical GPS satellites raw ephemeris file",
                            "Choose the topical RINEX nav file"};
    for (const OrbitDataKind kind :
         {OrbitDataKind::Almanac, OrbitDataKind::Ephemeris, OrbitDataKind::Rinex}) {
        dialog.change = [kind](LaunchDialogValues& d) { d.kind = kind; };
        t.ui.fileRequests.clear();
        const std::optional<LaunchData> launch =
            AskLaunchData(ContextOf(t), dialog, LaunchUse::Arm);
        ASSERT_TRUE(launch);
        ASSERT_EQ(t.ui.fileRequests.size(), 1u);
        EXPECT_EQ(t.ui.fileRequests[0].title, titles[static_cast<int>(kind)]);
        EXPECT_EQ(t.ui.fileRequests[0].start, doc.settings.logDirectory);
        EXPECT_EQ(launch->orbitFile, "");  // chooser cancelled: the table keeps what it holds
        EXPECT_EQ(doc.gps.orbitKind, kind);
    }
}

TEST_F(GpsCommands, ArmIsAToggleAndRefusesABadDateOrOrbitFile) {
    const GpsCommandContext ctx = ContextOf(t);
    std::ofstream(t.logs / "ozitrack.wpt") << "old";

    ArmGpsTracking(ctx, doc.settings.decode, dialog);  // cancelled: tracking stays off
    EXPECT_EQ(doc.gps.gpsArmed, 0);

    dialog.change = [](LaunchDialogValues& v) { v.dateText = "2026121"; };
    ArmGpsTracking(ctx, doc.settings.decode, dialog);
    EXPECT_EQ(doc.gps.gpsArmed, 0);
    EXPECT_EQ(t.ui.messages.back(), "Launch date format is wrong");
    EXPECT_FALSE(fs::exists(t.logs / "ozitrack.wpt"));
    EXPECT_TRUE(t.ui.fileRequests.empty());

    const fs::path garbage = t.logs / "garbage.txt";
    std::ofstream(garbage) << "not orbits\n";
    t.ui.fileAnswer = garbage.string();
    const char* failures[] = {"SEM file reading failed", "Ephemeris file reading failed",
                              "Rinex file reading failed"};
    for (const OrbitDataKind kind :
         {OrbitDataKind::Almanac, OrbitDataKind::Ephemeris, OrbitDataKind::Rinex}) {
        dialog.change = [&, kind](LaunchDialogValues& v) {
            FlightOf16December(v);
            v.kind = kind;
        };
        ArmGpsTracking(ctx, doc.settings.decode, dialog);
        EXPECT_EQ(doc.gps.gpsArmed, 0);
        EXPECT_EQ(t.ui.messages.back(), failures[static_cast<int>(kind)]);
    }

    doc.settings.outputDebug = 1;
    t.ui.fileAnswer = almanac.string();
    dialog.change = [&](LaunchDialogValues& v) {
        FlightOf16December(v);
        v.kind = OrbitDataKind::Almanac;
        v.solutionMode = 1;
    };
    ArmGpsTracking(ctx, doc.settings.decode, dialog);
    EXPECT_EQ(doc.gps.gpsArmed, 1);
    EXPECT_EQ(doc.gps.solutionMode, 1);
    EXPECT_EQ(doc.settings.launchLat, 52.2);
    EXPECT_EQ(doc.store.flight.searchCentre.longitude, 13.4);
    EXPECT_EQ(doc.gps.weekRollovers, 2);
    EXPECT_EQ(t.ui.status, Format("ref PRN%d", doc.gps.referencePrn));
    // The debug file: the observation time, then each satellite's times and position.
    std::ifstream debug(t.logs / "sat_xyz.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(debug, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u + 31 * 2);
    EXPECT_EQ(lines[0].substr(0, 26), "Obs time 2026-12-16 12UTC ");
    EXPECT_EQ(lines[1].substr(0, 9), "Sow time ");
    EXPECT_EQ(lines[2].substr(0, 3), "01 ");

    // Armed: the command disarms without asking.
    const int asked = dialog.asked;
    ArmGpsTracking(ctx, doc.settings.decode, dialog);
    EXPECT_EQ(doc.gps.gpsArmed, 0);
    EXPECT_EQ(dialog.asked, asked);
    // The RS80 has nothing to arm.
    ArmGpsTracking(ctx, static_cast<int32_t>(DecoderMode::Rs80), dialog);
    EXPECT_EQ(dialog.asked, asked);
}

TEST(GpsWeekRollovers, ByTheDateAndHourOfMidFlight) {
    EXPECT_EQ(WeekRolloversAt(JulianDate(2019, 4, 6, 12, 0, 0)), 2);
    EXPECT_EQ(WeekRolloversAt(JulianDate(2019, 4, 6, 0, 0, 0)), 1);
    EXPECT_EQ(WeekRolloversAt(JulianDate(1999, 8, 21, 0, 0, 0)), 0);
}

// The files of a flight whose names start with `prefix`, line by line (one file expected).
std::vector<std::string> LinesOf(const fs::path& dir, const std::string& prefix,
                                 std::string* name = nullptr) {
    std::vector<std::string> lines;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(prefix, 0) != 0 || file.find(".txt") == std::string::npos) continue;
        ++files;
        if (name) *name = file;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    EXPECT_EQ(files, 1) << prefix;
    return lines;
}

// One synthesized flight: frames through the decoder with tracking armed, and again unarmed
// and then post-processed. The track and satellite files agree line by line; the
// post-processing's files are named after the points' own time.
TEST_F(GpsCommands, PostProcessingWritesTheTrackOfTheLiveArmedDecode) {
    constexpr int kFrames = 130;
    const sondegen::FlightModel model{sondegen::FlightParameters{}};
    sondegen::Rs92Module module(false);
    auto decodeInto = [&](CTeltraceDoc& d) {
        Settings& s = d.settings;
        s.decode = static_cast<int32_t>(DecoderMode::Rs92Sgp);
        s.outputTrack = s.outputWind = s.outputGpxTrack = s.outputSat = s.outputDelta = 1;
        d.store.ResetAtCaptureStart(true);
        auto& decoder = *static_cast<Rs92FrameDecoder*>(d.DecoderFor(s.decode));
        for (int i = 0; i < kFrames; ++i) {
            const std::vector<uint8_t> frame = module.Frame(model, i, nullptr);
            decoder.ProcessFrame(frame.data(), frame.size());
        }
    };
    for (const int mode : {1, 0}) {
        test::TestDocument live;
        std::ofstream(live.logs / "almanac.txt") << sondegen::Rs92AlmanacText();
        live.ui.fileAnswer = live.logs / "almanac.txt";
        dialog.change = [&](LaunchDialogValues& v) {
            FlightOf16December(v);
            v.solutionMode = mode;
        };
        ArmGpsTracking(ContextOf(live), static_cast<int32_t>(DecoderMode::Rs92Sgp), dialog);
        ASSERT_EQ(live.doc->gps.gpsArmed, 1);
        decodeInto(*live.doc);

        test::TestDocument stored;
        std::ofstream(stored.logs / "almanac.txt") << sondegen::Rs92AlmanacText();
        stored.ui.fileAnswer = stored.logs / "almanac.txt";
        decodeInto(*stored.doc);
        stored.doc->settings.outputDebug = 1;
        const PointHistory& p = stored.doc->store.points;
        ASSERT_EQ(p.pointCount, kFrames);
        EXPECT_EQ(p.pointPositionOk[kFrames - 1], 0);
        PlayedProgress progress;
        ASSERT_EQ(PostProcessGps(ContextOf(stored), dialog, &progress), PostProcessResult::Done);
        EXPECT_TRUE(progress.shown);
        EXPECT_TRUE(progress.closed);
        EXPECT_EQ(progress.percents, (std::vector<int>{38, 76}));  // every 50 points
        EXPECT_EQ(stored.doc->gps.gpsArmed, 0);

        std::string liveName, storedName;
        const auto liveTrack = LinesOf(live.logs.path(), "groundtrack", &liveName);
        const auto storedTrack = LinesOf(stored.logs.path(), "groundtrack", &storedName);
        EXPECT_EQ(liveName.substr(11, 11), "2026121512Z");    // the present time
        EXPECT_EQ(storedName.substr(11, 11), "2026121612Z");  // the flight's own
        ASSERT_GT(liveTrack.size(), kFrames - 5u);
        // Live frames before the calibration is complete know no pressure: their files carry
        // the solved height (and in 2D they search it), while the stored flight has the
        // calibration for every point. The positions agree throughout.
        ASSERT_EQ(storedTrack.size(), liveTrack.size());
        for (size_t i = 0; i < liveTrack.size(); ++i) {
            if (i < 31) {
                if (mode == 0) continue;  // a searched height moves the 2D position too
                EXPECT_EQ(storedTrack[i].substr(0, 30), liveTrack[i].substr(0, 30)) << mode << i;
            } else {
                EXPECT_EQ(storedTrack[i], liveTrack[i]) << mode << " " << i;
            }
        }
        EXPECT_EQ(LinesOf(stored.logs.path(), "sats"), LinesOf(live.logs.path(), "sats"));
        EXPECT_EQ(p.pointPositionOk[kFrames - 1], 1);
        EXPECT_EQ(p.pointLat[kFrames - 1], live.doc->store.points.pointLat[kFrames - 1]);
        // The height text as live; the motion only live.
        EXPECT_EQ(stored.doc->gps.heightText, live.doc->gps.heightText);
        EXPECT_EQ(stored.doc->gps.heightText.back(), 'm');
        EXPECT_FALSE(live.doc->gps.motionText.empty());
        EXPECT_TRUE(stored.doc->gps.motionText.empty());
        // Nothing of the record or the motion moves; the last position follows the points.
        EXPECT_EQ(stored.doc->store.record.latitude, 0);
        EXPECT_EQ(stored.doc->store.flight.currentWind.speed, 0);
        EXPECT_EQ(stored.doc->store.flight.lastGoodPosition.latitude, p.pointLat[kFrames - 1]);

        // The GPX track is closed, its times without the T; the deltas in wider columns.
        std::ifstream gpx(stored.logs / (storedName.substr(0, storedName.size() - 4) + ".gpx"));
        std::string text;
        for (std::string line; std::getline(gpx, line);)
            text += line + "\n";
        EXPECT_NE(text.find("<time>12:00:"), std::string::npos);
        EXPECT_EQ(text.find("<time>T"), std::string::npos);
        EXPECT_EQ(text.substr(text.size() - 24), "</trkseg>\n</trk>\n</gpx>\n");
        EXPECT_EQ(LinesOf(stored.logs.path(), "delta").front().size(), 11u + 31 * 10);
        // The debug file gives the reference satellite's times once, then all 31 positions.
        std::ifstream debug(stored.logs / "sat_xyz.txt");
        std::vector<std::string> debugLines;
        for (std::string line; std::getline(debug, line);)
            debugLines.push_back(line);
        ASSERT_EQ(debugLines.size(), 2u + 31);
        EXPECT_EQ(debugLines[1].substr(0, 9), "Sow time ");
        EXPECT_EQ(debugLines[2].substr(0, 3), "01 ");
        EXPECT_EQ(debugLines[32].substr(0, 3), "31 ");
    }
}

TEST_F(GpsCommands, CancelledPostProcessingLeavesTheHistory) {
    constexpr int kFrames = 120;
    const sondegen::FlightModel model{sondegen::FlightParameters{}};
    sondegen::Rs92Module module(false);
    doc.store.ResetAtCaptureStart(true);
    auto& decoder = *static_cast<Rs92FrameDecoder*>(doc.DecoderFor(doc.settings.decode));
    for (int i = 0; i < kFrames; ++i) {
        const std::vector<uint8_t> frame = module.Frame(model, i, nullptr);
        decoder.ProcessFrame(frame.data(), frame.size());
    }
    const PointHistory& p = doc.store.points;
    std::vector<ChannelSet> raw, prns;
    std::vector<double> lats;
    for (int n = 0; n < kFrames; ++n) {
        raw.push_back(p.pointGpsRaw32[n]);
        prns.push_back(p.pointSatNumber[n]);
        lats.push_back(p.pointLat[n]);
    }
    t.ui.fileAnswer = almanac.string();
    dialog.change = [&](LaunchDialogValues& v) { FlightOf16December(v); };
    PlayedProgress progress;
    progress.cancelAfter = 0;
    EXPECT_EQ(PostProcessGps(ContextOf(t), dialog, &progress), PostProcessResult::Cancelled);
    EXPECT_TRUE(progress.closed);
    EXPECT_EQ(p.pointCount, kFrames);
    for (int n = 0; n < kFrames; ++n) {
        EXPECT_EQ(p.pointGpsRaw32[n], raw[static_cast<size_t>(n)]) << n;
        EXPECT_EQ(p.pointSatNumber[n], prns[static_cast<size_t>(n)]) << n;
        // The first 50 were solved before the cancel, the others keep what they held.
        if (n < 50) {
            EXPECT_NE(p.pointLat[n], 0) << n;
        } else {
            EXPECT_EQ(p.pointLat[n], lats[static_cast<size_t>(n)]) << n;
        }
    }
}

TEST_F(GpsCommands, StoredPointsAreDatedByTheLaterHourLimit) {
    doc.gps.flightDate = {2026, 12, 16};
    PointHistory& p = doc.store.points;
    p.pointCount = 1;
    for (const double hour : {22.5, 23.5}) {
        p.pointHourOfDay[0] = hour;
        doc.gps.PostProcessPoint(0);
        const int day = hour < 23 ? 16 : 15;
        EXPECT_EQ(doc.gps.PostProcessTime(),
                  std::llround((JulianDate(2026, 12, day, 0, 0, 0) + hour / 24 -
                                JulianDate(1970, 1, 1, 0, 0, 0)) *
                               86400))
            << hour;
    }
}

// ---- Arming from real orbit files -------------------------------------------------------

// Lagrange interpolation of the precise orbits (positions every 15 minutes) at a GPS time.
struct PreciseOrbits {
    std::map<int, std::vector<std::pair<double, reference::Sp3Position>>> byPrn;  // seconds

    static double Seconds(const reference::Sp3Position& p) {
        return (JulianDate(p.year, p.month, p.day, p.hour, p.minute, p.second) -
                JulianDate(2010, 7, 1, 0, 0, 0)) *
               86400;
    }
    explicit PreciseOrbits(const std::vector<reference::Sp3Position>& all) {
        for (const auto& p : all)
            byPrn[p.prn].emplace_back(Seconds(p), p);
    }
    // Position (km) and clock (s) at `t` seconds of the day.
    bool At(int prn, double t, Ecef& x, double& clock) const {
        const auto it = byPrn.find(prn);
        if (it == byPrn.end()) return false;
        const auto& v = it->second;
        size_t k = 0;
        while (k + 1 < v.size() && v[k + 1].first <= t)
            ++k;
        if (k < 4 || k + 5 > v.size()) return false;
        x = {};
        clock = 0;
        for (size_t i = k - 4; i <= k + 5; ++i) {
            double w = 1;
            for (size_t j = k - 4; j <= k + 5; ++j)
                if (j != i) w *= (t - v[j].first) / (v[i].first - v[j].first);
            x.x += w * v[i].second.x;
            x.y += w * v[i].second.y;
            x.z += w * v[i].second.z;
            clock += w * v[i].second.clock * 1e-6;
        }
        return true;
    }
};

constexpr double kPi = 3.1415926535898;

// The table as a SEM almanac of its week and reference time (satellites of another reference
// time are left out: an almanac has one).
std::string SemText(const OrbitTable& orbits, int week, double toa) {
    std::string records;
    int count = 0;
    for (int prn = 1; prn <= 31; ++prn) {
        const SatelliteOrbit& o = orbits[static_cast<size_t>(prn)];
        if (o.sqrtA == 0 || std::fabs((o.toe - o.weekStart) * 86400 - toa) > 1) continue;
        ++count;
        AppendFormat(records,
                     "\n%d\n%d\n0\n% .10E % .10E % .10E\n% .10E % .10E % .10E\n"
                     "% .10E % .10E % .10E\n0\n11\n",
                     prn, prn + 40, o.e, o.i0 / kPi - 0.3, o.omegaDot / kPi, o.sqrtA,
                     o.omega0 / kPi, o.omega / kPi, o.m0 / kPi, o.af0, o.af1);
    }
    return Format("%d REAL.ALM\n%d %.0f\n", count, week % 1024, toa) + records;
}

// The table as raw ephemeris lines: subframes 1 to 3 of each satellite, 24 data bits a word.
std::string EphemerisText(const OrbitTable& orbits, int week) {
    std::string text;
    for (int prn = 1; prn <= 31; ++prn) {
        const SatelliteOrbit& o = orbits[static_cast<size_t>(prn)];
        if (o.sqrtA == 0) continue;
        std::array<uint32_t, 31> w{};  // w[10 * (subframe - 1) + word]
        auto scaled = [](double v, int exponent) {
            return static_cast<int64_t>(std::llround(std::ldexp(v, -exponent)));
        };
        auto put = [&](int sf, int word, int64_t value, int bits, int shift) {
            const uint32_t mask = static_cast<uint32_t>((uint64_t{1} << bits) - 1);
            w[static_cast<size_t>(10 * (sf - 1) + word)] |= (static_cast<uint32_t>(value) & mask)
                                                            << shift;
        };
        auto split = [&](int sf, int word, int64_t value) {  // 8 bits, then the next 24
            put(sf, word, value >> 24, 8, 0);
            put(sf, word + 1, value, 24, 0);
        };
        put(1, 3, week % 1024, 10, 14);
        put(1, 7, scaled(o.tgd, -31), 8, 0);
        put(1, 9, scaled(o.af2, -55), 8, 16);
        put(1, 9, scaled(o.af1, -43), 16, 0);
        put(1, 10, scaled(o.af0, -31), 22, 2);
        put(2, 3, scaled(o.crs, -5), 16, 0);
        put(2, 4, scaled(o.deltaN / kPi, -43), 16, 8);
        split(2, 4, scaled(o.m0 / kPi, -31));
        put(2, 6, scaled(o.cuc, -29), 16, 8);
        split(2, 6, scaled(o.e, -33));
        put(2, 8, scaled(o.cus, -29), 16, 8);
        split(2, 8, scaled(o.sqrtA, -19));
        put(2, 10, std::llround((o.toe - o.weekStart) * 86400 / 16), 16, 8);
        put(3, 3, scaled(o.cic, -29), 16, 8);
        split(3, 3, scaled(o.omega0 / kPi, -31));
        put(3, 5, scaled(o.cis, -29), 16, 8);
        split(3, 5, scaled(o.i0 / kPi, -31));
        put(3, 7, scaled(o.crc, -5), 16, 8);
        split(3, 7, scaled(o.omega / kPi, -31));
        put(3, 9, scaled(o.omegaDot / kPi, -43), 24, 0);
        put(3, 10, scaled(o.idot / kPi, -43), 14, 2);
        std::array<uint8_t, 100> bytes{};
        for (int sf = 1; sf <= 3; ++sf) {
            for (int word = 1; word <= 10; ++word) {
                const uint32_t v = w[static_cast<size_t>(10 * (sf - 1) + word)];
                const size_t at = static_cast<size_t>(6 + 30 * (sf - 1) + 3 * (word - 1));
                bytes[at] = static_cast<uint8_t>(v >> 16);
                bytes[at + 1] = static_cast<uint8_t>(v >> 8);
                bytes[at + 2] = static_cast<uint8_t>(v);
            }
        }
        bytes[7] = static_cast<uint8_t>(prn);
        for (const uint8_t b : bytes)
            AppendFormat(text, "%02X ", b);
        text += "\n";
    }
    return text;
}

// Ten minutes of a climbing sonde on 1 July 2010 around 12:00 GPS time; its counts come from
// the precise orbits and clocks (light time and earth rotation included), the solution from
// each kind of orbit file made of the day's broadcast orbits, armed the way the desktop does.
TEST(RealOrbitArming, EachKindOfOrbitFileFindsTheFlight) {
    const fs::path shared = TELTRACE_SHARED_DATA;
    const fs::path rinex = shared / reference::kBroadcastFile;
    if (!fs::exists(rinex) || !fs::exists(shared / reference::kPreciseFile))
        GTEST_SKIP() << "no orbit files in " << shared;
    const PreciseOrbits precise(reference::ReadSp3((shared / reference::kPreciseFile).string()));
    const double noon = JulianDate(2010, 7, 1, 12, 0, 0);
    OrbitTable broadcast{};
    ASSERT_TRUE(ReadRinexNavigation(rinex.string(), noon, broadcast));
    constexpr int kWeek = 1590;
    const double toa = 4 * 86400 + 12 * 3600;  // Thursday 12:00

    test::TempDir dir;
    const std::map<OrbitDataKind, std::string> files = {
        {OrbitDataKind::Almanac, dir / "real.alm"},
        {OrbitDataKind::Ephemeris, dir / "real.eph"},
        {OrbitDataKind::Rinex, rinex.string()},
    };
    std::ofstream(files.at(OrbitDataKind::Almanac)) << SemText(broadcast, kWeek, toa);
    std::ofstream(files.at(OrbitDataKind::Ephemeris)) << EphemerisText(broadcast, kWeek);

    struct Expected {
        OrbitDataKind kind;
        double horizontal, vertical;  // worst error allowed, m
    };
    // The almanac lacks the harmonic corrections: its satellites are hundreds of metres off.
    // The solution leaves out the earth's turn during the light time: some 25 m.
    for (const Expected e :
         {Expected{OrbitDataKind::Rinex, 35, 15}, Expected{OrbitDataKind::Ephemeris, 35, 15},
          Expected{OrbitDataKind::Almanac, 600, 600}}) {
        test::TestDocument t;
        CTeltraceDoc& doc = *t.doc;
        doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs92Sgp);
        PlayedDialog dialog;
        dialog.change = [&](LaunchDialogValues& v) {
            v.dateText = "20100701";
            v.hour = 12;
            v.latitude = 52.2;
            v.longitude = 13.4;
            v.kind = e.kind;
            v.solutionMode = 1;
        };
        t.ui.fileAnswer = files.at(e.kind);
        ArmGpsTracking(ContextOf(t), doc.settings.decode, dialog);
        ASSERT_EQ(doc.gps.gpsArmed, 1) << static_cast<int>(e.kind);

        double worstH = 0, worstV = 0;
        PointHistory& p = doc.store.points;
        for (int n = 0; n < 60; ++n) {
            const double seconds = 12 * 3600 - 300 + 10 * n;
            const double lat = 52.25 + 0.0004 * n, lon = 13.5 + 0.0006 * n, h = 2000 + 50 * n;
            const Ecef receiver = ReceiverPosition(lat, lon, h);
            const double clockKm = 1234.5 + 0.01 * n;
            int c = 0;
            p.pointSatNumber[n] = {};
            for (int prn = 1; prn <= 31 && c < 12; ++prn) {
                Ecef x;
                double satClock = 0;
                if (!precise.At(prn, seconds, x, satClock)) continue;
                const Ecef d{x.x - receiver.x, x.y - receiver.y, x.z - receiver.z};
                const double up = (d.x * receiver.x + d.y * receiver.y + d.z * receiver.z) /
                                  DistanceKm(x, {}) / DistanceKm(receiver, {});
                if (DistanceKm(x, receiver) > 25000 || up < 0) continue;
                // Light time, with the earth turning meanwhile.
                double tau = 0.07, range = 0;
                for (int k = 0; k < 4; ++k) {
                    precise.At(prn, seconds - tau, x, satClock);
                    const double a = 7.2921151467e-5 * tau;
                    const Ecef r{x.x * std::cos(a) + x.y * std::sin(a),
                                 -x.x * std::sin(a) + x.y * std::cos(a), x.z};
                    range = DistanceKm(r, receiver);
                    tau = range / 299792.458;
                }
                const double measured = clockKm - CorrectedPseudorange(0, satClock, range, range);
                p.pointSatNumber[n][static_cast<size_t>(c)] = prn;
                p.pointGpsRaw32[n][static_cast<size_t>(c)] =
                    PseudorangeCount(measured, kDefaultRangeFactor);
                ++c;
            }
            ASSERT_GE(c, 6) << n;
            p.pointHourOfDay[n] = seconds / 3600;
            p.pointGpsTowMs[n] = static_cast<int32_t>((4 * 86400 + seconds) * 1000);
            p.pointFrameNumber[n] = 1000 + n;
            p.pointStatusOk[n] = p.pointGpsTimeOk[n] = p.pointPtuOk[n] = 1;
            p.pointCount = n + 1;
            doc.gps.SolveFrame(n);
            const double north = (p.pointLat[n] - lat) * 111240;
            const double east = (p.pointLon[n] - lon) * 111240 * std::cos(lat * kPi / 180);
            worstH = std::max(worstH, std::hypot(north, east));
            worstV = std::max(worstV, std::fabs(p.pointHeight[n] - h));
        }
        EXPECT_LT(worstH, e.horizontal) << static_cast<int>(e.kind);
        EXPECT_LT(worstV, e.vertical) << static_cast<int>(e.kind);
    }
}

}  // namespace
}  // namespace teltrace

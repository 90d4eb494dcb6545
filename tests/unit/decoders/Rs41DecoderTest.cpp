#include "core/decoders/rs41/Rs41Decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "FlightModel.h"
#include "Modem.h"
#include "Rs41Module.h"
#include "core/decoders/rs41/Rs41Ptu.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"
#include "support/DecoderAccess.h"
#include "support/DecoderRig.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

using sondegen::FlightModel;
using sondegen::FlightParameters;
using sondegen::Rs41Module;
using sondegen::Rs41Options;

void PutSingle(CalibrationStore& cal, int at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; ++i)
        cal.image[static_cast<size_t>(at + i)] = static_cast<int32_t>((bits >> (8 * i)) & 0xFF);
}

// Values worked out by hand (outside this code) for the calibration and channels below.
TEST(Rs41Ptu, ConversionsMatchHandComputedValues) {
    CalibrationStore cal;
    PutSingle(cal, 89, 1.2f);
    PutSingle(cal, 93, 0.3f);
    PutSingle(cal, 305, 1.25f);
    PutSingle(cal, 309, 0.1f);
    PutSingle(cal, 117, 41.5f);
    const float p[17] = {3.0f,     700.0f,   280.0f,   15.0f,   -4.0f,    0.5f,
                         1.1f,     0.02f,    -0.04f,   0.003f,  0.001f,   0.0005f,
                         -0.0002f, 0.00007f, 0.00001f, 0.0003f, -0.00004f};
    for (int k = 0; k < 17; ++k)
        PutSingle(cal, 606 + 4 * k, p[k]);
    const ChannelSet ch = {350000, 200000, 500000, 393600, 300000, 400000,
                           365000, 200000, 500000, 600000, 100000, 350000};
    const double t = Rs41Temperature(cal, ch);
    const double tu = Rs41HumiditySensorTemp(cal, ch);
    EXPECT_NEAR(t, -24.7106078503, 1e-7);
    EXPECT_NEAR(tu, -11.1142634653, 1e-7);
    // Below 140 hPa the B surface alone, above 200 hPa the A surface alone, blended between.
    EXPECT_NEAR(Rs41Humidity(cal, ch, 100.0, t, tu), 55.3182920161, 1e-6);
    EXPECT_NEAR(Rs41Humidity(cal, ch, 170.0, t, tu), 64.9960408759, 1e-6);
    EXPECT_NEAR(Rs41Humidity(cal, ch, 500.0, t, tu), 74.6737897357, 1e-6);
    EXPECT_EQ(Rs41Humidity(cal, ch, 500.0, t, t + 40), 100.0);  // clamped
    EXPECT_NEAR(Rs41SensorPressure(cal, ch, 2345), 478.9180055435, 1e-6);
}

TEST(Rs41Ptu, FrequencyAndNoPressureMarker) {
    CalibrationStore cal;
    cal.image[3] = 87;    // 3480 kHz
    cal.image[2] = 0x80;  // + 2 x 10 kHz
    EXPECT_NEAR(Rs41Frequency(cal), 403.5, 1e-9);
    const uint8_t marker[8] = {0xFF, 0xFF, 0xFF, 0xC6, 0xFF, 0xFF, 0xFF, 0xC6};
    const uint8_t other[8] = {0xFF, 0xFF, 0xFF, 0xC6, 0xFF, 0xFF, 0xFF, 0xC7};
    EXPECT_TRUE(Rs41FragmentSaysNoPressureSensor(marker));
    EXPECT_FALSE(Rs41FragmentSaysNoPressureSensor(other));
}

// Frames processed directly, as the replay does, into a document with a fixed clock.
// Frame `index` of a synthesized flight, descrambled: bytes 8 .. 324.
std::vector<uint8_t> DescrambledFrame(const FlightParameters& flight, const Rs41Options& options,
                                      int index) {
    const FlightModel model(flight);
    const Rs41Module module(options, model);
    std::vector<uint8_t> bytes = module.Frame(index).bytes;
    for (int p = kRs41FirstBufferedByte; p < static_cast<int>(bytes.size()); ++p) {
        bytes[static_cast<size_t>(p)] ^= Rs41Decoder::WhiteningByte(p);
    }
    return {bytes.begin() + kRs41FirstBufferedByte, bytes.end()};
}

struct Rs41Frames : ::testing::Test {
    test::TempDir logs;
    test::DecoderRig<Rs41Decoder> doc{DecoderMode::Rs41};
    Rs41Decoder& rs41 = doc.decoder;
    FlightParameters flight;
    Rs41Options options;

    void SetUp() override {
        doc.settings.logDirectory = logs.slashed();
        doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs41);
        doc.store.ResetAtCaptureStart(true);
        rs41.ResetForCaptureStart();
    }

    std::vector<uint8_t> Frame(int index) { return DescrambledFrame(flight, options, index); }
    void Process(int index) { rs41.ProcessFrame(Frame(index).data()); }
    std::string Read(const std::string& name) {
        const auto bytes = test::ReadBytes(logs / name);
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(Rs41Frames, FirstFrameWritesTheRawLineAndFillsThePoint) {
    const std::vector<uint8_t> frame = Frame(0);
    rs41.ProcessFrame(frame.data());
    EXPECT_EQ(doc.store.points.pointCount, 1);
    // The serial arrives with this frame, so its raw line still goes to the unnamed file.
    std::string expected;
    for (const uint8_t b : frame)
        expected += Format("%02X ", b);
    expected += "00 00 00 \n";
    EXPECT_EQ(Read("digitalsonde2026121512Z_.txt"), expected);
    EXPECT_EQ(doc.store.flight.sondeserial, "S3210123");
    EXPECT_EQ(doc.store.flight.missiondatetime, "2026121512Z");
    EXPECT_EQ(doc.store.record.frame, 4000);
    EXPECT_EQ(doc.store.record.blockFlags, 63);
    EXPECT_EQ(doc.store.record.dateTime, "Wed 12:00:00.000");
    EXPECT_NEAR(doc.store.record.txfreq, 403.5, 1e-9);
    EXPECT_EQ(doc.store.flight.frequencyText, "[403.50MHz]");
    EXPECT_NEAR(doc.store.points.pointLat[0], 52.2, 1e-7);
    EXPECT_NEAR(doc.store.points.pointHeight[0], 100.0, 0.01);
    EXPECT_EQ(doc.store.points.pointResidual[0], 0.001);
    EXPECT_EQ(doc.store.points.pointGpsTowMs[0], 302400000);
    EXPECT_DOUBLE_EQ(doc.store.points.pointHourOfDay[0], 12.0);
    EXPECT_EQ(doc.store.record.calibrationMissing, 0x3FFFFFFFFFFFEULL);
    EXPECT_TRUE(std::isnan(doc.store.record.pressure));  // nothing published before calibration
    EXPECT_EQ(doc.ui.infoRefreshes, 1);
}

// Bytes hit after the parity was computed: up to 12 per code word are put right before the
// checks; one more in a code word leaves it as received, and its blocks fail.
TEST_F(Rs41Frames, ReedSolomonCorrectsUpToTwelveBytesPerCodeWord) {
    const std::vector<uint8_t> sent = Frame(0);
    // Buffer offsets: code word 1 holds the even frame positions from 56 on, code word 2 the
    // odd ones; the status block starts at frame position 59.
    auto hit = [](std::vector<uint8_t> frame, int perWord, int firstPosition) {
        for (int k = 0; k < perWord; ++k) {
            frame[static_cast<size_t>(firstPosition - 8 + 4 * k)] ^= 0x5A;      // one word
            frame[static_cast<size_t>(firstPosition - 8 + 4 * k + 1)] ^= 0xC3;  // the other
        }
        return frame;
    };
    struct Case {
        int perWord;
        bool errorCorrection;
        int32_t blockFlags;
        int corrected;
    };
    for (const Case c : {Case{12, true, 63, 24}, Case{13, true, 60, 0}, Case{1, false, 62, 0}}) {
        SetUp();
        doc.settings.errorCorrection = c.errorCorrection ? 1 : 0;
        const std::vector<uint8_t> received = hit(sent, c.perWord, 59);
        rs41.ProcessFrame(received.data());
        const int n = doc.store.points.pointCount - 1;
        EXPECT_EQ(doc.store.record.blockFlags, c.blockFlags) << c.perWord;
        EXPECT_EQ(doc.store.points.pointRsCorrected[static_cast<size_t>(n)], c.corrected);
        EXPECT_EQ(doc.store.record.rsCorrected, c.corrected);
        EXPECT_EQ(rs41.RsCorrected(), c.corrected);
    }
    // The raw line holds the corrected frame.
    SetUp();
    const std::vector<uint8_t> received = hit(sent, 12, 59);
    rs41.ProcessFrame(received.data());
    std::string expected;
    for (const uint8_t b : sent)
        expected += Format("%02X ", b);
    EXPECT_NE(Read("digitalsonde2026121512Z_.txt").find(expected), std::string::npos);
}

TEST_F(Rs41Frames, SessionLinesAreByteExact) {
    for (int i = 0; i < 51; ++i)
        Process(i);
    // Track and wind of point 50, PTU once calibration completed (fragments 0..49).
    const std::string track = Read("groundtrack2026121512Z_S3210123.txt");
    EXPECT_EQ(track.substr(track.rfind('\n', track.size() - 2) + 1),
              "   50    52.20000     13.40734    350.000      0.00000 12:00:50\n");
    const std::string wind = Read("wind2026121512Z_S3210123.txt");
    EXPECT_EQ(
        wind.substr(wind.rfind('\n', wind.size() - 2) + 1),
        "   50    52.20000     13.40734    350.000      0.10000  12.73  270.0    5.0 12:00:50\n");
    const std::string ptu = Read("digitalsonde2026121512Z_S3210123_ptu.csv");
    EXPECT_EQ(ptu,
              " 4049,   972.5,   12.8,   78,    345,  12.7,  270, "
              "4C4D4E4F5051525354555657585940414243444546 2026-12-15 10:00:00 UTC\n"
              " 4050,   971.9,   12.7,   78,    350,  12.7,  270, "
              "4D4E4F505152535455565758594041424344454647 2026-12-15 10:00:00 UTC\n");
    EXPECT_NEAR(doc.store.record.temperature, 12.725, 0.01);
    EXPECT_EQ(doc.store.record.dewpoint,
              DewPointText(doc.store.record.temperature, doc.store.record.relativehumidity));
    EXPECT_NEAR(doc.store.flight.climbRate, 5.0, 1e-3);
    EXPECT_EQ(doc.store.flight.climbRateText, "^5.0m/s");
    EXPECT_EQ(doc.store.record.calibrationMissing, 0u);
}

// The window's vertical speed is the sonde's own, from the first frame on, wherever it flies:
// the synthesizer's true climb or fall, sent as an earth-centred velocity.
TEST_F(Rs41Frames, RecordTakesTheSondesOwnVerticalSpeed) {
    struct Case {
        const char* what;
        double lat, lon;
        double windFrom;
        int frame;  // frames after the start; the flight bursts 180 s in
    } const cases[] = {
        {"ascent, north-east", 52.2, 13.4, 270, 0},
        {"ascent, south-west", -34.9, -56.2, 45, 10},
        {"descent near the date line", 0.5, 179.5, 180, 200},
        {"ascent near the pole", 85.0, -150.0, 90, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        doc.store.record.Reset();
        flight.launchLat = c.lat;
        flight.launchLon = c.lon;
        flight.windFrom = c.windFrom;
        flight.burstHeight = 1000;
        Process(c.frame);
        const double truth = FlightModel(flight).At(c.frame).climb;
        ASSERT_NE(truth, 0);
        EXPECT_NEAR(doc.store.record.vspeed, truth, 0.02);
        EXPECT_EQ(doc.store.record.blockFlags & 17, 17);
    }
    // A frame whose position block fails keeps the last good vertical speed.
    const double before = doc.store.record.vspeed;
    options.corrupt.insert({"position", 200});  // falling by then
    Process(200);
    EXPECT_EQ(doc.store.record.vspeed, before);
}

TEST_F(Rs41Frames, FailedStatusStillAddsThePointButKeepsTheIdentity) {
    Process(0);
    options.serial = "X9999999";
    options.corrupt.insert({"status", 1});
    Process(1);
    EXPECT_EQ(doc.store.points.pointCount, 2);
    EXPECT_EQ(doc.store.points.pointStatusOk[1], 0);
    EXPECT_EQ(doc.store.points.pointFrameNumber[1], 4001);  // taken whatever the check says
    EXPECT_EQ(doc.store.flight.sondeserial, "S3210123");
    EXPECT_EQ(doc.store.points.pointSerial[1], "S3210123");
    EXPECT_EQ(doc.store.record.frame, 4000);
    EXPECT_EQ(doc.store.record.blockFlags, 62);
    const std::string raw = Read("digitalsonde2026121512Z_S3210123.txt");
    EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), 1);
}

TEST_F(Rs41Frames, SondeWithoutFixHasNoPositionAndNoWind) {
    options.noFix = true;
    Process(0);
    EXPECT_EQ(doc.store.points.pointPositionOk[0], 0);
    EXPECT_EQ(doc.store.record.blockFlags & 16, 0);
    EXPECT_EQ(doc.store.record.latitude, 0);
    EXPECT_FALSE(std::filesystem::exists(logs / "wind2026121512Z_S3210123.txt"));
    EXPECT_FALSE(std::filesystem::exists(logs / "groundtrack2026121512Z_S3210123.txt"));
}

TEST_F(Rs41Frames, Fragment33SwitchesToPressureFromHeight) {
    options.noPressureSensor = true;
    for (int i = 0; i < 33; ++i)
        Process(i);
    EXPECT_EQ(rs41.rs41NoPressureSensor, 0);
    EXPECT_NE(doc.store.points.pointPressure[32],
              PressureFromHeight(doc.store.points.pointHeight[32]));
    Process(33);
    EXPECT_EQ(rs41.rs41NoPressureSensor, 1);
    Process(34);
    EXPECT_DOUBLE_EQ(doc.store.points.pointPressure[34],
                     PressureFromHeight(doc.store.points.pointHeight[34]));
}

TEST_F(Rs41Frames, CalibrationCompletesWithFragments0To49) {
    options.firstFragment = 1;  // fragment 0 comes last
    for (int i = 0; i < 49; ++i)
        Process(i);
    EXPECT_EQ(doc.store.calibration.calibrationMissing, 1u);
    EXPECT_TRUE(std::isnan(doc.store.record.pressure));
    // The points of a partial calibration hold no measurements the graphs could draw.
    const PointHistory& points = doc.store.points;
    EXPECT_TRUE(std::isnan(points.pointPressure[48]));
    EXPECT_TRUE(std::isnan(points.pointTemperature[48]));
    EXPECT_TRUE(std::isnan(points.pointHumidity[48]));
    Process(49);  // fragment 50: stored, not awaited
    EXPECT_EQ(doc.store.calibration.calibrationMissing, 1u);
    Process(50);  // fragment 0
    EXPECT_EQ(doc.store.calibration.calibrationMissing, 0u);
    EXPECT_GT(doc.store.record.pressure, 900);
    EXPECT_GT(points.pointPressure[50], 900);
    EXPECT_TRUE(PlausibleAtmospheric(Atmospheric::Temperature, points.pointTemperature[50]));
}

// Frames whose lines cannot be written are still decoded; the user is told once, by the
// housekeeping tick rather than in the middle of a frame.
TEST(Rs41Session, LinesThatCannotBeWrittenAreToldOnceAndDecodingGoesOn) {
    test::TempDir logs;
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs41);
    doc.store.ResetAtCaptureStart(true);
    Rs41Decoder& rs41 = test::Present(test::Rs41(doc));
    rs41.ResetForCaptureStart();
    const auto Process = [&](int index) {
        rs41.ProcessFrame(DescrambledFrame(FlightParameters{}, Rs41Options{}, index).data());
    };
    doc.settings.logDirectory = logs / "missing/";
    for (int i = 0; i < 3; ++i)
        Process(i);
    EXPECT_EQ(doc.store.points.pointCount, 3);
    EXPECT_GT(doc.files.FailedWrites(), 3);
    EXPECT_TRUE(t.ui.messages.empty());
    doc.HousekeepingTick();
    ASSERT_EQ(t.ui.messages.size(), 1u);
    EXPECT_NE(t.ui.messages[0].find(logs / "missing/digitalsonde2026121512Z_.txt"),
              std::string::npos)
        << t.ui.messages[0];
    Process(3);
    doc.HousekeepingTick();
    EXPECT_EQ(t.ui.messages.size(), 1u);
}

// A station that has decoded more than the history holds: the frames go on into the last slot,
// and the wind, climb and landing follow the sonde over the burst into its fall. The slots
// before are passed over as frames without a good block, as a long run of noise would leave.
TEST_F(Rs41Frames, WindAndLandingFollowTheFallOnceTheHistoryIsFull) {
    constexpr int kFrames = 160;
    constexpr int kBurst = 60;  // seconds into the recording
    flight.burstHeight = 3000;
    flight.startHeightOffset = flight.burstHeight - flight.launchAlt - kBurst * flight.climbRate;
    doc.settings.launchLat = flight.launchLat;  // the wind's east-west scale
    PointHistory& p = doc.store.points;
    while (p.pointCount < kLastPointIndex - 20)
        p.AdvancePoint();
    for (int i = 0; i < kFrames; ++i)
        Process(i);
    ASSERT_EQ(p.pointCount, kLastPointIndex);
    EXPECT_EQ(p.pointFrameNumber[kLastPointIndex], 4000 + kFrames - 1);

    // The fits see the last 40 frames (wind) and 21 frames (climb) before and up to the newest.
    const FlightModel model(flight);
    const double windowClimb = (model.At(kFrames - 1).alt - model.At(kFrames - 41).alt) / 40;
    const WindVector& wind = doc.store.flight.currentWind;
    EXPECT_LT(windowClimb, -10);
    EXPECT_NEAR(p.pointClimb[kLastPointIndex], windowClimb, 0.5);
    EXPECT_NEAR(doc.store.flight.climbRate,
                (model.At(kFrames - 1).alt - model.At(kFrames - 21).alt) / 20, 0.5);
    EXPECT_NEAR(wind.direction, flight.windFrom, 1.0);
    EXPECT_NEAR(wind.speed, flight.windSpeed, 0.5);
    // Downwind of the sonde, east of it with the wind from the west.
    const LatLon landing = doc.store.flight.landingPrediction;
    EXPECT_GT(landing.longitude, p.pointLon[kLastPointIndex]);
    EXPECT_NEAR(landing.latitude, p.pointLat[kLastPointIndex], 1e-3);
}

// Whole transmissions through the demodulator.
std::vector<uint8_t> Render(const Rs41Options& options, const sondegen::Impairments& imp,
                            int seconds, uint32_t seed = 1) {
    const FlightModel model{FlightParameters{}};
    const Rs41Module module(options, model);
    sondegen::FskRenderer renderer(Rs41Module::kBitRate, Rs41Module::kGaussianBt, imp, seed);
    std::vector<uint8_t> audio;
    renderer.Render(module.Bits(seconds, nullptr), seconds, {}, audio);
    return audio;
}

struct Decoded {
    int points = 0;
    int allGood = 0;
    std::vector<int32_t> frames;
    std::vector<double> latitudes;
    std::vector<int> goodPoints;  // the points with all six blocks good
};

Decoded Decode(const std::vector<uint8_t>& audio, bool speaker, bool errorCorrection = true) {
    test::TempDir logs;
    test::DecoderRig<Rs41Decoder> doc{DecoderMode::Rs41};
    doc.settings.logDirectory = logs.slashed();
    doc.settings.errorCorrection = errorCorrection ? 1 : 0;
    doc.store.ResetAtCaptureStart(true);
    doc.decoder.rs41SpeakerAudio = speaker;
    doc.decoder.ResetForCaptureStart();
    for (const uint8_t s : audio)
        doc.decoder.ProcessRs41Sample(s);
    Decoded d;
    const PointHistory& p = doc.store.points;
    d.points = p.pointCount;
    for (int i = 0; i < p.pointCount; ++i) {
        const bool good = p.pointStatusOk[i] && p.pointPtuOk[i] && p.pointGpsTimeOk[i] &&
                          p.pointGpsRawOk[i] && p.pointPositionOk[i] && p.pointAuxOk[i];
        d.allGood += good ? 1 : 0;
        if (good) d.goodPoints.push_back(i);
        d.frames.push_back(p.pointFrameNumber[i]);
        d.latitudes.push_back(p.pointLat[i]);
    }
    return d;
}

TEST(Rs41Audio, InvertedAudioDecodesExactlyLikeNormal) {
    sondegen::Impairments imp;
    imp.snrDb = 12;
    const Decoded normal = Decode(Render({}, imp, 6), false);
    imp.invert = true;
    const Decoded inverted = Decode(Render({}, imp, 6), false);
    EXPECT_EQ(normal.points, 6);
    EXPECT_EQ(normal.frames, inverted.frames);
    EXPECT_EQ(normal.latitudes, inverted.latitudes);
    EXPECT_EQ(normal.allGood, inverted.allGood);
}

// A noise-free signal can put every zero crossing exactly half a bit from the decision
// point; the clock must still move off it (it once stayed there and decoded nothing).
TEST(Rs41Audio, CleanLoudspeakerAudioLocksTheClock) {
    sondegen::Impairments imp;
    imp.snrDb = 200;
    imp.speaker = true;
    imp.lowpassHz = 8000;
    EXPECT_EQ(Decode(Render({}, imp, 4), true).allGood, 4);
}

// Frames decoded from noisy audio stay within bounds as the noise grows; the Reed-Solomon
// code carries the frames further, and pure noise still never passes.
TEST(Rs41Audio, FramesDecodedAgainstNoise) {
    struct Case {
        double snrDb;
        bool speaker;
        bool errorCorrection;
        int minGood, maxGood;
    };
    const Case cases[] = {{20, false, false, 10, 10}, {8, false, false, 8, 10},
                          {3, false, false, 0, 8},    {-6, false, false, 0, 0},
                          {45, true, false, 9, 10},   {10, true, false, 0, 2},
                          {3, false, true, 8, 10},    {-6, false, true, 0, 0}};
    for (const Case& c : cases) {
        sondegen::Impairments imp;
        imp.snrDb = c.snrDb;
        imp.speaker = c.speaker;
        imp.lowpassHz = 6000;
        const Decoded d = Decode(Render({}, imp, 10, 7), c.speaker, c.errorCorrection);
        const std::string label = Format("%g dB%s%s", c.snrDb, c.speaker ? ", speaker" : "",
                                         c.errorCorrection ? ", corrected" : "");
        EXPECT_GE(d.allGood, c.minGood) << label;
        EXPECT_LE(d.allGood, c.maxGood) << label;
    }
}

// Eb/N0 6 dB through the receiver's 3.5 kHz low-pass: one frame in twenty makes both code
// words without flipping doubtful bits, at least half of them with it (13 here); every frame
// that passes holds what was sent.
TEST(Rs41Audio, WeakSignalFramesAreCorrectedAndNeverWrong) {
    constexpr int kSeconds = 20;
    sondegen::Impairments clean;
    clean.lowpassHz = 3500;
    clean.lowpassOrder = 4;
    const Decoded sent = Decode(Render({}, clean, kSeconds, 7), false);
    ASSERT_EQ(sent.allGood, kSeconds);
    sondegen::Impairments weak = clean;
    weak.ebn0Db = 6;
    const Decoded d = Decode(Render({}, weak, kSeconds, 7), false);
    EXPECT_GE(d.allGood, kSeconds / 2);
    EXPECT_LE(d.allGood, kSeconds);
    for (const int i : d.goodPoints) {
        const auto k = static_cast<size_t>(
            std::find(sent.frames.begin(), sent.frames.end(), d.frames[static_cast<size_t>(i)]) -
            sent.frames.begin());
        ASSERT_LT(k, sent.frames.size()) << "frame " << d.frames[static_cast<size_t>(i)];
        EXPECT_EQ(d.latitudes[static_cast<size_t>(i)], sent.latitudes[k]);
    }
}

// The loudspeaker threshold follows the ring's extremes incrementally; it must equal a
// full scan of the ring at every sample, also after a capture start moves the ring index.
TEST(Rs41Audio, SpeakerThresholdEqualsAFullScan) {
    test::DecoderRig<Rs41Decoder> rig{DecoderMode::Rs41};
    Rs41Decoder& d = rig.decoder;
    d.rs41SpeakerAudio = 1;
    std::mt19937 rng(5);
    std::vector<int32_t> history(512, 0);  // the ring starts all zero
    size_t written = 0;
    for (int round = 0; round < 2; ++round) {
        d.ResetForCaptureStart();
        size_t index = 0;
        for (int i = 0; i < 3000; ++i) {
            // Bursts of large values that then leave the window exercise the rescans.
            const int spread = (i / 600) % 2 ? 127 : 20;
            const auto s =
                static_cast<uint8_t>(128 + static_cast<int>(rng() % (2 * spread + 1)) - spread);
            history[index] = s - 128;
            d.ProcessRs41Sample(s);
            const auto [lo, hi] = std::minmax_element(history.begin(), history.end());
            ASSERT_EQ(d.SpeakerThresholdDisplay()[index], (*hi - *lo) / 7) << "sample " << written;
            index = (index + 1) % 512;
            ++written;
        }
    }
}

}  // namespace
}  // namespace teltrace

#include "core/decoders/m10/M10Decoder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "FlightModel.h"
#include "MeteomodemModule.h"
#include "Modem.h"
#include "core/decoders/common/TrackRegressions.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"
#include "support/DecoderRig.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

using sondegen::FlightModel;
using sondegen::FlightParameters;
using sondegen::MeteomodemModule;
using sondegen::MeteomodemOptions;
using Buffer = std::array<uint8_t, kM10FrameBytes>;

Buffer Padded(const std::vector<uint8_t>& bytes) {
    Buffer buffer{};
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    return buffer;
}

// Frame `index` of a synthesized flight as the receiver's 120-byte buffer.
Buffer FrameOf(uint8_t type, int index = 0, FlightParameters flight = {}) {
    MeteomodemOptions options;
    options.type = type;
    const FlightModel model(flight);
    return Padded(MeteomodemModule(options, model).Frame(index).bytes);
}

void PutBig16(Buffer& f, int at, int value) {
    f[static_cast<size_t>(at)] = static_cast<uint8_t>(value >> 8);
    f[static_cast<size_t>(at + 1)] = static_cast<uint8_t>(value);
}

std::string ReadText(const std::string& path) {
    const auto bytes = test::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

TEST(M10Check, MatchesValuesWorkedOutByHand) {
    const uint8_t bytes[] = {0x64, 0x9F, 0x20};
    EXPECT_EQ(M10CheckValue(bytes, 0), 0);
    EXPECT_EQ(M10CheckValue(bytes, 2), 0x3E42);
    EXPECT_EQ(M10CheckValue(bytes, 3), 0x42F5);
}

TEST(M10Measurements, FormulasOfEachFamily) {
    EXPECT_NEAR(M10Temperature(0, 1000), 29.0, 1e-9);
    EXPECT_NEAR(M10Temperature(1, 1000), 2.0, 1e-9);
    EXPECT_NEAR(M10Temperature(2, -1000), 1.0, 1e-9);
    EXPECT_EQ(M10Temperature(3, 1000), 0);  // no fourth range
    EXPECT_NEAR(M10Humidity(600000), 31.612, 1e-9);
    EXPECT_EQ(M10Humidity(0), 0);  // limited to 0 .. 100
    EXPECT_EQ(M10Humidity(0xFFFFFF), 100);
    EXPECT_NEAR(M20Temperature(0), -273.15, 1e-4);  // no resistance: 0 K
    EXPECT_NEAR(M20Temperature(4095), -273.15, 1e-4);
    EXPECT_NEAR(M20Temperature(2048), -22.2869, 1e-3);
    EXPECT_NEAR(M20Humidity(20000, 10000, 30000), 27.5, 1e-9);
    EXPECT_NEAR(M20Humidity(5000, 10000, 30000), -13.75, 1e-9);  // not limited
    EXPECT_EQ(M20Humidity(20000, 10000, 10000), 0);              // no scale at all
}

TEST(M10FrameLengthText, HexBothWays) {
    EXPECT_EQ(FrameLengthText(100), "64");
    EXPECT_EQ(FrameLengthText(0x45), "45");
    EXPECT_EQ(ParseFrameLengthText("45"), 0x45);
    EXPECT_EQ(ParseFrameLengthText(" 6f"), 0x6F);
    EXPECT_EQ(ParseFrameLengthText("zz"), 0);
    EXPECT_EQ(ParseFrameLengthText(""), 0);
}

TEST(DriftLanding, DownWindOfTheSonde) {
    // 10 m/s from the north, 1112.4 m up, falling at 10 m/s: 111.24 s of drift, 0.01 deg.
    const LatLon south = DriftLandingPoint(50.0, 8.0, 1112.4, 0.0, 10.0, -10.0);
    EXPECT_NEAR(south.latitude, 49.99, 1e-9);
    EXPECT_NEAR(south.longitude, 8.0, 1e-9);
    const LatLon east = DriftLandingPoint(50.0, 8.0, 1112.4, 270.0, 10.0, -10.0);
    EXPECT_NEAR(east.latitude, 50.0, 1e-9);
    EXPECT_NEAR(east.longitude, 8.01, 1e-9);
}

// Frames handed to the frame decoder directly, as the replay of recorded frames does.
struct M10Frames : ::testing::Test {
    test::TempDir logs;
    test::DecoderRig<M10Decoder> doc{DecoderMode::M10};
    M10Decoder& m10 = doc.decoder;

    void SetUp() override {
        doc.settings.logDirectory = logs.slashed();
        doc.settings.decode = static_cast<int32_t>(DecoderMode::M10);
        doc.store.ResetAtCaptureStart(true);
    }
};

TEST_F(M10Frames, TextLinesAreByteExact) {
    EXPECT_EQ(m10.DecodeFrame(FrameOf(0x9F)),
              "Wed 12:00:00.000 lat   52.20000 lon    13.40000 alt    100.0 (1001.3 hP) wind "
              "10.0m/s 270.0\xB0 vert  5.0m/s temp  14.3\xB0 hum 79% dp 10.8\xB0"
              "C\n");
    EXPECT_EQ(m10.DecodeFrame(FrameOf(0xAF, 1)),
              "26-12-16 12:00:01 lat   52.20000 lon    13.40015 alt    105.0 (1000.7 hP) wind "
              "10.0m/s 270.0\xB0 vert  5.0m/s temp  14.3\xB0 hum 79% dp 10.8\xB0"
              "C\n");
    // Below 3 % humidity there is no dew point: 0.0 in the line.
    Buffer dry = FrameOf(0x9F, 2);
    dry[56] = 0xB2;  // count 559282: 1.99 %
    dry[57] = 0x8A;
    dry[58] = 0x08;
    EXPECT_EQ(m10.DecodeFrame(dry),
              "Wed 12:00:02.000 lat   52.20000 lon    13.40029 alt    110.0 (1000.1 hP) wind "
              "10.0m/s 270.0\xB0 vert  5.0m/s temp  14.3\xB0 hum  2% dp 0.0\xB0"
              "C\n");
    EXPECT_EQ(doc.store.points.pointCount, 3);
}

TEST_F(M10Frames, TypesSerialsAndPositionsSouthAndWest) {
    FlightParameters southWest;
    southWest.launchLat = -34.9;
    southWest.launchLon = -56.2;
    struct Case {
        uint8_t type;
        const char* tag;
        double towMs;
    };
    const Case cases[] = {{0x8F, "M2K2-912-3-12345", 302403000},
                          {0x9F, "M10-912-3-12345", 302403000},
                          {0xAF, "M10new-912-3-12345", 302403000},
                          {0x20, "M20 1006-3-01234", 302403000}};
    for (const Case& c : cases) {
        const int n = doc.store.points.pointCount;
        EXPECT_FALSE(m10.DecodeFrame(FrameOf(c.type, 3, southWest)).empty());
        const sondegen::FlightState sent = FlightModel(southWest).At(3);
        const PointHistory& p = doc.store.points;
        EXPECT_NEAR(p.pointLat[n], sent.lat, 1e-6) << c.tag;
        EXPECT_NEAR(p.pointLon[n], sent.lon, 1e-6) << c.tag;
        EXPECT_LT(p.pointLon[n], -56.0) << c.tag;
        EXPECT_NEAR(p.pointHeight[n], sent.alt, 0.01) << c.tag;
        EXPECT_NEAR(p.pointClimb[n], 5.0, 0.01) << c.tag;
        EXPECT_EQ(m10.PointM10TowMs()[static_cast<size_t>(n)], c.towMs) << c.tag;
        EXPECT_EQ(doc.store.flight.sondeTypeTag, c.tag);
        EXPECT_EQ(doc.store.flight.sondeserial, c.tag);
        EXPECT_EQ(p.pointSerial[static_cast<size_t>(n)], c.tag);
    }
    // Only the layouts' types are frames of this decoder.
    Buffer other = FrameOf(0x9F);
    other[5] = 0x21;
    EXPECT_EQ(m10.DecodeFrame(other), "");
    other[4] = 0x47;
    EXPECT_EQ(m10.DecodeFrame(other), "");
    EXPECT_EQ(doc.store.points.pointCount, 4);
}

TEST_F(M10Frames, VelocityScaleBitAndTemperatureRange) {
    Buffer f = FrameOf(0x9F);
    PutBig16(f, 7, 1000);   // east
    PutBig16(f, 9, 0);      // north
    PutBig16(f, 11, -400);  // vertical
    f[65] = 3;
    for (const bool coarse : {false, true}) {
        f[29] = static_cast<uint8_t>((f[29] & 0xFE) | coarse);
        const int n = doc.store.points.pointCount;
        m10.DecodeFrame(f);
        const double scale = coarse ? 0.02 : 0.005;
        EXPECT_NEAR(doc.store.points.pointWindSpeed[n], 1000 * scale, 1e-9);
        EXPECT_NEAR(doc.store.points.pointWindDir[n], 270, 1e-9);  // moving east: from the west
        EXPECT_NEAR(doc.store.points.pointClimb[n], -400 * scale, 1e-9);
        EXPECT_EQ(doc.store.points.pointTemperature[n], 0);  // range 3 does not exist
    }
}

TEST_F(M10Frames, M20TemperatureCountZeroAndItsRecordFields) {
    Buffer f = FrameOf(0x20);
    f[9] = 0;
    f[10] = 0;
    f[24] = 77;
    const std::string line = m10.DecodeFrame(f);
    EXPECT_NEAR(doc.store.points.pointTemperature[0], -273.15, 1e-4);
    EXPECT_NE(line.find("temp -273.1\xB0"), std::string::npos) << line;
    // The frame number and dew point reach the record also when no capture runs.
    EXPECT_EQ(doc.store.record.frame, 77);
    EXPECT_EQ(doc.store.record.dateTime, "Wed 12:00:00.000");
}

TEST_F(M10Frames, RecordAndLandingOnlyWhileCaptureRuns) {
    FlightParameters falling;
    falling.startHeightOffset = 29000;  // bursts after 180 frames at 30000 m
    falling.burstHeight = 29200;
    m10.DecodeFrame(FrameOf(0x9F, 60, falling));
    EXPECT_EQ(doc.store.record.hardware, "undefined");
    EXPECT_EQ(doc.store.record.dateTime, "Wed 12:01:00.000");
    EXPECT_EQ(doc.store.flight.landingPrediction.latitude, 0);
    EXPECT_EQ(doc.ui.infoRefreshes, 0);
    EXPECT_EQ(doc.store.flight.sondeserial, "M10-912-3-12345");
    EXPECT_LT(doc.store.flight.currentWind.climb, 0);

    doc.running = true;  // as during a capture
    m10.DecodeFrame(FrameOf(0x9F, 61, falling));
    doc.running = false;
    const CurrentSondeRecord& r = doc.store.record;
    EXPECT_EQ(r.hardware, "M10-912-3-12345");
    EXPECT_EQ(r.blockFlags, 15);
    EXPECT_EQ(r.calibrationMissing, 0u);
    EXPECT_NEAR(r.altitude, doc.store.points.pointHeight[1], 1e-9);
    EXPECT_NEAR(r.pressure, PressureFromHeight(r.altitude), 1e-9);
    EXPECT_EQ(r.dewpoint, DewPointText(r.temperature, r.relativehumidity));
    EXPECT_EQ(doc.ui.infoRefreshes, 1);
    const LatLon expected = DriftLandingPoint(r.latitude, r.longitude, r.altitude, r.winddirection,
                                              r.windspeed, r.vspeed);
    EXPECT_EQ(doc.store.flight.landingPrediction.longitude, expected.longitude);
    EXPECT_GT(expected.longitude, r.longitude);  // blown east
}

// Whole transmissions through the demodulator.
std::vector<uint8_t> Render(const std::vector<uint8_t>& chips, double chipRate, int seconds,
                            sondegen::Impairments imp = {}, uint32_t seed = 1) {
    sondegen::FskRenderer renderer(chipRate, MeteomodemModule::kGaussianBt, imp, seed);
    renderer.SetSymbolsPerBit(2);
    renderer.LeaveHeadroom();
    std::vector<uint8_t> audio;
    renderer.Render(chips, seconds, {}, audio);
    return audio;
}

std::vector<uint8_t> RenderFrames(const std::vector<std::vector<uint8_t>>& frames, uint8_t type,
                                  sondegen::Impairments imp = {}, uint32_t seed = 1) {
    const double rate = MeteomodemModule::BitRateOf(type);
    const int seconds = static_cast<int>(frames.size()) + 1;
    return Render(MeteomodemModule::ChipsOf(frames, rate, seconds), 2 * rate, seconds, imp, seed);
}

struct M10Audio : M10Frames {
    void Decode(const std::vector<uint8_t>& audio) {
        m10.ResetForCaptureStart();
        for (const uint8_t s : audio)
            m10.ProcessM10Sample(s);
    }
    std::vector<uint8_t> Sent(int index, uint8_t type = 0x9F) {
        MeteomodemOptions options;
        options.type = type;
        const FlightModel model{FlightParameters{}};
        return MeteomodemModule(options, model).Frame(index).bytes;
    }
};

TEST_F(M10Audio, SyncWordNeedsTwoZeroBytesAndTheLength) {
    std::vector<std::vector<uint8_t>> frames = {Sent(0), Sent(1), Sent(2)};
    ASSERT_EQ(frames[0][2], 0xAB);
    Decode(RenderFrames(frames, 0x9F));
    EXPECT_EQ(doc.store.points.pointCount, 3);
    // The hex log holds bytes 0 .. 104 of every frame, the text log its line.
    const std::string hex = ReadText(logs / "digitalsonde2026121512Z_M10-912-3-12345.txt");
    std::string first;
    for (int i = 0; i < kM10HexLogBytes; ++i)
        first += Format("%02X ", i < 104 ? frames[0][static_cast<size_t>(i)] : 0);
    ASSERT_EQ(hex.find('\n'), first.size());
    EXPECT_EQ(hex.substr(0, first.size() - 3), first.substr(0, first.size() - 3));
    EXPECT_EQ(std::count(hex.begin(), hex.end(), '\n'), 3);
    const std::string text = ReadText(logs / "digitalsonde2026121512Z_M10-912-3-12345.log");
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), m10.DecodeFrame(Padded(frames[0])));

    doc.store.points.pointCount = 0;
    for (auto& frame : frames)
        frame[1] = 0x01;  // not covered by the check, but no sync word any more
    Decode(RenderFrames(frames, 0x9F));
    EXPECT_EQ(doc.store.points.pointCount, 0);
}

TEST_F(M10Audio, SatelliteFramesAddTheirTable) {
    auto satellites = [](int count) {
        std::vector<uint8_t> f(104, 0);
        f[2] = 0x12;
        f[3] = 0x64;
        f[4] = 0x47;
        f[5] = static_cast<uint8_t>(count);
        const uint8_t records[2][5] = {{5, 0x42, 0x26, 0x00, 0x00}, {17, 0x42, 0x18, 0x00, 0x00}};
        for (int s = 0; s < count; ++s)
            std::memcpy(&f[static_cast<size_t>(6 + 5 * s)], records[s % 2], 5);
        MeteomodemModule::Seal(f);
        return f;
    };
    Decode(RenderFrames({satellites(2), satellites(0), satellites(9)}, 0x9F));
    EXPECT_EQ(doc.store.points.pointCount, 0);
    const std::string hex = ReadText(logs / "digitalsonde2026121512Z_.txt");
    EXPECT_EQ(std::count(hex.begin(), hex.end(), '\n'), 3);
    // 41.5 and 38.0 as big-endian singles; a count of 0 adds the line end alone, 9 nothing.
    EXPECT_EQ(ReadText(logs / "digitalsonde2026121512Z_.log"),
              "sat 05 str 41.5 sat 17 str 38.0 \n\n");
}

TEST_F(M10Audio, ResamplingOnlyForTheM10FrameLength) {
    for (const int32_t length : {kM10FrameLength, kM20FrameLength}) {
        doc.settings.m2k2Trigger = length;
        m10.ResetForCaptureStart();
        // 700 samples: the 700th is processed twice with the M10's length, once otherwise.
        for (int i = 0; i < 699; ++i)
            m10.ProcessM10Sample(128);
        m10.ProcessM10Sample(200);
        const auto& ring = doc.signalDisplay.raw.entries;
        EXPECT_EQ(std::count(ring.begin(), ring.end(), 72), length == kM10FrameLength ? 2 : 1)
            << length;
    }
}

TEST_F(M10Audio, M20NeedsItsFrameLength) {
    const FlightModel model{FlightParameters{}};
    MeteomodemOptions options;
    options.type = 0x20;
    const MeteomodemModule m20(options, model);
    const std::vector<uint8_t> audio =
        Render(m20.Chips(4, nullptr), m20.ChipRate(), 4, sondegen::Impairments{});
    Decode(audio);
    EXPECT_EQ(doc.store.points.pointCount, 0);
    doc.settings.m2k2Trigger = kM20FrameLength;
    Decode(audio);
    EXPECT_EQ(doc.store.points.pointCount, 4);
    EXPECT_EQ(doc.store.flight.sondeserial, "M20 1006-3-01234");
}

// Frames decoded from noisy audio stay within bounds as the noise grows (Eb/N0 per
// information bit, the receiver's 12 kHz audio bandwidth); the demodulator does not care for
// the signal's polarity.
TEST_F(M10Audio, FramesDecodedAgainstNoise) {
    struct Case {
        double ebn0Db;
        bool invert;
        int minFrames, maxFrames;
    };
    const Case cases[] = {{13, false, 10, 10},
                          {13, true, 10, 10},
                          {10, false, 8, 10},
                          {8, false, 1, 8},
                          {0, false, 0, 0}};
    const FlightModel model{FlightParameters{}};
    const MeteomodemModule module(MeteomodemOptions{}, model);
    for (const Case& c : cases) {
        sondegen::Impairments imp;
        imp.ebn0Db = c.ebn0Db;
        imp.invert = c.invert;
        imp.lowpassHz = 12000;
        imp.lowpassOrder = 4;
        doc.store.points.pointCount = 0;
        Decode(Render(module.Chips(10, nullptr), module.ChipRate(), 10, imp, 7));
        EXPECT_GE(doc.store.points.pointCount, c.minFrames) << c.ebn0Db << " dB";
        EXPECT_LE(doc.store.points.pointCount, c.maxFrames) << c.ebn0Db << " dB";
    }
}

}  // namespace
}  // namespace teltrace

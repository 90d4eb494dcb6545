#include "core/decoders/m10pilot/M10PilotDecoder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FlightModel.h"
#include "M10PilotModule.h"
#include "Modem.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"
#include "support/DecoderRig.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

using sondegen::M10PilotModule;
using sondegen::M10PilotOptions;

std::string ReadText(const std::string& path) {
    const auto bytes = test::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

struct Announced : FixSubscriber {
    std::vector<int> points;
    void FixPublished(const DecodedFix& fix) override {
        if (fix.point >= 0) points.push_back(fix.point);
    }
};

void Put(std::vector<uint8_t>& f, int p, int width, uint32_t v) {
    for (int k = 0; k < width; ++k)
        f[static_cast<size_t>(p + k)] = static_cast<uint8_t>(v >> (8 * (width - 1 - k)));
}

// A frame with the given fields and a good check.
std::vector<uint8_t> Frame(int32_t lat, int32_t lon, uint32_t alt, uint16_t v1, uint16_t v2,
                           uint16_t vertical, uint32_t time, uint32_t date, uint8_t third = 0xAA) {
    std::vector<uint8_t> f(kM10PilotFrameBytes, 0x11);
    f[0] = f[1] = 0xAA;
    f[2] = third;
    Put(f, 6, 4, static_cast<uint32_t>(lat));
    Put(f, 10, 4, static_cast<uint32_t>(lon));
    Put(f, 14, 4, alt);
    Put(f, 18, 2, v1);
    Put(f, 20, 2, v2);
    Put(f, 22, 2, vertical);
    Put(f, 24, 4, time);
    Put(f, 28, 4, date);
    Put(f, 48, 2, M10PilotCheck({f.data(), 48}));
    return f;
}

// The decoder alone, in a live capture as its start leaves it: the record reset and the raw
// file open.
struct M10PilotFrames : ::testing::Test {
    test::DecoderRig<M10PilotDecoder> doc{DecoderMode::M10Pilot};
    Announced announced;

    void SetUp() override {
        doc.store.ResetAtCaptureStart(true);
        doc.store.record.Reset();
        doc.files.OpenM10PilotFile();
        doc.running = true;
        doc.publisher.Subscribe(FixStep::PointAdded, &announced);
    }
    void StopCapture() {
        doc.running = false;
        doc.files.CloseM10PilotFile();
    }
    M10PilotDecoder& Pilot() { return doc.decoder; }
    std::string RawFile() {
        return ReadText(doc.logs / ("M10_pilot_sonde" + SynopticFileName(test::kTestNow, "")));
    }
};

TEST(M10PilotCheck, IsCrc16Modbus) {
    const std::string text = "123456789";
    EXPECT_EQ(M10PilotCheck({reinterpret_cast<const uint8_t*>(text.data()), text.size()}), 0x4B37);
}

TEST_F(M10PilotFrames, AFrameGoesIntoPointRecordAndRawFile) {
    ASSERT_TRUE(doc.running);
    ASSERT_TRUE(doc.files.M10PilotFileOpen());
    // South and west, a descent with negative velocities, 12:34:56.789 on 15 Jul 2023.
    const std::vector<uint8_t> f =
        Frame(-34905000, -56210500, 123456, 0xFED4, 0x0190, 0xFC18, 123456789, 150723);
    ASSERT_TRUE(Pilot().DecodeFrame(f));

    const PointHistory& p = doc.store.points;
    ASSERT_EQ(p.pointCount, 1);
    EXPECT_EQ(announced.points, std::vector<int>{0});
    EXPECT_DOUBLE_EQ(p.pointLat[0], -34.905);
    EXPECT_DOUBLE_EQ(p.pointLon[0], -56.2105);
    EXPECT_DOUBLE_EQ(p.pointHeight[0], 1234.56);
    EXPECT_DOUBLE_EQ(p.pointPressure[0], PressureFromHeight(1234.56));
    EXPECT_NEAR(p.pointWindDir[0], std::atan2(4.0, -3.0) * 180 / 3.14159265, 1e-9);
    EXPECT_DOUBLE_EQ(p.pointWindSpeed[0], 5);
    EXPECT_DOUBLE_EQ(p.pointClimb[0], -10);
    EXPECT_EQ(p.pointGpsTowMs[0], (12 * 3600 + 34 * 60 + 56) * 1000 + 789);
    EXPECT_EQ(p.pointResidual[0], 0.001);

    const CurrentSondeRecord& r = doc.store.record;
    EXPECT_EQ(r.hardware, "M10 pilot");
    EXPECT_EQ(r.dateTime, "23-07-15 12:34:56.8");
    EXPECT_EQ(r.vspeed, -10);
    EXPECT_EQ(r.pressurealt, 1234.56);
    EXPECT_EQ(r.dewpoint, "undef");
    EXPECT_EQ(r.blockFlags, 15);
    EXPECT_EQ(doc.store.flight.sondeserial, "M10 pilot");
    EXPECT_EQ(doc.store.flight.currentWind.climb, -10);
    // Descending: the landing lies down the drift, north-west of here (V1 east, V2 north).
    const LatLon landing = doc.store.flight.landingPrediction;
    EXPECT_NEAR(landing.latitude, -34.905 + 4 * 123.456 / 111240, 1e-6);
    EXPECT_NEAR(landing.longitude, -56.2105 - 3 * 123.456 / 111240, 1e-6);

    std::string line;
    for (const uint8_t b : f)
        line += Format("%02X ", b);
    line += Format("[%04X]", M10PilotCheck({f.data(), 48}));
    line += " {-34.905000 -56.210500  1234.6 -3.00  4.00 -10.00 2023-7-15 12:34:56.8}\n";
    EXPECT_EQ(RawFile(), line);
}

TEST_F(M10PilotFrames, FramesWithoutTheirStartOrCheckAreRefused) {
    std::vector<uint8_t> badCheck = Frame(52000000, 13000000, 100000, 0, 0, 0, 100000000, 151226);
    badCheck[20] ^= 1;
    const std::vector<uint8_t> badStart =
        Frame(52000000, 13000000, 100000, 0, 0, 0, 100000000, 151226, 0xAB);
    EXPECT_FALSE(Pilot().DecodeFrame(badCheck));
    EXPECT_FALSE(Pilot().DecodeFrame(badStart));
    EXPECT_FALSE(Pilot().DecodeFrame({badStart.data(), 49}));
    EXPECT_EQ(doc.store.points.pointCount, 0);
    EXPECT_EQ(RawFile(), "");

    // Without a running capture the point is stored, the record left alone.
    StopCapture();
    ASSERT_TRUE(Pilot().DecodeFrame(Frame(52000000, 13000000, 100000, 0, 0, 0, 100000000, 151226)));
    EXPECT_EQ(doc.store.points.pointCount, 1);
    EXPECT_EQ(doc.store.record.hardware, "undefined");
}

// Whole transmissions through the level slicer.
struct M10PilotAudio : M10PilotFrames {
    sondegen::FlightModel model{sondegen::FlightParameters{}};

    std::vector<uint8_t> Render(int seconds, sondegen::Impairments imp = {}, uint32_t seed = 1) {
        const M10PilotModule module(M10PilotOptions{}, model);
        sondegen::FskRenderer renderer(M10PilotModule::kBitRate, M10PilotModule::kGaussianBt, imp,
                                       seed);
        std::vector<uint8_t> audio;
        renderer.Render(module.Bits(seconds, nullptr), seconds, {}, audio);
        return audio;
    }
    int Decode(const std::vector<uint8_t>& audio) {
        doc.store.points.pointCount = 0;
        announced.points.clear();
        Pilot().ResetForCaptureStart();
        for (const uint8_t s : audio)
            Pilot().ProcessSample(s);
        return static_cast<int>(announced.points.size());
    }
};

TEST_F(M10PilotAudio, PolarityDecidesWhichSignalDecodes) {
    sondegen::Impairments inverted;
    inverted.invert = true;
    const std::vector<uint8_t> normal = Render(4);
    ASSERT_EQ(Decode(normal), 4);
    const sondegen::FlightState s = model.At(3);
    EXPECT_NEAR(doc.store.points.pointLat[3], s.lat, 1e-6);
    EXPECT_NEAR(doc.store.points.pointHeight[3], s.alt, 0.01);
    EXPECT_EQ(doc.store.points.pointGpsTowMs[3], 36003000);
    EXPECT_EQ(Decode(Render(4, inverted)), 0);
    doc.settings.m10pPolarity = 1;
    EXPECT_EQ(Decode(normal), 0);
    EXPECT_EQ(Decode(Render(4, inverted)), 4);
}

TEST_F(M10PilotAudio, AStartForgetsTheFramesOfTheLastCapture) {
    // The first frame is held whole, but not yet found, when decoding stops.
    std::vector<uint8_t> audio = Render(1);
    audio.resize(5700);
    const std::vector<uint8_t> silence(48000, 128);
    std::vector<uint8_t> both = audio;
    both.insert(both.end(), silence.begin(), silence.end());
    EXPECT_EQ(Decode(both), 1);
    Decode(audio);
    EXPECT_EQ(Decode(silence), 0);
}

TEST_F(M10PilotAudio, FramesDecodedAgainstNoise) {
    struct Case {
        double snrDb;
        int minFrames, maxFrames;
    };
    const Case cases[] = {{20, 10, 10}, {12, 9, 10}, {-5, 0, 0}};
    for (const Case& c : cases) {
        sondegen::Impairments imp;
        imp.snrDb = c.snrDb;
        imp.lowpassHz = 6000;
        const int frames = Decode(Render(10, imp, 9));
        EXPECT_GE(frames, c.minFrames) << c.snrDb << " dB";
        EXPECT_LE(frames, c.maxFrames) << c.snrDb << " dB";
    }
}

}  // namespace
}  // namespace teltrace

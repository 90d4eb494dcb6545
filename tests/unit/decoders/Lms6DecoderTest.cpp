#include "core/decoders/lms6/Lms6Decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "FlightModel.h"
#include "Lms6Module.h"
#include "Modem.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"
#include "support/DecoderRig.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

using sondegen::FlightModel;
using sondegen::FlightParameters;
using sondegen::Lms6Module;
using sondegen::Lms6Options;

std::string ReadText(const std::string& path) {
    const auto bytes = test::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

FlightParameters SouthWest() {
    FlightParameters p;
    p.launchLat = -34.9;
    p.launchLon = -56.2;
    p.windFrom = 225;  // with a north part: a track along a parallel gives the fit no wind
    return p;
}

struct Lms6Messages : ::testing::Test {
    test::TempDir logs;
    test::DecoderRig<Lms6Decoder> doc{DecoderMode::Lms6};
    Lms6Decoder& lms6 = doc.decoder;
    FlightModel model{SouthWest()};
    Lms6Module module{Lms6Options{}, model};

    void SetUp() override {
        doc.settings.logDirectory = logs.slashed();
        doc.store.ResetAtCaptureStart(true);
    }
    // Second k's message as the ring holds it: the message, then the characters after it.
    std::vector<uint8_t> Held(int second) const {
        std::vector<uint8_t> m = module.Characters(second, nullptr);
        m.resize(kLms6MessageBytes);
        return m;
    }
};

TEST_F(Lms6Messages, AMessageFillsThePointTheRecordAndTheHexLog) {
    doc.running = true;
    doc.store.record.temperature = 5;
    doc.store.record.relativehumidity = 50;
    doc.store.record.dewpoint =
        "-4.6\xB0"
        "C";
    const std::vector<uint8_t> m = Held(3);
    ASSERT_TRUE(lms6.DecodeMessage(m));
    const PointHistory& p = doc.store.points;
    ASSERT_EQ(p.pointCount, 1);
    const sondegen::FlightState s = model.At(3);
    EXPECT_EQ(p.pointFrameNumber[0], 1003);
    EXPECT_EQ(p.pointGpsTowMs[0], 302403000);
    EXPECT_NEAR(p.pointHourOfDay[0], 12 + 3 / 3600.0, 1e-12);
    EXPECT_NEAR(p.pointLat[0], s.lat, 1e-7);
    EXPECT_NEAR(p.pointLon[0], s.lon, 1e-7);
    EXPECT_LT(p.pointLat[0], 0);
    EXPECT_LT(p.pointLon[0], 0);
    EXPECT_NEAR(p.pointHeight[0], s.alt, 1e-3);
    EXPECT_DOUBLE_EQ(p.pointPressure[0], PressureFromHeight(p.pointHeight[0]));
    EXPECT_EQ(p.pointResidual[0], 0.001);
    EXPECT_EQ(p.pointSerial[0], "LMS6-4321");
    for (const auto* flags : {&p.pointStatusOk, &p.pointPtuOk, &p.pointGpsTimeOk, &p.pointGpsRawOk,
                              &p.pointPositionOk, &p.pointAuxOk})
        EXPECT_EQ((*flags)[0], 1);

    const CurrentSondeRecord& r = doc.store.record;
    EXPECT_EQ(r.hardware, "LMS6-4321");
    EXPECT_EQ(r.frame, 1003);
    EXPECT_EQ(r.dateTime, "Wed 12:00:03.000");
    EXPECT_TRUE(std::isnan(r.temperature));  // not sent: unknown
    EXPECT_TRUE(std::isnan(r.relativehumidity));
    EXPECT_EQ(r.dewpoint, "undef");
    EXPECT_EQ(r.blockFlags, 63);
    EXPECT_EQ(r.calibrationMissing, kCalibrationAllMissing);  // the store's own mask
    EXPECT_EQ(r.latitude, p.pointLat[0]);
    EXPECT_EQ(doc.store.flight.sondeserial, "LMS6-4321");
    EXPECT_EQ(doc.store.flight.lastFrameNumber, 1003);
    EXPECT_EQ(doc.store.flight.missiondatetime, "2026121512Z");
    EXPECT_EQ(doc.ui.infoRefreshes, 1);

    // Bytes 0 .. n + 13: the message, its check and the two characters after it.
    std::string hex;
    for (int k = 0; k < 60 + 14; ++k)
        hex += Format("%02X ", m[static_cast<size_t>(k)]);
    EXPECT_EQ(ReadText(logs / "digitalsonde2026121512Z_LMS6-4321.txt"), hex + "\n");
    EXPECT_EQ(hex.substr(0, 9), "24 52 54 ");
    EXPECT_EQ(hex.substr(12, 18), "10 E1 03 EB 00 3C ");  // serial, frame, length
}

TEST_F(Lms6Messages, WindAndClimbComeFromTheTrack) {
    doc.settings.launchLat = -34.9;
    for (int k = 0; k <= 45; ++k)
        ASSERT_TRUE(lms6.DecodeMessage(Held(k))) << k;
    const PointHistory& p = doc.store.points;
    EXPECT_EQ(p.pointWindSpeed[40], 0);  // 40 points before it are too few
    EXPECT_NEAR(p.pointWindSpeed[45], 10, 0.05);
    EXPECT_NEAR(p.pointWindDir[45], 225, 0.5);
    EXPECT_NEAR(p.pointClimb[45], 5, 1e-6);
    EXPECT_NEAR(doc.store.flight.climbRate, 5, 1e-6);
    EXPECT_NEAR(doc.store.record.vspeed, 5, 1e-6);
    EXPECT_EQ(doc.store.record.windspeed, p.pointWindSpeed[45]);
}

// The decoder counts what its frame processing made of each message; a message with another
// header is no frame of this family and is not counted as found.
TEST_F(Lms6Messages, FrameResultsAreCounted) {
    const std::vector<uint8_t> good = Held(1);
    std::vector<uint8_t> badCheck = Held(1);
    badCheck[19] ^= 0x10;
    std::vector<uint8_t> otherHeader = Held(1);
    otherHeader[2] = 'M';
    EXPECT_TRUE(lms6.DecodeMessage(good));
    EXPECT_FALSE(lms6.DecodeMessage(badCheck));
    EXPECT_FALSE(lms6.DecodeMessage(otherHeader));
    EXPECT_FALSE(lms6.DecodeMessage(std::span(good).first(60 + 13)));  // one byte short
    const FrameCounts& counts = lms6.Counts();
    EXPECT_EQ(counts.found, 3);
    EXPECT_EQ(counts.ok, 1);
    EXPECT_EQ(counts.checkFailed, 1);
    EXPECT_EQ(counts.badLength, 1);
    EXPECT_EQ(counts.implausible, 0);
}

TEST_F(Lms6Messages, LengthCheckHeaderAndShortInputAreRefused) {
    struct Case {
        int payload;
        bool decoded;
    };
    for (const Case c : {Case{20, false}, Case{21, true}, Case{199, true}, Case{200, false}}) {
        Lms6Options o;
        o.payloadLength = c.payload;
        const Lms6Module sized(o, model);
        std::vector<uint8_t> m = sized.Characters(0, nullptr);
        m.resize(kLms6MessageBytes);
        doc.store.points.pointCount = 0;
        doc.store.points.pointStatusOk[0] = 7;
        EXPECT_EQ(lms6.DecodeMessage(m), c.decoded) << c.payload;
        // A length outside 21 .. 199 leaves even the flags alone.
        if (!c.decoded) {
            EXPECT_EQ(doc.store.points.pointStatusOk[0], 7) << c.payload;
        }
    }

    doc.store.points.pointCount = 4;
    doc.store.points.pointStatusOk[4] = 1;
    const CurrentSondeRecord before = doc.store.record;
    const int refreshes = doc.ui.infoRefreshes;
    std::vector<uint8_t> bad = Held(1);
    bad[19] ^= 0x10;
    EXPECT_FALSE(lms6.DecodeMessage(bad));
    EXPECT_EQ(doc.store.points.pointCount, 4);
    EXPECT_EQ(doc.store.points.pointStatusOk[4], 0);  // the point's flags are cleared
    EXPECT_EQ(doc.store.record.frame, before.frame);
    EXPECT_EQ(doc.ui.infoRefreshes, refreshes + 1);

    std::vector<uint8_t> rm = Held(1);
    rm[2] = 'M';
    EXPECT_FALSE(lms6.DecodeMessage(rm));
    const std::vector<uint8_t> good = Held(1);
    EXPECT_FALSE(lms6.DecodeMessage(std::span(good).first(60 + 13)));  // one byte short
    EXPECT_EQ(doc.store.points.pointCount, 4);
    EXPECT_TRUE(lms6.DecodeMessage(std::span(good).first(60 + 14)));
    EXPECT_FALSE(std::filesystem::exists(logs / "digitalsonde2026121512Z_.txt"));
}

// Whole transmissions through the character demodulator.
struct Lms6Audio : Lms6Messages {
    std::vector<uint8_t> Render(const std::vector<uint8_t>& lineBits, int seconds,
                                sondegen::Impairments imp = {}, uint32_t seed = 1) {
        std::vector<uint8_t> levels = lineBits;
        for (uint8_t& b : levels)
            b ^= 1;  // the renderer's 1 is the lower level
        sondegen::FskRenderer renderer(Lms6Module::kBitRate, Lms6Module::kGaussianBt, imp, seed);
        renderer.SetBitPhase(Lms6Module::kBitPhase);
        std::vector<uint8_t> audio;
        renderer.Render(levels, seconds, {}, audio);
        return audio;
    }
    int Decode(const std::vector<uint8_t>& audio) {
        doc.store.points.pointCount = 0;
        lms6.ResetForCaptureStart();
        for (const uint8_t s : audio)
            lms6.ProcessLms6Sample(s);
        return doc.store.points.pointCount;
    }
};

TEST_F(Lms6Audio, PolarityDecidesWhichSignalDecodes) {
    const std::vector<uint8_t> bits = module.Bits(4, nullptr);
    for (const bool inverted : {false, true}) {
        sondegen::Impairments imp;
        imp.invert = inverted;
        const std::vector<uint8_t> audio = Render(bits, 4, imp);
        doc.settings.lms6Polarity = inverted;
        EXPECT_EQ(Decode(audio), 4) << inverted;
        EXPECT_EQ(doc.store.points.pointFrameNumber[3], 1003);
        doc.settings.lms6Polarity = !inverted;
        EXPECT_EQ(Decode(audio), 0) << inverted;
    }
}

TEST_F(Lms6Audio, AStartForgetsTheCharactersOfTheLastCapture) {
    // A message arrives whole, but decoding stops before 500 characters have followed it.
    std::vector<uint8_t> first(40, 1);
    const std::vector<uint8_t> chars = module.Characters(0, nullptr);
    for (int k = 0; k < 300; ++k)
        Lms6Module::AppendCharacter(first, chars[static_cast<size_t>(k)]);
    first.insert(first.end(), 200, 1);
    std::vector<uint8_t> second(400, 1);
    for (int k = 0; k < 400; ++k)
        Lms6Module::AppendCharacter(second, static_cast<uint8_t>(k * 7 + 1));
    second.insert(second.end(), 200, 1);

    std::vector<uint8_t> both = first;
    both.insert(both.end(), second.begin(), second.end());
    const uint64_t start = lms6.CharactersFound();
    EXPECT_EQ(Decode(Render(both, 1)), 1);  // one capture: the message comes out
    EXPECT_EQ(lms6.CharactersFound() - start, 700u);

    Decode(Render(first, 1));
    EXPECT_EQ(Decode(Render(second, 1)), 0);  // a new capture: it does not
}

// Messages decoded from noisy audio stay within bounds as the noise grows.
TEST_F(Lms6Audio, MessagesDecodedAgainstNoise) {
    struct Case {
        double snrDb;
        int minPoints, maxPoints;
    };
    const Case cases[] = {{30, 10, 10}, {20, 8, 10}, {15, 3, 10}, {10, 0, 3}, {4, 0, 0}};
    const std::vector<uint8_t> bits = module.Bits(10, nullptr);
    for (const Case& c : cases) {
        sondegen::Impairments imp;
        imp.snrDb = c.snrDb;
        const int points = Decode(Render(bits, 10, imp, 5));
        EXPECT_GE(points, c.minPoints) << c.snrDb << " dB";
        EXPECT_LE(points, c.maxPoints) << c.snrDb << " dB";
    }
}

}  // namespace
}  // namespace teltrace

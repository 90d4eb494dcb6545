#include "core/decoders/srs/SrsDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "FlightModel.h"
#include "Modem.h"
#include "SrsModule.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"
#include "support/DecoderRig.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

using sondegen::SrsMessage;
using sondegen::SrsModule;

std::string ReadText(const std::string& path) {
    const auto bytes = test::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

sondegen::SrsKind KindOf(SrsVariant v) {
    return v == SrsVariant::C34 ? sondegen::SrsKind::C34 : sondegen::SrsKind::C50;
}

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct Announced : FixSubscriber {
    std::vector<int> points;
    void FixPublished(const DecodedFix& fix) override {
        if (fix.point >= 0) points.push_back(fix.point);
    }
};

// Messages straight into a decoder of either variant, as while capture runs.
struct SrsMessages : ::testing::Test {
    test::TempDir logs;
    test::DecoderRig<SrsDecoder> doc{DecoderMode::SrsC34, SrsVariant::C34};
    // The other variant shares the rig's context, as both share one store while capturing.
    SrsDecoder otherVariant{doc.context, SrsVariant::C50};
    Announced announced;

    void SetUp() override {
        doc.settings.logDirectory = logs.slashed();
        doc.store.ResetAtCaptureStart(true);
        doc.running = true;
        doc.publisher.Subscribe(FixStep::PointAdded, &announced);
    }
    void TearDown() override {
        doc.running = false;
        doc.publisher.Unsubscribe(FixStep::PointAdded, &announced);
    }
    SrsDecoder& Decoder(SrsVariant v) {
        const DecoderMode mode = v == SrsVariant::C34 ? DecoderMode::SrsC34 : DecoderMode::SrsC50;
        doc.settings.decode = static_cast<int32_t>(mode);
        return v == SrsVariant::C34 ? doc.decoder : otherVariant;
    }
    static bool Send(SrsDecoder& d, int type, uint32_t value, bool damaged = false) {
        SrsMessage m;
        m.type = type;
        m.value = value;
        m.damaged = damaged;
        return d.DecodeMessage(SrsModule::Characters(m));
    }
    std::string Log(SrsVariant v) {
        return ReadText(doc.files.PathOf(v == SrsVariant::C34 ? SessionFile::SrsC34Log
                                                              : SessionFile::SrsC50Log));
    }
};

TEST(SrsAngle, ScaledPerVariantWithSouthAndWestNegative) {
    struct Case {
        SrsVariant variant;
        uint32_t value;
        double degrees;
    };
    const Case cases[] = {
        {SrsVariant::C34, 48305000, 48.5083333333},
        {SrsVariant::C50, 483050000, 48.5083333333},
        {SrsVariant::C34, static_cast<uint32_t>(-48305000), -48.5083333333},
        {SrsVariant::C50, static_cast<uint32_t>(-1560300000), -156.05},
        {SrsVariant::C34, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(SrsAngle(c.variant, c.value), c.degrees, 1e-9) << c.value;
        // What the synthesizer sends for an angle reads back as it.
        EXPECT_NEAR(SrsAngle(c.variant, SrsModule::AngleValue(KindOf(c.variant), c.degrees)),
                    c.degrees, 2e-6);
    }
}

TEST_F(SrsMessages, AFlightOfMessagesStoresAPointOnlyAtTheAltitude) {
    SrsDecoder& c34 = Decoder(SrsVariant::C34);
    const PointHistory& p = doc.store.points;
    const CurrentSondeRecord& r = doc.store.record;
    ASSERT_TRUE(Send(c34, 102, 21));
    ASSERT_TRUE(Send(c34, 20, 151226));
    ASSERT_TRUE(Send(c34, 21, 103456));
    ASSERT_TRUE(Send(c34, 1, Bits(850.5f)));
    ASSERT_TRUE(Send(c34, 3, Bits(-12.25f)));
    ASSERT_TRUE(Send(c34, 7, Bits(-20.0f)));
    ASSERT_TRUE(Send(c34, 22, 48305000));
    ASSERT_TRUE(Send(c34, 23, 11034500));
    ASSERT_TRUE(Send(c34, 25, 200));
    ASSERT_TRUE(Send(c34, 26, 2000));
    EXPECT_EQ(p.pointCount, 0);
    EXPECT_TRUE(announced.points.empty());
    ASSERT_TRUE(Send(c34, 24, 15234));

    ASSERT_EQ(p.pointCount, 1);
    EXPECT_EQ(announced.points, std::vector<int>{0});
    const double humidity =
        100 * std::exp(17.67 * -20 / (-20 + 243.5)) / std::exp(17.67 * -12.25 / (-12.25 + 243.5));
    EXPECT_EQ(p.pointGpsTowMs[0], (10 * 3600 + 34 * 60 + 56) * 1000);
    EXPECT_NEAR(p.pointLat[0], 48.508333, 1e-6);
    EXPECT_NEAR(p.pointLon[0], 11.0575, 1e-9);
    EXPECT_DOUBLE_EQ(p.pointHeight[0], 1523.4);
    EXPECT_EQ(p.pointPressure[0], 850.5);
    EXPECT_EQ(p.pointTemperature[0], -12.25);
    EXPECT_NEAR(p.pointHumidity[0], humidity, 1e-9);
    EXPECT_EQ(p.pointWindDir[0], 20);  // 200.0 degrees blowing to: from 20
    EXPECT_NEAR(p.pointWindSpeed[0], 10.3, 1e-12);
    EXPECT_EQ(p.pointResidual[0], 0.001);
    EXPECT_EQ(p.pointStatusOk[0] + p.pointPtuOk[0] + p.pointGpsTimeOk[0] + p.pointGpsRawOk[0], 4);
    EXPECT_EQ(p.pointPtuRaw[0][0], 8505);
    EXPECT_EQ(p.pointPtuRaw[0][2], static_cast<int32_t>(-12.25 * 10 + 2730));
    EXPECT_EQ(p.pointPtuRaw[0][6], static_cast<int32_t>(-20.0 * 10 + 2730));

    EXPECT_EQ(r.hardware, "SRS-C34");
    EXPECT_EQ(r.dateTime, "10:34:56");
    EXPECT_EQ(r.pressure, 850.5);
    EXPECT_DOUBLE_EQ(r.pressurealt, PressureAltitude(850.5));
    EXPECT_EQ(r.dewpoint,
              "-20.0\xB0"
              "C");
    EXPECT_EQ(r.altitude, p.pointHeight[0]);
    EXPECT_EQ(r.blockFlags, 15);
    EXPECT_EQ(doc.store.calibration.calibrationMissing, 0u);
    EXPECT_EQ(doc.store.flight.lastGoodPosition.height, p.pointHeight[0]);

    EXPECT_EQ(Log(SrsVariant::C34),
              "00FF 66 00000015 7BEC equipment  21\n"
              "00FF 14 00024EBA 1E3F date 26-12-15\n"
              "00FF 15 00019420 CA4B time 10:34:56\n"
              "00FF 01 4454A000 39AE press  850.5 hPa\n"
              "00FF 03 C1440000 0820 temp  -12.2 \xB0"
              "C\n"
              "00FF 07 C1A00000 68F8 dewpt  -20.0 \xB0"
              "C\n"
              "00FF 16 02E11368 7458 lat    48.50833\n"
              "00FF 17 00A85F84 A252 lon    11.05750\n"
              "00FF 19 000000C8 E1BA wind    20.0 kts\n"
              "00FF 1A 000007D0 F19F wind   200.0 \xB0\n"
              "00FF 18 00003B82 D58F alt  1523.4 m\n");
}

TEST_F(SrsMessages, AnAltitudeBeforeAnyPositionKeepsTheLastGoodPosition) {
    SrsDecoder& c50 = Decoder(SrsVariant::C50);
    doc.store.flight.lastGoodPosition = {-34.5, -56.25, 10};
    ASSERT_TRUE(Send(c50, 24, 1000));
    EXPECT_EQ(doc.store.points.pointLat[0], -34.5);
    EXPECT_EQ(doc.store.points.pointLon[0], -56.25);
    EXPECT_EQ(doc.store.points.pointHeight[0], 100);
    // A southern position in two's complement, and one beyond the globe left unused.
    ASSERT_TRUE(Send(c50, 22, SrsModule::AngleValue(sondegen::SrsKind::C50, -34.9)));
    ASSERT_TRUE(Send(c50, 23, 1900000000));
    ASSERT_TRUE(Send(c50, 24, 1010));
    EXPECT_NEAR(doc.store.points.pointLat[1], -34.9, 1e-7);
    EXPECT_EQ(doc.store.points.pointLon[1], -56.25);
}

TEST_F(SrsMessages, ChecksumFailuresDifferBetweenTheVariants) {
    SrsDecoder& c34 = Decoder(SrsVariant::C34);
    ASSERT_TRUE(Send(c34, 22, 48305000));
    ASSERT_TRUE(Send(c34, 1, Bits(900.0f)));
    // C34: logged as bad and unused, except the equipment code.
    EXPECT_TRUE(Send(c34, 22, 51000000, true));
    EXPECT_TRUE(Send(c34, 102, 56, true));
    EXPECT_NEAR(doc.store.record.latitude, 48.508333, 1e-6);
    EXPECT_EQ(c34.Latest().noPressure, 1);
    ASSERT_TRUE(Send(c34, 1, Bits(800.0f)));
    EXPECT_EQ(doc.store.record.pressure, 0);  // no pressure sensor: every pressure reads 0
    EXPECT_EQ(c34.Latest().pressure, 0);
    ASSERT_TRUE(Send(c34, 102, 21));
    ASSERT_TRUE(Send(c34, 1, Bits(800.0f)));
    EXPECT_EQ(doc.store.record.pressure, 800);

    const std::string log = Log(SrsVariant::C34);
    EXPECT_NE(log.find("00FF 16 030A32C0 0543 lat    51.00000     bad CRC\n"), std::string::npos);
    EXPECT_NE(log.find("00FF 66 00000038 8EC9 equipment  56     bad CRC\n"), std::string::npos);
    EXPECT_NE(log.find("press    0.0 hPa\n"), std::string::npos);
    EXPECT_EQ(c34.Counts().found, 7);
    EXPECT_EQ(c34.Counts().checkFailed, 2);

    // C50: dropped without a line, the equipment code too; the second check character counts
    // as much as the first.
    SrsDecoder& c50 = Decoder(SrsVariant::C50);
    EXPECT_FALSE(Send(c50, 22, 510000000, true));
    EXPECT_FALSE(Send(c50, 102, 56, true));
    std::vector<uint8_t> secondSpoilt = SrsModule::Characters({srs::kTypeLatitude, 510000000});
    secondSpoilt[8] ^= 0x01;
    EXPECT_FALSE(c50.DecodeMessage(secondSpoilt));
    EXPECT_EQ(c50.Latest().noPressure, 0);
    EXPECT_NEAR(doc.store.record.latitude, 48.508333, 1e-6);
    EXPECT_EQ(ReadText(doc.files.PathOf(SessionFile::SrsC50Log)), "");
    EXPECT_EQ(c50.Counts().checkFailed, 3);
    EXPECT_EQ(c50.Counts().ok, 0);
}

TEST_F(SrsMessages, TheC50ReportsNoPressureAndSendsHumidity) {
    SrsDecoder& c50 = Decoder(SrsVariant::C50);
    ASSERT_TRUE(Send(c50, 1, Bits(850.0f)));
    ASSERT_TRUE(Send(c50, 16, Bits(45.5f)));
    ASSERT_TRUE(Send(c50, 9, Bits(1.5f)));
    ASSERT_TRUE(Send(c50, 24, 100));
    const PointHistory& p = doc.store.points;
    EXPECT_EQ(p.pointPressure[0], 0);
    EXPECT_EQ(p.pointHumidity[0], 45.5);
    EXPECT_EQ(p.pointPtuRaw[0][0], 0);
    EXPECT_EQ(p.pointPtuRaw[0][8], 2745);
    EXPECT_EQ(doc.store.record.hardware, "undefined");  // no time message yet
    EXPECT_EQ(Log(SrsVariant::C50),
              "00FF 01 44548000 19EE press    0.0 hPa\n"
              "00FF 10 42360000 8805 RH   45.5 %\n"
              "00FF 09 3FC00000 0896 unk [09] 1.500000 1069547520\n"
              "00FF 18 00000064 7C23 alt    10.0 m\n");

    // Without a running capture only the humidity (and the equipment code) is taken.
    doc.running = false;
    ASSERT_TRUE(Send(c50, 16, Bits(30.0f)));
    ASSERT_TRUE(Send(c50, 3, Bits(5.0f)));
    ASSERT_TRUE(Send(c50, 24, 200));
    EXPECT_EQ(c50.Latest().humidity, 30);
    EXPECT_TRUE(std::isnan(c50.Latest().temperature));  // never taken: still unknown
    EXPECT_EQ(p.pointCount, 1);
}

TEST_F(SrsMessages, RubbishThatPassesTheChecksumStoresNoRubbish) {
    SrsDecoder& c34 = Decoder(SrsVariant::C34);
    const uint32_t nan = 0x7FC00000;
    ASSERT_TRUE(Send(c34, 3, Bits(10.0f)));
    ASSERT_TRUE(Send(c34, 3, nan));
    ASSERT_TRUE(Send(c34, 2, Bits(3e38f)));
    ASSERT_TRUE(Send(c34, 7, Bits(-243.5f)));
    EXPECT_EQ(c34.Latest().temperature, 10);
    EXPECT_EQ(doc.store.points.pointPtuRaw[0][1], INT32_MAX);
    EXPECT_TRUE(std::isfinite(doc.store.record.relativehumidity));
}

TEST_F(SrsMessages, ATimeNoClockShowsIsLoggedButNotTaken) {
    SrsDecoder& c34 = Decoder(SrsVariant::C34);
    ASSERT_TRUE(Send(c34, 21, 103456));
    for (const uint32_t v : {246000u, 106000u, 103460u, 4294967295u})
        ASSERT_TRUE(Send(c34, 21, v)) << v;
    ASSERT_TRUE(Send(c34, 24, 15234));
    ASSERT_EQ(doc.store.points.pointCount, 1);
    EXPECT_EQ(doc.store.points.pointGpsTowMs[0], (10 * 3600 + 34 * 60 + 56) * 1000);
    EXPECT_EQ(doc.store.record.dateTime, "10:34:56");
    EXPECT_NE(Log(SrsVariant::C34).find("time 24:60:00"), std::string::npos);
}

// Whole transmissions through the tone demodulator.
struct SrsAudio : SrsMessages {
    sondegen::FlightModel model{sondegen::FlightParameters{}};

    std::vector<uint8_t> Render(const sondegen::SrsOptions& o, int seconds,
                                std::vector<std::string>* truth, sondegen::Impairments imp = {},
                                uint32_t seed = 1, double toneOffsetHz = 0) {
        const SrsModule module(o, model);
        sondegen::FskRenderer renderer(SrsModule::kBitRate, SrsModule::kGaussianBt, imp, seed);
        renderer.SetTones(
            {SrsModule::kToneOfOne + toneOffsetHz, SrsModule::kToneOfZero + toneOffsetHz});
        if (imp.ebn0Db) renderer.LeaveHeadroom();
        std::vector<uint8_t> audio;
        renderer.Render(module.Bits(seconds, truth), seconds, {}, audio);
        // Quiet air after the last message, which is read a few bits after it ends.
        audio.resize(audio.size() + 5 * 48000, 128);
        return audio;
    }
    int Decode(SrsDecoder& d, const std::vector<uint8_t>& audio) {
        doc.store.points.pointCount = 0;
        announced.points.clear();
        d.ResetForCaptureStart();
        for (const uint8_t s : audio)
            d.ProcessSample(s);
        return static_cast<int>(announced.points.size());
    }
};

TEST_F(SrsAudio, BothVariantsDecodeAsSent) {
    for (const SrsVariant v : {SrsVariant::C34, SrsVariant::C50}) {
        sondegen::SrsOptions o;
        o.variant = KindOf(v);
        std::vector<std::string> truth;
        SrsDecoder& d = Decoder(v);
        ASSERT_EQ(Decode(d, Render(o, 4, &truth)), 4);
        ASSERT_EQ(truth.size(), 4u);
        const PointHistory& p = doc.store.points;
        for (int k = 0; k < 4; ++k) {
            const sondegen::FlightState s = model.At(k);
            EXPECT_EQ(p.pointGpsTowMs[k], 36000000 + 1000 * k);
            EXPECT_NEAR(p.pointLat[k], s.lat, 2e-6);
            EXPECT_NEAR(p.pointLon[k], s.lon, 2e-6);
            EXPECT_NEAR(p.pointHeight[k], s.alt, 0.05);
            EXPECT_NEAR(p.pointTemperature[k], s.temperature, 1e-4);
            EXPECT_NEAR(p.pointHumidity[k], s.humidity, 0.01);
            EXPECT_NEAR(p.pointPressure[k], v == SrsVariant::C34 ? s.pressure : 0, 1e-3);
            EXPECT_NEAR(p.pointWindDir[k], 270, 0.1);
            EXPECT_NEAR(p.pointWindSpeed[k], 10, 0.03);
        }
    }
}

TEST_F(SrsAudio, AStartForgetsTheMessagesOfTheLastCapture) {
    SrsDecoder& d = Decoder(SrsVariant::C34);
    std::vector<uint8_t> audio = Render({}, 1, nullptr);
    audio.resize(48000);
    const std::vector<uint8_t> silence(5 * 48000, 128);
    std::vector<uint8_t> both = audio;
    both.insert(both.end(), silence.begin(), silence.end());
    EXPECT_EQ(Decode(d, both), 1);
    Decode(d, audio);
    EXPECT_EQ(Decode(d, silence), 0);
}

TEST_F(SrsAudio, PointsDecodedAgainstNoise) {
    struct Case {
        double snrDb;
        int minPoints, maxPoints;
    };
    const Case cases[] = {{20, 10, 10}, {10, 10, 10}, {4, 6, 10}, {-10, 0, 0}};
    SrsDecoder& d = Decoder(SrsVariant::C34);
    for (const Case& c : cases) {
        sondegen::Impairments imp;
        imp.snrDb = c.snrDb;
        imp.lowpassHz = 6000;
        const int points = Decode(d, Render({}, 10, nullptr, imp, 9));
        EXPECT_GE(points, c.minPoints) << c.snrDb << " dB";
        EXPECT_LE(points, c.maxPoints) << c.snrDb << " dB";
    }
}

// Weak signals at the Eb/N0 of the yield benchmark (6 kHz receiver low-pass): the share of the
// messages sent that decode with a good check, each once.
TEST_F(SrsAudio, MessagesDecodedAtWeakSignals) {
    struct Case {
        SrsVariant variant;
        double ebn0Db;
        double ppm;
        double least;
    };
    const Case cases[] = {
        {SrsVariant::C50, 12, 0, 0.96},    {SrsVariant::C34, 12, 0, 0.96},
        {SrsVariant::C50, 10, 3000, 0.85}, {SrsVariant::C34, 10, -3000, 0.85},
        {SrsVariant::C50, 14, 0, 0.99},
    };
    constexpr int kSeconds = 20;
    for (const Case& c : cases) {
        sondegen::SrsOptions o;
        o.variant = KindOf(c.variant);
        sondegen::Impairments imp;
        imp.ebn0Db = c.ebn0Db;
        imp.clockPpm = c.ppm;
        imp.lowpassHz = 6000;
        imp.lowpassOrder = 4;
        const SrsModule module(o, model);
        int sent = 0;
        for (int k = 0; k < kSeconds; ++k)
            sent += static_cast<int>(module.Messages(k).size());
        SrsDecoder& d = Decoder(c.variant);
        const FrameCounts before = d.Counts();
        Decode(d, Render(o, kSeconds, nullptr, imp, 5));
        const auto ok = static_cast<int>(d.Counts().ok - before.ok);
        EXPECT_GE(ok, c.least * sent) << c.ebn0Db << " dB, " << c.ppm << " ppm";
        EXPECT_LE(ok, sent) << c.ebn0Db << " dB: a message taken twice";
    }
}

// A sonde whose tones are off their frequencies: beyond a few tens of hertz the phase no
// longer runs on as the whole-character decision expects, and where it fails its check the
// bit-by-bit decision is taken (without it not one message of 100 Hz off decodes).
TEST_F(SrsAudio, TonesOffTheirFrequencies) {
    struct Case {
        double offsetHz;
        int least;
    };
    const int sent = 6 * 10 + 2;
    const Case cases[] = {{-100, sent - 1}, {-40, sent - 1}, {40, sent - 1}, {100, 50}};
    for (const Case& c : cases) {
        sondegen::Impairments imp;
        imp.snrDb = 20;
        imp.lowpassHz = 6000;
        SrsDecoder& d = Decoder(SrsVariant::C34);
        const FrameCounts before = d.Counts();
        Decode(d, Render({}, 6, nullptr, imp, 3, c.offsetHz));
        const auto ok = static_cast<int>(d.Counts().ok - before.ok);
        EXPECT_GE(ok, c.least) << c.offsetHz << " Hz";
        EXPECT_LE(ok, sent) << c.offsetHz << " Hz";
    }
}

}  // namespace
}  // namespace teltrace

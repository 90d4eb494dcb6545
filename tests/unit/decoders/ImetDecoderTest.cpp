#include "core/decoders/imet/ImetDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <set>
#include <sstream>

#include "FlightModel.h"
#include "FrameBytes.h"
#include "ImetModule.h"
#include "Modem.h"
#include "core/session/CommandTable.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"
#include "support/DecoderAccess.h"
#include "support/DecoderRig.h"
#include "support/FakeAudioInput.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

using sondegen::FlightModel;
using sondegen::FlightParameters;
using sondegen::ImetModule;
using sondegen::ImetOptions;

std::string ReadText(const std::string& path) {
    const auto bytes = test::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Collects the points announced to the observers.
struct Announced : FixSubscriber {
    std::vector<int> points;
    void FixPublished(const DecodedFix& fix) override {
        if (fix.point >= 0) points.push_back(fix.point);
    }
};

struct ImetMessages : ::testing::Test {
    test::TempDir logs;
    test::DecoderRig<ImetDecoder> doc{DecoderMode::Imet};
    ImetDecoder& imet = doc.decoder;
    Announced announced;

    void SetUp() override {
        doc.settings.logDirectory = logs.slashed();
        doc.settings.decode = static_cast<int32_t>(DecoderMode::Imet);
        doc.store.ResetAtCaptureStart(true);
        doc.publisher.Subscribe(FixStep::PointAdded, &announced);
    }
    void TearDown() override { doc.publisher.Unsubscribe(FixStep::PointAdded, &announced); }

    static std::vector<uint8_t> Gps(double lat, double lon, int altitudeField, int second = 5) {
        std::vector<uint8_t> b(18);
        b[0] = 1;
        b[1] = 2;
        sondegen::PutLeFloat(b.data(), 2, static_cast<float>(lat));
        sondegen::PutLeFloat(b.data(), 6, static_cast<float>(lon));
        sondegen::PutLe16(b.data(), 10, static_cast<uint32_t>(altitudeField));
        b[13] = 10;
        b[14] = 0;
        b[15] = static_cast<uint8_t>(second);
        return ImetModule::Seal(b);
    }
    static std::vector<uint8_t> Ptu(double pressure, double temperature, double humidity) {
        std::vector<uint8_t> b(14);
        b[0] = 1;
        b[1] = 1;
        sondegen::PutLe24(b.data(), 4, static_cast<uint32_t>(std::lround(pressure * 100)));
        sondegen::PutLe16(b.data(), 7,
                          static_cast<uint32_t>(std::lround(temperature * 100)) & 0xFFFF);
        sondegen::PutLe16(b.data(), 9, static_cast<uint32_t>(std::lround(humidity * 100)));
        return ImetModule::Seal(b);
    }
    static std::vector<uint8_t> GpsExtended(float a, float b, float vertical) {
        std::vector<uint8_t> m(30);
        m[0] = 1;
        m[1] = 5;
        sondegen::PutLeFloat(m.data(), 2, 52.5f);
        sondegen::PutLeFloat(m.data(), 6, 13.5f);
        sondegen::PutLe16(m.data(), 10, 6000);
        sondegen::PutLeFloat(m.data(), 13, a);
        sondegen::PutLeFloat(m.data(), 17, b);
        sondegen::PutLeFloat(m.data(), 21, vertical);
        m[25] = 10;
        m[26] = 0;
        m[27] = 9;
        return ImetModule::Seal(m);
    }
    static std::vector<uint16_t> Characters(const std::vector<uint8_t>& bytes) {
        std::vector<uint16_t> c(kImetMessageCharacters, ImetCharacter(0x55));
        for (size_t k = 0; k < bytes.size(); ++k)
            c[k] = ImetCharacter(bytes[k]);
        return c;
    }
    bool Decode(const std::vector<uint8_t>& bytes) { return imet.DecodeMessage(Characters(bytes)); }
};

TEST_F(ImetMessages, AGpsMessageOpensAPointTheMessagesAfterItComplete) {
    const PointHistory& p = doc.store.points;
    ASSERT_TRUE(Decode(Ptu(1001.5, 12.25, 60)));  // before any GPS: into slot 0
    EXPECT_EQ(p.pointCount, 0);
    EXPECT_EQ(p.pointPressure[0], 1001.5);

    ASSERT_TRUE(Decode(Gps(-34.5, -56.25, 5000 + 1234, 7)));
    ASSERT_EQ(p.pointCount, 1);
    EXPECT_EQ(p.pointLat[1], -34.5);
    EXPECT_EQ(p.pointLon[1], -56.25);
    EXPECT_EQ(p.pointHeight[1], 1234);
    EXPECT_EQ(p.pointGpsTowMs[1], 36007000);
    EXPECT_EQ(doc.store.record.dateTime, "10:00:07");
    EXPECT_EQ(doc.store.record.pressurealt, 1234);
    EXPECT_TRUE(announced.points.empty());

    // A PTU message leaves position and wind alone and opens no point.
    doc.store.points.pointWindDir[1] = 123;
    ASSERT_TRUE(Decode(Ptu(850.25, -5.5, 42.5)));
    EXPECT_EQ(p.pointCount, 1);
    EXPECT_EQ(p.pointLat[1], -34.5);
    EXPECT_EQ(p.pointWindDir[1], 123);
    EXPECT_EQ(p.pointPressure[1], 850.25);
    EXPECT_EQ(p.pointTemperature[1], -5.5);
    EXPECT_EQ(p.pointHumidity[1], 42.5);
    EXPECT_EQ(p.pointStatusOk[1], 1);
    EXPECT_EQ(doc.store.record.dewpoint, DewPointText(-5.5, 42.5));

    // The next GPS message completes the point; a stop completes the last one.
    ASSERT_TRUE(Decode(Gps(-34.6, -56.3, 5000 + 1240, 8)));
    EXPECT_EQ(announced.points, std::vector<int>{1});
    imet.CaptureStopped();
    EXPECT_EQ(announced.points, (std::vector<int>{1, 2}));
    imet.CaptureStopped();
    EXPECT_EQ(announced.points.size(), 2u);

    const CurrentSondeRecord& r = doc.store.record;
    EXPECT_EQ(r.hardware, "Imet");
    EXPECT_EQ(r.blockFlags, 255);
    EXPECT_EQ(r.calibrationMissing, 0u);
    EXPECT_EQ(r.residual, 0.001);
    EXPECT_EQ(doc.store.flight.sondeserial, "Imet");
    EXPECT_EQ(doc.store.flight.lastFrameNumber, 0);
}

TEST_F(ImetMessages, ZeroValuesCountAsAbsent) {
    const PointHistory& p = doc.store.points;
    ASSERT_TRUE(Decode(Gps(52.25, 13.5, 5000 + 300)));
    ASSERT_TRUE(Decode(Ptu(990, 10, 50)));
    const std::string dewPoint = doc.store.record.dewpoint;
    doc.store.points.pointLat[2] = 7;
    doc.store.points.pointHeight[2] = 8;
    ASSERT_TRUE(Decode(Gps(0, 13.75, 5000)));  // latitude 0, altitude 0
    EXPECT_EQ(p.pointLat[2], 7);
    EXPECT_EQ(p.pointLon[2], 13.75);
    EXPECT_EQ(p.pointHeight[2], 8);
    EXPECT_EQ(doc.store.record.latitude, 52.25);
    EXPECT_EQ(doc.store.record.altitude, 300);
    EXPECT_EQ(doc.store.flight.lastGoodPosition.latitude, 52.25);

    // Humidity below 3 % is stored, but gives no dew point.
    ASSERT_TRUE(Decode(Ptu(0, 0, 2.9)));
    EXPECT_EQ(p.pointHumidity[2], 2.9);
    EXPECT_EQ(doc.store.record.relativehumidity, 2.9);
    EXPECT_EQ(doc.store.record.dewpoint, dewPoint);
    EXPECT_EQ(doc.store.record.pressure, 990);

    // Extended GPS: wind from its velocities only when velocity A is not 0.
    doc.store.points.pointWindDir[2] = 11;
    doc.store.points.pointWindSpeed[2] = 12;
    ASSERT_TRUE(Decode(GpsExtended(0, 5, -2.5f)));
    EXPECT_EQ(p.pointWindDir[2], 11);
    EXPECT_EQ(p.pointWindSpeed[2], 12);
    EXPECT_EQ(p.pointClimb[2], -2.5);
    EXPECT_EQ(doc.store.record.vspeed, -2.5);
    EXPECT_EQ(doc.store.flight.currentWind.climb, -2.5);
    ASSERT_TRUE(Decode(GpsExtended(-3, 4, 0)));
    EXPECT_NEAR(p.pointWindDir[2], -36.869897645844, 1e-9);
    EXPECT_DOUBLE_EQ(p.pointWindSpeed[2], 5);
    EXPECT_EQ(p.pointClimb[2], -2.5);
    EXPECT_EQ(p.pointCount, 2);  // the extended GPS opens no point
}

TEST_F(ImetMessages, BrokenMessagesAreDroppedAndLogged) {
    const std::vector<uint8_t> gps = Gps(52.25, 13.5, 5300);
    std::vector<uint8_t> badCheck = gps;
    badCheck[4] ^= 0x01;
    std::vector<uint16_t> framing = Characters(gps);
    framing[17] &= ~0x200;  // the check's last character loses its stop bit
    std::vector<uint8_t> unknown = gps;
    unknown[1] = 9;
    std::vector<uint8_t> longAux(30, 0x11);
    longAux[0] = 1;
    longAux[1] = 3;
    longAux[2] = 26;  // 31 bytes: longer than the characters read

    EXPECT_FALSE(Decode(badCheck));
    EXPECT_FALSE(imet.DecodeMessage(framing));
    EXPECT_FALSE(Decode(unknown));
    EXPECT_FALSE(Decode(longAux));
    EXPECT_EQ(doc.store.points.pointCount, 0);
    EXPECT_EQ(doc.store.points.pointStatusOk[0], 0);
    EXPECT_EQ(doc.store.record.hardware, "undefined");
    EXPECT_EQ(doc.ui.infoRefreshes, 0);
    EXPECT_EQ(
        ReadText(logs / "msgtype.txt"),
        "type 2\nhex " + HexText(badCheck.data(), badCheck.size()) + "\ntype 2\ntype 9\ntype 3\n");

    std::vector<uint8_t> aux(11, 0x22);
    aux[0] = 1;
    aux[1] = 3;
    aux[2] = 6;
    EXPECT_TRUE(Decode(ImetModule::Seal(aux)));
    EXPECT_EQ(doc.store.points.pointStatusOk[0], 1);
    EXPECT_EQ(doc.store.points.pointCount, 0);
}

TEST_F(ImetMessages, TheLastPointIsRewrittenOnceTheHistoryIsFull) {
    doc.store.points.pointCount = kLastPointIndex - 1;
    ASSERT_TRUE(Decode(Gps(52.25, 13.5, 5300)));
    EXPECT_EQ(doc.store.points.pointCount, kLastPointIndex);
    ASSERT_TRUE(Decode(Gps(52.5, 13.75, 5400)));
    EXPECT_EQ(doc.store.points.pointCount, kLastPointIndex);
    EXPECT_EQ(doc.store.points.pointLat[kLastPointIndex], 52.5);
    EXPECT_EQ(announced.points, std::vector<int>{kLastPointIndex});
}

// Whole transmissions through the tone demodulator.
struct ImetAudio : ImetMessages {
    FlightModel model{FlightParameters{}};

    std::vector<uint8_t> Render(const ImetOptions& o, int seconds, std::vector<std::string>* truth,
                                sondegen::Impairments imp = {}, uint32_t seed = 1) {
        const ImetModule module(o, model);
        sondegen::FskRenderer renderer(ImetModule::kBitRate, ImetModule::kGaussianBt, imp, seed);
        renderer.SetTones({ImetModule::kToneOfOne, ImetModule::kToneOfZero});
        std::vector<uint8_t> audio;
        renderer.Render(module.Bits(seconds, truth), seconds, {}, audio);
        return audio;
    }
    int Decode(const std::vector<uint8_t>& audio) {
        doc.store.points.pointCount = 0;
        announced.points.clear();
        imet.ResetForCaptureStart();
        for (const uint8_t s : audio)
            imet.ProcessImetSample(s);
        imet.CaptureStopped();
        return static_cast<int>(announced.points.size());
    }
};

TEST_F(ImetAudio, ExtendedMessagesComeOutAsSent) {
    ImetOptions o;
    o.extended = true;
    std::vector<std::string> truth;
    ASSERT_EQ(Decode(Render(o, 4, &truth)), 4);
    ASSERT_EQ(truth.size(), 4u);
    const PointHistory& p = doc.store.points;
    for (int k = 0; k < 4; ++k) {
        const sondegen::FlightState s = model.At(k);
        const int i = k + 1;
        EXPECT_EQ(p.pointGpsTowMs[i], 36000000 + 1000 * k);
        EXPECT_EQ(p.pointLat[i], static_cast<double>(static_cast<float>(s.lat)));
        EXPECT_EQ(p.pointHeight[i], std::round(s.alt));
        // Characters are read as they arrive: the last second's messages are in as well.
        EXPECT_NEAR(p.pointPressure[i], s.pressure, 0.005);
        EXPECT_NEAR(p.pointTemperature[i], s.temperature, 0.005);
        EXPECT_NEAR(p.pointWindDir[i], std::atan2(s.east, s.north) * 180 / 3.14159265358979, 1e-4);
        EXPECT_NEAR(p.pointClimb[i], s.climb, 1e-5);
    }
    EXPECT_EQ(ReadText(logs / "msgtype.txt").find("type 3\nhex 010306") != std::string::npos, true);
    // A clean signal fails no check, though both the characters and the grid find each first
    // character; one message with a flipped bit is one failure.
    EXPECT_EQ(imet.Counts().checkFailed, 0);
    EXPECT_EQ(imet.Counts().found, imet.Counts().ok);
    const int64_t ok = imet.Counts().ok;
    o.damagedSecond = 1;
    o.damagedType = 2;
    Decode(Render(o, 4, nullptr));
    EXPECT_EQ(imet.Counts().checkFailed, 1);
    EXPECT_EQ(imet.Counts().ok, 2 * ok - 1);
}

TEST_F(ImetAudio, StartCommandAndModeButtonGiveUpAMessageHalfRead) {
    test::FakeAudioInput input;
    test::TestDocument live(&input);
    CTeltraceDoc& d = *live.doc;
    d.settings.logDirectory = logs.slashed();
    ASSERT_TRUE(test::Imet(d));
    // Twelve idle bits, then the GPS message of 18 characters: cut in its middle.
    const std::vector<uint8_t> audio = Render(ImetOptions{}, 1, nullptr);
    const auto half = static_cast<std::ptrdiff_t>((12 + 9 * 10) * 40);
    auto feed = [&](auto from, auto to) {
        for (auto s = from; s != to; ++s)
            test::Imet(d)->ProcessImetSample(*s);
    };
    feed(audio.begin(), audio.begin() + half);
    EXPECT_GT(test::Imet(d)->OpenMessages(), 0);
    CommandOf(CommandId::ModeImet).run(d);
    EXPECT_EQ(test::Imet(d)->OpenMessages(), 0);
    EXPECT_TRUE(CommandChecked(CommandOf(StartCommandOf(DecoderMode::Imet)), d));
    feed(audio.begin() + half, audio.end());  // its second half begins nothing
    EXPECT_EQ(d.store.points.pointCount, 0);
    EXPECT_EQ(test::Imet(d)->Counts().ok, 1);  // only the PTU message after it

    feed(audio.begin(), audio.begin() + half);
    EXPECT_GT(test::Imet(d)->OpenMessages(), 0);
    CommandOf(StartCommandOf(DecoderMode::Imet)).run(d);
    ASSERT_TRUE(d.running);
    EXPECT_EQ(test::Imet(d)->OpenMessages(), 0);
    EXPECT_EQ(live.ui.infoCaption, "Processing IMET sonde");
    d.StopCapture();
}

TEST_F(ImetAudio, AStartForgetsTheMessagesOfTheLastCapture) {
    // The first second's GPS message is held whole, but not yet searched, when decoding stops.
    std::vector<uint8_t> audio = Render(ImetOptions{}, 1, nullptr);
    audio.resize(24000);
    const std::vector<uint8_t> silence(48000, 128);
    std::vector<uint8_t> both = audio;
    both.insert(both.end(), silence.begin(), silence.end());
    EXPECT_EQ(Decode(both), 1);  // one capture: the message comes out
    Decode(audio);
    EXPECT_EQ(Decode(silence), 0);                // a new capture: it does not
    EXPECT_LT(doc.signalDisplay.raw.index, 800);  // the raw ring is drawn 800 entries long
}

TEST_F(ImetAudio, WhatSondesSendComesOutOnceAMessage) {
    // Once a second a GPS message and an extended PTU straight after it, as flying sondes send
    // them; the bits begin off the sample grid. Every message must decode exactly once: no
    // second reading of it from a neighbouring entry or a later resynchronisation.
    struct Case {
        const char* name;
        double ppm;
        int gapBits;
        std::optional<double> ebn0Db;
    };
    const Case cases[] = {
        {"clean", 0, 0, {}},
        {"clock 0.4 % fast", 4000, 0, {}},
        {"clock 0.4 % slow", -4000, 0, {}},
        {"clock 4 % fast", 40000, 0, {}},
        {"2 idle bits a character, clock 1 % slow", -10000, 2, {}},
        {"Eb/N0 13 dB", 0, 0, 13.0},
    };
    constexpr int kSeconds = 20;
    for (const Case& c : cases) {
        sondegen::ImetFamily family;
        std::string error;
        const std::string gap = std::to_string(c.gapBits);
        ASSERT_TRUE(family.TakeOption(
            "--sonde", [] { return ""; }, error));
        ASSERT_TRUE(family.TakeOption(
            "--gap-bits", [&gap] { return gap.c_str(); }, error));
        const sondegen::Transmission t = family.Transmit(model, kSeconds);
        sondegen::Impairments imp;
        imp.clockPpm = c.ppm;
        imp.ebn0Db = c.ebn0Db;
        if (c.ebn0Db) {
            imp.lowpassHz = 6000;
            imp.lowpassOrder = 4;
        }
        sondegen::FskRenderer renderer(t.bitRate, t.gaussianBt, imp, 3);
        renderer.SetTones(t.tones);
        renderer.SetBitPhase(t.bitPhase);
        renderer.LeaveHeadroom();
        std::vector<uint8_t> audio;
        renderer.Render(t.bits, kSeconds, {}, audio);
        std::filesystem::remove(logs / "msgtype.txt");

        const FrameCounts before = imet.Counts();
        const int points = Decode(audio);
        const int64_t ok = imet.Counts().ok - before.ok;
        const int64_t found = imet.Counts().found - before.found;
        std::set<int32_t> times;
        for (const int p : announced.points)
            EXPECT_TRUE(times.insert(doc.store.points.pointGpsTowMs[p]).second)
                << c.name << ": point of " << doc.store.points.pointGpsTowMs[p] << " twice";
        std::set<std::string> logged;
        std::istringstream log(ReadText(logs / "msgtype.txt"));
        for (std::string line; std::getline(log, line);) {
            if (line.rfind("hex ", 0) == 0) {
                EXPECT_TRUE(logged.insert(line).second) << c.name;
            }
        }
        if (c.ebn0Db) {
            EXPECT_GT(points, kSeconds / 4) << c.name;
            EXPECT_LE(ok, 2 * kSeconds) << c.name;
        } else {
            EXPECT_EQ(points, kSeconds) << c.name;
            EXPECT_EQ(ok, 2 * kSeconds) << c.name;
            EXPECT_EQ(found, ok) << c.name;
        }
    }
}

TEST_F(ImetAudio, PointsDecodedAgainstNoise) {
    struct Case {
        double snrDb;
        int minPoints, maxPoints;
    };
    const Case cases[] = {{10, 10, 10}, {0, 9, 10}, {-3, 5, 10}, {-6, 0, 8}, {-15, 0, 0}};
    for (const Case& c : cases) {
        sondegen::Impairments imp;
        imp.snrDb = c.snrDb;
        imp.lowpassHz = 6000;
        const int points = Decode(Render(ImetOptions{}, 10, nullptr, imp, 9));
        EXPECT_GE(points, c.minPoints) << c.snrDb << " dB";
        EXPECT_LE(points, c.maxPoints) << c.snrDb << " dB";
    }
}

}  // namespace
}  // namespace teltrace

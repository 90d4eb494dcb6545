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
        if (imp.ebn0Db) renderer.LeaveHeadroom();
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
    // Whether points 0 .. count - 1 are the messages of seconds first .., once each.
    bool Consecutive(int count, int first = 0) const {
        for (int k = 0; k < count; ++k) {
            if (doc.store.points.pointFrameNumber[k] != 1000 + first + k) return false;
        }
        return true;
    }
};

TEST_F(Lms6Audio, EitherPolarityDecodesUnlessTheSettingNamesOne) {
    struct Case {
        bool invertedAudio;
        bool setting;
        int points;
    };
    const std::vector<uint8_t> bits = module.Bits(4, nullptr);
    for (const Case c :
         {Case{false, false, 4}, Case{true, false, 4}, Case{true, true, 4}, Case{false, true, 0}}) {
        sondegen::Impairments imp;
        imp.invert = c.invertedAudio;
        doc.settings.lms6Polarity = c.setting;
        EXPECT_EQ(Decode(Render(bits, 4, imp)), c.points) << c.invertedAudio << c.setting;
        EXPECT_TRUE(Consecutive(c.points)) << c.invertedAudio << c.setting;
    }
}

// Real sondes send a little faster than 9600 bit/s; the clock follows within the range.
TEST_F(Lms6Audio, EveryMessageAtTheRatesSondesSend) {
    const std::vector<uint8_t> bits = module.Bits(8, nullptr);
    for (const double rate : {9590.0, 9600.0, 9616.0, 9630.0}) {
        for (const bool inverted : {false, true}) {
            sondegen::Impairments imp;
            imp.snrDb = 30;
            imp.invert = inverted;
            imp.clockPpm = (rate / Lms6Module::kBitRate - 1) * 1e6;
            // Up to the end of the last second's burst at any of the rates, its message whole.
            std::vector<uint8_t> audio = Render(bits, 8, imp, 3);
            audio.resize(static_cast<size_t>(7.85 * 48000));
            EXPECT_EQ(Decode(audio), 8) << rate << " bit/s " << inverted;
            EXPECT_TRUE(Consecutive(8)) << rate << " bit/s " << inverted;
            EXPECT_NEAR(lms6.BitRate(), rate, 5) << rate << " bit/s " << inverted;
        }
    }
}

TEST_F(Lms6Audio, AHeaderPutsAMisframedReaderInStep) {
    // "U" back to back alternates the line at every bit: read from the wrong bit, it still
    // looks like characters with start and stop bits, and the reader stays out of step for as
    // long as the run lasts. The message right after it decodes all the same.
    std::vector<uint8_t> chars(200, 'U');
    const std::vector<uint8_t> message = module.Characters(0, nullptr);
    chars.insert(chars.end(), message.begin(), message.end());
    std::vector<uint8_t> bits;
    for (const uint8_t c : chars)
        Lms6Module::AppendCharacter(bits, c);
    for (const int offset : {0, 2, 4, 6, 8}) {
        std::vector<uint8_t> late(bits.begin() + offset, bits.end());
        late.insert(late.end(), 400, 1);
        EXPECT_EQ(Decode(Render(late, 1)), 1) << offset;
        EXPECT_TRUE(Consecutive(1)) << offset;
    }
}

TEST_F(Lms6Audio, AStartForgetsTheCharactersOfTheLastCapture) {
    // The first capture stops inside a message; the next one begins with the rest of it.
    const std::vector<uint8_t> chars = module.Characters(0, nullptr);
    std::vector<uint8_t> first(40, 1);
    for (int k = 0; k < 40; ++k)
        Lms6Module::AppendCharacter(first, chars[static_cast<size_t>(k)]);
    std::vector<uint8_t> rest;
    for (size_t k = 40; k < chars.size(); ++k)
        Lms6Module::AppendCharacter(rest, chars[k]);
    rest.insert(rest.end(), 200, 1);

    std::vector<uint8_t> both = first;
    both.insert(both.end(), rest.begin(), rest.end());
    const uint64_t start = lms6.CharactersFound(false);
    EXPECT_EQ(Decode(Render(both, 1)), 1);  // one capture: the message comes out
    EXPECT_EQ(lms6.CharactersFound(false) - start, chars.size());

    Decode(Render(first, 1));
    EXPECT_EQ(Decode(Render(rest, 1)), 0);  // a new capture: it does not
}

TEST_F(Lms6Audio, AMessageCutShortIsDecodedOnceItsCheckIsIn) {
    // The line stops after the check, before the two characters the log keeps after it: the
    // message is decoded at the pause, or when decoding stops; one character less is lost.
    const std::vector<uint8_t> chars = module.Characters(2, nullptr);
    const int checkEnd = 60 + 12;
    struct Case {
        int characters;
        bool pause;
        int points;
    };
    for (const Case c : {Case{checkEnd, true, 1}, Case{checkEnd, false, 1},
                         Case{checkEnd - 1, true, 0}, Case{checkEnd - 1, false, 0}}) {
        std::vector<uint8_t> bits(40, 1);
        for (int k = 0; k < c.characters; ++k)
            Lms6Module::AppendCharacter(bits, chars[static_cast<size_t>(k)]);
        bits.insert(bits.end(), c.pause ? 100 : 2, 1);
        const std::filesystem::path log = logs / "digitalsonde2026121512Z_LMS6-4321.txt";
        std::filesystem::remove(log);
        Decode(Render(bits, 1));
        if (!c.pause) lms6.CaptureStopped();
        EXPECT_EQ(doc.store.points.pointCount, c.points) << c.characters << c.pause;
        if (c.points == 0) continue;
        EXPECT_EQ(doc.store.points.pointFrameNumber[0], 1002);
        // Logged once, as far as it came.
        EXPECT_EQ(ReadText(log.string()).size(), static_cast<size_t>(checkEnd * 3 + 1));
        lms6.CaptureStopped();
        EXPECT_EQ(doc.store.points.pointCount, 1);
    }
}

// Messages decoded from noisy audio stay within bounds as the noise grows.
TEST_F(Lms6Audio, MessagesDecodedAgainstNoise) {
    struct Case {
        double snrDb;
        int minPoints, maxPoints;
    };
    const Case cases[] = {{30, 10, 10}, {20, 10, 10}, {15, 9, 10},
                          {10, 7, 10},  {6, 0, 5},    {4, 0, 0}};
    const std::vector<uint8_t> bits = module.Bits(10, nullptr);
    for (const Case& c : cases) {
        sondegen::Impairments imp;
        imp.snrDb = c.snrDb;
        const int points = Decode(Render(bits, 10, imp, 5));
        EXPECT_GE(points, c.minPoints) << c.snrDb << " dB";
        EXPECT_LE(points, c.maxPoints) << c.snrDb << " dB";
    }
}

TEST_F(Lms6Audio, MessagesDecodedAgainstNoiseByEnergyPerBit) {
    struct Case {
        double ebn0Db;
        int minPoints, maxPoints;
    };
    const Case cases[] = {{16, 39, 40}, {14, 36, 40}, {12, 22, 38}, {10, 0, 20}, {6, 0, 0}};
    const std::vector<uint8_t> bits = module.Bits(40, nullptr);
    for (const Case& c : cases) {
        sondegen::Impairments imp;
        imp.ebn0Db = c.ebn0Db;
        const int points = Decode(Render(bits, 40, imp, 7));
        EXPECT_GE(points, c.minPoints) << c.ebn0Db << " dB";
        EXPECT_LE(points, c.maxPoints) << c.ebn0Db << " dB";
        // Each message once, none with wrong content: the frame numbers only rise.
        for (int k = 1; k < points; ++k) {
            EXPECT_GT(doc.store.points.pointFrameNumber[k],
                      doc.store.points.pointFrameNumber[k - 1])
                << c.ebn0Db << " dB";
        }
    }
}

}  // namespace
}  // namespace teltrace

#include "core/decoders/other/DfmDecoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "DfmModule.h"
#include "FlightModel.h"
#include "Modem.h"
#include "core/acquisition/NumericHelpers.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

using sondegen::DfmModule;
using sondegen::DfmOptions;
using sondegen::FlightModel;
using sondegen::FlightParameters;

std::string ReadText(const std::string& path) {
    const auto bytes = test::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(DfmCodeWords, OneBitIsCorrectedTwoAreRejected) {
    const char* digits = "0123456789ABCDEF";
    for (int d = 0; d < 16; ++d) {
        const uint8_t word = DfmCodeWord(d);
        EXPECT_EQ(DfmCodeWordDigit(word), digits[d]);
        for (int a = 0; a < 8; ++a) {
            EXPECT_EQ(DfmCodeWordDigit(static_cast<uint8_t>(word ^ (1 << a))), digits[d]);
            for (int b = a + 1; b < 8; ++b) {
                EXPECT_EQ(DfmCodeWordDigit(static_cast<uint8_t>(word ^ (1 << a) ^ (1 << b))), 'X')
                    << d << " " << a << " " << b;
            }
        }
    }
    int rejected = 0;
    for (int w = 0; w < 256; ++w)
        rejected += DfmCodeWordDigit(static_cast<uint8_t>(w)) == 'X';
    EXPECT_EQ(rejected, 256 - 16 * 9);
}

TEST(DfmChannels, RearrangementRemapAndFormulas) {
    // Bits 16..19 of 8 (inverted: 7) become bits 15..18; bit 15 is dropped.
    EXPECT_EQ(DfmRearrange(0x8ABCD), 0x3ABCD);
    // Group 0x3A = 8 x 7 + 2 becomes 6 x 7 + 3 + 2 = 0x2F; 0x3D = 8 x 7 + 5 becomes 42.
    EXPECT_EQ(DfmRemap(0x3ABCD), 0x2FBCD);
    EXPECT_EQ(DfmRemap(0x3DBCD), 0x2ABCD);
    EXPECT_LT(DfmRemap(0x0C123), 0);  // group 8 + 4 has no mapping
    std::array<int32_t, kDfmChannels> c{};
    c[1] = 100000;
    c[2] = 100000;
    c[3] = 70000;
    EXPECT_NEAR(DfmTemperature(5, c), 15.1251550132253, 1e-9);
    EXPECT_NEAR(DfmHumidity(5, c), 41.6537527, 1e-7);
    EXPECT_NEAR(DfmTemperature(13, c), 12.42975138, 1e-7);
    EXPECT_NEAR(DfmHumidity(13, c), 24.414147, 1e-7);
    // Day 25 on passes 2^31 ms; the count stays whole as an unsigned number.
    EXPECT_EQ(static_cast<uint32_t>(DfmTimeMs(31, 23, 59, 59.999)), 2764799999u);
    EXPECT_EQ(DfmTimeMs(16, 12, 34, 15.0), 1427655000);
}

// A cycle (south and west, heading 270, falling) fed block by block, as the line parser and
// the replay do.
struct DfmFrames : ::testing::Test {
    test::TempDir logs;
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    DfmDecoder& dfm = *doc.Dfm(DecoderMode::Dfm06);
    std::string heading = "6978";  // 270.00 degrees

    void SetUp() override {
        doc.settings.logDirectory = logs.slashed();
        doc.settings.decode = static_cast<int32_t>(DecoderMode::Dfm06);
        doc.settings.outputTrack = 1;
        doc.settings.outputGpxTrack = 1;
        doc.store.ResetAtCaptureStart(true);
        dfm.ClearBlockStore();
    }

    std::string Block(int n) const {
        switch (n) {
            case 0:
                return "1234562A00000";  // frame 42
            case 1:
                return "5555AAAA3A981";  // 15.000 s
            case 2:
                return "EBD0080004D22";  // -33.8688000 deg, 12.34 m/s
            case 3:
                return "A5DF4AB8" + heading + "3";  // -151.2093000 deg
            case 4:
                return "0001E240FDF14";  // 1234.56 m, -5.27 m/s
            case 8:
                return "7EAC832200008";  // 2026-12, day 16 12:34
            default:
                return "FFFFFFFFFFFF" + std::string(1, "0123456789ABCDEF"[n]);
        }
    }
    void Feed(std::initializer_list<int> numbers) {
        for (const int n : numbers)
            dfm.DecodeDataBlock(Block(n));
    }
};

TEST_F(DfmFrames, ACycleIsDecodedWhenTheNextOneBegins) {
    Feed({0, 1, 2, 3, 4, 8});
    EXPECT_EQ(doc.store.points.pointCount, 0);
    Feed({0});
    ASSERT_EQ(doc.store.points.pointCount, 1);
    const PointHistory& p = doc.store.points;
    EXPECT_EQ(p.pointFrameNumber[0], 42);
    EXPECT_EQ(p.pointGpsTowMs[0], 1427655000);
    EXPECT_DOUBLE_EQ(p.pointLat[0], -33.8688);
    EXPECT_DOUBLE_EQ(p.pointLon[0], -151.2093);
    EXPECT_DOUBLE_EQ(p.pointHeight[0], 1234.56);
    EXPECT_DOUBLE_EQ(p.pointClimb[0], -5.27);
    EXPECT_DOUBLE_EQ(p.pointWindSpeed[0], 12.34);
    EXPECT_EQ(doc.store.flight.sondeserial, "DFM06");
    // The next cycle lacks block 8: it is never decoded, also not later.
    Feed({1, 2, 3, 4, 5, 6, 7, 9});
    Feed({0, 1});
    Feed({0});
    EXPECT_EQ(doc.store.points.pointCount, 1);
    // Blocks that repeat their number do not start a cycle.
    Feed({1, 2, 3, 4, 8, 8, 0});
    EXPECT_EQ(doc.store.points.pointCount, 2);
}

TEST_F(DfmFrames, WindComesFromOppositeTheHeading) {
    const std::pair<const char*, double> cases[] = {
        {"0000", 180}, {"6978", 90}, {"2328", 270}, {"4650", 360}, {"FFFF", 115.35}};
    for (const auto& [digits, from] : cases) {
        heading = digits;
        const int n = doc.store.points.pointCount;
        Feed({0, 1, 2, 3, 4, 8, 0});
        EXPECT_NEAR(doc.store.points.pointWindDir[n], from, 1e-9) << digits;
    }
}

TEST_F(DfmFrames, SessionLinesAreByteExact) {
    dfm.ParseLine("1E41230 " + Block(0) + " " + Block(1));  // channel 1: no mapping
    dfm.ParseLine("38ABCD0 " + Block(2) + " " + Block(3));
    dfm.ParseLine("08ABCD0 " + Block(4) + " " + Block(8));
    dfm.replayNamePrefix = "flight7_";
    dfm.ParseLine("98ABCD0 " + Block(0) + " " + Block(1));  // channel 9 does not exist
    EXPECT_EQ(doc.store.points.pointCount, 1);
    EXPECT_EQ(doc.store.points.pointPtuRaw[0][1], 0xC123 / 100);
    EXPECT_EQ(doc.store.points.pointPtuRaw[0][3], 0x3ABCD / 100);
    EXPECT_EQ(dfm.ChannelValues()[1], 0);  // kept: the value had no mapping
    EXPECT_EQ(dfm.ChannelValues()[3], 0x2FBCD);
    EXPECT_EQ(dfm.ChannelValues()[0], 0x3ABCD);
    EXPECT_NEAR(doc.store.points.pointTemperature[0], DfmTemperature(5, dfm.ChannelValues()),
                1e-12);

    EXPECT_EQ(ReadText(logs / "flight7_debug.txt"), "  1235 3ABCD 0 0 2FBCD 0 0\n");
    EXPECT_EQ(ReadText(logs / "groundtrack2026121512Z_DFM06.txt"),
              "2026-12-16 12:34:15.000,-33.868800 -151.209300  1235  12.3 090.0 -5.3\n");
    const std::string gpx = ReadText(logs / "groundtrack2026121512Z_DFM06.gpx");
    EXPECT_EQ(gpx.substr(gpx.find("<trkpt")),
              "<trkpt lat=\"-33.868800\" lon=\"-151.209300\">\n  <ele> 1235</ele>\n"
              "<time>2026-12-16T12:34:15.000Z</time>\n</trkpt>\n");
    EXPECT_NE(gpx.find("<name>groundtrack2026121512Z_DFM06.gpx</name>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(logs / "groundtrack2026121512Z_.txt"));
}

TEST_F(DfmFrames, RecordWhileCapturingAndFormulasOfTheMode) {
    dfm.ParseLine("38ABCD0 " + Block(0) + " " + Block(1));
    Feed({2, 3, 4, 8, 0});
    EXPECT_EQ(doc.store.record.hardware, "undefined");  // no capture runs
    EXPECT_EQ(t.ui.infoRefreshes, 0);
    EXPECT_EQ(doc.store.flight.landingPrediction.latitude, 0);

    doc.settings.decode = static_cast<int32_t>(DecoderMode::Dfm09);
    doc.running = true;
    Feed({1, 2, 3, 4, 8, 0});
    doc.running = false;
    const CurrentSondeRecord& r = doc.store.record;
    EXPECT_EQ(r.hardware, "DFM09");
    EXPECT_EQ(r.frame, 42);
    EXPECT_EQ(r.dateTime, "261216 12:34:15.000");
    EXPECT_DOUBLE_EQ(r.pressure, PressureFromHeight(1234.56));
    EXPECT_DOUBLE_EQ(r.temperature, DfmTemperature(13, dfm.ChannelValues()));
    EXPECT_EQ(r.blockFlags, 15);
    EXPECT_EQ(t.ui.infoRefreshes, 1);
    EXPECT_NE(doc.store.flight.landingPrediction.latitude, 0);  // falling

    // In another mode (a replay) neither temperature nor humidity is written.
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs41);
    doc.store.points.pointTemperature[2] = 99;
    Feed({1, 2, 3, 4, 8, 0});
    EXPECT_EQ(doc.store.points.pointCount, 3);
    EXPECT_EQ(doc.store.points.pointTemperature[2], 99);
}

// Whole transmissions through the demodulator.
struct DfmAudio : DfmFrames {
    FlightModel model{FlightParameters{}};
    DfmModule module{DfmOptions{}, model};

    std::vector<uint8_t> Render(const std::vector<std::vector<uint8_t>>& frames, int seconds,
                                sondegen::Impairments imp = {}, uint32_t seed = 1) {
        sondegen::FskRenderer renderer(DfmModule::kChipRate, DfmModule::kGaussianBt, imp, seed);
        std::vector<uint8_t> audio;
        renderer.Render(DfmModule::ChipsOf(frames, seconds), seconds, {}, audio);
        return audio;
    }
    std::vector<std::vector<uint8_t>> Frames(const std::vector<std::string>& lines) {
        std::vector<std::vector<uint8_t>> frames;
        for (const std::string& line : lines)
            frames.push_back(DfmModule::FrameBits(line));
        return frames;
    }
    // The frame lines written to the hex log.
    std::vector<std::string> Decode(const std::vector<uint8_t>& audio) {
        std::filesystem::remove(logs / "digitalsonde2026121512Z_.txt");
        std::filesystem::remove(logs / "digitalsonde2026121512Z_DFM06.txt");
        dfm.ResetForCaptureStart();
        for (const uint8_t s : audio)
            dfm.ProcessDfmSample(s);
        return LinesOf(ReadText(logs / "digitalsonde2026121512Z_.txt") +
                       ReadText(logs / "digitalsonde2026121512Z_DFM06.txt"));
    }
};

TEST_F(DfmAudio, LinesComeOutAsSentInBothPolarities) {
    const std::vector<std::string> sent = module.Lines(4, nullptr);
    for (const bool invert : {false, true}) {
        sondegen::Impairments imp;
        imp.invert = invert;
        doc.store.points.pointCount = 0;
        dfm.ClearBlockStore();
        const std::vector<std::string> got = Decode(Render(Frames(sent), 4, imp));
        // The last frame of the clip lies in the third of a second the decoder trails by.
        ASSERT_EQ(got.size(), sent.size() - 1) << invert;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], sent[i]) << i;
        EXPECT_EQ(doc.store.points.pointCount, 3);
        EXPECT_EQ(doc.store.flight.missiondatetime, "2026121512Z");
    }
}

TEST_F(DfmAudio, OneBitErrorsAreCorrectedTwoDropTheFrame) {
    const std::vector<std::string> sent = module.Lines(5, nullptr);
    std::vector<std::vector<uint8_t>> frames = Frames(sent);
    constexpr int kSync = 16;
    // Frame 4 carries blocks 2 and 3: one flipped bit in three of its words, then two in one.
    frames[4][kSync + DfmModule::CodeWordBit(0, 2, 5)] ^= 1;
    frames[4][kSync + DfmModule::CodeWordBit(1, 0, 0)] ^= 1;
    frames[4][kSync + DfmModule::CodeWordBit(2, 12, 7)] ^= 1;
    std::vector<std::string> got = Decode(Render(frames, 5));
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got[4], sent[4]);
    EXPECT_EQ(doc.store.points.pointCount, 4);

    frames[4][kSync + DfmModule::CodeWordBit(1, 0, 3)] ^= 1;
    doc.store.points.pointCount = 0;
    dfm.ClearBlockStore();
    got = Decode(Render(frames, 5));
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got[3], sent[3]);
    EXPECT_EQ(got[4], sent[5]);  // the frame is gone, and with it the cycle of second 1
    EXPECT_EQ(doc.store.points.pointCount, 3);
    EXPECT_NE(doc.store.points.pointFrameNumber[1], 1);
}

// Cycles decoded from noisy audio stay within bounds as the noise grows.
TEST_F(DfmAudio, CyclesDecodedAgainstNoise) {
    struct Case {
        double snrDb;
        int minPoints, maxPoints;
    };
    const Case cases[] = {{10, 9, 9}, {0, 9, 9}, {-4, 4, 9}, {-7, 0, 5}, {-14, 0, 0}};
    const std::vector<std::vector<uint8_t>> frames = Frames(module.Lines(10, nullptr));
    for (const Case& c : cases) {
        sondegen::Impairments imp;
        imp.snrDb = c.snrDb;
        imp.lowpassHz = 6000;
        doc.store.points.pointCount = 0;
        dfm.ClearBlockStore();
        Decode(Render(frames, 10, imp, 7));
        EXPECT_GE(doc.store.points.pointCount, c.minPoints) << c.snrDb << " dB";
        EXPECT_LE(doc.store.points.pointCount, c.maxPoints) << c.snrDb << " dB";
    }
}

}  // namespace
}  // namespace teltrace

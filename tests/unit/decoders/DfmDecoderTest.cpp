#include "core/decoders/dfm/DfmDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "DfmModule.h"
#include "FlightModel.h"
#include "Modem.h"
#include "core/util/NumericHelpers.h"
#include "support/DecoderRig.h"
#include "support/TempDir.h"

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

// Channel values a real DFM-06 sent at 7760 m: thermistor and Rs, Rs alone, the reference.
constexpr uint32_t kRealThermistor = 0x8BC990;
constexpr uint32_t kRealRs = 0xB83D30;
constexpr uint32_t kRealReference = 0x7A8EF0;

double RealTemperature() {
    return DfmThermistorTemperature(DfmMeasurement(kRealThermistor), DfmMeasurement(kRealRs),
                                    DfmMeasurement(kRealReference));
}

TEST(DfmChannels, MeasurementsAndThermistorTemperature) {
    EXPECT_DOUBLE_EQ(DfmMeasurement(kRealThermistor), 0xBC990 / 256.0);
    EXPECT_DOUBLE_EQ(DfmMeasurement(0x0FFFFF), 0xFFFFF);
    EXPECT_DOUBLE_EQ(DfmMeasurement(0xF80000), 16.0);
    // 5 kOhm is 25 deg C, and the thermistor reads by the ratio to the reference, whatever the
    // gain; the real sonde's channels give what another decoder read from them.
    for (const double gain : {0.02, 1.0, 7.5}) {
        EXPECT_NEAR(DfmThermistorTemperature(gain * (10e3 + 5e3), gain * 10e3, gain * 220e3), 25.0,
                    1e-9);
    }
    EXPECT_NEAR(RealTemperature(), -41.0, 0.1);
    // Channels that make no resistance give no temperature.
    EXPECT_TRUE(std::isnan(DfmThermistorTemperature(100, 100, 5000)));
    EXPECT_TRUE(std::isnan(DfmThermistorTemperature(100, 200, 5000)));
    EXPECT_TRUE(std::isnan(DfmThermistorTemperature(3000, 263, 0)));
    // Day 25 on passes 2^31 ms; the count stays whole as an unsigned number.
    EXPECT_EQ(static_cast<uint32_t>(DfmTimeMs(31, 23, 59, 59.999)), 2764799999u);
    EXPECT_EQ(DfmTimeMs(16, 12, 34, 15.0), 1427655000);
}

// A cycle (south and west, heading 270, falling) fed block by block, as the line parser and
// the replay do.
struct DfmFrames : ::testing::Test {
    test::TempDir logs;
    test::DecoderRig<DfmDecoder> doc{DecoderMode::Dfm06};
    DfmDecoder& dfm = doc.decoder;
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
    dfm.ParseLine("08BC990 " + Block(0) + " " + Block(1));
    dfm.ParseLine("3B83D30 " + Block(2) + " " + Block(3));
    dfm.ParseLine("47A8EF0 " + Block(4) + " " + Block(8));
    dfm.replayNamePrefix = "flight7_";
    dfm.ParseLine("FFFFFFF " + Block(0) + " " + Block(1));  // channel 15: kept, read by nothing
    EXPECT_EQ(doc.store.points.pointCount, 1);
    EXPECT_EQ(dfm.ChannelValues()[15], 0xFFFFFFu);
    // The raw graph's channels as measured; channel 1 has not come.
    const ChannelSet& raw = doc.store.points.pointPtuRaw[0];
    EXPECT_EQ(raw[0], 3018);
    EXPECT_EQ(raw[1], 0);
    EXPECT_EQ(raw[3], 264);
    EXPECT_EQ(raw[4], 5406);
    EXPECT_DOUBLE_EQ(doc.store.points.pointTemperature[0], RealTemperature());
    EXPECT_TRUE(std::isnan(doc.store.points.pointHumidity[0]));

    EXPECT_EQ(ReadText(logs / "flight7_debug.txt"), "  1235 8BC990 0 0 B83D30 7A8EF0 0\n");
    EXPECT_EQ(ReadText(logs / "groundtrack2026121512Z_DFM06.txt"),
              "2026-12-16 12:34:15.000,-33.868800 -151.209300  1235  12.3 090.0 -5.3\n");
    const std::string gpx = ReadText(logs / "groundtrack2026121512Z_DFM06.gpx");
    EXPECT_EQ(gpx.substr(gpx.find("<trkpt")),
              "<trkpt lat=\"-33.868800\" lon=\"-151.209300\">\n  <ele> 1235</ele>\n"
              "<time>2026-12-16T12:34:15.000Z</time>\n</trkpt>\n");
    EXPECT_NE(gpx.find("<name>groundtrack2026121512Z_DFM06.gpx</name>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(logs / "groundtrack2026121512Z_.txt"));
}

TEST_F(DfmFrames, RecordWhileCapturing) {
    dfm.ParseLine("38ABCD0 " + Block(0) + " " + Block(1));
    Feed({2, 3, 4, 8, 0});
    EXPECT_EQ(doc.store.record.hardware, "undefined");  // no capture runs
    EXPECT_EQ(doc.ui.infoRefreshes, 0);
    EXPECT_EQ(doc.store.flight.landingPrediction.latitude, 0);
    EXPECT_EQ(doc.store.flight.sentSerial, "");

    // The DFM-06's serial number comes after its empty channel 5; the file names keep the type.
    dfm.ParseLine("5A00000 " + Block(1) + " " + Block(2));
    dfm.ParseLine("6314377 " + Block(3) + " " + Block(4));
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Dfm09);
    doc.running = true;
    Feed({8, 0});
    doc.running = false;
    const CurrentSondeRecord& r = doc.store.record;
    EXPECT_EQ(r.hardware, "DFM09-314377");
    EXPECT_EQ(doc.store.flight.sentSerial, "314377");
    EXPECT_EQ(doc.store.flight.sondeserial, "DFM06");
    EXPECT_EQ(r.frame, 42);
    EXPECT_EQ(r.dateTime, "261216 12:34:15.000");
    EXPECT_DOUBLE_EQ(r.pressure, PressureFromHeight(1234.56));
    // Channels 0 and 4 have not come: temperature unknown, and humidity is never known.
    EXPECT_TRUE(std::isnan(r.temperature));
    EXPECT_TRUE(std::isnan(r.relativehumidity));
    EXPECT_TRUE(std::isnan(doc.store.points.pointTemperature[1]));
    EXPECT_EQ(r.blockFlags, 15);
    EXPECT_EQ(doc.ui.infoRefreshes, 1);
    EXPECT_NE(doc.store.flight.landingPrediction.latitude, 0);  // falling

    // In another mode (a replay) neither temperature nor humidity is written.
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs41);
    doc.store.points.pointTemperature[2] = 99;
    Feed({1, 2, 3, 4, 8, 0});
    EXPECT_EQ(doc.store.points.pointCount, 3);
    EXPECT_EQ(doc.store.points.pointTemperature[2], 99);
}

// The temperature needs its three channels and a known layout: the DFM-06 mode knows it, the
// DFM-09 family tells it by its empty channel 5 or its serial channel. The serial number needs
// the DFM-06's empty channel 5 first, or both halves of the DFM-09 family's.
TEST_F(DfmFrames, TemperatureAndSerialFromTheConfigurationChannels) {
    const double real = RealTemperature();
    const double unknown = std::nan("");
    struct Case {
        const char* what;
        DecoderMode mode;
        std::vector<const char*> channels;
        double temperature;
        const char* serial;
    };
    const Case cases[] = {
        {"reference missing", DecoderMode::Dfm06, {"08BC990", "3B83D30"}, unknown, ""},
        {"DFM-06", DecoderMode::Dfm06, {"08BC990", "3B83D30", "47A8EF0"}, real, ""},
        {"layout untold", DecoderMode::Dfm09, {"08BC990", "3B83D30", "47A8EF0"}, unknown, ""},
        {"empty channel 5",
         DecoderMode::Dfm09,
         {"08BC990", "3B83D30", "47A8EF0", "5A00000"},
         real,
         ""},
        {"serial before channel 5", DecoderMode::Dfm06, {"6314377"}, unknown, ""},
        {"DFM-06 serial", DecoderMode::Dfm06, {"5A00000", "6314377"}, unknown, "314377"},
        {"not decimal", DecoderMode::Dfm06, {"5A00000", "63143A7"}, unknown, ""},
        {"DFM-09 half", DecoderMode::Dfm09, {"08BC990", "3B83D30", "47A8EF0", "AC00070"}, real, ""},
        {"DFM-09 serial", DecoderMode::Dfm06, {"AC00070", "ACDB131"}, unknown, "514835"},
        // The DFM-09P measures on channels 1, 5 and 6; a lower serial channel is not its own.
        {"DFM-09P layout",
         DecoderMode::Dfm09,
         {"08BC990", "3B83D30", "47A8EF0", "AC00070", "CC00070"},
         unknown,
         ""},
        {"DFM-09P",
         DecoderMode::Dfm09,
         {"CC00070", "18BC990", "5B83D30", "67A8EF0", "ACDB131", "CCDB131"},
         real,
         "514835"},
    };
    for (const Case& c : cases) {
        dfm.ClearBlockStore();
        for (const char* channel : c.channels)
            dfm.ParseLine(std::string(channel) + " " + Block(5) + " " + Block(5));
        const double temperature = dfm.Temperature(static_cast<int32_t>(c.mode));
        if (std::isnan(c.temperature)) {
            EXPECT_TRUE(std::isnan(temperature)) << c.what << ": " << temperature;
        } else {
            EXPECT_DOUBLE_EQ(temperature, c.temperature) << c.what;
        }
        EXPECT_EQ(dfm.SondeSerial(), c.serial) << c.what;
    }
    EXPECT_EQ(doc.store.points.pointCount, 0);

    // A new capture may hear another sonde: what the last one sent is forgotten.
    dfm.ResetForCaptureStart();
    EXPECT_TRUE(std::isnan(dfm.Temperature(static_cast<int32_t>(DecoderMode::Dfm09))));
    EXPECT_EQ(dfm.SondeSerial(), "");
    EXPECT_EQ(dfm.ChannelsHeld(), 0);
}

// Whole transmissions through the demodulator.
struct DfmAudio : DfmFrames {
    FlightModel model{FlightParameters{}};
    DfmModule module{DfmOptions{}, model};

    std::vector<uint8_t> Render(const std::vector<std::vector<uint8_t>>& frames, int seconds,
                                sondegen::Impairments imp = {}, uint32_t seed = 1) {
        sondegen::FskRenderer renderer(DfmModule::kChipRate, DfmModule::kGaussianBt, imp, seed);
        renderer.SetSymbolsPerBit(2);
        renderer.LeaveHeadroom();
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

TEST_F(DfmAudio, OneBitErrorsAreCorrectedTwoMarkTheirBlockBad) {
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
    ASSERT_GE(got.size(), 6u);
    EXPECT_EQ(got[3], sent[3]);
    // The word reads 'X': block 2 is bad and with it the cycle of second 1; block 3 and the
    // configuration are kept.
    std::string marked = sent[4];
    marked[8] = 'X';
    EXPECT_EQ(got[4], marked);
    EXPECT_EQ(got[5], sent[5]);
    EXPECT_EQ(doc.store.points.pointCount, 3);
    EXPECT_NE(doc.store.points.pointFrameNumber[1], 1);
}

// Blocks are not pieced together across lost frames: second 1's blocks 0 and 1 and second
// 2's blocks 2, 3, 4 and 8 would make a complete cycle of two seconds' values.
TEST_F(DfmAudio, NoCycleAcrossLostFrames) {
    std::vector<std::vector<uint8_t>> frames = Frames(module.Lines(5, nullptr));
    for (const size_t lost : {4u, 5u, 6u}) {
        frames[lost][0] ^= 1;  // no sync word
        frames[lost][1] ^= 1;
    }
    Decode(Render(frames, 5));
    ASSERT_EQ(doc.store.points.pointCount, 2);
    EXPECT_EQ(doc.store.points.pointFrameNumber[0], 0);
    EXPECT_EQ(doc.store.points.pointFrameNumber[1], 3);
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

// The same by Eb/N0 per information bit in a 5 kHz receiver bandwidth: every cycle comes
// through from 12 dB on, most still at 8 dB, and none with a wrong position.
TEST_F(DfmAudio, CyclesDecodedByEbN0) {
    struct Case {
        double ebn0Db;
        int minPoints, maxPoints;
    };
    const Case cases[] = {{12, 9, 9}, {10, 8, 9}, {8, 5, 9}, {0, 0, 0}};
    std::vector<std::string> truth;
    const std::vector<std::vector<uint8_t>> frames = Frames(module.Lines(10, &truth));
    for (const Case& c : cases) {
        sondegen::Impairments imp;
        imp.ebn0Db = c.ebn0Db;
        imp.lowpassHz = 5000;
        imp.lowpassOrder = 4;
        doc.store.points.pointCount = 0;
        dfm.ClearBlockStore();
        Decode(Render(frames, 10, imp, 7));
        const PointHistory& pts = doc.store.points;
        EXPECT_GE(pts.pointCount, c.minPoints) << c.ebn0Db << " dB";
        EXPECT_LE(pts.pointCount, c.maxPoints) << c.ebn0Db << " dB";
        for (int n = 0; n < pts.pointCount; ++n) {
            const int frame = pts.pointFrameNumber[n];
            ASSERT_TRUE(frame >= 0 && frame < static_cast<int>(truth.size())) << frame;
            const std::string& sent = truth[static_cast<size_t>(frame)];
            const double lat = std::stod(sent.substr(sent.find("\"lat\":") + 6));
            const double lon = std::stod(sent.substr(sent.find("\"lon\":") + 6));
            EXPECT_NEAR(pts.pointLat[n], lat, 2e-7) << c.ebn0Db << " dB, frame " << frame;
            EXPECT_NEAR(pts.pointLon[n], lon, 2e-7) << c.ebn0Db << " dB, frame " << frame;
        }
    }
}

// The samples of an 8-bit mono 48 kHz PCM WAV file; empty when it is none.
std::vector<uint8_t> WavSamples(const std::string& path) {
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    auto u32 = [&bytes](size_t at) {
        return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
               uint32_t{bytes[at + 3]} << 24;
    };
    auto tag = [&bytes](size_t at, const char* name) {
        return std::equal(name, name + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
    };
    if (bytes.size() < 12 || !tag(0, "RIFF") || !tag(8, "WAVE")) return {};
    bool pcm8Mono48k = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const size_t size = u32(at + 4);
        const size_t body = at + 8;
        if (body + size > bytes.size()) return {};
        if (tag(at, "fmt ") && size >= 16) {
            pcm8Mono48k = (u32(body) & 0xFFFF) == 1 && (u32(body) >> 16) == 1 &&
                          u32(body + 4) == 48000 && (u32(body + 12) >> 16) == 8;
        }
        if (tag(at, "data")) {
            if (!pcm8Mono48k) return {};
            return {bytes.begin() + static_cast<std::ptrdiff_t>(body),
                    bytes.begin() + static_cast<std::ptrdiff_t>(body + size)};
        }
        at = body + size + (size & 1);
    }
    return {};
}

// A real DFM-06 at 7760 m, descending, in both DFM modes: what another open decoder reads from
// the same recording (positions to a few metres, the temperature to 2 deg C), the sonde's own
// serial number, and no humidity, which no receiver can convert.
TEST_F(DfmFrames, RealDfm06Recording) {
    const std::string path = std::string(TELTRACE_SHARED_DATA) + "/real/dfm06-20150317-fm48k.wav";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no real recording at " << path;
    const std::vector<uint8_t> samples = WavSamples(path);
    ASSERT_FALSE(samples.empty()) << path << " is no 8-bit mono 48 kHz WAV file";
    struct Reading {
        int frame;
        double lat, lon, alt;
        int secondOfDay;
        double temperature;  // NaN: not compared
    };
    const Reading readings[] = {
        {98, 50.02562, 7.70311, 7769.7, 13 * 3600 + 9 * 60 + 50, std::nan("")},
        {102, 50.02638, 7.70352, 7758.3, 13 * 3600 + 9 * 60 + 54, -40.8},
        {103, 50.02652, 7.70352, 7758.3, 13 * 3600 + 9 * 60 + 55, -40.9},
    };
    constexpr double kDegreesOfFewMetres = 3e-5;
    constexpr double kTemperatureTolerance = 2.0;
    for (const DecoderMode mode : {DecoderMode::Dfm06, DecoderMode::Dfm09}) {
        const char* name = mode == DecoderMode::Dfm06 ? "DFM-06 mode" : "DFM-09 mode";
        // A decoder of its own per mode: nothing read in one mode carries over to the other.
        test::DecoderRig<DfmDecoder> rig{mode};
        DfmDecoder& decoder = rig.decoder;
        rig.settings.outputTrack = 1;
        rig.settings.outputGpxTrack = 1;
        rig.store.ResetAtCaptureStart(true);
        decoder.ClearBlockStore();
        decoder.ResetForCaptureStart();
        rig.running = true;
        for (const uint8_t s : samples)
            decoder.ProcessDfmSample(s);
        rig.running = false;

        const PointHistory& p = rig.store.points;
        EXPECT_EQ(p.pointCount, 14) << name;
        for (const Reading& r : readings) {
            int i = 0;
            while (i < p.pointCount && p.pointFrameNumber[i] != r.frame)
                ++i;
            ASSERT_LT(i, p.pointCount) << name << ": frame " << r.frame << " not decoded";
            EXPECT_NEAR(p.pointLat[i], r.lat, kDegreesOfFewMetres) << name << " " << r.frame;
            EXPECT_NEAR(p.pointLon[i], r.lon, kDegreesOfFewMetres) << name << " " << r.frame;
            EXPECT_NEAR(p.pointHeight[i], r.alt, 1.0) << name << " " << r.frame;
            EXPECT_EQ(static_cast<uint32_t>(p.pointGpsTowMs[i]) % 86400000u,
                      static_cast<uint32_t>(r.secondOfDay) * 1000u)
                << name << " " << r.frame;
            if (!std::isnan(r.temperature)) {
                EXPECT_NEAR(p.pointTemperature[i], r.temperature, kTemperatureTolerance)
                    << name << " " << r.frame;
            }
        }
        // Every temperature shown is that of the air at 7760 m; humidity is unknown.
        for (int i = 0; i < p.pointCount; ++i) {
            if (!std::isnan(p.pointTemperature[i])) {
                EXPECT_NEAR(p.pointTemperature[i], -40.85, kTemperatureTolerance)
                    << name << " " << i;
            }
            const double humidity = p.pointHumidity[i];
            EXPECT_TRUE(std::isnan(humidity) || (humidity >= 0 && humidity <= 110)) << humidity;
        }
        EXPECT_EQ(decoder.SondeSerial(), "314377") << name;
        EXPECT_EQ(rig.store.flight.sentSerial, "314377") << name;
        EXPECT_EQ(rig.store.record.hardware,
                  mode == DecoderMode::Dfm06 ? "DFM06-314377" : "DFM09-314377");
    }
}

}  // namespace
}  // namespace teltrace

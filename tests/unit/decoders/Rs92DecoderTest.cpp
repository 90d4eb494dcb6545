#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "FlightModel.h"
#include "Modem.h"
#include "Rs92Module.h"
#include "core/decoders/rs92/Rs92AgpDecoder.h"
#include "core/decoders/rs92/Rs92Ptu.h"
#include "core/decoders/rs92/Rs92SgpDecoder.h"
#include "core/util/Text.h"
#include "support/DecoderRig.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

using sondegen::FlightModel;
using sondegen::FlightParameters;
using sondegen::Rs92Module;

// Bit values of one byte slot (start bit first; positive: the start bit's level).
TEST(Rs92Sgp, ByteSlotValueAndMargin) {
    struct Case {
        int32_t start, stop, weakest;  // the weakest data bit's size
        uint8_t value;
        uint16_t margin;
    };
    const Case cases[] = {
        {900, -800, 300, 0xA7, 300},  // the weakest data bit
        {200, -800, 300, 0xA7, 200},  // a weak start bit
        {900, -150, 300, 0x5C, 150},  // a weak stop bit
        {-40, -800, 300, 0x5C, 0},    // a start bit of the wrong sign: no margin
        {900, 5, 300, 0xA7, 0},       // a stop bit of the wrong sign
    };
    for (const Case& c : cases) {
        int32_t values[10] = {c.start};
        for (int i = 0; i < 8; ++i)
            values[1 + i] = ((c.value >> i) & 1) ? -1000 + 50 * i : 700 + 20 * i;
        values[4] = values[4] < 0 ? -c.weakest : c.weakest;
        values[9] = c.stop;
        const Rs92SlotByte byte = Rs92ReadSlot(values);
        EXPECT_EQ(byte.value, c.value) << c.start << " " << c.stop;
        EXPECT_EQ(byte.margin, c.margin) << c.start << " " << c.stop;
    }
}

void PutSingle(CalibrationStore& cal, int at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; ++i)
        cal.image[static_cast<size_t>(at + i)] = static_cast<int32_t>((bits >> (8 * i)) & 0xFF);
}

// Values worked out by hand (outside this code) for the calibration and channels below.
TEST(Rs92Ptu, ConversionsMatchHandComputedValues) {
    SondeStore store;
    CalibrationStore& cal = store.calibration;
    for (const auto& [at, tag] : {std::pair{64, 10},
                                  {124, 60},
                                  {144, 70},
                                  {164, 80},
                                  {99, 20},
                                  {179, 30},
                                  {214, 40},
                                  {289, 50}}) {
        cal.image[static_cast<size_t>(at)] = tag;
    }
    const float temperature[] = {-210, 260, 5, -1, 0.5f, 0.1f};
    for (int i = 0; i < 6; ++i)
        PutSingle(cal, 180 + 5 * i, temperature[i]);
    PutSingle(cal, 210, 1.8f);
    const float sensor[] = {12, 8, -2, 0.5f};
    for (int i = 0; i < 4; ++i)
        PutSingle(cal, 100 + 5 * i, sensor[i]);
    PutSingle(cal, 120, 1.9f);
    const float pressure[] = {-900, 1800, 40, -5, 1, 0.2f};
    for (int i = 0; i < 6; ++i)
        PutSingle(cal, 65 + 5 * i, pressure[i]);
    PutSingle(cal, 95, 2.1f);
    const float pressureT[] = {0.1f,   -0.05f,  0.02f,   0.01f,    0.003f,  -0.002f,
                               0.001f, 0.0005f, 0.0002f, -0.0001f, 0.00005f};
    for (int i = 0; i < 11; ++i)
        PutSingle(cal, 125 + 5 * i, pressureT[i]);
    const float u1[] = {-95, 180, 10, -2};
    const float u2[] = {-60, 140, 5, 1};
    for (int i = 0; i < 4; ++i) {
        PutSingle(cal, 215 + 5 * i, u1[i]);
        PutSingle(cal, 290 + 5 * i, u2[i]);
    }
    PutSingle(cal, 235, 2.0f);
    PutSingle(cal, 310, 1.95f);
    store.points.pointPtuRaw[0] = {350000, 150000, 250000, 600000, 400000, 200000, 0, 100000};

    // The humidity sensors and the pressure sensor's temperature span channels 3 .. 6, the air
    // temperature and the pressure channels 3 .. 7.
    EXPECT_NEAR(Rs92Temperature(store, 0), -7.2945819143, 1e-7);
    EXPECT_NEAR(Rs92PressureSensorTemp(store, 0), 16.4215636815, 1e-7);
    EXPECT_NEAR(Rs92PressureOf(store, 0), 508.9830472176, 1e-6);
    EXPECT_NEAR(Rs92Humidity(store, 0), 54.3760000000, 1e-6);  // the larger sensor

    // The burst point follows a new lowest pressure of a good, calibrated point only.
    store.flight.minPressure = 1200;
    store.calibration.calibrationMissing = 0;
    store.points.pointPtuOk[0] = 0;
    Rs92Pressure(store, 0);
    EXPECT_EQ(store.flight.minPressure, 1200);
    store.points.pointPtuOk[0] = 1;
    Rs92Pressure(store, 0);
    EXPECT_NEAR(store.flight.minPressure, 508.98, 0.01);

    // A formula whose coefficients the image does not carry measures nothing.
    cal.image[179] = 0;
    cal.image[289] = 49;
    cal.image[144] = 0;
    EXPECT_TRUE(std::isnan(Rs92Temperature(store, 0)));
    EXPECT_TRUE(std::isnan(Rs92Humidity(store, 0)));
    EXPECT_TRUE(std::isnan(Rs92PressureOf(store, 0)));
}

// A calibration image laid out as an RS92 sends it - 66 coefficients from byte 64 on, each an
// index byte and a single, in the sonde's order - that encodes 658 hPa and 51 % humidity. The
// channels and the expected values were worked out outside this code.
TEST(Rs92Ptu, SondeLayoutDecodesToTheEncodedPressureAndHumidity) {
    struct Coefficient {
        int index;
        float value;
    };
    const Coefficient sent[] = {
        {10, -350},     {11, 20},      {12, 330},      {13, -100},     {14, 18},
        {15, -1.3f},    {17, 0.95f},   {20, -2000},    {21, 4000},     {22, -3350},
        {23, 1372},     {27, 0.95f},   {60, 0.08f},    {61, -0.025f},  {62, -0.015f},
        {63, 0.003f},   {70, 2.8e-4f}, {71, -3.3e-4f}, {72, -5.7e-5f}, {73, 6e-6f},
        {80, -3.4e-6f}, {81, 2.9e-6f}, {82, -1.9e-7f}, {30, -185},     {31, 96},
        {32, -35},      {33, 12},      {34, -2},       {35, 0.12f},    {37, 0.84f},
        {40, -2400},    {41, 5720},    {42, -4030},    {43, 885},      {47, 0.95f},
        {110, 0.5f},    {111, 0.5f},   {112, 0.5f},    {113, 0.5f},    {114, 0.5f},
        {120, 0.5f},    {121, 0.5f},   {122, 0.5f},    {123, 0.5f},    {124, 0.5f},
        {50, -3110},    {51, 6900},    {52, -4690},    {53, 1008},     {57, 0.95f},
        {130, 0.5f},    {131, 0.5f},   {132, 0.5f},    {133, 0.5f},    {134, 0.5f},
        {140, 0.5f},    {141, 0.5f},   {142, 0.5f},    {143, 0.5f},    {144, 0.5f},
        {151, 0.5f},    {152, 0.5f},   {153, 0.5f},    {154, 0.5f},    {157, 0.5f},
        {167, 0.5f},
    };
    ASSERT_EQ(std::size(sent), 66u);
    uint8_t image[32 * 16] = {};
    for (size_t j = 0; j < std::size(sent); ++j) {
        uint8_t* entry = image + 64 + 5 * j;
        entry[0] = static_cast<uint8_t>(sent[j].index);
        std::memcpy(entry + 1, &sent[j].value, 4);  // little-endian, as the sonde sends it
    }
    SondeStore store;
    for (int fragment = 0; fragment < 32; ++fragment)
        store.calibration.StoreFragmentBytes(fragment, image + 16 * fragment);
    store.points.pointPtuRaw[0] = {1746777, 2668435, 2533773, 2400000,
                                   2445000, 1776957, 1500000, 1200000};

    EXPECT_NEAR(Rs92PressureSensorTemp(store, 0), 22.0000168800, 1e-4);
    EXPECT_NEAR(Rs92PressureOf(store, 0), 657.9989725133, 1e-3);
    EXPECT_NEAR(Rs92Temperature(store, 0), -5.0000869943, 1e-4);
    EXPECT_NEAR(Rs92Humidity(store, 0), 50.9999847677, 1e-3);

    // Published temperature coefficients replace the air temperature's only.
    store.calibration.publicTemperature = std::array<double, 6>{-185, 96, -35, 12, -2, 0.12};
    EXPECT_NEAR(Rs92PressureOf(store, 0), 657.9989725133, 1e-3);
}

struct Rs92Frames : ::testing::Test {
    test::TempDir logs;
    test::DecoderRig<Rs92SgpDecoder> doc{DecoderMode::Rs92Sgp};
    // The other variant shares the rig's context, as both share one store in the program.
    Rs92AgpDecoder agpDecoder{doc.context};
    const FlightModel model{FlightParameters{}};
    Rs92Module sgp{false};
    Rs92Module agp{true};

    void Start(DecoderMode mode) {
        doc.settings.logDirectory = logs.slashed();
        doc.settings.decode = static_cast<int32_t>(mode);
        doc.store.ResetAtCaptureStart(true);
    }
    Rs92FrameDecoder& Decoder() {
        if (doc.settings.decode == static_cast<int32_t>(DecoderMode::Rs92Agp)) return agpDecoder;
        return doc.decoder;
    }
    void Process(const Rs92Module& module, int index) {
        const std::vector<uint8_t> frame = module.Frame(model, index, nullptr);
        Decoder().ProcessFrame(frame.data(), frame.size());
    }
    std::string Read(const std::string& name) {
        const auto bytes = test::ReadBytes(logs / name);
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(Rs92Frames, Fragment31CompletesTheUpperHalfAndFragment32ClearsBit0) {
    Start(DecoderMode::Rs92Sgp);
    sgp.Options().firstFragment = 1;  // fragment 0 comes last
    for (int i = 0; i < 30; ++i)
        Process(sgp, i);  // fragments 1..30
    EXPECT_EQ(doc.store.calibration.calibrationMissing, 0x3FFFF80000001ULL);
    Process(sgp, 30);  // fragment 31: bits 31..63 in one step
    EXPECT_EQ(doc.store.calibration.calibrationMissing, 1u);
    Process(sgp, 31);  // fragment 32 stands for bit 0 again
    EXPECT_EQ(doc.store.calibration.calibrationMissing, 0u);
    EXPECT_GT(doc.store.record.pressure, 900);
    EXPECT_EQ(doc.store.record.frameOf, 0);  // the limit comes with fragment 0 only
    Process(sgp, 32);                        // fragment 0
    EXPECT_EQ(doc.store.record.frameOf, 7200);
    EXPECT_NEAR(doc.store.record.txfreq, 403.5, 1e-9);
}

TEST_F(Rs92Frames, HeaderMismatchAddsNothingButResetsTheTitle) {
    Start(DecoderMode::Rs92Sgp);
    doc.ui.title = "Teltrace from Orvane - processing live digital signals";
    std::vector<uint8_t> frame = sgp.Frame(model, 0, nullptr);
    frame[0] = 0x11;  // the one header byte outside the code word
    Decoder().ProcessFrame(frame.data(), frame.size());
    EXPECT_EQ(doc.store.points.pointCount, 0);
    EXPECT_EQ(doc.ui.title, "Teltrace from Orvane");
    EXPECT_TRUE(std::filesystem::is_empty(logs.path()));
}

// One code word over the frame behind its first byte: up to 12 wrong bytes are put right
// before the header and block checks (in either variant), more leave the frame as received.
TEST_F(Rs92Frames, ReedSolomonCorrectsTheFrameBeforeItsChecks) {
    struct Case {
        bool agp;
        int wrong;
        bool errorCorrection;
        int32_t blockFlags;  // -1: no point (the damaged header is not recognised)
        int corrected;
    };
    const Case cases[] = {{false, 12, true, 15, 12},
                          {true, 12, true, 15, 12},
                          {false, 13, true, -1, 0},
                          {false, 2, false, -1, 0},
                          {true, 13, true, -1, 0}};
    for (const Case& c : cases) {
        Start(c.agp ? DecoderMode::Rs92Agp : DecoderMode::Rs92Sgp);
        doc.settings.errorCorrection = c.errorCorrection ? 1 : 0;
        std::vector<uint8_t> frame = (c.agp ? agp : sgp).Frame(model, 0, nullptr);
        // Bytes 1 .. wrong: the header tail, the frame number and the serial.
        for (int k = 1; k <= c.wrong; ++k)
            frame[static_cast<size_t>(k)] ^= static_cast<uint8_t>(0x11 * k);
        Decoder().ProcessFrame(frame.data(), frame.size());
        const std::string label = Format("%s, %d wrong", c.agp ? "AGP" : "SGP", c.wrong);
        EXPECT_EQ(doc.store.points.pointCount, c.blockFlags < 0 ? 0 : 1) << label;
        EXPECT_EQ(Decoder().RsCorrected(), c.corrected) << label;
        if (c.blockFlags >= 0) {
            EXPECT_EQ(doc.store.record.blockFlags, c.blockFlags) << label;
            EXPECT_EQ(doc.store.points.pointRsCorrected[0], c.corrected) << label;
        }
    }
}

TEST_F(Rs92Frames, UnwritableLogDirectoryStillDecodes) {
    Start(DecoderMode::Rs92Agp);
    doc.settings.logDirectory = logs / "missing/";
    Process(agp, 0);
    EXPECT_EQ(doc.store.points.pointCount, 1);
    EXPECT_EQ(doc.store.flight.sondeserial, "M3310456");
}

TEST_F(Rs92Frames, DataAndPtuLinesOfBothVariants) {
    for (const bool isAgp : {false, true}) {
        Start(isAgp ? DecoderMode::Rs92Agp : DecoderMode::Rs92Sgp);
        const Rs92Module& module = isAgp ? agp : sgp;
        for (int i = 0; i < 32; ++i)
            Process(module, i);
        const std::vector<uint8_t> last = module.Frame(model, 31, nullptr);
        const std::string data = Read("digitalsonde2026121512Z_M3310456.txt");
        const std::string lastLine = data.substr(data.rfind('\n', data.size() - 2) + 1);
        std::string expected;
        for (int j = 0; j < (isAgp ? 256 : 240); ++j) {
            expected += Format(
                "%02X ", j < static_cast<int>(last.size()) ? last[static_cast<size_t>(j)] : 0);
        }
        EXPECT_EQ(lastLine, expected + "\n");
        const std::string ptu = Read("digitalsonde2026121512Z_M3310456_ptu.csv");
        EXPECT_EQ(ptu, isAgp ? " 2031,  992.1,  13.8,  79,     0,  0.0,   0,0123456789ABCD1F "
                               "2026-12-15 10:00:00 UTC\n"
                             : " 2031,  983.0,  13.3,  78,     0,  0.0,   0 0123456789ABCD1F "
                               "2026-12-15 10:00:00 UTC\n");
        std::filesystem::remove_all(logs.path());
        std::filesystem::create_directories(logs.path());
    }
}

// Whole transmissions through both demodulators.
template <typename Decoder>
int AllGood(DecoderMode mode, const std::vector<uint8_t>& audio) {
    test::TempDir logs;
    test::DecoderRig<Decoder> rig{mode};
    rig.settings.logDirectory = logs.slashed();
    rig.store.ResetAtCaptureStart(true);
    SampleDecoder& decoder = rig.decoder;
    decoder.ResetForCaptureStart();
    for (const uint8_t s : audio)
        decoder.ProcessSample(s);
    const PointHistory& p = rig.store.points;
    int good = 0;
    for (int i = 0; i < p.pointCount; ++i)
        good += p.pointStatusOk[i] && p.pointPtuOk[i] && p.pointGpsTimeOk[i] && p.pointGpsRawOk[i];
    return good;
}

// `skip`: samples cut from the clip's start, so that the frames fall elsewhere in it.
int DecodedAllGood(bool isAgp, const sondegen::Impairments& imp, int seconds, uint32_t seed = 3,
                   size_t skip = 0) {
    const FlightModel model{FlightParameters{}};
    const Rs92Module module(isAgp);
    const sondegen::Transmission t = module.Transmit(model, seconds);
    sondegen::FskRenderer renderer(t.bitRate, t.gaussianBt, imp, seed);
    std::vector<uint8_t> audio;
    renderer.Render(t.bits, seconds, {}, audio);
    audio.erase(audio.begin(), audio.begin() + static_cast<ptrdiff_t>(skip));
    return isAgp ? AllGood<Rs92AgpDecoder>(DecoderMode::Rs92Agp, audio)
                 : AllGood<Rs92SgpDecoder>(DecoderMode::Rs92Sgp, audio);
}

TEST(Rs92Audio, FramesDecodedAgainstNoiseInBothVariants) {
    struct Case {
        bool agp;
        double snrDb;
        bool invert;
        int minGood, maxGood;
    };
    // SGP: one frame a second, the first one found once its leading idle bytes are in;
    // AGP: two a second.
    const Case cases[] = {
        {false, 30, false, 7, 8}, {false, 30, true, 7, 8},   {false, 14, false, 7, 8},
        {false, 0, false, 7, 8},  {false, -12, false, 0, 0}, {true, 20, false, 15, 16},
        {true, 20, true, 15, 16}, {true, 6, false, 8, 16},   {true, -6, false, 0, 0}};
    for (const Case& c : cases) {
        sondegen::Impairments imp;
        imp.snrDb = c.snrDb;
        imp.invert = c.invert;
        imp.lowpassHz = 6000;
        const int good = DecodedAllGood(c.agp, imp, 8);
        EXPECT_GE(good, c.minGood) << (c.agp ? "AGP " : "SGP ") << c.snrDb << " dB";
        EXPECT_LE(good, c.maxGood) << (c.agp ? "AGP " : "SGP ") << c.snrDb << " dB";
    }
}

// The transmitter's clock off by up to 300 ppm either way, wherever the frames fall in the clip:
// every frame the clip holds whole (all but the first) decodes with all four blocks good. (The
// byte-slot decoder lost a frame every half minute or so at -150 ppm.)
TEST(Rs92Audio, SgpFollowsTheTransmitterClockWhereverTheFramesFall) {
    struct Case {
        double ppm;
        size_t skip;  // samples cut from the clip's start
    };
    constexpr int kSeconds = 40;
    for (const Case c : {Case{-150, 0}, Case{150, 24011}, Case{-300, 7}, Case{300, 2650}}) {
        sondegen::Impairments imp;
        imp.lowpassHz = 6000;
        imp.lowpassOrder = 4;
        imp.clockPpm = c.ppm;
        EXPECT_EQ(DecodedAllGood(false, imp, kSeconds, 5, c.skip), kSeconds - 1)
            << c.ppm << " ppm, " << c.skip;
    }
}

}  // namespace
}  // namespace teltrace

#include "core/decoders/analogue/AnalogueDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "AnalogueModule.h"
#include "FlightModel.h"
#include "Modem.h"
#include "core/display/ViewModes.h"
#include "core/display/ViewPainter.h"
#include "core/util/Text.h"
#include "support/DecoderRig.h"
#include "support/RecordingCanvas.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

constexpr double kSlotSeconds = 0.01;
// The ten-period mean scatters by up to some 60 Hz on clean audio below 9 kHz, more at 10 kHz
// and in noise.
constexpr double kCleanTolerance = 100;
constexpr double kNoisyTolerance = 200;

std::vector<uint8_t> RenderTones(const std::vector<sondegen::ToneSpan>& spans, double seconds,
                                 double snrDb = 80, uint32_t seed = 1) {
    sondegen::Impairments imp;
    imp.snrDb = snrDb;
    sondegen::FskRenderer renderer(1, 0.5, imp, seed);
    renderer.SetToneSchedule(spans);
    std::vector<uint8_t> audio;
    renderer.Render({}, seconds, {}, audio);
    return audio;
}

std::string ReadText(const std::string& path) {
    const auto bytes = test::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// One truth value of a synthesizer line: "name":value.
double TruthValue(const std::string& line, const std::string& name) {
    const size_t at = line.find("\"" + name + "\":");
    return at == std::string::npos ? NAN : std::atof(line.c_str() + at + name.size() + 3);
}

struct Analogue : ::testing::Test {
    test::TempDir logs;
    test::DecoderRig<AnalogueDecoder> doc{DecoderMode::Rs80, AnalogueSonde::Rs80};
    // The other family shares the rig's context, as both share the records in the program.
    AnalogueDecoder klDecoder{doc.context, AnalogueSonde::Rs92Kl};
    AnalogueRecords& records = doc.analogue;

    void SetUp() override { doc.settings.logDirectory = logs.slashed(); }
    AnalogueDecoder& Decoder(DecoderMode mode) {
        doc.settings.decode = static_cast<int32_t>(mode);
        return mode == DecoderMode::Rs80 ? doc.decoder : klDecoder;
    }
    void Feed(AnalogueDecoder& decoder, const std::vector<uint8_t>& audio) {
        for (const uint8_t s : audio)
            decoder.ProcessSample(s);
    }
};

TEST_F(Analogue, ASteadyReferenceKeepsRestartingTheSlotCountAndCompletesNoRecord) {
    AnalogueDecoder& rs80 = Decoder(DecoderMode::Rs80);
    Feed(rs80, RenderTones({{10000, 3}}, 3));
    EXPECT_EQ(rs80.SlotCounter(), 0);
    EXPECT_NEAR(records.analogK1[0], 10000, 100);
    EXPECT_EQ(records.medianK1[0], records.analogK1[0]);
    EXPECT_EQ(records.medianCount, 0);
    EXPECT_TRUE(ReadText(logs / "sonde2026121512Z.txt").empty());
}

// Six samples a period with one on each crossing: the band-pass output is exactly 0 there, and
// the crossing through it must still be counted.
TEST_F(Analogue, ACrossingThroughAnOutputOfZeroIsMeasured) {
    AnalogueDecoder& rs80 = Decoder(DecoderMode::Rs80);
    constexpr double kPi = 3.14159265358979323846;
    for (int k = 0; k < 4800; ++k)
        rs80.ProcessSample(static_cast<uint8_t>(128 + std::lround(60 * std::sin(2 * kPi * k / 6))));
    EXPECT_NEAR(rs80.Frequency(), 8000, 1e-6);
}

TEST_F(Analogue, ReferenceBandAndScatterDecideRecognition) {
    struct Case {
        std::vector<double> slotTones;  // repeated slot by slot
        bool recognised;
    };
    // Near 11 kHz the zero-crossing periods read some 70 Hz low, so the upper edge is tried
    // with room to spare.
    const Case cases[] = {
        {{9150}, false},       {{9300}, true},         {{11300}, false},
        {{10700}, true},       {{9750, 10250}, false},  // deviation about 263 Hz
        {{9900, 10100}, true},                          // deviation about 105 Hz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slotTones.front());
        test::DecoderRig<AnalogueDecoder> fresh{DecoderMode::Rs80, AnalogueSonde::Rs80};
        fresh.settings.logDirectory = logs.slashed();
        AnalogueDecoder& decoder = fresh.decoder;
        std::vector<sondegen::ToneSpan> spans;
        for (int slot = 0; slot < 100; ++slot)
            spans.push_back(
                {c.slotTones[static_cast<size_t>(slot) % c.slotTones.size()], kSlotSeconds});
        for (const uint8_t s : RenderTones(spans, 1.0))
            decoder.ProcessSample(s);
        if (c.recognised) {
            EXPECT_EQ(decoder.SlotCounter(), 0);
            EXPECT_GT(fresh.analogue.analogK1[0], 9100);
        } else {
            EXPECT_EQ(decoder.SlotCounter(), 100);
            EXPECT_EQ(fresh.analogue.analogK1[0], 0);
        }
    }
}

// After a reference that ends on a slot boundary, each channel's tone fills exactly the ten
// slots up to the one the table names, with a filler tone between: a channel read one slot
// early or late would take in a filler value and miss by more than 150 Hz.
TEST_F(Analogue, EachChannelIsReadAtItsSlotOfTheFamilysTable) {
    struct Channel {
        int slot;
        AnalogueArray array;
        double hz;
    };
    struct Family {
        DecoderMode mode;
        std::vector<Channel> channels;
    };
    const Family families[] = {
        {DecoderMode::Rs80,
         {{25, &AnalogueRecords::analogTs, 8100},
          {50, &AnalogueRecords::analogP, 8300},
          {75, &AnalogueRecords::analogK2, 8500},
          {100, &AnalogueRecords::analogT, 8700},
          {125, &AnalogueRecords::analogU, 8900}}},
        {DecoderMode::Rs92Kl,
         {{12, &AnalogueRecords::analogT, 8000},
          {25, &AnalogueRecords::analogU, 8200},
          {37, &AnalogueRecords::analogU2, 8400},
          {50, &AnalogueRecords::analogK2, 8600},
          {62, &AnalogueRecords::analogK3, 8800},
          {75, &AnalogueRecords::analogP, 9000}}},
    };
    constexpr double kFiller = 6500;
    for (const Family& f : families) {
        SCOPED_TRACE(static_cast<int>(f.mode));
        test::DecoderRig<AnalogueDecoder> d{
            f.mode, f.mode == DecoderMode::Rs80 ? AnalogueSonde::Rs80 : AnalogueSonde::Rs92Kl};
        d.settings.logDirectory = logs.slashed();
        AnalogueDecoder& decoder = d.decoder;
        std::vector<sondegen::ToneSpan> spans = {{10000, 0.25}};
        const int lastSlot = f.channels.back().slot;
        for (int slot = 1; slot <= lastSlot + 20; ++slot) {
            double hz = kFiller;
            for (const Channel& c : f.channels) {
                if (slot > c.slot - 10 && slot <= c.slot) hz = c.hz;
            }
            spans.push_back({hz, kSlotSeconds});
        }
        for (const uint8_t s : RenderTones(spans, 0.25 + (lastSlot + 20) * kSlotSeconds))
            decoder.ProcessSample(s);
        ASSERT_EQ(d.analogue.medianCount, 1);
        EXPECT_NEAR(d.analogue.analogK1[0], 10000, 120);
        for (const Channel& c : f.channels) {
            EXPECT_NEAR((d.analogue.*c.array)[0], c.hz, kCleanTolerance) << c.slot;
        }
    }
}

TEST_F(Analogue, LogLinesOfBothFamiliesAndTheLastRecordRewritten) {
    auto set = [this](double k1, double ts, double p, double k2, double k3, double tt, double u,
                      double u2) {
        const auto n = static_cast<size_t>(records.medianCount);
        records.analogK1[n] = k1;
        records.analogTs[n] = ts;
        records.analogP[n] = p;
        records.analogK2[n] = k2;
        records.analogK3[n] = k3;
        records.analogT[n] = tt;
        records.analogU[n] = u;
        records.analogU2[n] = u2;
    };
    AnalogueDecoder& rs80 = Decoder(DecoderMode::Rs80);
    set(10012.4, 8634.6, 8933.6, 7600.2, 0, 8423.5, 8582.49, 0);
    rs80.EndCycle();
    EXPECT_EQ(records.medianCount, 1);

    AnalogueDecoder& kl = Decoder(DecoderMode::Rs92Kl);
    doc.clock.set(doc.clock.now() + 3723);  // 11:02:03 UTC
    set(9999.6, 0, 8960.0, 7601, 7699.5, 812.2, 8615.5, 8620.2);
    kl.EndCycle();
    EXPECT_EQ(ReadText(logs / "sonde2026121512Z.txt"),
              "K1 10012 Ts 8635 P 8934 K2 7600 T 8424 U 8582\n"
              "K1 10000 T  812 U1 8616 U2 8620 K2 7601 K3 7700 P 8960 11:02:03\n");

    // The last record of the arrays takes every further cycle.
    records.medianCount = kAnalogueRecordCapacity - 1;
    set(1, 2, 3, 4, 5, 6, 7, 8);
    kl.EndCycle();
    set(9, 10, 11, 12, 13, 14, 15, 16);
    kl.EndCycle();
    EXPECT_EQ(records.medianCount, kAnalogueRecordCapacity - 1);
    EXPECT_EQ(records.analogK1[kAnalogueRecordCapacity - 1], 9);
}

TEST_F(Analogue, MediansFourRecordsBackOnceMoreThanSevenAreHeld) {
    // Records 0 .. 7 with an outlier in record 5; the median at record 4 takes records 1 .. 7.
    const double p[] = {8900, 8901, 8902, 8903, 8904, 2000, 8906, 8907};
    for (size_t i = 0; i < 8; ++i) {
        records.analogK1[i] = records.medianK1[i] = 10000;
        records.analogK2[i] = records.medianK2[i] = 7600;
        records.analogP[i] = records.medianP[i] = p[i];
    }
    records.medianCount = 7;
    UpdateMedians(records, AnalogueSonde::Rs80);
    EXPECT_EQ(records.medianP[3], 8903);  // seven records: nothing yet
    EXPECT_EQ(records.ratioMax, kRatioMaxStart);
    EXPECT_EQ(records.ratioMin, kRatioMinStart);

    records.medianCount = 8;
    UpdateMedians(records, AnalogueSonde::Rs80);
    EXPECT_EQ(records.medianP[4], 8903);  // of 8901 .. 8907 without 8905, and the outlier
    EXPECT_EQ(records.medianP[5], 2000);  // not reached yet
    const double ratio = (1 / 7600.0 - 1 / 8903.0) / (1 / 7600.0 - 1 / 10000.0);
    EXPECT_DOUBLE_EQ(records.ratioMax, ratio);
    EXPECT_DOUBLE_EQ(records.ratioMin, ratio);
}

TEST_F(Analogue, ChannelRatioOfBothFamiliesWithZerosAsOneHertz) {
    struct Case {
        AnalogueSonde sonde;
        double k1, p, k2, k3;
        double ratio;  // NAN: none
    };
    const Case cases[] = {
        {AnalogueSonde::Rs80, 10000, 10000, 7600, 0, 1},  // P at K1
        {AnalogueSonde::Rs80, 10000, 7600, 7600, 0, 0},   // P at the low reference
        {AnalogueSonde::Rs92Kl, 10000, 7650, 7600, 7700, 0},
        {AnalogueSonde::Rs80, 10000, 0, 7600, 0, (1 / 7600.0 - 1) / (1 / 7600.0 - 1 / 10000.0)},
        {AnalogueSonde::Rs80, 10000, 8000, 10000, 0, NAN},  // equal references
    };
    for (const Case& c : cases) {
        AnalogueRecords r;
        for (size_t i = 0; i < 8; ++i) {
            r.analogK1[i] = c.k1;
            r.analogP[i] = c.p;
            r.analogK2[i] = c.k2;
            r.analogK3[i] = c.k3;
        }
        r.medianCount = 8;
        UpdateMedians(r, c.sonde);
        if (std::isnan(c.ratio)) {
            EXPECT_EQ(r.ratioMax, kRatioMaxStart);
            EXPECT_EQ(r.ratioMin, kRatioMinStart);
        } else {
            EXPECT_NEAR(r.ratioMax, std::max(kRatioMaxStart, c.ratio), 1e-12);
            EXPECT_NEAR(r.ratioMin, std::min(kRatioMinStart, c.ratio), 1e-12);
        }
    }
}

TEST_F(Analogue, FilterSmoothsTheMediansInPlaceAndLeavesTheRecords) {
    records.medianCount = 81;
    for (size_t j = 0; j < 81; ++j) {
        records.medianP[j] = 8000 + static_cast<double>(j);
        records.medianK1[j] = 10000;
        records.medianK2[j] = 7600;
        records.medianK3[j] = 7700;
        records.analogP[j] = 8000 + static_cast<double>(j);
    }
    records.ratioMax = 50;
    FilterMedianRecords(records);
    EXPECT_DOUBLE_EQ(records.medianP[0], 8019.5);  // mean of records 0 .. 39
    // Record 0 is already smoothed when record 1 takes the mean of records 0 .. 40.
    EXPECT_DOUBLE_EQ(records.medianP[1], (8019.5 + 8000 * 40 + 820) / 41);
    EXPECT_DOUBLE_EQ(records.medianK1[40], 10000);
    EXPECT_EQ(records.analogP[0], 8000);
    // The ratio range starts afresh and follows the smoothed records, with the KL's mean of K2
    // and K3 as the low reference (7650 Hz).
    const auto ratio = [](double p) { return (1 / 7650.0 - 1 / p) / (1 / 7650.0 - 1 / 10000.0); };
    EXPECT_NEAR(records.ratioMin, ratio(8019.5), 1e-12);
    EXPECT_LT(records.ratioMax, ratio(8080));
    EXPECT_GT(records.ratioMax, ratio(8040));
}

// A flight decoded from the synthesizer's tones: every complete cycle gives a record that
// matches it, and the stop writes the median file, one line per record.
TEST_F(Analogue, SynthesizedFlightsOfBothFamiliesDecodeAndWriteTheMedianFile) {
    struct Case {
        sondegen::AnalogueKind kind;
        DecoderMode mode;
        const char* channels[7];
        double snrDb;
    };
    const Case cases[] = {
        {sondegen::AnalogueKind::Rs80, DecoderMode::Rs80, {"K1", "Ts", "P", "K2", "T", "U"}, 40},
        {sondegen::AnalogueKind::Rs92Kl,
         DecoderMode::Rs92Kl,
         {"K1", "T", "U1", "U2", "K2", "K3", "P"},
         25},
    };
    constexpr int kSeconds = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        test::TempDir dir;
        test::TestDocument fresh;
        CTeltraceDoc& d = *fresh.doc;
        d.settings.logDirectory = dir.slashed();
        d.settings.decode = static_cast<int32_t>(c.mode);
        const sondegen::FlightModel flight{sondegen::FlightParameters{}};
        const sondegen::AnalogueModule module(c.kind, 0, flight);
        std::vector<std::string> truth;
        const std::vector<uint8_t> audio =
            RenderTones(module.Tones(kSeconds, &truth), kSeconds, c.snrDb, 5);
        SampleDecoder& decoder = *d.DecoderFor(d.settings.decode);
        for (const uint8_t s : audio)
            decoder.ProcessSample(s);
        const int complete = static_cast<int>(std::floor(kSeconds / module.CycleSeconds()));
        ASSERT_EQ(d.analogue.medianCount, complete);
        const auto value = [&d](const std::string& name, size_t i) {
            const AnalogueRecords& r = d.analogue;
            if (name == "K1") return r.analogK1[i];
            if (name == "Ts") return r.analogTs[i];
            if (name == "P") return r.analogP[i];
            if (name == "K2") return r.analogK2[i];
            if (name == "K3") return r.analogK3[i];
            if (name == "T") return r.analogT[i];
            if (name == "U" || name == "U1") return r.analogU[i];
            return r.analogU2[i];
        };
        for (int i = 0; i < complete; ++i) {
            for (const char* name : c.channels) {
                if (!name) continue;
                EXPECT_NEAR(value(name, static_cast<size_t>(i)),
                            TruthValue(truth[static_cast<size_t>(i)], name), kNoisyTolerance)
                    << "record " << i << " " << name;
            }
        }
        // The medians from record 4 on hold no more scatter than the records.
        EXPECT_NEAR(d.analogue.medianP[4], TruthValue(truth[4], "P"), kNoisyTolerance);

        // The family's views show the records: the frequency table's first line, and one
        // median trace per channel over all records but the newest.
        d.settings.viewState = static_cast<int32_t>(ViewMode::FreqTable);
        test::RecordingCanvas table;
        PaintView(table, d.ViewData(), 700, 500);
        const AnalogueRecords& r = d.analogue;
        EXPECT_EQ(
            table.TextAt(0, 15),
            c.mode == DecoderMode::Rs80
                ? Format("%4.0lf %4.0lf %4.0lf %4.0lf %4.0lf %4.0lf", r.analogK1[0], r.analogTs[0],
                         r.analogP[0], r.analogK2[0], r.analogT[0], r.analogU[0])
                : Format("%4.0lf %4.0lf %4.0lf %4.0lf %4.0lf %4.0lf %4.0lf", r.analogK1[0],
                         r.analogT[0], r.analogU[0], r.analogU2[0], r.analogK2[0], r.analogK3[0],
                         r.analogP[0]));
        d.settings.viewState = static_cast<int32_t>(ViewMode::MedianFreqGraph);
        test::RecordingCanvas graph;
        PaintView(graph, d.ViewData(), 700, 500);
        ASSERT_EQ(graph.polylines.size(), c.mode == DecoderMode::Rs80 ? 6u : 7u);
        EXPECT_EQ(graph.polylines[0].points.size(), static_cast<size_t>(complete - 1));

        d.StopCapture();
        const std::string median = ReadText(dir / "mediansonde2026121512Z.txt");
        EXPECT_EQ(std::count(median.begin(), median.end(), '\n'), complete);
        EXPECT_EQ(median.rfind("K1 ", 0), 0u);
    }
}

}  // namespace
}  // namespace teltrace

#include "core/session/AutomationFields.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/model/DecoderMode.h"
#include "core/model/SondeStore.h"
#include "core/util/Calendar.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"

namespace teltrace {
namespace {

constexpr auto kRs41 = static_cast<int32_t>(DecoderMode::Rs41);
constexpr auto kM10 = static_cast<int32_t>(DecoderMode::M10);

struct Fields : ::testing::Test {
    std::unique_ptr<SondeStore> owned = std::make_unique<SondeStore>();  // large: on the heap
    SondeStore& store = *owned;

    // Point n with measurements and its PTU and auxiliary checks as given.
    void SetPoint(int n, double pressure, double temperature, double humidity, bool ptuOk,
                  const std::string& aux = "", bool auxOk = false) {
        PointHistory& p = store.points;
        const auto i = static_cast<size_t>(n);
        p.pointPressure[i] = pressure;
        p.pointTemperature[i] = temperature;
        p.pointHumidity[i] = humidity;
        p.pointPtuOk[i] = ptuOk;
        p.pointAuxOk[i] = auxOk;
        p.pointAuxHex[i] = aux;
    }
};

TEST_F(Fields, BeforeAnyFixAndWhileStopped) {
    struct Case {
        int field;
        SondeDataValue value;
    };
    for (const Case& c : std::vector<Case>{
             {0, std::string()},
             {1, 0.0},
             {2, 0.0},
             {3, 0.0},
             {4, 0.0},
             {5, 0.0},
             {6, std::string("1970-01-01 00:00:00UTC")},
             {7, std::string()},
             {8, 0.0},
             {9, 0.0},
             {10, 0.0},
             {11, std::string("undef")},
             {12, 0.0},
             {13, int16_t{0}},
             {14, std::string()},
             {15, std::monostate{}},
             {-1, std::monostate{}},
         }) {
        EXPECT_EQ(GetSondeData(store, false, kRs41, c.field), c.value) << "field " << c.field;
    }
}

TEST_F(Fields, WhileDecodingAnRs41) {
    FlightValues& f = store.flight;
    f.sondeserial = "T1\xB0";
    f.lastGoodPosition = {48.125, 11.5, 12000.5};
    f.currentWind = {270.0, 15.5, 5.25};
    f.lastGoodPositionTime = SecondsFromUtc(2026, 12, 15, 10, 4, 5);
    f.frequencyText = "403.500 MHz";
    f.lastFrameNumber = 70000;
    store.points.pointCount = 5;
    SetPoint(2, 300, -40, 50, true, "0A1B", true);  // three back: dew point and aux text
    SetPoint(4, 250.5, -45.5, 30, true);            // the newest
    EXPECT_EQ(GetSondeData(store, true, kRs41, 0), SondeDataValue(std::string("T1\xC2\xB0")));
    EXPECT_EQ(GetSondeData(store, true, kRs41, 1), SondeDataValue(48.125));
    EXPECT_EQ(GetSondeData(store, true, kRs41, 3), SondeDataValue(12000.5));
    EXPECT_EQ(GetSondeData(store, true, kRs41, 4), SondeDataValue(270.0));
    EXPECT_EQ(GetSondeData(store, true, kRs41, 5), SondeDataValue(15.5));
    EXPECT_EQ(GetSondeData(store, true, kRs41, 6),
              SondeDataValue(std::string("2026-12-15 10:04:05UTC")));
    EXPECT_EQ(GetSondeData(store, true, kRs41, 7), SondeDataValue(std::string("403.500 MHz")));
    EXPECT_EQ(GetSondeData(store, true, kRs41, 8), SondeDataValue(250.5));
    EXPECT_EQ(GetSondeData(store, true, kRs41, 9), SondeDataValue(-45.5));
    EXPECT_EQ(GetSondeData(store, true, kRs41, 10), SondeDataValue(30.0));
    // From the point three back, not the newest.
    EXPECT_EQ(GetSondeData(store, true, kRs41, 11),
              SondeDataValue(Format("%3.1lf", DewPoint(-40, 50).value())));
    EXPECT_EQ(GetSondeData(store, true, kRs41, 12), SondeDataValue(5.25));
    EXPECT_EQ(GetSondeData(store, true, kRs41, 13), SondeDataValue(int16_t{4464}));
    EXPECT_EQ(GetSondeData(store, true, kRs41, 14), SondeDataValue(std::string("0A1B")));
    EXPECT_EQ(GetSondeData(store, true, kM10, 14), SondeDataValue(std::string()));  // RS41 only
}

TEST_F(Fields, MeasurementsThatCannotBeHad) {
    store.points.pointCount = 5;
    SetPoint(4, 250, -45, 30, false);  // PTU check failed: 0.0
    EXPECT_EQ(GetSondeData(store, true, kRs41, 9), SondeDataValue(0.0));
    SetPoint(4, 250, -300, 30, true);  // colder than the atmosphere allows: not data
    EXPECT_EQ(GetSondeData(store, true, kRs41, 9), SondeDataValue(std::monostate{}));
    SetPoint(2, 300, -40, 2, true);  // too dry for a dew point
    EXPECT_EQ(GetSondeData(store, true, kRs41, 11), SondeDataValue(std::string("undef")));
    store.record.pressure = 900.0;  // the M10 reads its record
    EXPECT_EQ(GetSondeData(store, true, kM10, 8), SondeDataValue(900.0));
    store.points.pointCount = 0;  // no point yet
    EXPECT_EQ(GetSondeData(store, true, kRs41, 8), SondeDataValue(0.0));
}

}  // namespace
}  // namespace teltrace

#include "core/display/BurstMarking.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/model/DecoderMode.h"

namespace teltrace {
namespace {

constexpr int kViewWidth = 1000;

// Ten points launched from 50 N 10 E: the ascent (points 0 ... 4, frames 1 ... 5) climbs
// 1000 m a frame and ends at 50.2 N 10.4 E; the descent (points 5 ... 9) falls 500 m a
// frame. The descent is then half as fast, so it drifts twice the ascent's 0.2 and 0.4
// degrees beyond the burst: landing at 50.6 N 11.2 E.
struct Burst : ::testing::Test {
    Settings settings;
    std::unique_ptr<SondeStore> store = std::make_unique<SondeStore>();
    std::unique_ptr<AnalogueRecords> analogue = std::make_unique<AnalogueRecords>();

    Burst() {
        settings.decode = static_cast<int32_t>(DecoderMode::Rs41);
        settings.viewState = 3;
        settings.launchLat = 50;
        settings.launchLon = 10;
        for (int i = 0; i < 5; ++i)
            Add(i + 1, 1000.0 * (i + 1), 50 + 0.05 * i, 10 + 0.1 * i);
        for (int i = 5; i < 10; ++i)
            Add(i + 1, 5000 - 500.0 * (i - 4), 50.3, 10.5);
        analogue->medianCount = 300;
    }
    void Add(int32_t frame, double height, double lat, double lon, double residual = 0.1) {
        PointHistory& p = store->points;
        const auto i = static_cast<size_t>(p.pointCount++);
        p.pointFrameNumber[i] = frame;
        p.pointHeight[i] = height;
        p.pointLat[i] = lat;
        p.pointLon[i] = lon;
        p.pointResidual[i] = residual;
    }
    bool Click(int x) { return MarkBurstAt(x, 0, kViewWidth, settings, *store, *analogue); }
    const FlightValues& Flight() const { return store->flight; }
};

TEST_F(Burst, ClickOnAGraphMarksTheBurstAndProjectsTheLanding) {
    ASSERT_TRUE(Click(500));
    EXPECT_EQ(Flight().burstPoint, 5);
    EXPECT_EQ(analogue->analogBurstIndex, 150);
    EXPECT_DOUBLE_EQ(Flight().burstLat, 50.2);
    EXPECT_DOUBLE_EQ(Flight().burstLon, 10.4);
    EXPECT_NEAR(Flight().clickLandingLat, 50.6, 1e-9);
    EXPECT_NEAR(Flight().clickLandingLon, 11.2, 1e-9);
}

TEST_F(Burst, PointsOutOfTheFitsRangeAreLeftOut) {
    // The same climb and fall from frame 11 on, with a point of each kind that must not take
    // part after every good one; the last before the burst would also become its position.
    store = std::make_unique<SondeStore>();
    const auto frame = [&] { return store->points.pointCount + 11; };
    const auto addBad = [&] {
        Add(16000, 2000, 1, 1);
        Add(frame(), 40000, 1, 1);
        Add(frame(), 0, 1, 1);
        Add(frame(), 2000, 1, 1, 1);
        Add(frame(), 2000, 1, 1, 0);
        Add(store->points.pointCount, 2000, 1, 1);  // frame number not above its index
    };
    for (int i = 0; i < 5; ++i) {
        const int32_t f = frame();
        Add(f, 1000.0 * f, 50 + 0.05 * i, 10 + 0.1 * i);
        addBad();
    }
    const int32_t burst = store->points.pointCount;
    for (int i = 0; i < 5; ++i) {
        const int32_t f = frame();
        Add(f, 60000 - 500.0 * f, 50.3, 10.5);
        addBad();
    }
    ASSERT_TRUE(MarkBurstAt(burst, 0, store->points.pointCount, settings, *store, *analogue));
    EXPECT_EQ(Flight().burstPoint, burst);
    EXPECT_DOUBLE_EQ(Flight().burstLat, 50.2);
    EXPECT_NEAR(Flight().clickLandingLat, 50.6, 1e-9);
    EXPECT_NEAR(Flight().clickLandingLon, 11.2, 1e-9);
}

TEST_F(Burst, AZeroSlopeKeepsThePreviousLanding) {
    store->flight.clickLandingLat = 1;
    store->flight.clickLandingLon = 2;
    struct Case {
        const char* name;
        int x;  // of 1000
        bool flatDescent;
    } const cases[] = {
        {"no point before the burst", 0, false},
        {"one point before the burst", 100, false},
        {"a descent at one height", 500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.flatDescent)
            for (size_t i = 5; i < 10; ++i)
                store->points.pointHeight[i] = 2000;
        ASSERT_TRUE(Click(c.x));  // the marker moves all the same
        EXPECT_EQ(Flight().burstPoint, c.x / 100);
        EXPECT_EQ(Flight().clickLandingLat, 1);
        EXPECT_EQ(Flight().clickLandingLon, 2);
    }
}

TEST_F(Burst, OnlyTheGraphsOfAMarkingFamilyTakeTheClick) {
    struct Case {
        DecoderMode mode;
        int32_t view;
        bool marks;
        bool projects;
    } const cases[] = {
        {DecoderMode::Rs41, 5, true, true},    {DecoderMode::Dfm09, 4, true, true},
        {DecoderMode::Rs41, 6, false, false},  {DecoderMode::Rs41, 9, false, false},
        {DecoderMode::Dfm06, 4, false, false}, {DecoderMode::SrsC34, 3, false, false},
        {DecoderMode::Aprs, 3, false, false},  {DecoderMode::Rs80, 4, true, false},
        {DecoderMode::Rs92Kl, 7, true, false}, {DecoderMode::Rs80, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 100 + c.view);
        store->flight.burstPoint = 0;
        analogue->analogBurstIndex = 0;
        store->flight.clickLandingLat = store->flight.clickLandingLon = 0;
        settings.decode = static_cast<int32_t>(c.mode);
        settings.viewState = c.view;
        EXPECT_EQ(Click(500), c.marks);
        EXPECT_EQ(Flight().burstPoint, c.marks ? 5 : 0);
        EXPECT_EQ(analogue->analogBurstIndex, c.marks ? 150 : 0);
        EXPECT_EQ(Flight().clickLandingLat != 0, c.projects);
    }
}

}  // namespace
}  // namespace teltrace

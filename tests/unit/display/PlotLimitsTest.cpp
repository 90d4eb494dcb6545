#include "core/display/PlotLimits.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/session/CommandTable.h"
#include "core/session/Document.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

TEST(PlotLimits, AutoOverAllZeroValues) {
    // Nothing is valid for the lower search, so it stays where it starts (0x100000); for the
    // upper one every value counts as below, so it walks down to 1. The auxiliary words know
    // no invalid values: both their searches walk down to 1, and the range becomes 0.
    constexpr int32_t kLow = 0x100000;
    constexpr int32_t kHigh = 1;
    test::TestDocument t;
    Settings& s = t.doc->settings;
    t.doc->store.points.pointCount = 100;

    AutoPlotLimits(s, t.doc->store.points, 1);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(s.dmin[k], 2 * kLow - kHigh / 2 - kLow / 2) << k;
        EXPECT_EQ(s.drange[k], 2 * (kHigh - kLow)) << k;
    }
    for (int k = 8; k < 12; ++k) {
        EXPECT_EQ(s.dmin[k], 2) << k;
        EXPECT_EQ(s.drange[k], 0) << k;
    }
    // The RS41 has twelve raw channels and no auxiliary words.
    AutoPlotLimits(s, t.doc->store.points, 7);
    EXPECT_EQ(s.dmin[11], 2 * kLow - kHigh / 2 - kLow / 2);
}

TEST(PlotLimits, AutoPutsTheMiddleEightyPercentInTheMiddleHalf) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    PointHistory& p = doc.store.points;
    p.pointCount = 1000;
    for (int i = 0; i < 1000; ++i) {
        p.pointPtuRaw[i][2] = 800000 + 100 * i;
        p.pointAux64[i] = int64_t{1000 + i} << 16;  // auxiliary word 1
    }
    doc.settings.decode = 2;
    CommandOf(CommandId::PlotAuto).run(doc);
    const auto share = [&](int slot, double v) {
        return (v - doc.settings.dmin[slot]) / doc.settings.drange[slot];
    };
    EXPECT_NEAR(share(2, 810000), 0.25, 0.002);
    EXPECT_NEAR(share(2, 890000), 0.75, 0.002);
    EXPECT_NEAR(share(9, 1100), 0.25, 0.01);
    EXPECT_NEAR(share(9, 1900), 0.75, 0.01);

    CommandOf(CommandId::PlotDefaults).run(doc);
    EXPECT_EQ(doc.settings.dmin[2], 850000);
    EXPECT_EQ(doc.settings.drange[2], 300000);
    EXPECT_EQ(doc.settings.dmin[9], 0);
    EXPECT_EQ(doc.settings.drange[9], 0x10000);
    EXPECT_EQ(t.ui.redraws, 2);
}

TEST(PlotLimits, DialogButtonsStepByAThousand) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        ChannelLimits from;
        LimitButton button;
        ChannelLimits to;
    };
    for (const Case& c : {
             Case{{300000, 850000}, LimitButton::ScalePlus, {299000, 850000}},
             Case{{1500, 850000}, LimitButton::ScalePlus, {1000, 850000}},  // at least 1000
             Case{{-5000, 0}, LimitButton::ScalePlus, {1000, 0}},
             Case{{300000, 850000}, LimitButton::ScaleMinus, {301000, 850000}},
             Case{{300000, 850000}, LimitButton::OffsetPlus, {300000, 849000}},
             Case{{300000, 850000}, LimitButton::OffsetMinus, {300000, 851000}},
             Case{{kMax, kMax - 10}, LimitButton::ScaleMinus, {kMax, kMax - 10}},
             Case{{kMax, kMax - 10}, LimitButton::OffsetMinus, {kMax, kMax}},
         }) {
        const ChannelLimits to = StepChannelLimits(c.from, c.button);
        EXPECT_EQ(to.range, c.to.range) << c.from.range << " " << static_cast<int>(c.button);
        EXPECT_EQ(to.offset, c.to.offset) << c.from.offset << " " << static_cast<int>(c.button);
    }
    Settings s;
    StoreChannelLimits(s, 7, {1234, -5678});
    EXPECT_EQ(s.drange[7], 1234);
    EXPECT_EQ(s.dmin[7], -5678);
    EXPECT_EQ(ChannelLimitsOf(s, 7).offset, -5678);
}

}  // namespace
}  // namespace teltrace

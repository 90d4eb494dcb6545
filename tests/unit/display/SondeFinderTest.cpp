// The finder record and who writes it: the toggle command, the decoders through the frame
// outputs, the housekeeping tick and the coordinate-display commands.
#include "core/display/SondeFinder.h"

#include <gtest/gtest.h>

#include "FlightModel.h"
#include "Rs41Module.h"
#include "core/decoders/rs41/Rs41Decoder.h"
#include "core/display/CoordinateFormats.h"
#include "core/session/CommandTable.h"
#include "support/DecoderAccess.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

void RunCommand(CommandId id, CTeltraceDoc& doc) {
    CommandOf(id).run(doc);
}
bool Checked(CommandId id, const CTeltraceDoc& doc) {
    return CommandChecked(CommandOf(id), doc);
}

TEST(SondeFinder, ToggleOpensWithAFreshRecordAndClosingKeepsThePosition) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    FlightValues& flight = doc.store.flight;
    flight.lastGoodPosition = {52.25, 13.45, 8123};
    flight.landingPrediction = {52.3, 13.9};
    flight.referenceCourse = 45;
    doc.settings.coordinateCode = kCoordinatesUtm;
    EXPECT_FALSE(Checked(CommandId::FinderWindow, doc));

    RunCommand(CommandId::FinderWindow, doc);
    EXPECT_TRUE(doc.finder.Shown());
    EXPECT_TRUE(Checked(CommandId::FinderWindow, doc));
    EXPECT_TRUE(t.ui.finderOpen);
    EXPECT_EQ(t.ui.finderCaption, "Sonde finder");
    EXPECT_EQ(t.ui.finderPosition.x, 150);  // HomX, HomY
    EXPECT_EQ(t.ui.finderPosition.y, 150);
    const FinderRecord& r = doc.finder.record;
    EXPECT_EQ(r.sondeLat, 52.25);
    EXPECT_EQ(r.sondeLon, 13.45);
    EXPECT_EQ(r.sondeAlt, 8123);
    EXPECT_EQ(r.refLat, 37.195);  // the home location
    EXPECT_EQ(r.refLon, -8.6);
    EXPECT_EQ(r.refAlt, 0);
    EXPECT_EQ(r.refHeading, 45);
    EXPECT_EQ(r.aimLat, 52.3);
    EXPECT_EQ(r.aimLon, 13.9);
    EXPECT_EQ(r.sondeColour, 0x00FFFFu);
    EXPECT_EQ(r.aimColour, 0x7F7FFFu);
    EXPECT_EQ(r.coordinateCode, kCoordinatesUtm);

    t.ui.finderPosition = {321, 45};  // the user moved it
    RunCommand(CommandId::FinderWindow, doc);
    EXPECT_FALSE(doc.finder.Shown());
    EXPECT_FALSE(t.ui.finderOpen);
    EXPECT_EQ(doc.settings.homX, 321);
    EXPECT_EQ(doc.settings.homY, 45);

    flight.lastGoodPosition = {1, 2, 3};
    RunCommand(CommandId::FinderWindow, doc);
    EXPECT_EQ(t.ui.finderPosition.x, 321);
    EXPECT_EQ(t.ui.finderPosition.y, 45);
    EXPECT_EQ(doc.finder.record.sondeLat, 1);  // refilled
}

TEST(SondeFinder, TargetWrittenWhetherOpenOrNotAndDecodedFixesAimTheOpenWindow) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    EXPECT_FALSE(doc.finder.Shown());
    doc.finder.SetTarget({50.5, 7.25, 1200}, {50.6, 7.5});
    EXPECT_EQ(doc.finder.record.sondeLat, 50.5);
    EXPECT_EQ(doc.finder.record.sondeAlt, 1200);
    EXPECT_EQ(doc.finder.record.aimLon, 7.5);

    // A decoder's fix moves the target only while the window is open.
    DecodedFix fix = test::PositionFix({51.5, 8.25, 900}, 0, 0);
    fix.landing = {51.6, 8.5};
    doc.publisher.Publish(fix);
    EXPECT_EQ(doc.finder.record.sondeLat, 50.5);
    RunCommand(CommandId::FinderWindow, doc);
    EXPECT_TRUE(doc.finder.Shown());
    doc.publisher.Publish(fix);
    EXPECT_EQ(doc.finder.record.sondeLat, 51.5);
    EXPECT_EQ(doc.finder.record.sondeAlt, 900);
    EXPECT_EQ(doc.finder.record.aimLon, 8.5);
}

TEST(SondeFinder, HousekeepingAndCoordinateCommandsRefreshTheOpenWindow) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    doc.HousekeepingTick();
    EXPECT_EQ(t.ui.finderRefreshes, 0);  // closed: nothing to repaint
    RunCommand(CommandId::CoordinatesNationalGrid, doc);
    EXPECT_EQ(doc.settings.coordinateCode, kCoordinatesNationalGrid);
    EXPECT_EQ(t.ui.finderRefreshes, 0);

    RunCommand(CommandId::FinderWindow, doc);
    EXPECT_EQ(doc.finder.record.coordinateCode, kCoordinatesNationalGrid);
    doc.settings.coordinateCode = kCoordinatesDecimalDegrees;  // e.g. a GPS link's change
    doc.HousekeepingTick();
    EXPECT_EQ(t.ui.finderRefreshes, 1);
    EXPECT_EQ(doc.finder.record.coordinateCode, kCoordinatesDecimalDegrees);

    const std::pair<CommandId, int32_t> commands[] = {
        {CommandId::CoordinatesDegreesMinutes, kCoordinatesDegreesMinutes},
        {CommandId::CoordinatesNationalGrid, kCoordinatesNationalGrid},
        {CommandId::CoordinatesUtm, kCoordinatesUtm},
        {CommandId::CoordinatesDecimalDegrees, kCoordinatesDecimalDegrees},
    };
    for (const auto& [id, code] : commands) {
        const int before = t.ui.finderRefreshes;
        RunCommand(id, doc);
        EXPECT_EQ(doc.settings.coordinateCode, code);
        EXPECT_EQ(doc.finder.record.coordinateCode, code);  // at once
        EXPECT_EQ(t.ui.finderRefreshes, before + 1);
        for (const auto& [other, otherCode] : commands)
            EXPECT_EQ(Checked(other, doc), otherCode == code) << otherCode;
    }
}

TEST(SondeFinder, ExitWithTheWindowOpenKeepsItsPosition) {
    test::TestDocument t;
    t.doc->finder.Toggle();
    t.ui.finderPosition = {77, 88};
    t.doc.reset();
    EXPECT_FALSE(t.ui.finderOpen);
    EXPECT_EQ(t.store.ints["HomX"], 77);
    EXPECT_EQ(t.store.ints["HomY"], 88);
}

// RS41 frames of a synthesized flight, as the decoder processes them after demodulation.
TEST(SondeFinder, DecodedFramesMoveTheTargetWhileTheWindowIsOpen) {
    test::TempDir logs;
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    doc.settings.logDirectory = logs.slashed();
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs41);
    doc.store.ResetAtCaptureStart(true);
    test::Rs41(doc)->ResetForCaptureStart();
    const sondegen::FlightModel model{sondegen::FlightParameters{}};
    const sondegen::Rs41Module module(sondegen::Rs41Options{}, model);
    auto process = [&](int index) {
        std::vector<uint8_t> bytes = module.Frame(index).bytes;
        for (int p = kRs41FirstBufferedByte; p < static_cast<int>(bytes.size()); ++p)
            bytes[static_cast<size_t>(p)] ^= Rs41Decoder::WhiteningByte(p);
        test::Rs41(doc)->ProcessFrame(bytes.data() + kRs41FirstBufferedByte);
    };

    process(0);
    EXPECT_EQ(doc.finder.record.sondeLat, 0);  // closed: the decoder leaves the record alone
    doc.finder.Toggle();
    EXPECT_EQ(doc.finder.record.sondeLat, doc.store.flight.lastGoodPosition.latitude);
    for (int i = 1; i <= 20; ++i) {
        process(i);
        const GeoPosition& newest = doc.store.flight.lastGoodPosition;
        EXPECT_EQ(doc.finder.record.sondeLat, newest.latitude) << i;
        EXPECT_EQ(doc.finder.record.sondeLon, newest.longitude) << i;
        EXPECT_EQ(doc.finder.record.sondeAlt, newest.height) << i;
    }
    EXPECT_NEAR(doc.finder.record.sondeAlt, 100 + 20 * 5, 1);  // climbing at 5 m/s
}

}  // namespace
}  // namespace teltrace

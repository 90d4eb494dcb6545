#include "core/session/CommandTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/decoders/rs41/Rs41Decoder.h"
#include "core/session/Document.h"
#include "support/DecoderAccess.h"
#include "support/FakeAudioInput.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

bool Enabled(CommandId id, const CTeltraceDoc& doc) {
    return CommandEnabled(CommandOf(id), doc);
}
bool Checked(CommandId id, const CTeltraceDoc& doc) {
    return CommandChecked(CommandOf(id), doc);
}

TEST(Commands, StartAndStopExcludeEachOther) {
    test::FakeAudioInput input;
    test::TestDocument t(&input);
    CTeltraceDoc& doc = *t.doc;
    for (CommandId id :
         {StartCommandOf(DecoderMode::Rs41), SpeakerStartCommandOf(DecoderMode::Rs41),
          CommandId::Start, CommandId::ModeRs41}) {
        EXPECT_TRUE(Enabled(id, doc));
    }
    EXPECT_FALSE(Enabled(CommandId::Stop, doc));
    CommandOf(SpeakerStartCommandOf(DecoderMode::Rs41)).run(doc);
    ASSERT_TRUE(doc.running);
    EXPECT_EQ(test::Rs41(doc)->rs41SpeakerAudio, 1);
    for (CommandId id : {StartCommandOf(DecoderMode::Rs41), CommandId::Start, CommandId::ModeRs41,
                         CommandId::SourceFromFile}) {
        EXPECT_FALSE(Enabled(id, doc));
    }
    EXPECT_TRUE(Enabled(CommandId::Stop, doc));
    CommandOf(CommandId::Stop).run(doc);
    EXPECT_FALSE(doc.running);
    // The generic start restarts the RS41 without the loudspeaker option.
    CommandOf(CommandId::Start).run(doc);
    EXPECT_TRUE(doc.running);
    EXPECT_EQ(test::Rs41(doc)->rs41SpeakerAudio, 0);
}

TEST(Commands, ModeButtonsCheckTheCurrentModeAndOnlyBuiltDecodersArePresent) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    doc.settings.decode = 1;
    EXPECT_FALSE(Checked(CommandId::ModeRs41, doc));
    CommandOf(CommandId::ModeRs41).run(doc);
    EXPECT_EQ(doc.settings.decode, 7);
    EXPECT_TRUE(Checked(CommandId::ModeRs41, doc));
    EXPECT_TRUE(CommandPresent(CommandOf(CommandId::ModeRs41)));
    // The APRS mode takes no audio but has its source, the packet engine.
    EXPECT_TRUE(CommandPresent(CommandOf(CommandId::ModeAprs)));
    EXPECT_TRUE(CommandPresent(CommandOf(CommandId::Stop)));
}

TEST(Commands, OtherFamiliesStartCommandsSetTheirModes) {
    test::FakeAudioInput input;
    test::TestDocument t(&input);
    CTeltraceDoc& doc = *t.doc;
    struct Case {
        CommandId id;
        DecoderMode mode;
        const char* caption;
    };
    const Case cases[] = {
        {StartCommandOf(DecoderMode::M10), DecoderMode::M10, "Processing M2K2,M10,M20 sonde"},
        {StartCommandOf(DecoderMode::Dfm06), DecoderMode::Dfm06, "Processing Graw DFM06 sonde"},
        {StartCommandOf(DecoderMode::Dfm09), DecoderMode::Dfm09, "Processing Graw DFM09 sonde"},
        {StartCommandOf(DecoderMode::Lms6), DecoderMode::Lms6, "Processing LMS-6 sonde"},
        {StartCommandOf(DecoderMode::Imet), DecoderMode::Imet, "Processing IMET sonde"},
        {StartCommandOf(DecoderMode::SrsC34), DecoderMode::SrsC34, "Processing SRS-C34 sonde"},
        {StartCommandOf(DecoderMode::SrsC50), DecoderMode::SrsC50, "Processing SRS-C50 sonde"},
        {StartCommandOf(DecoderMode::M10Pilot), DecoderMode::M10Pilot,
         "Processing M10 pilot sonde"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(CommandPresent(CommandOf(c.id)));
        doc.store.flight.sondeTypeTag = "M10-912-3-12345";
        CommandOf(c.id).run(doc);
        ASSERT_TRUE(doc.running);
        EXPECT_EQ(doc.settings.decode, static_cast<int32_t>(c.mode));
        EXPECT_EQ(t.ui.infoCaption, c.caption);
        EXPECT_FALSE(Enabled(c.id, doc));
        if (c.mode == DecoderMode::M10) {
            EXPECT_EQ(doc.store.flight.sondeTypeTag, "M2K2");
        }
        // The M10 pilot's tag, and its raw file held open from start to stop.
        EXPECT_EQ(doc.files.M10PilotFileOpen(), c.mode == DecoderMode::M10Pilot);
        if (c.mode == DecoderMode::M10Pilot) {
            EXPECT_EQ(doc.store.flight.sondeTypeTag, "M10p");
        }
        CommandOf(CommandId::Stop).run(doc);
    }
    // The mode buttons of the three exist now; the frame length dialog belongs to the front end.
    EXPECT_TRUE(CommandPresent(CommandOf(CommandId::ModeDfm06)));
    EXPECT_TRUE(CommandPresent(CommandOf(CommandId::ModeM10)));
    EXPECT_TRUE(CommandPresent(CommandOf(CommandId::M2k2TriggerByte)));
    EXPECT_EQ(CommandOf(CommandId::M2k2TriggerByte).run, nullptr);
    EXPECT_TRUE(CommandPresent(CommandOf(CommandId::ModeLms6)));
    EXPECT_TRUE(CommandPresent(CommandOf(CommandId::ModeImet)));
    EXPECT_FALSE(doc.files.M10PilotFileOpen());
    // Of these start items only iMet's and SRS-C50's carry the mode's check mark.
    for (const Case& c : cases) {
        doc.settings.decode = static_cast<int32_t>(c.mode);
        const bool marked = c.mode == DecoderMode::Imet || c.mode == DecoderMode::SrsC50;
        EXPECT_EQ(Checked(c.id, doc), marked) << c.caption;
        doc.settings.decode = static_cast<int32_t>(DecoderMode::Lms6);
        EXPECT_FALSE(Checked(c.id, doc)) << c.caption;
    }
    CommandOf(CommandId::ModeImet).run(doc);
    EXPECT_TRUE(Checked(StartCommandOf(DecoderMode::Imet), doc));
    EXPECT_TRUE(Checked(CommandId::ModeImet, doc));
    for (const CommandId id : {CommandId::ModeC34, CommandId::ModeC50, CommandId::ModeM10Pilot}) {
        ASSERT_TRUE(CommandPresent(CommandOf(id)));
        CommandOf(id).run(doc);
        EXPECT_TRUE(Checked(id, doc));
    }
    EXPECT_EQ(doc.settings.decode, static_cast<int32_t>(DecoderMode::M10Pilot));
}

// The Decode menu's start commands are made from the descriptors; the menu shows them in this
// order with these texts, and only the iMet, SRS-C50 and APRS starts show checked.
TEST(Commands, DecodeMenuStartsInOrderWithTheirTexts) {
    struct Row {
        std::string_view text, status, tooltip;
        bool checkable = false;
    };
    const Row expected[] = {
        {"Start SGP digital sonde decoding", "Start RS92SGP digital decoding", "Digital (RS92SGP)"},
        {"Start AGP digital sonde decoding", "Start RS92AGP digital decoding", "Digital (RS92AGP)"},
        {"Start analog sonde decoding", "Start analog tone decoding", "Analog (RS80)"},
        {"Start analog KL sonde decoding", "Start analog KL sonde decoding", ""},
        {"Start RS41 digital sonde decoding", "Start RS41 digital sonde decoding", ""},
        {"Start RS41 from spkr audio", "Start RS41 from spkr audio", ""},
        {"Start M2K2 or M10 decoding", "Start M2K2 or M10 decoding", ""},
        {"Start DFM-06 decoding", "Start DFM-06 decoding", ""},
        {"Start Lms-6 decoding", "Start Lms-6 decoding", ""},
        {"Start IMet decoding", "Start IMet decoding", "", true},
        {"Start SRS-C34 decoding", "Start SRS-C34 decoding", ""},
        {"Start SRS-C50 decoding", "Start SRS-C50 decoding", "", true},
        {"Start APRS decoding", "Start APRS decoding", "", true},
        {"Start M10 pilot decoding", "Start M10 pilot decoding", ""},
        {"Start DFM-09 decoding", "Start DFM-09 decoding", ""},
        {"Start", "Start processing live signals", "Start"},
    };
    std::vector<const Command*> decode;
    for (const Command& c : Commands()) {
        if (c.place == MenuPlace::Decode && c.text.starts_with("Start")) decode.push_back(&c);
    }
    ASSERT_EQ(decode.size(), std::size(expected));
    for (size_t i = 0; i < decode.size(); ++i) {
        SCOPED_TRACE(std::string(expected[i].text));
        EXPECT_EQ(decode[i]->text, expected[i].text);
        EXPECT_EQ(decode[i]->status, expected[i].status);
        EXPECT_EQ(decode[i]->tooltip, expected[i].tooltip);
        EXPECT_EQ(decode[i]->checked != nullptr, expected[i].checkable);
        EXPECT_EQ(&CommandOf(decode[i]->id), decode[i]) << "ids are unique";
    }
    EXPECT_EQ(CommandOf(StartCommandOf(DecoderMode::Aprs)).decoderMode,
              static_cast<int>(DecoderMode::Aprs));
    EXPECT_EQ(CommandOf(StartCommandOf(DecoderMode::Imet)).decoderMode,
              static_cast<int>(DecoderMode::Imet));
}

TEST(Commands, AnalogueStartCommandsOpenNoInformationWindow) {
    test::FakeAudioInput input;
    test::TestDocument t(&input);
    CTeltraceDoc& doc = *t.doc;
    for (const auto& [id, mode] :
         {std::pair{StartCommandOf(DecoderMode::Rs80), DecoderMode::Rs80},
          std::pair{StartCommandOf(DecoderMode::Rs92Kl), DecoderMode::Rs92Kl}}) {
        ASSERT_TRUE(CommandPresent(CommandOf(id)));
        CommandOf(id).run(doc);
        ASSERT_TRUE(doc.running);
        EXPECT_EQ(doc.settings.decode, static_cast<int32_t>(mode));
        EXPECT_EQ(t.ui.title, "Teltrace from Orvane - processing live analogue signals");
        EXPECT_FALSE(t.ui.infoOpen);
        EXPECT_FALSE(Enabled(id, doc));
        CommandOf(CommandId::Stop).run(doc);
    }
    EXPECT_EQ(CommandOf(StartCommandOf(DecoderMode::Rs80)).status, "Start analog tone decoding");
    EXPECT_EQ(CommandOf(StartCommandOf(DecoderMode::Rs80)).tooltip, "Analog (RS80)");
    CommandOf(CommandId::ModeRs80).run(doc);
    EXPECT_TRUE(Checked(CommandId::ModeRs80, doc));
    EXPECT_FALSE(Checked(CommandId::ModeRs92Kl, doc));
}

TEST(Commands, FilterNeedsAnAnalogueModeAndEightyOneRecords) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    const Command& filter = CommandOf(CommandId::AnalogueFilter);
    EXPECT_EQ(filter.text, "Filter");
    EXPECT_EQ(filter.status, "Perform a low pass filter on the data");
    struct Case {
        int32_t mode, records;
        bool enabled;
    };
    for (const Case c :
         {Case{0, 81, true}, Case{3, 81, true}, Case{0, 80, false}, Case{7, 200, false}}) {
        doc.settings.decode = c.mode;
        doc.analogue.medianCount = c.records;
        EXPECT_EQ(Enabled(CommandId::AnalogueFilter, doc), c.enabled) << c.mode << " " << c.records;
    }
    doc.settings.decode = 0;
    doc.analogue.medianCount = 81;
    doc.analogue.medianP[0] = 8100;
    const int redraws = t.ui.redraws;
    filter.run(doc);
    EXPECT_LT(doc.analogue.medianP[0], 8100);  // averaged with the zeros after it
    EXPECT_EQ(t.ui.redraws, redraws + 1);
}

TEST(Commands, GpsArmAndPostProcessBelongToTheModesWithGpsTracking) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    const Command& arm = CommandOf(CommandId::GpsArm);
    EXPECT_EQ(arm.text, "GPS arm");
    EXPECT_EQ(arm.status, "Prepare to generate track information at capture time");
    EXPECT_EQ(arm.tooltip, "Arm");
    EXPECT_EQ(CommandOf(CommandId::GpsPostProcess).status,
              "Generate the GPS track history of the recorded data");
    EXPECT_NE(std::find(ToolbarCommands().begin(), ToolbarCommands().end(), CommandId::GpsArm),
              ToolbarCommands().end());
    for (int32_t mode = 0; mode < kDecoderModeCount; ++mode) {
        doc.settings.decode = mode;
        const bool tracking = mode == 1 || mode == 2 || mode == 7;
        doc.store.points.pointCount = 0;
        EXPECT_EQ(Enabled(CommandId::GpsArm, doc), tracking) << mode;
        EXPECT_FALSE(Enabled(CommandId::GpsPostProcess, doc)) << mode;
        doc.store.points.pointCount = 1;
        EXPECT_EQ(Enabled(CommandId::GpsPostProcess, doc), tracking) << mode;
    }
    EXPECT_FALSE(Checked(CommandId::GpsArm, doc));
    doc.gps.gpsArmed = 1;
    EXPECT_TRUE(Checked(CommandId::GpsArm, doc));
    for (const CommandId id :
         {CommandId::GpsArm, CommandId::GpsPostProcess, CommandId::AlmanacFromInternet,
          CommandId::EphemerisFromInternet, CommandId::AlmanacUrl, CommandId::EphemerisUrl}) {
        EXPECT_EQ(CommandOf(id).place, MenuPlace::GpsElements);
        EXPECT_EQ(CommandOf(id).run, nullptr);  // dialogs and the browser: the front end's
    }
}

TEST(Commands, InvertSignalPolarityTogglesTheLms6Setting) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    const Command& invert = CommandOf(CommandId::Lms6Polarity);
    EXPECT_EQ(invert.text, "Invert signal polarity");
    EXPECT_FALSE(Checked(CommandId::Lms6Polarity, doc));
    invert.run(doc);
    EXPECT_EQ(doc.settings.lms6Polarity, 1);
    EXPECT_TRUE(Checked(CommandId::Lms6Polarity, doc));
    invert.run(doc);
    EXPECT_EQ(doc.settings.lms6Polarity, 0);
    EXPECT_EQ(doc.settings.m10pPolarity, 0);

    const Command& pilot = CommandOf(CommandId::M10PilotPolarity);
    EXPECT_EQ(pilot.text, "M10pilot polarity");
    pilot.run(doc);
    EXPECT_EQ(doc.settings.m10pPolarity, 1);
    EXPECT_TRUE(Checked(CommandId::M10PilotPolarity, doc));
    EXPECT_EQ(doc.settings.lms6Polarity, 0);
    pilot.run(doc);
    EXPECT_FALSE(Checked(CommandId::M10PilotPolarity, doc));
}

TEST(Commands, SourcesShowTheirDevicesAndTheSelection) {
    test::FakeAudioInput input;
    input.devices = {{0, "USB Audio"}, {1, "HDA Intel"}};
    test::TestDocument t(&input);
    CTeltraceDoc& doc = *t.doc;
    EXPECT_EQ(CommandText(CommandOf(CommandId::Source2), doc), "HDA Intel");
    EXPECT_EQ(CommandText(CommandOf(CommandId::Source3), doc), "Source 3");
    EXPECT_TRUE(Enabled(CommandId::Source2, doc));
    EXPECT_FALSE(Enabled(CommandId::Source3, doc));
    CommandOf(CommandId::Source2).run(doc);
    EXPECT_EQ(doc.settings.soundcard, 1);
    EXPECT_TRUE(Checked(CommandId::Source2, doc));
    EXPECT_FALSE(Checked(CommandId::Source1, doc));
}

TEST(Commands, OutputTogglesFlipTheirSettings) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    EXPECT_TRUE(Checked(CommandId::OutputGpx, doc));
    CommandOf(CommandId::OutputGpx).run(doc);
    EXPECT_EQ(doc.settings.outputGpxTrack, 0);
    EXPECT_FALSE(Checked(CommandId::OutputGpx, doc));
    CommandOf(CommandId::OutputOzi).run(doc);
    EXPECT_EQ(doc.settings.outputOzi, 1);
}

TEST(Commands, ViewMenuTextsFollowTheDecoderMode) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    struct Case {
        CommandId id;
        const char* analogue;
        const char* digital;
    };
    for (const Case& c :
         {Case{CommandId::ViewFilteredSignal, "Filtered input signal", "Raw input signal"},
          Case{CommandId::ViewParmGraph, "Raw parameter graph", "Raw data graph (scalable)"},
          Case{CommandId::ViewMedianParmGraph, "Median parameter graph", "GPS parameters"},
          Case{CommandId::ViewSkewT, "Skew-T", "Skew-T"}}) {
        for (const int32_t mode : {0, 3}) {
            doc.settings.decode = mode;
            EXPECT_EQ(CommandText(CommandOf(c.id), doc), c.analogue) << mode;
        }
        for (const int32_t mode : {1, 4, 7, 13}) {
            doc.settings.decode = mode;
            EXPECT_EQ(CommandText(CommandOf(c.id), doc), c.digital) << mode;
        }
    }
    // The map needs a digital or APRS position.
    for (int32_t mode = 0; mode < kDecoderModeCount; ++mode) {
        doc.settings.decode = mode;
        EXPECT_EQ(Enabled(CommandId::ViewMap, doc), mode != 0 && mode != 3) << mode;
    }
}

TEST(Commands, ViewCommandsCheckTheShownModeAndRedraw) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    const CommandId views[] = {CommandId::ViewRawSignal,
                               CommandId::ViewFilteredSignal,
                               CommandId::ViewFreqTable,
                               CommandId::ViewParmTable,
                               CommandId::ViewFreqGraph,
                               CommandId::ViewParmGraph,
                               CommandId::ViewMedianFreqGraph,
                               CommandId::ViewMedianParmGraph,
                               CommandId::ViewTphiGraph,
                               CommandId::ViewMap,
                               CommandId::ViewWind,
                               CommandId::ViewSkewT};
    for (int32_t shown = 0; shown < 12; ++shown) {
        CommandOf(views[shown]).run(doc);
        EXPECT_EQ(doc.settings.viewState, shown);
        EXPECT_EQ(t.ui.redraws, shown + 1);
        for (int32_t entry = 0; entry < 12; ++entry) {
            EXPECT_EQ(Checked(views[entry], doc), entry == shown) << shown << " " << entry;
        }
    }
}

TEST(Commands, PlotLimitCommandsBelongToTheDigitalModesWithChannels) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    struct Case {
        CommandId id;
        std::vector<int32_t> modes;
    };
    for (const Case& c :
         {Case{CommandId::PlotDefaults, {1, 2, 7}}, Case{CommandId::PlotAuto, {1, 2, 5, 6, 7, 13}},
          Case{CommandId::PlotChannel8, {1, 2, 4, 5, 6, 7, 13}}}) {
        for (int32_t mode = 0; mode < kDecoderModeCount; ++mode) {
            doc.settings.decode = mode;
            const bool listed = std::find(c.modes.begin(), c.modes.end(), mode) != c.modes.end();
            EXPECT_EQ(Enabled(c.id, doc), listed) << static_cast<int>(c.id) << " " << mode;
        }
    }
    EXPECT_EQ(PlotChannelSlot(CommandId::PlotChannel1), 0);
    EXPECT_EQ(PlotChannelSlot(CommandId::PlotChannel8), 7);
    EXPECT_EQ(PlotChannelSlot(CommandId::PlotAuto), -1);
}

}  // namespace
}  // namespace teltrace

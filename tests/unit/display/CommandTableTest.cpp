#include "core/display/CommandTable.h"

#include <gtest/gtest.h>

#include "core/acquisition/Document.h"
#include "core/decoders/vaisala/Rs41Decoder.h"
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
    for (CommandId id : {CommandId::StartRs41, CommandId::StartRs41Speaker, CommandId::Start,
                         CommandId::ModeRs41}) {
        EXPECT_TRUE(Enabled(id, doc));
    }
    EXPECT_FALSE(Enabled(CommandId::Stop, doc));
    CommandOf(CommandId::StartRs41Speaker).run(doc);
    ASSERT_TRUE(doc.running);
    EXPECT_EQ(doc.Rs41()->rs41SpeakerAudio, 1);
    for (CommandId id :
         {CommandId::StartRs41, CommandId::Start, CommandId::ModeRs41, CommandId::SourceFromFile}) {
        EXPECT_FALSE(Enabled(id, doc));
    }
    EXPECT_TRUE(Enabled(CommandId::Stop, doc));
    CommandOf(CommandId::Stop).run(doc);
    EXPECT_FALSE(doc.running);
    // The generic start restarts the RS41 without the loudspeaker option.
    CommandOf(CommandId::Start).run(doc);
    EXPECT_TRUE(doc.running);
    EXPECT_EQ(doc.Rs41()->rs41SpeakerAudio, 0);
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
    EXPECT_FALSE(CommandPresent(CommandOf(CommandId::ModeC34)));
    EXPECT_TRUE(CommandPresent(CommandOf(CommandId::Stop)));
}

TEST(Commands, MeteomodemAndDfmStartCommandsSetTheirModes) {
    test::FakeAudioInput input;
    test::TestDocument t(&input);
    CTeltraceDoc& doc = *t.doc;
    struct Case {
        CommandId id;
        DecoderMode mode;
        const char* caption;
    };
    const Case cases[] = {
        {CommandId::StartM10, DecoderMode::M10, "Processing M2K2,M10,M20 sonde"},
        {CommandId::StartDfm06, DecoderMode::Dfm06, "Processing Graw DFM06 sonde"},
        {CommandId::StartDfm09, DecoderMode::Dfm09, "Processing Graw DFM09 sonde"},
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
        CommandOf(CommandId::Stop).run(doc);
    }
    // The mode buttons of the three exist now; the frame length dialog belongs to the front end.
    EXPECT_TRUE(CommandPresent(CommandOf(CommandId::ModeDfm06)));
    EXPECT_TRUE(CommandPresent(CommandOf(CommandId::ModeM10)));
    EXPECT_TRUE(CommandPresent(CommandOf(CommandId::M2k2TriggerByte)));
    EXPECT_EQ(CommandOf(CommandId::M2k2TriggerByte).run, nullptr);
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

}  // namespace
}  // namespace teltrace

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
    EXPECT_FALSE(CommandPresent(CommandOf(CommandId::ModeDfm06)));
    EXPECT_TRUE(CommandPresent(CommandOf(CommandId::Stop)));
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

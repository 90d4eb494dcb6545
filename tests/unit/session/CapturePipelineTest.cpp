#include "core/session/CapturePipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/decoders/rs41/Rs41Decoder.h"
#include "support/DecoderAccess.h"
#include "support/FakeAudioInput.h"
#include "support/RecordingDecoder.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

using test::FakeAudioInput;
using test::RecordingDecoder;
using test::TestDocument;

// A second of audio that differs from block to block and from sample to sample.
std::vector<uint8_t> BlockBytes(int block, size_t count = kBlockBytes) {
    std::vector<uint8_t> bytes(count);
    uint32_t x = 0x9E3779B9u * static_cast<uint32_t>(block + 1);
    for (uint8_t& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A document on a fake input, with a recording decoder behind the RS41 mode unless the
// real one is wanted.
struct Rig {
    explicit Rig(bool fakeRs41 = true) {
        if (fakeRs41) rs41 = &Install(DecoderMode::Rs41);
    }
    RecordingDecoder& Install(DecoderMode mode) {
        auto decoder = std::make_unique<RecordingDecoder>();
        RecordingDecoder& installed = *decoder;
        doc.InstallDecoder(mode, std::move(decoder));
        return installed;
    }

    FakeAudioInput input;
    TestDocument t{&input};
    CTeltraceDoc& doc = *t.doc;
    HeadlessUiHost& ui = t.ui;
    RecordingDecoder* rs41 = nullptr;
};

TEST(CapturePipeline, OneFinishedBlockPerTickInRingOrderThenQueuedAgain) {
    Rig r;
    const auto started = r.doc.StartDecoding(DecoderMode::Rs41);
    ASSERT_TRUE(started.ok);
    EXPECT_TRUE(started.reason.empty());
    ASSERT_TRUE(r.doc.running);
    ASSERT_EQ(r.input.queued.size(), 4u);
    const std::vector<CaptureBlock*> ring(r.input.queued.begin(), r.input.queued.end());

    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(r.input.Complete(BlockBytes(k)));
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(r.doc.ProcessAudioBuffer(), kBlockBytes);
        const std::vector<uint8_t> last(r.rs41->samples.end() - kBlockBytes, r.rs41->samples.end());
        EXPECT_EQ(last, BlockBytes(k));
        // Back at the end of the device's queue, empty.
        EXPECT_EQ(r.input.queued.back(), ring[static_cast<size_t>(k)]);
        EXPECT_FALSE(ring[static_cast<size_t>(k)]->done);
        EXPECT_EQ(ring[static_cast<size_t>(k)]->bytesRecorded, 0u);
    }
    EXPECT_EQ(r.doc.ProcessAudioBuffer(), 0u);

    // Round the ring: the fourth block, then the first one filled a second time.
    ASSERT_TRUE(r.input.Complete(BlockBytes(3)));
    ASSERT_TRUE(r.input.Complete(BlockBytes(4)));
    EXPECT_EQ(r.doc.ProcessAudioBuffer(), kBlockBytes);
    EXPECT_EQ(r.doc.ProcessAudioBuffer(), kBlockBytes);
    EXPECT_EQ(r.doc.Pipeline().RingIndex(), 1);
    EXPECT_EQ(r.rs41->samples,
              Joined({BlockBytes(0), BlockBytes(1), BlockBytes(2), BlockBytes(3), BlockBytes(4)}));
}

TEST(CapturePipeline, ALaterBlockFinishedFirstWaitsForItsTurn) {
    Rig r;
    r.doc.StartDecoding(DecoderMode::Rs41);
    ASSERT_TRUE(r.input.Complete(BlockBytes(1), 1));
    EXPECT_EQ(r.doc.ProcessAudioBuffer(), 0u);
    EXPECT_TRUE(r.rs41->samples.empty());
    ASSERT_TRUE(r.input.Complete(BlockBytes(0)));
    EXPECT_EQ(r.doc.ProcessAudioBuffer(), kBlockBytes);
    EXPECT_EQ(r.doc.ProcessAudioBuffer(), kBlockBytes);
    EXPECT_EQ(r.rs41->samples, Joined({BlockBytes(0), BlockBytes(1)}));
}

TEST(CapturePipeline, ShortBlockIsDecodedOnlyAsFarAsRecorded) {
    for (const size_t recorded : {size_t{0}, size_t{1}, size_t{17999}}) {
        SCOPED_TRACE(recorded);
        Rig r;
        r.doc.StartDecoding(DecoderMode::Rs41);
        ASSERT_TRUE(r.input.Complete(BlockBytes(0)));
        ASSERT_EQ(r.doc.ProcessAudioBuffer(), kBlockBytes);
        // A short block after a full one: nothing of the earlier block shows through.
        ASSERT_TRUE(r.input.Complete(BlockBytes(1, recorded)));
        EXPECT_EQ(r.doc.ProcessAudioBuffer(), recorded);
        EXPECT_EQ(r.rs41->samples, Joined({BlockBytes(0), BlockBytes(1, recorded)}));
        EXPECT_EQ(r.doc.Pipeline().RingIndex(), 2);
    }
}

TEST(CapturePipeline, ReentrantCallFromTheDecoderGetsNothing) {
    Rig r;
    r.doc.StartDecoding(DecoderMode::Rs41);
    ASSERT_TRUE(r.input.Complete(BlockBytes(0)));
    ASSERT_TRUE(r.input.Complete(BlockBytes(1)));
    std::vector<size_t> nested;
    r.rs41->actionAt = 10;
    r.rs41->action = [&] { nested.push_back(r.doc.ProcessAudioBuffer()); };

    EXPECT_EQ(r.doc.ProcessAudioBuffer(), kBlockBytes);
    EXPECT_EQ(nested, std::vector<size_t>{0});
    EXPECT_EQ(r.rs41->samples, BlockBytes(0));  // the second block did not run inside the first
    EXPECT_FALSE(r.doc.ProcessingBusy());
    EXPECT_EQ(r.doc.ProcessAudioBuffer(), kBlockBytes);
    EXPECT_EQ(r.rs41->samples, Joined({BlockBytes(0), BlockBytes(1)}));
}

TEST(CapturePipeline, StopFromTheDecoderEndsTheBlockAtTheNextSample) {
    Rig r;
    r.doc.StartDecoding(DecoderMode::Rs41);
    ASSERT_TRUE(r.input.Complete(BlockBytes(0)));
    ASSERT_TRUE(r.input.Complete(BlockBytes(1)));
    r.rs41->actionAt = 999;
    r.rs41->action = [&] { r.doc.StopCapture(); };

    EXPECT_EQ(r.doc.ProcessAudioBuffer(), 1000u);
    const std::vector<uint8_t> first = BlockBytes(0);
    EXPECT_EQ(r.rs41->samples, std::vector<uint8_t>(first.begin(), first.begin() + 1000));
    EXPECT_FALSE(r.doc.running);
    EXPECT_FALSE(r.doc.Capturing());
    EXPECT_FALSE(r.input.open);
    EXPECT_FALSE(r.doc.Pipeline().HeadersExist());
    EXPECT_EQ(r.doc.ProcessAudioBuffer(), 0u);
    EXPECT_EQ(r.rs41->samples.size(), 1000u);
}

TEST(CapturePipeline, ModeIsReadForEverySample) {
    struct Case {
        DecoderMode switchTo;
        bool decoderBehindIt;
    };
    for (const Case c : {Case{DecoderMode::Rs92Kl, true}, Case{DecoderMode::Dfm06, false}}) {
        SCOPED_TRACE(static_cast<int>(c.switchTo));
        Rig r;
        RecordingDecoder* other = c.decoderBehindIt ? &r.Install(c.switchTo) : nullptr;
        r.doc.StartDecoding(DecoderMode::Rs41);
        ASSERT_TRUE(r.input.Complete(BlockBytes(0)));
        r.rs41->actionAt = 99;
        r.rs41->action = [&] { r.doc.settings.decode = static_cast<int32_t>(c.switchTo); };

        // A mode without a decoder drops the rest of the block, which still counts as taken.
        EXPECT_EQ(r.doc.ProcessAudioBuffer(), kBlockBytes);
        const std::vector<uint8_t> block = BlockBytes(0);
        EXPECT_EQ(r.rs41->samples, std::vector<uint8_t>(block.begin(), block.begin() + 100));
        if (other) {
            EXPECT_EQ(other->samples, std::vector<uint8_t>(block.begin() + 100, block.end()));
        }
    }
}

TEST(CapturePipeline, FailedOpenLeavesTheProgramStopped) {
    Rig r;
    r.input.openResult = kWaveBadDeviceId;
    const auto started = r.doc.StartDecoding(DecoderMode::Rs41);

    EXPECT_FALSE(started.ok);
    EXPECT_EQ(started.reason, "On opening the wave device..device ID out of range");
    EXPECT_FALSE(r.doc.running);
    EXPECT_FALSE(r.doc.Capturing());
    EXPECT_EQ(r.ui.messages,
              std::vector<std::string>{"On opening the wave device..device ID out of range"});
    EXPECT_EQ(r.input.calls, std::vector<std::string>{"open -1"});
    // Only the start time is taken; nothing else of a start happens.
    EXPECT_EQ(r.doc.CaptureStartTime(), test::kTestNow);
    EXPECT_TRUE(r.ui.title.empty());
    EXPECT_FALSE(r.ui.infoOpen);
    EXPECT_FALSE(r.ui.timersRunning);
    EXPECT_EQ(r.ui.redraws, 0);
    EXPECT_EQ(r.rs41->resets, 0);
}

TEST(CapturePipeline, FailedQueueOrStartIsReportedAndReleasesTheDevice) {
    struct Case {
        int queueResult;
        int startResult;
        std::string message;
    };
    const Case cases[] = {
        {kWaveNoMemory, kWaveOk, "On adding buffer ..memory allocation error"},
        {kWaveOk, kWaveNotEnabled, "On starting recording..driver failed enable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Rig r;
        r.input.queueResult = c.queueResult;
        r.input.startResult = c.startResult;
        const auto result = r.doc.StartDecoding(DecoderMode::Rs41);

        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.reason, c.message);
        EXPECT_FALSE(r.doc.running);
        ASSERT_FALSE(r.ui.messages.empty());
        for (const std::string& m : r.ui.messages)
            EXPECT_EQ(m, c.message);
        EXPECT_EQ(r.doc.CaptureStartTime(), test::kTestNow);
        EXPECT_FALSE(r.ui.infoOpen);
        EXPECT_FALSE(r.ui.timersRunning);
        EXPECT_FALSE(r.doc.Pipeline().HeadersExist());
        EXPECT_FALSE(r.input.open);
        EXPECT_EQ(r.input.calls.back(), "close");
        const bool started =
            std::find(r.input.calls.begin(), r.input.calls.end(), "start") != r.input.calls.end();
        EXPECT_EQ(started, c.queueResult == kWaveOk);

        // Nothing was left open: the next start succeeds.
        r.input.queueResult = r.input.startResult = kWaveOk;
        r.doc.StartDecoding(DecoderMode::Rs41);
        EXPECT_TRUE(r.doc.running);
    }
}

TEST(CapturePipeline, WaveErrorTextTableAndItsEdges) {
    EXPECT_EQ(WaveErrorText(kWaveError), "unspecified error");
    EXPECT_EQ(WaveErrorText(kWaveHandleBusy),
              "handle being used simultaneously on another thread (eg callback)");
    EXPECT_EQ(WaveErrorText(20), "driver does not call DriverCallback");
    for (const int code : {0, 21, -1})
        EXPECT_EQ(WaveErrorText(code), "Unknown error") << code;
}

TEST(CapturePipeline, DeviceSlotChoosesTheInputAndAnEmptySlotTheDefault) {
    struct Case {
        int32_t soundcard;
        int expectedDevice;
    };
    for (const Case c : {Case{1, 1}, Case{0, 0}, Case{4, -1}, Case{9, 0}, Case{-2, 0}}) {
        SCOPED_TRACE(c.soundcard);
        Rig r;
        r.input.devices = {{0, "Card A"}, {1, "Card B"}};
        r.doc.RefreshDeviceTable();
        r.doc.settings.soundcard = c.soundcard;
        r.doc.StartDecoding(DecoderMode::Rs41);
        EXPECT_TRUE(r.doc.running);
        EXPECT_EQ(r.input.openedDevice, c.expectedDevice);
    }
}

TEST(CapturePipeline, ModeWithoutDecoderIsRefusedAndStaysStopped) {
    struct Case {
        int32_t mode;
        std::string message;
    };
    const Case cases[] = {
        {99, "mode 99 decoding is not available in this version of Teltrace."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Rig r;
        r.doc.settings.decode = c.mode;
        r.doc.StartLastMode();
        EXPECT_FALSE(r.doc.running);
        EXPECT_FALSE(r.ui.timersRunning);
        EXPECT_EQ(r.ui.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(r.input.calls.empty());
    }
}

TEST(CapturePipeline, DigitalStartShowsTheInformationWindowAndStopKeepsItsPlace) {
    Rig r;
    r.doc.settings.infX = 120;
    r.doc.settings.infY = 340;
    r.doc.StartDecoding(DecoderMode::Rs41);
    ASSERT_TRUE(r.doc.running);
    EXPECT_EQ(r.ui.title, "Teltrace from Orvane - processing live digital signals");
    EXPECT_TRUE(r.ui.timersRunning);
    EXPECT_TRUE(r.ui.infoOpen);
    EXPECT_EQ(r.ui.infoCaption, "Processing Vaisala RS41 sonde");
    EXPECT_EQ(r.ui.infoPosition.x, 120);
    EXPECT_EQ(r.ui.infoPosition.y, 340);
    EXPECT_EQ(r.rs41->resets, 1);

    r.ui.infoPosition = {515, 64};  // the user moved it
    r.doc.StopCapture();
    EXPECT_FALSE(r.ui.infoOpen);
    EXPECT_FALSE(r.ui.timersRunning);
    EXPECT_EQ(r.doc.settings.infX, 515);
    EXPECT_EQ(r.doc.settings.infY, 64);
    EXPECT_EQ(r.input.calls.back(), "close");
}

TEST(CapturePipeline, AnalogueStartHasNoInformationWindow) {
    Rig r;
    RecordingDecoder& kl = r.Install(DecoderMode::Rs92Kl);
    r.doc.settings.infX = 120;
    r.doc.StartDecoding(DecoderMode::Rs92Kl);
    ASSERT_TRUE(r.doc.running);
    EXPECT_EQ(r.ui.title, "Teltrace from Orvane - processing live analogue signals");
    EXPECT_FALSE(r.ui.infoOpen);
    EXPECT_EQ(r.ui.infoRefreshes, 0);
    ASSERT_TRUE(r.input.Complete(BlockBytes(0)));
    EXPECT_EQ(r.doc.ProcessAudioBuffer(), kBlockBytes);
    EXPECT_EQ(kl.samples, BlockBytes(0));
    EXPECT_TRUE(r.rs41->samples.empty());
    r.doc.StopCapture();
    EXPECT_EQ(r.doc.settings.infX, 120);
}

TEST(CapturePipeline, GenericStartAfterSpeakerStartDropsSpeakerAudio) {
    Rig r(/*fakeRs41=*/false);
    ASSERT_NE(test::Rs41(r.doc), nullptr);
    r.doc.StartDecoding(DecoderMode::Rs41, /*speakerAudio=*/true);
    ASSERT_TRUE(r.doc.running);
    EXPECT_EQ(test::Rs41(r.doc)->rs41SpeakerAudio, 1);
    r.doc.StopCapture();

    r.doc.StartLastMode();
    EXPECT_TRUE(r.doc.running);
    EXPECT_EQ(r.doc.settings.decode, static_cast<int32_t>(DecoderMode::Rs41));
    EXPECT_EQ(test::Rs41(r.doc)->rs41SpeakerAudio, 0);
}

TEST(CapturePipeline, ReplacedRs41DecoderIsNotTakenForTheRealOne) {
    // The speaker option belongs to the real RS41 decoder; another one installed behind the
    // mode must be left alone by the start commands.
    Rig r;
    EXPECT_EQ(test::Rs41(r.doc), nullptr);
    r.doc.StartDecoding(DecoderMode::Rs41, /*speakerAudio=*/true);
    EXPECT_TRUE(r.doc.running);
    r.doc.StopCapture();
    r.doc.StartLastMode();
    EXPECT_TRUE(r.doc.running);
}

TEST(CapturePipeline, StopWhileStoppedStillWritesTheMedianFileAndClosesThePilotFile) {
    for (const int32_t records : {7, 8}) {
        SCOPED_TRACE(records);
        test::TempDir dir;
        Rig r;
        r.doc.settings.logDirectory = dir.slashed();
        r.doc.analogue.medianCount = records;
        for (int i = 0; i < records; ++i)
            r.doc.analogue.medianK1[static_cast<size_t>(i)] = 1000 + i;
        r.doc.files.OpenM10PilotFile();
        ASSERT_TRUE(r.doc.files.M10PilotFileOpen());

        r.doc.StopCapture();
        EXPECT_FALSE(r.doc.files.M10PilotFileOpen());
        EXPECT_TRUE(r.input.calls.empty());
        // 10:00 local time: the file of the 12Z ascent.
        std::ifstream median(dir / "mediansonde2026121512Z.txt");
        if (records <= 7) {
            EXPECT_FALSE(median.is_open());
            continue;
        }
        ASSERT_TRUE(median.is_open());
        std::vector<std::string> lines;
        for (std::string line; std::getline(median, line);)
            lines.push_back(line);
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[0].rfind("K1 1000 Ts ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[7].rfind("K1 1007 Ts ", 0), 0u) << lines[7];
    }
}

}  // namespace
}  // namespace teltrace

// The block entry against the per-sample entry, for every decoder on every clip of the corpus:
// the same frames, points, session files, counts and signal traces. The clips are read through
// the file input (hence a platform test); each decoder runs with its case's settings (not the
// RS92 GPS solution, which the rig does not arm).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/decoders/DecoderRegistry.h"
#include "core/model/Settings.h"
#include "platform/SoundFileInput.h"
#include "support/AudioChecks.h"
#include "support/DecoderRig.h"

namespace teltrace {
namespace {

namespace fs = std::filesystem;

// Any family's decoder, made by the registry.
struct AnyDecoder {
    AnyDecoder(const DecoderContext& context, DecoderMode mode)
        : decoder(CreateDecoder(mode, context)) {}
    std::unique_ptr<SampleDecoder> decoder;
};

struct Outcome {
    FrameCounts counts;
    std::vector<std::vector<uint8_t>> points;           // the stored values of each point, as bytes
    std::map<std::string, std::vector<uint8_t>> files;  // session files by name
    std::vector<int32_t> traces;  // the signal rings and the decoder's own traces
};

template <typename T>
void AppendBytes(std::vector<uint8_t>& out, const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

Outcome Observed(test::DecoderRig<AnyDecoder>& rig) {
    rig.decoder.decoder->CaptureStopped();
    Outcome o;
    o.counts = rig.decoder.decoder->Counts();
    const PointHistory& p = rig.store.points;
    for (int i = 0; i < p.pointCount; ++i) {
        const auto k = static_cast<size_t>(i);
        std::vector<uint8_t> point;
        AppendBytes(point, p.pointFrameNumber[k]);
        AppendBytes(point, p.pointGpsTowMs[k]);
        // NaN is a value here too: the bytes are compared, not the numbers.
        for (const FixedArray<double>* values :
             {&p.pointLat, &p.pointLon, &p.pointHeight, &p.pointClimb, &p.pointTemperature,
              &p.pointHumidity, &p.pointPressure, &p.pointWindSpeed}) {
            AppendBytes(point, (*values)[k]);
        }
        o.points.push_back(std::move(point));
    }
    for (const auto& entry : fs::directory_iterator(rig.logs.path())) {
        o.files[entry.path().filename().string()] = test::ReadBytes(entry.path().string());
    }
    for (const SignalRing* ring :
         {&rig.signalDisplay.raw, &rig.signalDisplay.processed, &rig.signalDisplay.pilot}) {
        o.traces.insert(o.traces.end(), ring->entries.begin(), ring->entries.end());
        o.traces.push_back(ring->index);
    }
    for (const DecoderTrace which : {DecoderTrace::SpeakerEdge, DecoderTrace::SpeakerThreshold}) {
        const std::span<const int32_t> trace = rig.decoder.decoder->Trace(which);
        o.traces.insert(o.traces.end(), trace.begin(), trace.end());
    }
    return o;
}

// What the case file asks of the decoder: its mode, the settings it sets (as the runner's
// --set would) and the loudspeaker option.
struct CaseChoice {
    std::optional<DecoderMode> mode;
    std::vector<std::pair<std::string, std::string>> settings;
    bool speaker = false;
};

CaseChoice ReadCase(const fs::path& caseDir) {
    const std::vector<uint8_t> bytes = test::ReadBytes((caseDir / "case.json").string());
    const std::string text(bytes.begin(), bytes.end());
    CaseChoice choice;
    std::smatch match;
    if (std::regex_search(text, match, std::regex(R"re("mode"\s*:\s*"([a-z0-9]+)")re")))
        choice.mode = ParseDecoderMode(match[1].str());
    const std::regex set(R"re("--set"\s*,\s*"([A-Za-z0-9]+)=([^"]*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), set);
         it != std::sregex_iterator(); ++it) {
        choice.settings.emplace_back((*it)[1].str(), (*it)[2].str());
    }
    choice.speaker = text.find("\"--speaker\"") != std::string::npos;
    return choice;
}

// The case's settings, then the decoder chosen and started as a capture start would, on a
// live capture as the runner's.
void Prepare(test::DecoderRig<AnyDecoder>& rig, const CaseChoice& choice) {
    rig.running = true;
    for (const auto& [name, value] : choice.settings) {
        const SettingDef* def = FindSetting(name);
        ASSERT_TRUE(def) << name;
        if (def->form == SettingForm::Int) def->intField(rig.settings) = std::stoi(value);
        if (def->form == SettingForm::Double) def->doubleField(rig.settings) = std::stod(value);
    }
    rig.decoder.decoder->Selected(choice.speaker);
    rig.decoder.decoder->ResetForCaptureStart();
}

std::vector<uint8_t> ClipAudio(const fs::path& caseDir) {
    for (const auto& entry : fs::directory_iterator(caseDir)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".wav" && extension != ".flac") continue;
        SoundFileInput input(entry.path().string());
        return test::CaptureToEnd(input, 1000).bytes;
    }
    return {};
}

TEST(DecoderBlockEntry, DecodesEveryCorpusClipAsThePerSampleEntryDoes) {
    int clips = 0;
    int clipsWithPoints = 0;  // the analogue sondes keep records instead
    for (const auto& family :
         fs::directory_iterator(fs::path(TELTRACE_SOURCE_DIR) / "tests/data")) {
        for (const auto& caseEntry : fs::directory_iterator(family.path())) {
            const fs::path caseDir = caseEntry.path();
            if (!fs::exists(caseDir / "case.json")) continue;
            SCOPED_TRACE(caseDir.string());
            const CaseChoice choice = ReadCase(caseDir);
            const std::optional<DecoderMode> mode = choice.mode;
            ASSERT_TRUE(mode);
            const std::vector<uint8_t> audio = ClipAudio(caseDir);
            ASSERT_FALSE(audio.empty());

            test::DecoderRig<AnyDecoder> bySample(*mode, *mode);
            test::DecoderRig<AnyDecoder> byBlock(*mode, *mode);
            ASSERT_TRUE(bySample.decoder.decoder);
            Prepare(bySample, choice);
            Prepare(byBlock, choice);
            for (const uint8_t s : audio)
                bySample.decoder.decoder->ProcessSample(s);
            // As the pipeline hands them over: one-second blocks, the last one short, each
            // taken in as many calls as the decoder asks for.
            int64_t calls = 0;
            for (size_t start = 0; start < audio.size(); start += kBlockBytes) {
                const std::span<const uint8_t> block(
                    audio.data() + start, std::min<size_t>(kBlockBytes, audio.size() - start));
                for (size_t done = 0; done < block.size(); ++calls) {
                    const size_t taken = byBlock.decoder.decoder->ProcessBlock(block.subspan(done));
                    ASSERT_GT(taken, 0u);
                    done += taken;
                }
            }
            const Outcome a = Observed(bySample);
            const Outcome b = Observed(byBlock);
            EXPECT_EQ(a.counts.found, b.counts.found);
            EXPECT_EQ(a.counts.ok, b.counts.ok);
            EXPECT_EQ(a.counts.checkFailed, b.counts.checkFailed);
            EXPECT_EQ(a.counts.badLength, b.counts.badLength);
            EXPECT_EQ(a.counts.implausible, b.counts.implausible);
            EXPECT_TRUE(a.points == b.points);
            EXPECT_EQ(a.files, b.files);
            EXPECT_TRUE(a.traces == b.traces);
            // A frame hands the block back after its sample (the pipeline looks at the mode and
            // the stop then), so frames cost calls beyond one a block.
            const auto blocks =
                static_cast<int64_t>((audio.size() + kBlockBytes - 1) / kBlockBytes);
            if (b.counts.found > 0) {
                EXPECT_GT(calls, blocks);
            }
            ++clips;
            if (!a.points.empty()) ++clipsWithPoints;
        }
    }
    EXPECT_GT(clips, 90);
    EXPECT_GE(clipsWithPoints, clips - 9);  // all but the nine analogue clips
}

}  // namespace
}  // namespace teltrace

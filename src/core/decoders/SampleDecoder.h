// SampleDecoder: the common face of every audio decoder. The pipeline feeds it the 48 kHz
// stream of unsigned 8-bit samples (128 = silence) a block at a time; the per-sample entry
// serves the callers that have one sample in hand. The decoder keeps all of its state between
// calls and does its frame work once a frame is complete. Everything the document, the views
// and the runner ask of a decoder goes through this face, so that nobody needs to know the
// concrete family. Decoders are owned by the document and live as long as
// it does; all calls come from the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace teltrace {

// What the frame processing made of one frame.
enum class FrameResult { NoSync, BadLength, CheckFailed, Implausible, Ok };

// The frame results since the capture start. `found` counts every frame that reached the frame
// processing (all but NoSync).
struct FrameCounts {
    int64_t found = 0;
    int64_t ok = 0;
    int64_t badLength = 0;
    int64_t checkFailed = 0;
    int64_t implausible = 0;

    void Count(FrameResult result) {
        if (result == FrameResult::NoSync) return;
        ++found;
        switch (result) {
            case FrameResult::Ok:
                ++ok;
                break;
            case FrameResult::BadLength:
                ++badLength;
                break;
            case FrameResult::CheckFailed:
                ++checkFailed;
                break;
            case FrameResult::Implausible:
                ++implausible;
                break;
            case FrameResult::NoSync:
                break;
        }
    }
};

// Signal traces a decoder keeps beyond the shared rings.
enum class DecoderTrace { SpeakerEdge, SpeakerThreshold };

class SampleDecoder {
  public:
    virtual ~SampleDecoder() = default;
    virtual void ProcessSample(uint8_t sample) = 0;
    // The samples in order, exactly as one ProcessSample call each would take them. Returns how
    // many were taken: all, or fewer when frame work ran on the last one taken - frame work may
    // reach the user, who may stop the capture or change the mode, so the pipeline looks again
    // before it hands over the rest. A decoder overrides it to run its per-sample work in a
    // loop of its own, without a virtual call per sample.
    virtual size_t ProcessBlock(std::span<const uint8_t> samples) {
        return ForEachSample(samples, [this](uint8_t sample) { ProcessSample(sample); });
    }
    // Synchronisation, ring and timing state back to their start values.
    virtual void ResetForCaptureStart() = 0;
    // Decoding stops: a decoder whose point stays open for the messages still to come
    // completes it here.
    virtual void CaptureStopped() {}

    // The decoder's mode was chosen by a mode button or a start command; `speakerAudio` is the
    // RS41 start command's loudspeaker-audio option (off for every other way of choosing).
    virtual void Selected(bool /*speakerAudio*/) {}
    // A mode button or a start command resumes a paused search at once.
    virtual void ResumeSearch() {}
    // A trace of its own for the signal view; empty when the decoder keeps none (or the
    // option that fills it is off).
    virtual std::span<const int32_t> Trace(DecoderTrace /*which*/) const { return {}; }
    // The GPS time of week (ms) of a point where the decoder keeps its own instead of the
    // store's.
    virtual std::optional<double> PointTimeOfWeekMs(int /*point*/) const { return std::nullopt; }

    // The replay of a recorded flight ("Load raw data"): the frame entry for one line of the
    // raw data file this decoder writes, line end removed. What the frame processing made of
    // the line, or nothing when it holds no frame (a malformed line, skipped). Only decoders
    // that write such a file replay.
    virtual bool Replays() const { return false; }
    // Before the first line of a replay of the file at `path`.
    virtual void ReplayStarting(const std::string& /*path*/) {}
    virtual std::optional<FrameResult> ReplayLine(std::string_view /*line*/) {
        return std::nullopt;
    }

    // The frame results since the capture start; a decoder counts every frame it processes.
    const FrameCounts& Counts() const { return counts_; }
    void ResetCounts() { counts_ = {}; }

  protected:
    FrameResult Counted(FrameResult result) {
        counts_.Count(result);
        frameWorkRan_ = true;
        return result;
    }
    // Frame work that counts no frame (an analogue record, a test's action) ends the block
    // entry's run the same way.
    void FrameWorkRan() { frameWorkRan_ = true; }
    // For a block loop of a decoder's own: whether frame work ran since the last look (the
    // first look of a block clears what an earlier call left).
    bool TakeFrameWorkRan() {
        const bool ran = frameWorkRan_;
        frameWorkRan_ = false;
        return ran;
    }

    // The block entry's loop over `perSample` (inlined where the decoder's per-sample work is
    // visible), handing back after the first sample on which frame work ran.
    template <typename PerSample>
    size_t ForEachSample(std::span<const uint8_t> samples, PerSample&& perSample) {
        frameWorkRan_ = false;
        const size_t count = samples.size();
        for (size_t i = 0; i < count; ++i) {
            perSample(samples[i]);
            if (frameWorkRan_) return i + 1;
        }
        return count;
    }

  private:
    FrameCounts counts_;
    bool frameWorkRan_ = false;
};

}  // namespace teltrace

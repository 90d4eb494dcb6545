// SampleDecoder: the common face of every audio decoder. The pipeline feeds it the 48 kHz
// stream one unsigned 8-bit sample at a time (128 = silence); the decoder keeps all of its
// state between calls and does its frame work once a frame is complete. Everything the
// document, the views and the runner ask of a decoder goes through this face, so that nobody
// needs to know the concrete family. Decoders are owned by the document and live as long as
// it does; all calls come from the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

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

    // The frame results since the capture start; a decoder counts every frame it processes.
    const FrameCounts& Counts() const { return counts_; }
    void ResetCounts() { counts_ = {}; }

  protected:
    FrameResult Counted(FrameResult result) {
        counts_.Count(result);
        return result;
    }

  private:
    FrameCounts counts_;
};

}  // namespace teltrace

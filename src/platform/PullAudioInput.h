// PullAudioInput: the common part of the sources that are read on demand - audio files,
// standard input and UDP datagrams. A source hands over mono float samples at its own rate;
// this base resamples them to 48 kHz (libsoxr) when needed, converts them to 8-bit unsigned
// and fills the block the pipeline polls, either as fast as the source delivers or paced to
// real time (a recording played back as if it were live). A source of unsigned bytes at
// 48 kHz (an 8-bit file, raw u8) hands its bytes over as they are: the float round trip
// would give the same bytes at several times the cost.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/interfaces/AudioInput.h"

typedef struct soxr* soxr_t;

namespace teltrace {

// Float sample in -1..1 to the pipeline's unsigned byte (exact for 8-bit sources).
inline uint8_t FloatToU8(float value) {
    // A float stream can carry NaN (a demodulator's 0/0); it has no byte, so it is silence.
    if (std::isnan(value)) return kSilence;
    const float scaled = value * 128.0f + 128.0f;
    if (scaled <= 0.0f) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(scaled + 0.5f);
}

class PullAudioInput : public AudioInput {
  public:
    ~PullAudioInput() override;

    std::vector<AudioDeviceInfo> ListDevices() override { return {}; }
    int Open(int deviceId) override;
    int Queue(CaptureBlock& block) override;
    int Start() override;
    bool Poll(CaptureBlock& block) override;
    void Reset() override {}
    void Close() override;
    bool Exhausted() const override { return ended_ && pendingCount_ == pendingRead_; }
    std::string ErrorDetail() const override { return error_; }

    // Deliver no faster than real time (from the moment of Start).
    void SetRealtime(bool realtime) { realtime_ = realtime; }
    // Samples delivered so far at 48 kHz.
    uint64_t SamplesDelivered() const { return delivered_; }

  protected:
    enum class ReadStatus { Data, NothingYet, End, Failed };

    // Opens the source and reports its sample rate.
    virtual bool OpenSource(double& sampleRate) = 0;
    // Up to `max` mono samples at the source rate into dst; `count` says how many.
    virtual ReadStatus ReadSource(float* dst, size_t max, size_t& count) = 0;
    // Whether the open source's samples are unsigned bytes (128 = silence) that ReadBytes
    // hands over.
    virtual bool SourceIsBytes() const { return false; }
    // Up to `max` mono samples as bytes, like ReadSource; only when SourceIsBytes().
    virtual ReadStatus ReadBytes(uint8_t* /*dst*/, size_t /*max*/, size_t& count) {
        count = 0;
        return ReadStatus::Failed;
    }
    virtual void CloseSource() = 0;

    // A failure in words, shown by the runner and appended to the error message box.
    void SetError(std::string message) { error_ = std::move(message); }

  private:
    // Produces at least `want` samples at 48 kHz into the pending buffer, unless the source
    // has nothing more now or ever.
    void Refill(size_t want);
    // Runs `got` source samples (or, at the end, the resampler's tail) into pending samples.
    void Resample(size_t got, bool flush);

    double sourceRate_ = kSampleRate;
    soxr_t resampler_ = nullptr;
    bool bytes_ = false;  // the source's bytes go to the blocks as they are
    std::vector<float> sourceBuffer_;
    std::vector<float> resampled_;
    std::vector<uint8_t> pending_;
    size_t pendingRead_ = 0;
    size_t pendingCount_ = 0;
    bool ended_ = false;
    bool flushed_ = false;
    bool realtime_ = false;
    bool open_ = false;
    uint64_t delivered_ = 0;
    std::chrono::steady_clock::time_point startTime_;
    std::string error_;
};

}  // namespace teltrace

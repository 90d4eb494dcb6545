// PortAudioInput: sound-card capture through PortAudio. Device identifiers 0, 1, ... are the
// input devices in PortAudio's order; -1 opens the default input. Captures 8-bit unsigned
// when the device takes it, otherwise 16-bit, converted. The audio callback runs on
// PortAudio's thread and fills the queued blocks in order, publishing each through its
// `done` flag; everything else runs on the main thread.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "core/interfaces/AudioInput.h"

namespace teltrace {

class PortAudioInput : public AudioInput {
  public:
    PortAudioInput();
    ~PortAudioInput() override;
    PortAudioInput(const PortAudioInput&) = delete;
    PortAudioInput& operator=(const PortAudioInput&) = delete;

    std::vector<AudioDeviceInfo> ListDevices() override;
    int Open(int deviceId) override;
    int Queue(CaptureBlock& block) override;
    int Start() override;
    bool Poll(CaptureBlock& block) override { return block.done.load(std::memory_order_acquire); }
    void Reset() override;
    void Close() override;
    std::string ErrorDetail() const override { return error_; }

    // Called on PortAudio's thread with each chunk of captured audio.
    void Deliver(const void* input, unsigned long frames);

    // Samples the callback had to drop because no block was queued.
    uint64_t Overruns() const { return overruns_.load(std::memory_order_relaxed); }
    bool Capturing16Bit() const { return sixteenBit_; }

  private:
    int Fail(int paError, const std::string& what);

    bool initialised_ = false;
    void* stream_ = nullptr;
    bool sixteenBit_ = false;
    std::vector<int> inputDevices_;  // identifier -> PortAudio device index
    static constexpr unsigned kQueueSize = 8;
    std::array<CaptureBlock*, kQueueSize> queue_{};
    std::atomic<unsigned> head_{0};  // next block the callback fills
    std::atomic<unsigned> tail_{0};  // next free queue slot
    std::atomic<uint64_t> overruns_{0};
    std::string error_;
};

}  // namespace teltrace

// AudioInput: a source of 48 kHz 8-bit unsigned mono audio (128 = silence), driven by the
// capture pipeline through four one-second blocks in a ring. The pipeline opens the input,
// prepares and queues the blocks, starts it, and then polls the block that must finish next
// from its 250 ms tick; a finished block is copied out and queued again at once.
// Adapters that capture in the background (sound cards) fill queued blocks from their own
// thread and publish a block by setting `done` last; adapters that read on demand (files,
// pipes, sockets) fill the block inside poll(). All calls come from the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace teltrace {

inline constexpr int kSampleRate = 48000;
inline constexpr uint32_t kBlockBytes = 48000;  // one second of audio
inline constexpr uint8_t kSilence = 128;

// Result codes of the audio operations; 0 is success, the rest name the failure texts.
enum WaveResult : int {
    kWaveOk = 0,
    kWaveError = 1,              // unspecified error
    kWaveBadDeviceId = 2,        // device ID out of range
    kWaveNotEnabled = 3,         // driver failed enable
    kWaveAllocated = 4,          // device already allocated
    kWaveInvalidHandle = 5,      // device handle is invalid
    kWaveNoDriver = 6,           // no device driver present
    kWaveNoMemory = 7,           // memory allocation error
    kWaveNotSupported = 8,       // function isn't supported
    kWaveBadErrorNumber = 9,     // error value out of range
    kWaveInvalidFlag = 10,       // invalid flag passed
    kWaveInvalidParameter = 11,  // invalid parameter passed
    kWaveHandleBusy = 12,        // handle being used simultaneously on another thread
};

// The per-block record handed to the input: where to write, how much was written, and
// whether the block is finished.
struct CaptureBlock {
    uint8_t* data = nullptr;
    uint32_t length = kBlockBytes;
    std::atomic<uint32_t> bytesRecorded{0};
    std::atomic<bool> done{false};
    bool prepared = false;
};

struct AudioDeviceInfo {
    int id = -1;
    std::string name;
};

class AudioInput {
  public:
    virtual ~AudioInput() = default;

    // Input devices in identifier order (empty for sources that are not devices).
    virtual std::vector<AudioDeviceInfo> ListDevices() = 0;
    // deviceId -1 opens the default input.
    virtual int Open(int deviceId) = 0;
    virtual int Prepare(CaptureBlock& block) {
        block.prepared = true;
        return kWaveOk;
    }
    virtual int Unprepare(CaptureBlock& block) {
        block.prepared = false;
        return kWaveOk;
    }
    // Hands an empty block to the input; it is filled in queueing order.
    virtual int Queue(CaptureBlock& block) = 0;
    virtual int Start() = 0;
    // True when the block is finished (pull sources fill it here).
    virtual bool Poll(CaptureBlock& block) = 0;
    // Stops capturing and returns every queued block as finished.
    virtual void Reset() = 0;
    virtual void Close() = 0;

    // A finite source (file, pipe) has delivered everything it had.
    virtual bool Exhausted() const { return false; }
    // Plain words about the last failure, beyond the result code.
    virtual std::string ErrorDetail() const { return {}; }
};

}  // namespace teltrace

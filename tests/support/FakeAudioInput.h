// An in-memory audio input for pipeline tests: it keeps the queued blocks in queueing order,
// as a sound card does, and finishes them only when the test says so. Each of Open, Prepare,
// Queue and Start can be told to fail with a result code, and every call is logged.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "core/interfaces/AudioInput.h"

namespace teltrace::test {

class FakeAudioInput : public AudioInput {
  public:
    std::vector<AudioDeviceInfo> devices;
    int openResult = kWaveOk;
    int prepareResult = kWaveOk;
    int queueResult = kWaveOk;
    int startResult = kWaveOk;

    // "open -1", "prepare", "queue", "start", "reset", "unprepare", "close".
    std::vector<std::string> calls;
    std::deque<CaptureBlock*> queued;  // oldest first
    int openedDevice = -2;
    bool open = false;

    std::vector<AudioDeviceInfo> ListDevices() override { return devices; }
    int Open(int deviceId) override {
        calls.push_back("open " + std::to_string(deviceId));
        // A device that is still open refuses a second open, as a sound card does.
        if (open) return kWaveAllocated;
        openedDevice = deviceId;
        open = openResult == kWaveOk;
        return openResult;
    }
    int Prepare(CaptureBlock& block) override {
        calls.emplace_back("prepare");
        if (prepareResult == kWaveOk) block.prepared = true;
        return prepareResult;
    }
    int Unprepare(CaptureBlock& block) override {
        calls.emplace_back("unprepare");
        block.prepared = false;
        return kWaveOk;
    }
    int Queue(CaptureBlock& block) override {
        calls.emplace_back("queue");
        if (queueResult != kWaveOk) return queueResult;
        queued.push_back(&block);
        return kWaveOk;
    }
    int Start() override {
        calls.emplace_back("start");
        return startResult;
    }
    bool Poll(CaptureBlock& block) override { return block.done.load(); }
    void Reset() override {
        calls.emplace_back("reset");
        for (CaptureBlock* block : queued)
            block->done = true;
        queued.clear();
    }
    void Close() override {
        calls.emplace_back("close");
        queued.clear();
        open = false;
    }

    // Fills the queued block at `position` (0 = oldest) with `bytes` and finishes it; false
    // when fewer blocks are queued.
    bool Complete(std::span<const uint8_t> bytes, size_t position = 0) {
        if (position >= queued.size()) return false;
        CaptureBlock* block = queued[position];
        const size_t n = std::min<size_t>(bytes.size(), block->length);
        std::copy_n(bytes.begin(), n, block->data);
        block->bytesRecorded = static_cast<uint32_t>(n);
        block->done = true;
        queued.erase(queued.begin() + static_cast<std::ptrdiff_t>(position));
        return true;
    }
    // Finishes the oldest queued block with a whole second of `bytes` repeated.
    bool CompleteWith(const std::vector<uint8_t>& pattern) {
        std::vector<uint8_t> block(kBlockBytes);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = pattern[i % pattern.size()];
        return Complete(block);
    }
};

}  // namespace teltrace::test

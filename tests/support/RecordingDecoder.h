// A decoder that keeps every sample it is given, and can run a test's action at a chosen
// sample (to stop, switch modes or call the pipeline again from inside a block).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/decoders/SampleDecoder.h"

namespace teltrace::test {

class RecordingDecoder : public SampleDecoder {
  public:
    std::vector<uint8_t> samples;
    int resets = 0;
    // Runs after the sample with this index (counted over the decoder's life) was kept.
    size_t actionAt = SIZE_MAX;
    std::function<void()> action;

    void ProcessSample(uint8_t sample) override {
        samples.push_back(sample);
        if (action && samples.size() - 1 == actionAt) {
            action();
            FrameWorkRan();
        }
    }
    void ResetForCaptureStart() override { ++resets; }
};

}  // namespace teltrace::test

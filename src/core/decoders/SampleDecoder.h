// SampleDecoder: the common face of every audio decoder. The pipeline feeds it the 48 kHz
// stream one unsigned 8-bit sample at a time (128 = silence); the decoder keeps all of its
// state between calls and does its frame work once a frame is complete. Decoders are owned
// by the document and live as long as it does; all calls come from the main thread.
#pragma once

#include <cstdint>

namespace teltrace {

class SampleDecoder {
  public:
    virtual ~SampleDecoder() = default;
    virtual void ProcessSample(uint8_t sample) = 0;
    // Synchronisation, ring and timing state back to their start values.
    virtual void ResetForCaptureStart() = 0;
    // Decoding stops: a decoder whose point stays open for the messages still to come
    // completes it here.
    virtual void CaptureStopped() {}
};

}  // namespace teltrace

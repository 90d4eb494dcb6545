// libFuzzer target: the RS41 frame processing on any bytes (descrambled frame bytes 8 .. 324).
#include <algorithm>
#include <array>
#include <cstring>

#include "core/decoders/rs41/Rs41Decoder.h"
#include "fuzz/FamilyFuzzRig.h"

using namespace teltrace;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FamilyFuzzRig rig(DecoderMode::Rs41);
    static Rs41Decoder decoder(rig.Context());
    std::array<uint8_t, kRs41FrameBytes> frame{};
    std::memcpy(frame.data(), data, std::min(size, frame.size()));
    decoder.ProcessFrame(frame.data());
    return 0;
}

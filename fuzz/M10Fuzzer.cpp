// libFuzzer target: the M2K2 / M10 / M20 frame decoding on any bytes (a 120-byte frame).
#include <algorithm>
#include <array>
#include <cstring>

#include "core/decoders/m10/M10Decoder.h"
#include "fuzz/FamilyFuzzRig.h"

using namespace teltrace;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FamilyFuzzRig rig(DecoderMode::M10);
    static M10Decoder decoder(rig.Context());
    std::array<uint8_t, kM10FrameBytes> frame{};
    std::memcpy(frame.data(), data, std::min(size, frame.size()));
    decoder.DecodeFrame(frame);
    return 0;
}

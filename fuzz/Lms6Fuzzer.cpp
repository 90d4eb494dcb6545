// libFuzzer target: the LMS-6 message decoding on any bytes of any length.
#include <span>

#include "core/decoders/lms6/Lms6Decoder.h"
#include "fuzz/FamilyFuzzRig.h"

using namespace teltrace;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FamilyFuzzRig rig(DecoderMode::Lms6);
    static Lms6Decoder decoder(rig.Context());
    decoder.DecodeMessage(std::span<const uint8_t>(data, size));
    return 0;
}

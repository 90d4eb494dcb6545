// libFuzzer target: the M10 pilot frame decoding on any bytes of any length.
#include <span>

#include "core/decoders/m10pilot/M10PilotDecoder.h"
#include "fuzz/FamilyFuzzRig.h"

using namespace teltrace;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FamilyFuzzRig rig(DecoderMode::M10Pilot);
    static M10PilotDecoder decoder(rig.Context());
    decoder.DecodeFrame(std::span<const uint8_t>(data, size));
    return 0;
}

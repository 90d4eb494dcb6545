// libFuzzer target: the RS92 frame processing (shared by the SGP and AGP demodulators) on any
// bytes of any length; the first byte picks the variant.
#include "core/decoders/rs92/Rs92AgpDecoder.h"
#include "core/decoders/rs92/Rs92SgpDecoder.h"
#include "fuzz/FamilyFuzzRig.h"

using namespace teltrace;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FamilyFuzzRig rig(DecoderMode::Rs92Sgp);
    static Rs92SgpDecoder sgp(rig.Context());
    static Rs92AgpDecoder agp(rig.Context());
    if (size == 0) return 0;
    const bool isAgp = data[0] & 1;
    rig.SetMode(isAgp ? DecoderMode::Rs92Agp : DecoderMode::Rs92Sgp);
    Rs92FrameDecoder& decoder = isAgp ? static_cast<Rs92FrameDecoder&>(agp) : sgp;
    decoder.ProcessFrame(data + 1, size - 1);
    return 0;
}
